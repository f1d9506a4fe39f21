#pragma once

#include <QByteArrayView>
#include <QString>

namespace mapview {

// Game texts are fixed-length Windows-1251 fields: every byte gives exactly one
// character, NUL stays NUL and the one unassigned byte 0x98 gives U+0098, so a
// field of n bytes always decodes to n characters.
QString DecodeWindows1251(QByteArrayView bytes);

} // namespace mapview
