#pragma once

#include <QImage>
#include <QtGlobal>

#include <cstddef>
#include <cstring>

namespace mapview::fuzz {

// Whether two pictures hold the same pixels. Row padding is not part of the
// picture; one-bit rows start at the highest bit.
inline bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return false;
    const size_t bits = size_t(a.width()) * size_t(a.depth());
    const size_t whole = bits / 8;
    const uchar lastMask = uchar(0xff << (8 - bits % 8));
    for (int y = 0; y < a.height(); ++y) {
        const uchar* rowA = a.constScanLine(y);
        const uchar* rowB = b.constScanLine(y);
        if (std::memcmp(rowA, rowB, whole) != 0)
            return false;
        if (bits % 8 != 0 && ((rowA[whole] ^ rowB[whole]) & lastMask) != 0)
            return false;
    }
    return true;
}

// The bitmap decoder warns about every odd palette; a quiet run is a fast one.
inline void SilenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace mapview::fuzz
