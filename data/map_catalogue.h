#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <functional>

namespace mapview {

// The file list (picture files, sorted as text ignoring case, so 1, 10, 2)
// and one catalogue entry per file, position for position.
struct MapCatalogue {
    QStringList Files;
    QStringList Entries;
};

// stop as for FileNamesEndingIn; a listing stopped part-way gives nothing.
QStringList ListMapPictureFiles(const QString& dataFolder, const std::function<bool()>& stop = {});
// "Деревня(12)": the cut title and the number text as the file name writes it.
QString CatalogueEntry(const QString& title, const QString& pictureFileName);
// The same of a title as its file holds it, in Windows-1251.
QString CatalogueEntry(QByteArrayView windows1251Title, const QString& pictureFileName);
MapCatalogue BuildMapCatalogue(const QString& dataFolder);

} // namespace mapview
