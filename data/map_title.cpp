#include "data/map_title.h"

#include "data/regular_file.h"
#include "data/windows1251.h"

namespace mapview {

std::optional<QString> TitleFieldFromBytes(QByteArrayView fileBytes)
{
    if (fileBytes.size() < kTitleFieldDistanceFromEnd)
        return std::nullopt;
    return DecodeWindows1251(fileBytes.sliced(fileBytes.size() - kTitleFieldDistanceFromEnd, kTitleFieldLength));
}

namespace {

std::optional<QString> TitleFieldOf(const RegularFile& file)
{
    char field[kTitleFieldLength];
    if (file.size() < kTitleFieldDistanceFromEnd ||
        file.readAt(file.size() - kTitleFieldDistanceFromEnd, field, kTitleFieldLength) != kTitleFieldLength)
        return std::nullopt;
    return DecodeWindows1251(QByteArrayView(field, kTitleFieldLength));
}

} // namespace

std::optional<QString> ReadTitleField(const QString& path)
{
    // Start-up reads the title of every map in the folder: four system calls
    // each (open, fstat, pread, close), and only the field's bytes.
    return TitleFieldOf(RegularFile(path));
}

std::optional<QString> ReadTitleField(const OpenFolder& folder, const QString& fileName)
{
    return TitleFieldOf(RegularFile(folder, fileName));
}

QString CutAtFirstNul(const QString& field)
{
    const qsizetype nul = field.indexOf(QChar(0));
    return nul < 0 ? field : field.first(nul);
}

QString ReadMapTitle(const QString& path)
{
    return CutAtFirstNul(ReadTitleField(path).value_or(QString()));
}

} // namespace mapview
