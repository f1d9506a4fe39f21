#include "data/map_title.h"

#include "data/regular_file.h"
#include "data/windows1251.h"

#include <cstring>

namespace mapview {

std::optional<QString> TitleFieldFromBytes(QByteArrayView fileBytes)
{
    if (fileBytes.size() < kTitleFieldDistanceFromEnd)
        return std::nullopt;
    return DecodeWindows1251(fileBytes.sliced(fileBytes.size() - kTitleFieldDistanceFromEnd, kTitleFieldLength));
}

namespace {

// Four system calls (open, fstat, pread, close), and only the field's bytes:
// start-up reads the title of every map in the folder.
bool ReadField(const RegularFile& file, TitleFieldBytes& field)
{
    return file.size() >= kTitleFieldDistanceFromEnd &&
        file.readAt(file.size() - kTitleFieldDistanceFromEnd, field.data(), kTitleFieldLength) == kTitleFieldLength;
}

} // namespace

std::optional<QString> ReadTitleField(const QString& path)
{
    TitleFieldBytes field;
    if (!ReadField(RegularFile(path), field))
        return std::nullopt;
    return DecodeWindows1251(QByteArrayView(field.data(), kTitleFieldLength));
}

QByteArrayView ReadTitleBytes(const OpenFolder& folder, QStringView fileName, TitleFieldBytes& field,
                              ClosingRun* closing)
{
    if (!ReadField(RegularFile(folder, fileName, closing), field))
        return {};
    return CutAtFirstNul(QByteArrayView(field.data(), kTitleFieldLength));
}

QByteArrayView CutAtFirstNul(QByteArrayView field)
{
    // NUL is the one byte that decodes to NUL, so the bytes cut where the text
    // would.
    const void* nul = std::memchr(field.data(), 0, size_t(field.size()));
    return nul ? field.first(static_cast<const char*>(nul) - field.data()) : field;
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
