#include "scene/direct_bitmap.h"

#include "scene/big_image.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace mapview {

namespace {

constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kUncompressed = 0;
// Rows are fetched in batches of about this many bytes, which fit the
// second-level cache, so they are converted while still there.
constexpr qint64 kBatchBytes = 256 * 1024;

void ConvertRow24(const uchar* stored, int width, QRgb* shown)
{
    // Four bytes at a time, the fourth belonging to the next pixel, for all
    // but the last pixel, whose fourth byte may lie past the row.
    int x = 0;
    for (; x + 1 < width; ++x) {
        uint32_t bgr;
        std::memcpy(&bgr, stored + 3 * x, sizeof bgr);
        shown[x] = 0xff000000u | (bgr & 0x00ffffffu);
    }
    if (x < width) {
        const uchar* last = stored + 3 * x;
        shown[x] = qRgb(last[2], last[1], last[0]);
    }
}

} // namespace

bool DecodesDirectly(const BitmapLayout& layout)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "a stored pixel is read as one little-endian word");
    return layout.PixelData == BitmapLayout::Pixels::Complete && layout.HeaderSize == kInfoHeaderSize &&
           layout.Compression == kUncompressed && (layout.BitsPerPixel == 24 || layout.BitsPerPixel == 8);
}

QImage DecodeDirectly(const BitmapLayout& layout, MapFileBytes& file, QImage reuse)
{
    if (!DecodesDirectly(layout))
        return {};
    const bool paletted = layout.BitsPerPixel == 8;
    const QImage::Format format = paletted ? QImage::Format_Indexed8 : QImage::Format_RGB32;
    const QSize size(layout.Width, layout.Height);
    QImage picture = std::move(reuse);
    if (picture.size() != size || picture.format() != format || !picture.isDetached())
        picture = MakeBigImage(size, format);
    if (picture.isNull())
        return {};

    if (paletted) {
        const char* stored = file.at(layout.PaletteOffset, qint64(layout.PaletteColours) * layout.PaletteEntryBytes);
        if (!stored)
            return {};
        QList<QRgb> palette(layout.PaletteColours);
        for (int i = 0; i < layout.PaletteColours; ++i) {
            const auto* entry = reinterpret_cast<const uchar*>(stored) + i * layout.PaletteEntryBytes;
            palette[i] = qRgb(entry[2], entry[1], entry[0]);
        }
        picture.setColorTable(std::move(palette));
    } else if (picture.colorCount() != 0) {
        picture.setColorTable({});
    }
    picture.setDotsPerMeterX(layout.DotsPerMeterX);
    picture.setDotsPerMeterY(layout.DotsPerMeterY);

    const int width = layout.Width;
    const int height = layout.Height;
    const qint64 stride = (qint64(width) * layout.BitsPerPixel + 31) / 32 * 4;
    // Paletted rows are copied as stored, padding included, as the toolkit
    // does when the picture's rows are as long as the file's.
    const qint64 copied = picture.bytesPerLine() == stride ? stride : width;
    const int batchRows = int(std::clamp<qint64>(kBatchBytes / stride, 1, height));
    uchar* const pixels = picture.bits();
    const qsizetype bytesPerLine = picture.bytesPerLine();
    for (int first = 0; first < height; first += batchRows) {
        const int rows = std::min(batchRows, height - first);
        const char* batch = file.at(layout.PixelOffset + first * stride, rows * stride);
        if (!batch)
            return {};
        for (int i = 0; i < rows; ++i) {
            const int stored = first + i;
            const int y = layout.TopDown ? stored : height - 1 - stored;
            const auto* row = reinterpret_cast<const uchar*>(batch) + i * stride;
            uchar* shown = pixels + y * bytesPerLine;
            if (paletted)
                std::memcpy(shown, row, size_t(copied));
            else
                ConvertRow24(row, width, reinterpret_cast<QRgb*>(shown));
        }
    }
    return picture;
}

} // namespace mapview
