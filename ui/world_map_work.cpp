/*
 * Gives the layout job and the thumbnail cache their backing stores before any caller can reach
 * them.
 */
#include "ui/world_map_work.h"

#include "graph/layout_cache.h"
#include "scene/picture_cache.h"
#include "ui/thumbnail_cache.h"
#include "ui/world_layout_job.h"

namespace mapview {

WorldMapWork::WorldMapWork(QObject* parent)
    : QObject(parent), layouts_(new WorldLayoutJob(this)),
      thumbnails_(new ThumbnailCache(std::make_shared<PictureCache>(), this))
{
    layouts_->setCache(std::make_shared<LayoutCache>());
}

// Both raw pointers were parented to this object, so QObject's destructor deletes them.
WorldMapWork::~WorldMapWork() = default;

} // namespace mapview
