#pragma once

#include "data/map_files.h"
#include "data/regular_file.h"
#include "data/world_lands.h"
#include "scene/task_pool.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

namespace mapview {

class PictureCache;

// Thumbnails for the world map's nodes, made on a pool of its own and kept:
// a map's from its picture file at the thumbnail's size (DecodeThumbnail
// reads only the rows it needs) through a PictureCache on disk, so a
// picture is decoded once across runs; a land's drawn from its maps
// (WriteLandPicture, plain, reduced), kept for the session. A map's
// thumbnail is made again when its file's stamp changed. Each request
// replaces the one before; nothing is delivered after cancel() or
// destruction, which stops what runs at its next band of rows. No widget.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    struct MapPicture {
        MapNumber Map = 0;
        QString Path;
    };

    explicit ThumbnailCache(std::shared_ptr<PictureCache> pictures, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // Thumbnails of maps to fit in fit: those known at once, the rest (and
    // those whose file changed) as they are made.
    void request(const QList<MapPicture>& maps, QSize fit);
    // Thumbnails of lands of more than one map, to fit in fit, by land
    // number; a land that cannot be drawn has none.
    void requestLands(const QString& dataFolder, const QList<Land>& lands, QSize fit);
    void cancel();

    bool isBusy() const { return running_ > 0; }

signals:
    void thumbnailReady(mapview::MapNumber map, const QImage& picture);
    void landThumbnailReady(mapview::MapNumber land, const QImage& picture);

private:
    struct Mailbox;
    struct Known {
        FileStamp Stamp;
        QSize Fit;
        QImage Picture;
    };

    std::shared_ptr<PictureCache> pictures_;
    std::shared_ptr<Mailbox> mailbox_;
    // Set when the requests made under it are no longer wanted.
    std::shared_ptr<std::atomic<bool>> stop_;
    int running_ = 0;
    QHash<QString, Known> maps_; // by picture path
    QHash<MapNumber, QImage> lands_;
    QSize landFit_;
    // Last, so that it is destroyed, and its threads joined, first.
    TaskPool pool_;
};

} // namespace mapview
