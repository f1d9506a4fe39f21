#include "scene/picture_cache.h"

#include "data/bitmap_layout.h"
#include "scene/reduced_picture.h"

#include <QFileInfo>

#include <cstring>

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
{
}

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
    out.reserve(out.size() + pixels * 3);
    for (const QImage& level : levels) {
        const QImage packed = level.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < packed.height(); ++y)
            out.append(reinterpret_cast<const char*>(packed.constScanLine(y)), qsizetype(packed.width()) * 3);
    }
    return out;
}

std::optional<QList<QImage>> PictureCache::Decode(QByteArrayView bytes)
{
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 count = U32At(bytes, 0);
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
    if (bytes.size() - at != pixels * 3)
        return std::nullopt;
    QList<QImage> levels;
    for (const QSize size : sizes) {
        QImage packed(size, QImage::Format_RGB888);
        if (packed.isNull())
            return std::nullopt;
        const qsizetype row = qsizetype(size.width()) * 3;
        for (int y = 0; y < size.height(); ++y, at += row)
            std::memcpy(packed.scanLine(y), bytes.data() + at, size_t(row));
        levels.append(packed.convertToFormat(QImage::Format_RGB32));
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
    QList<QImage> levels = decoders_.Pyramid(path, stop, &key.Stamp);
    if (!levels.isEmpty())
        store_->put(key, Encode(levels));
    return levels;
}

QImage PictureCache::thumbnail(const QString& path, QSize fit, const std::atomic<bool>* stop)
{
    if (fit.isEmpty())
        return {};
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
