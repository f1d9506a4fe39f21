/*
 * Turns map numbers into the names of their files, and picture names back into map numbers. Going
 * out, the number becomes a stem and a suffix chosen by the kind of file is added. Coming back,
 * the suffix is taken off, the rest must be plain digits, and the value must fit MapNumber; a step
 * that fails gives nothing.
 */
#include "data/map_files.h"

#include <limits>

namespace mapview {

namespace {

const QLatin1StringView kPictureSuffix(".map.full");

QLatin1StringView SuffixAfterStem(MapFile file)
{
    switch (file) {
    case MapFile::Picture:
        return QLatin1StringView(".full");
    case MapFile::Title:
        return QLatin1StringView("");
    case MapFile::HiddenObjects:
        return QLatin1StringView(".items.server");
    case MapFile::Monsters:
        return QLatin1StringView(".monsters.server");
    case MapFile::Exits:
        return QLatin1StringView(".exits.client");
    }
    return QLatin1StringView("");
}

} // namespace

QString MapStem(MapNumber n)
{
    return QString::number(n) + QLatin1StringView(".map");
}

QString MapFileName(MapNumber n, MapFile file)
{
    return MapStem(n) + SuffixAfterStem(file);
}

QString MapFilePath(const QString& dataFolder, MapNumber n, MapFile file)
{
    return dataFolder + QLatin1Char('/') + MapFileName(n, file);
}

std::optional<int> WholeNumberFromText(QStringView text)
{
    // A lone minus leaves no digits after it and is refused by the same test as empty text.
    const qsizetype firstDigit = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // toInt() alone would also take "+5", " 5" and "5 "; only plain digits are
    // a number here. Leading zeros are allowed, however many: toInt() reports
    // overflow itself.
    if (text.size() == firstDigit)
        return std::nullopt;
    for (qsizetype i = firstDigit; i < text.size(); ++i) {
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<MapNumber> MapNumberFromText(QStringView text)
{
    const std::optional<int> value = WholeNumberFromText(text);
    // Checked while still an int: 40000 narrowed first would wrap to -25536 and name another map.
    if (!value || *value < std::numeric_limits<MapNumber>::min() || *value > std::numeric_limits<MapNumber>::max())
        return std::nullopt;
    return MapNumber(*value);
}

std::optional<MapNumber> MapNumberFromFileName(QStringView fileName)
{
    if (!fileName.endsWith(kPictureSuffix, Qt::CaseInsensitive))
        return std::nullopt;
    // 05.map.full leaves 05, which reads as 5; a name that is only the suffix leaves empty text,
    // which gives nothing.
    return MapNumberFromText(fileName.chopped(kPictureSuffix.size()));
}

} // namespace mapview
