/*
 * Builds an uncompressed bitmap in memory from an image. The pixels are first brought to 32 bits,
 * so the palette and row code can read them as QRgb; then come the headers, the palette for the
 * 8-bit variant, and the rows. Sizes and offsets are worked out before anything is written,
 * because the headers state them ahead of the data.
 */
#include "tools/bitmap_writer.h"

#include <QHash>
#include <QList>

namespace mapview {

namespace {

// Colours enter in scan order, top row first, until 256 are found; index gives each one its
// palette position. The image must have 32-bit pixels.
QList<QRgb> PaletteOf(const QImage& image, QHash<QRgb, int>& index)
{
    QList<QRgb> palette;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width() && palette.size() < 256; ++x) {
            const QRgb c = line[x] | 0xff000000u;
            if (!index.contains(c)) {
                index.insert(c, int(palette.size()));
                palette.append(c);
            }
        }
    }
    return palette;
}

// Compares squared RGB distances; on a tie the earlier entry wins.
int Nearest(const QList<QRgb>& palette, QRgb c)
{
    int best = 0;
    int bestDistance = INT_MAX;
    for (int i = 0; i < palette.size(); ++i) {
        const int dr = qRed(palette[i]) - qRed(c);
        const int dg = qGreen(palette[i]) - qGreen(c);
        const int db = qBlue(palette[i]) - qBlue(c);
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

} // namespace

QByteArray EncodeBitmap(const QImage& source, BitmapVariant variant)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width();
    const int h = image.height();
    const int bits = variant == BitmapVariant::Paletted8 ? 8 : variant == BitmapVariant::Rgb32 ? 32 : 24;
    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, and 103 / 32 * 4
    // gives 12 bytes for 9 of colour.
    const int stride = (w * bits + 31) / 32 * 4;

    QHash<QRgb, int> index;
    const QList<QRgb> palette = bits == 8 ? PaletteOf(image, index) : QList<QRgb>();
    const uint32_t pixelOffset = 14 + 40 + 4 * uint32_t(palette.size());
    const uint32_t fileSize = pixelOffset + uint32_t(stride) * h;

    QByteArray out;
    out.reserve(fileSize);
    out.append("BM", 2);
    PutU32(out, fileSize);
    PutU32(out, 0);
    PutU32(out, pixelOffset);
    PutU32(out, 40);
    PutU32(out, uint32_t(w));
    // A negative height marks rows stored top first, so it must agree with the row order chosen in
    // the loop below.
    PutU32(out, uint32_t(variant == BitmapVariant::Rgb24TopDown ? -h : h));
    PutU16(out, 1);
    PutU16(out, uint16_t(bits));
    PutU32(out, 0); // uncompressed
    PutU32(out, uint32_t(stride) * h);
    PutU32(out, 2835); // 72 dpi
    PutU32(out, 2835);
    PutU32(out, uint32_t(palette.size()));
    PutU32(out, 0);
    for (QRgb c : palette) {
        out.append(char(qBlue(c)));
        out.append(char(qGreen(c)));
        out.append(char(qRed(c)));
        out.append('\0');
    }
    // Remembers matches for colours outside the palette, so each is searched for once.
    QHash<QRgb, int> nearest;
    for (int row = 0; row < h; ++row) {
        const int y = variant == BitmapVariant::Rgb24TopDown ? row : h - 1 - row;
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const qsizetype start = out.size();
        for (int x = 0; x < w; ++x) {
            // Alpha is forced opaque as in PaletteOf, or the lookup could miss.
            const QRgb c = line[x] | 0xff000000u;
            if (bits == 8) {
                int i = index.value(c, -1);
                if (i < 0) {
                    i = nearest.value(c, -1);
                    if (i < 0) {
                        i = Nearest(palette, c);
                        nearest.insert(c, i);
                    }
                }
                out.append(char(i));
            } else {
                out.append(char(qBlue(c)));
                out.append(char(qGreen(c)));
                out.append(char(qRed(c)));
                if (bits == 32)
                    out.append('\0');
            }
        }
        out.append(QByteArray(stride - (out.size() - start), '\0'));
    }
    return out;
}

QByteArray EncodeMapPicture(const QImage& image, BitmapVariant variant)
{
    // The header's size and pixel offset still count the two bytes dropped here.
    return EncodeBitmap(image, variant).mid(2);
}

} // namespace mapview
