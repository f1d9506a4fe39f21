#pragma once

#include "data/regular_file.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace mapview {

// The title field: 30 bytes that start 60 bytes before the end of a map's
// title file.
inline constexpr int kTitleFieldLength = 30;
inline constexpr int kTitleFieldDistanceFromEnd = 60;

// The whole 30-character field, NUL filler included, from the bytes of a whole
// title file; nothing when the file is shorter than 60 bytes.
std::optional<QString> TitleFieldFromBytes(QByteArrayView fileBytes);
// The same read from a file, touching only the 30 bytes of the field.
std::optional<QString> ReadTitleField(const QString& path);
// The title as the file holds it, in Windows-1251 and cut before the field's
// first NUL, read into field from a file of a folder held open; empty without
// a field; the file is closed into closing when given. Start-up reads
// thousands of titles and makes one string of each, its catalogue entry.
using TitleFieldBytes = std::array<char, kTitleFieldLength>;
QByteArrayView ReadTitleBytes(const OpenFolder& folder, QStringView fileName, TitleFieldBytes& field,
                              ClosingRun* closing = nullptr);
// The field cut before its first NUL: what the catalogue shows.
QString CutAtFirstNul(const QString& field);
// The same of its Windows-1251 bytes.
QByteArrayView CutAtFirstNul(QByteArrayView field);
QString ReadMapTitle(const QString& path);

} // namespace mapview
