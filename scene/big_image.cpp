/*
 * Wraps blocks from AllocateBig in QImages and ties each block's release to QImage's cleanup
 * callback. MakeBigImage hands the callback a small heap record of the block's address and length;
 * when the last image sharing the pixels goes, the callback frees both. A shared atomic count
 * rises once per block wrapped and falls in the callback, whichever thread runs it.
 */
#include "scene/big_image.h"

#include "data/big_buffer.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace mapview {

namespace {

std::atomic<qsizetype> liveImages{0};

struct BigPixels {
    void* Data;
    std::size_t Bytes;
};

void FreeBigPixels(void* info)
{
    auto* pixels = static_cast<BigPixels*>(info);
    FreeBig(pixels->Data, pixels->Bytes);
    delete pixels;
    liveImages.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

QImage MakeBigImage(QSize size, QImage::Format format)
{
    if (size.isEmpty() || format == QImage::Format_Invalid)
        return {};
    // At 24 bits a row 5 pixels wide needs 120 bits, which round up to four words: 16 bytes.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // QImage's own rows: whole 32-bit words.
    const qint64 bytesPerLine = (qint64(size.width()) * depth + 31) / 32 * 4;
    // Dividing by the height, already known to be above 0, tests the total size without a product
    // that could overflow.
    if (bytesPerLine > std::numeric_limits<int>::max() / 2 ||
        bytesPerLine > std::numeric_limits<qsizetype>::max() / size.height())
        return {};
    const auto bytes = std::size_t(bytesPerLine * size.height());
    void* data = AllocateBig(bytes);
    if (!data)
        return {};
    auto* pixels = new BigPixels{data, bytes};
    liveImages.fetch_add(1, std::memory_order_relaxed);
    QImage image(static_cast<uchar*>(data), size.width(), size.height(), qsizetype(bytesPerLine), format, FreeBigPixels,
                 pixels);
    // A null image holds no callback, so the block, its record and the count are undone by hand.
    if (image.isNull()) {
        FreeBigPixels(pixels);
        return {};
    }
    return image;
}

qsizetype LiveBigImages()
{
    return liveImages.load(std::memory_order_relaxed);
}

bool IsBigImage(const QImage& image)
{
    // AllocateBig's blocks start on a page; QImage's own memory comes from
    // malloc, which puts its bookkeeping first.
    const auto address = reinterpret_cast<std::uintptr_t>(image.constBits());
    const std::size_t alignment = image.sizeInBytes() >= qsizetype(kBigBlockThreshold) ? kHugePageSize : 4096;
    return !image.isNull() && address % alignment == 0;
}

} // namespace mapview
