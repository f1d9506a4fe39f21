#include "data/map_title.h"

#include "data/windows1251.h"

#include <QFile>

namespace mapview {

std::optional<QString> TitleFieldFromBytes(QByteArrayView fileBytes)
{
    if (fileBytes.size() < kTitleFieldDistanceFromEnd)
        return std::nullopt;
    return DecodeWindows1251(fileBytes.sliced(fileBytes.size() - kTitleFieldDistanceFromEnd, kTitleFieldLength));
}

std::optional<QString> ReadTitleField(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    if (size < kTitleFieldDistanceFromEnd || !file.seek(size - kTitleFieldDistanceFromEnd))
        return std::nullopt;
    char field[kTitleFieldLength];
    if (file.read(field, kTitleFieldLength) != kTitleFieldLength)
        return std::nullopt;
    return DecodeWindows1251(QByteArrayView(field, kTitleFieldLength));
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
