/*
 * Answers requests for reduced pictures from the disk store when it can, and decodes and stores
 * them when it cannot. Both lookups take the same path: build a key from path, file stamp and
 * kind, try the store, pass what it holds through Decode, and otherwise call the decoder and put
 * the encoded result. Encode and Decode must agree on one byte layout, since either side's change
 * makes stored entries unreadable or wrong. No lock is held here, so two threads missing on the
 * same picture may both decode it.
 */
#include "scene/picture_cache.h"

#include "data/bitmap_layout.h"
#include "scene/reduced_picture.h"

#include <QFileInfo>

namespace mapview {

namespace {

// A pyramid has fewer levels than a side has bits.
constexpr quint32 kMostLevels = 32;

void PutU32(QByteArray& out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

quint32 U32At(QByteArrayView bytes, qsizetype at)
{
    quint32 value = 0;
    // Without the uchar cast, a byte of 0x80 or more could be sign-extended and set all the higher
    // bits.
    for (int i = 0; i < 4; ++i)
        value |= quint32(uchar(bytes[at + i])) << (8 * i);
    return value;
}

QString AbsolutePath(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

PictureCache::Decoders PictureCache::DefaultDecoders()
{
    return {[](const QString& path, const std::atomic<bool>* stop, FileStamp* stamp) {
                return DecodePyramid(path, stop, stamp);
            },
            [](const QString& path, QSize fit, const std::atomic<bool>* stop, FileStamp* stamp) {
                return DecodeThumbnail(path, fit, stop, stamp);
            }};
}

PictureCache::PictureCache(std::shared_ptr<DiskCache> store, Decoders decoders)
    : store_(std::move(store)), decoders_(std::move(decoders))
{ }

// Layout: the level count, a width and height per level, then the pixels of all levels without
// padding. Levels of 2 x 1 and 1 x 1 take 4 + 16 + 9 = 29 bytes.
QByteArray PictureCache::Encode(const QList<QImage>& levels)
{
    QByteArray out;
    PutU32(out, quint32(levels.size()));
    qint64 pixels = 0;
    for (const QImage& level : levels) {
        PutU32(out, quint32(level.width()));
        PutU32(out, quint32(level.height()));
        pixels += qint64(level.width()) * level.height();
    }
    // Three bytes a pixel (blue, green, red), written in place: a conversion
    // to a packed picture and row appends took as long as the reduction.
    qsizetype at = out.size();
    out.resize(at + pixels * 3);
    uchar* to = reinterpret_cast<uchar*>(out.data());
    for (const QImage& level : levels) {
        // Both formats hold one QRgb per pixel and are read as they are; alpha is dropped, so
        // Decode gives opaque pictures.
        const QImage opaque = level.format() == QImage::Format_RGB32 || level.format() == QImage::Format_ARGB32
            ? level
            : level.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < opaque.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
            for (int x = 0; x < opaque.width(); ++x, at += 3) {
                to[at] = uchar(qBlue(row[x]));
                to[at + 1] = uchar(qGreen(row[x]));
                to[at + 2] = uchar(qRed(row[x]));
            }
        }
    }
    return out;
}

std::optional<QList<QImage>> PictureCache::Decode(QByteArrayView bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 count = U32At(bytes, 0);
    // The count is bounded before the size table is read, so the loop below stays within the
    // bytes.
    if (count == 0 || count > kMostLevels || bytes.size() < 4 + 8 * qsizetype(count))
        return std::nullopt;
    qint64 pixels = 0;
    QList<QSize> sizes;
    for (quint32 i = 0; i < count; ++i) {
        const quint32 width = U32At(bytes, 4 + 8 * i);
        const quint32 height = U32At(bytes, 8 + 8 * i);
        if (width == 0 || height == 0 || width > kMaxPicturePixels || height > kMaxPicturePixels ||
            qint64(width) * height > kMaxPicturePixels)
            return std::nullopt;
        pixels += qint64(width) * height;
        sizes.append(QSize(int(width), int(height)));
    }
    qsizetype at = 4 + 8 * qsizetype(count);
    // The length must match exactly, which refuses cut-off entries before any image is allocated
    // and lets the copy below run without bounds checks.
    if (bytes.size() - at != pixels * 3)
        return std::nullopt;
    QList<QImage> levels;
    const auto* from = reinterpret_cast<const uchar*>(bytes.data());
    for (const QSize size : sizes) {
        QImage level(size, QImage::Format_RGB32);
        if (level.isNull())
            return std::nullopt;
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(level.scanLine(y));
            for (int x = 0; x < size.width(); ++x, at += 3)
                row[x] = qRgb(from[at + 2], from[at + 1], from[at]);
        }
        levels.append(std::move(level));
    }
    return levels;
}

QList<QImage> PictureCache::pyramid(const QString& path, const std::atomic<bool>* stop)
{
    DiskCacheKey key{AbsolutePath(path), StampOfFile(path), "pyramid"};
    if (!key.Stamp.isFile())
        return {};
    if (const auto stored = store_->get(key)) {
        if (auto levels = Decode(*stored))
            return *levels;
    }
    // The default decoder overwrites the key's stamp with that of the file it opened, so a picture
    // replaced since the lookup is stored under its new stamp.
    QList<QImage> levels = decoders_.Pyramid(path, stop, &key.Stamp);
    // A stopped decode is empty too, and so is never stored.
    if (!levels.isEmpty())
        store_->put(key, Encode(levels));
    return levels;
}

QImage PictureCache::thumbnail(const QString& path, QSize fit, const std::atomic<bool>* stop)
{
    if (fit.isEmpty())
        return {};
    // The fit is part of the kind, as in thumbnail64x48, so each requested size has its own entry.
    DiskCacheKey key{AbsolutePath(path), StampOfFile(path),
                     "thumbnail" + QByteArray::number(fit.width()) + 'x' + QByteArray::number(fit.height())};
    if (!key.Stamp.isFile())
        return {};
    if (const auto stored = store_->get(key)) {
        if (auto levels = Decode(*stored); levels && levels->size() == 1)
            return levels->first();
    }
    QImage thumbnail = decoders_.Thumbnail(path, fit, stop, &key.Stamp);
    if (!thumbnail.isNull())
        store_->put(key, Encode({thumbnail}));
    return thumbnail;
}

} // namespace mapview
