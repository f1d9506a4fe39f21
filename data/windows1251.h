#pragma once

#include <QByteArrayView>
#include <QString>

namespace mapview {

// Game texts are fixed-length Windows-1251 fields: every byte gives exactly one
// character, NUL stays NUL and the one unassigned byte 0x98 gives U+0098, so a
// field of n bytes always decodes to n characters.
QString DecodeWindows1251(QByteArrayView bytes);
// The same onto the end of text, for a caller that builds one string of
// several parts.
void AppendWindows1251(QString& text, QByteArrayView bytes);

} // namespace mapview
