#pragma once

#include "data/disk_cache.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace mapview {

// Pyramids and thumbnails of map pictures (scene/reduced_picture.h), kept in
// a DiskCache under the picture's path and the stamp of the picture they were
// made from (size, modification time, inode), so that a picture that is
// unchanged is never decoded again, and one that changed is. A picture that
// cannot be decoded gives an empty result and leaves no entry. Pixels are
// stored three bytes each: a pyramid of a typical map is about 0.8 MB on disk.
// Thread-safe.
class PictureCache {
public:
    // How pictures are decoded; tests count decodes through them.
    struct Decoders {
        std::function<QList<QImage>(const QString& path, const std::atomic<bool>* stop, FileStamp* stamp)> Pyramid;
        std::function<QImage(const QString& path, QSize fit, const std::atomic<bool>* stop, FileStamp* stamp)>
            Thumbnail;
    };
    static Decoders DefaultDecoders();

    explicit PictureCache(std::shared_ptr<DiskCache> store = std::make_shared<DiskCache>(),
                          Decoders decoders = DefaultDecoders());

    // stop, when set, abandons a decode (with an empty result).
    QList<QImage> pyramid(const QString& path, const std::atomic<bool>* stop = nullptr);
    QImage thumbnail(const QString& path, QSize fit, const std::atomic<bool>* stop = nullptr);

    DiskCache& store() { return *store_; }

    // The bytes an entry holds for levels, and back; empty or nothing when
    // they do not describe pictures.
    static QByteArray Encode(const QList<QImage>& levels);
    static std::optional<QList<QImage>> Decode(QByteArrayView bytes);

private:
    std::shared_ptr<DiskCache> store_;
    Decoders decoders_;
};

} // namespace mapview
