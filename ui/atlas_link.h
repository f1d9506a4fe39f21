#pragma once

#include "ui/atlas_window.h"

#include <QObject>
#include <QPoint>
#include <QString>

namespace mapview {

// Gives a main window its atlas: made on the first request, brought to the
// front on the next ones, following the map the main window shows. The main
// window offers shownMap(), showListedMap(n), travelTo(target, arrival) and
// the signals mapShown(n) and atlasRequested(). Nothing is read before the
// first request.
template <typename MainWindow>
void LinkAtlas(MainWindow& main, const QString& dataFolder)
{
    QObject::connect(&main, &MainWindow::atlasRequested, &main, [&main, dataFolder] {
        auto* atlas = main.template findChild<AtlasWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!atlas) {
            atlas = new AtlasWindow(dataFolder, &main);
            QObject::connect(&main, &MainWindow::mapShown, atlas, &AtlasWindow::setShownMap);
            QObject::connect(atlas, &AtlasWindow::mapActivated, &main, [&main](MapNumber n) { main.showListedMap(n); });
            QObject::connect(atlas, &AtlasWindow::stepActivated, &main,
                             [&main](MapNumber target, QPoint arrival) { main.travelTo(target, arrival); });
            if (const std::optional<MapNumber> shown = main.shownMap())
                atlas->setShownMap(*shown);
        }
        atlas->open();
    });
}

} // namespace mapview
