#pragma once

#include <QString>
#include <QStringList>

namespace mapview {

// The file list (picture files, sorted as text ignoring case, so 1, 10, 2)
// and one catalogue entry per file, position for position.
struct MapCatalogue {
    QStringList Files;
    QStringList Entries;
};

QStringList ListMapPictureFiles(const QString& dataFolder);
// "Деревня(12)": the cut title and the number text as the file name writes it.
QString CatalogueEntry(const QString& title, const QString& pictureFileName);
MapCatalogue BuildMapCatalogue(const QString& dataFolder);

} // namespace mapview
