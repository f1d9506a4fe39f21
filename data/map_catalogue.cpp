#include "data/map_catalogue.h"

#include "data/map_title.h"
#include "data/regular_file.h"
#include "data/title_reads.h"
#include "data/windows1251.h"

#include <algorithm>

namespace mapview {

namespace {

char16_t AsciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Compares as the names' lower case compares, without making it: a game
// folder's names are ASCII, whose lower case goes letter for letter, and a
// lower-case copy of each of thousands of names costs a start-up more than
// the sort. From the first character beyond ASCII on, where one letter may
// lower to two or to an ASCII one, the lower cases are made.
int CompareLowerCase(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i].unicode() >= 0x80 || b[i].unicode() >= 0x80)
            return a.sliced(i).toString().toLower().compare(b.sliced(i).toString().toLower());
        const char16_t x = AsciiLower(a[i].unicode());
        const char16_t y = AsciiLower(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

QStringView NumberText(const QString& pictureFileName)
{
    const qsizetype dot = pictureFileName.indexOf(QLatin1Char('.'));
    return dot < 0 ? QStringView(pictureFileName) : QStringView(pictureFileName).first(dot);
}

void AppendNumber(QString& entry, QStringView number)
{
    entry += QLatin1Char('(');
    entry += number;
    entry += QLatin1Char(')');
}

} // namespace

QStringList ListMapPictureFiles(const QString& dataFolder, const std::function<bool()>& stop)
{
    // QDir sorts the same way (lower-case names, compared as text) but with
    // file information behind every comparison, which costs a game folder of
    // thousands of maps more than reading the titles does.
    //
    // A symlink to a FIFO or a device is listed, as a listing of files lists
    // it. That is harmless: the readers open regular files only, so such a
    // map shows without a title and loads as a map without files.
    QStringList files = FileNamesEndingIn(dataFolder, QLatin1StringView(".full"), stop);
    if (stop && stop())
        return {};
    // Names that differ only in case keep a fixed order among themselves.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        const int byLowerCase = CompareLowerCase(a, b);
        return byLowerCase != 0 ? byLowerCase < 0 : a < b;
    });
    return files;
}

QString CatalogueEntry(const QString& title, const QString& pictureFileName)
{
    const QStringView number = NumberText(pictureFileName);
    QString entry;
    entry.reserve(title.size() + number.size() + 2);
    entry += title;
    AppendNumber(entry, number);
    return entry;
}

QString CatalogueEntry(QByteArrayView windows1251Title, const QString& pictureFileName)
{
    const QStringView number = NumberText(pictureFileName);
    QString entry;
    entry.reserve(windows1251Title.size() + number.size() + 2);
    AppendWindows1251(entry, windows1251Title);
    AppendNumber(entry, number);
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
    const QStringList& files = catalogue.Files;
    ReadTitles(
        folder, files.size(), [&](qsizetype i) { return QStringView(files[i]).chopped(5); }, // without ".full"
        [&](qsizetype i, QByteArrayView title) { catalogue.Entries.append(CatalogueEntry(title, files[i])); });
    return catalogue;
}

} // namespace mapview
