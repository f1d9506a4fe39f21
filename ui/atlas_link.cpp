#include "ui/atlas_link.h"

#include "ui/atlas_window.h"
#include "ui/form1.h"

namespace mapview {

void InstallAtlas(Form1& form, const QString& dataFolder)
{
    QObject::connect(&form, &Form1::atlasRequested, &form, [&form, dataFolder] {
        auto* atlas = form.findChild<AtlasWindow*>(QString(), Qt::FindDirectChildrenOnly);
        if (!atlas) {
            // A window of the main window's own: it closes with it, and its
            // build stops when it does.
            atlas = new AtlasWindow(dataFolder, &form);
            QObject::connect(&form, &Form1::mapShown, atlas, &AtlasWindow::setShownMap);
            QObject::connect(atlas, &AtlasWindow::mapActivated, &form, &Form1::showListedMap);
            QObject::connect(atlas, &AtlasWindow::stepActivated, &form, &Form1::travelTo);
            if (const std::optional<MapNumber> shown = form.shownMap())
                atlas->setShownMap(*shown);
        }
        atlas->open();
    });
}

} // namespace mapview
