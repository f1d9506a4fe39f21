/*
 * Builds the page as one centred label that says the land is being built; the session is not used
 * here.
 */
#include "ui/terrain_page.h"

#include <QCoreApplication>
#include <QLabel>

namespace mapview {

QWidget* MakeTerrainPage(MapSession&, QWidget* parent)
{
    auto* page = new QLabel(QCoreApplication::translate("TerrainPage", "Местность строится"), parent);
    page->setObjectName(QStringLiteral("terrainPage"));
    page->setAlignment(Qt::AlignCenter);
    page->setTextFormat(Qt::PlainText);
    return page;
}

} // namespace mapview
