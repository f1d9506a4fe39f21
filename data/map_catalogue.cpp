#include "data/map_catalogue.h"

#include "data/map_title.h"
#include "data/regular_file.h"

#include <algorithm>
#include <vector>

namespace mapview {

QStringList ListMapPictureFiles(const QString& dataFolder, const std::function<bool()>& stop)
{
    // QDir sorts the same way (lower-case names, compared as text) but with
    // file information behind every comparison, which costs a game folder of
    // thousands of maps more than reading the titles does.
    struct Name {
        QString Key;
        QString Text;
    };
    std::vector<Name> names;
    // A symlink to a FIFO or a device is listed, as a listing of files lists
    // it. That is harmless: the readers open regular files only, so such a
    // map shows without a title and loads as a map without files.
    for (QString& name : FileNamesEndingIn(dataFolder, QLatin1StringView(".full"), stop))
        names.push_back({name.toLower(), std::move(name)});
    if (stop && stop())
        return {};
    // Names that differ only in case keep a fixed order among themselves.
    std::sort(names.begin(), names.end(), [](const Name& a, const Name& b) {
        const int byKey = a.Key.compare(b.Key);
        return byKey != 0 ? byKey < 0 : a.Text < b.Text;
    });
    QStringList files;
    files.reserve(qsizetype(names.size()));
    for (Name& name : names)
        files.append(std::move(name.Text));
    return files;
}

QString CatalogueEntry(const QString& title, const QString& pictureFileName)
{
    const qsizetype dot = pictureFileName.indexOf(QLatin1Char('.'));
    const QStringView number = dot < 0 ? QStringView(pictureFileName) : QStringView(pictureFileName).first(dot);
    QString entry;
    entry.reserve(title.size() + number.size() + 2);
    entry += title;
    entry += QLatin1Char('(');
    entry += number;
    entry += QLatin1Char(')');
    return entry;
}

MapCatalogue BuildMapCatalogue(const QString& dataFolder)
{
    MapCatalogue catalogue;
    catalogue.Files = ListMapPictureFiles(dataFolder);
    catalogue.Entries.reserve(catalogue.Files.size());
    // Opened relative to the folder: the folder's path is looked up once, not
    // once per title of thousands.
    const OpenFolder folder(dataFolder);
    for (const QString& file : std::as_const(catalogue.Files)) {
        const QString field = ReadTitleField(folder, file.chopped(5)).value_or(QString()); // drop ".full"
        catalogue.Entries.append(CatalogueEntry(CutAtFirstNul(field), file));
    }
    return catalogue;
}

} // namespace mapview
