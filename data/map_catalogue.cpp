#include "data/map_catalogue.h"

#include "data/map_title.h"

#include <QDir>

namespace mapview {

QStringList ListMapPictureFiles(const QString& dataFolder)
{
    QDir folder(dataFolder);
    folder.setNameFilters({QStringLiteral("*.full")});
    folder.setFilter(QDir::Files | QDir::Hidden);
    folder.setSorting(QDir::Name | QDir::IgnoreCase);
    return folder.entryList();
}

QString CatalogueEntry(const QString& title, const QString& pictureFileName)
{
    const QString number = pictureFileName.section(QLatin1Char('.'), 0, 0);
    return title + QLatin1Char('(') + number + QLatin1Char(')');
}

MapCatalogue BuildMapCatalogue(const QString& dataFolder)
{
    MapCatalogue catalogue;
    catalogue.Files = ListMapPictureFiles(dataFolder);
    catalogue.Entries.reserve(catalogue.Files.size());
    for (const QString& file : std::as_const(catalogue.Files)) {
        const QString titleFile = dataFolder + QLatin1Char('/') + file.chopped(5); // drop ".full"
        catalogue.Entries.append(CatalogueEntry(ReadMapTitle(titleFile), file));
    }
    return catalogue;
}

} // namespace mapview
