/*
 * Makes thumbnails in tasks on a pool thread and brings them back as functions posted to a
 * mailbox, which get the cache as their argument. A request cancels the one before, emits what is
 * already kept, then queues one task for the rest. The task works on copies and shared pointers
 * and touches no member: maps_, lands_ and running_ have no lock and change just in the cache's
 * methods and the posted functions. Each task carries the stop flag it was started under, and this
 * flag decides whether its results still count.
 */
#include "ui/thumbnail_cache.h"

#include "scene/land_picture.h"
#include "scene/picture_cache.h"
#include "ui/result_mailbox.h"

#include <QSet>

#include <algorithm>

namespace mapview {

namespace {

// Thumbnails kept in memory, about 40 KB each: beyond this, those the
// newest request does not ask for are let go.
constexpr qsizetype kMostKeptMaps = 1024;

} // namespace

struct ThumbnailCache::Mailbox : ResultMailbox<ThumbnailCache> {
    using ResultMailbox::ResultMailbox;
};

ThumbnailCache::ThumbnailCache(std::shared_ptr<PictureCache> pictures, QObject* parent)
    : QObject(parent), pictures_(std::move(pictures)), mailbox_(std::make_shared<Mailbox>(this)),
      stop_(std::make_shared<std::atomic<bool>>(false))
{
    // One thread: thumbnails come in the order asked, the nearest first,
    // and leave the other core to the layouts and the viewer.
    pool_.setMaxThreadCount(1);
    pool_.setObjectName(QStringLiteral("thumbnails"));
}

ThumbnailCache::~ThumbnailCache()
{
    // The order matters: the mailbox lets go of the cache first, then the flag cuts the running
    // task short, the queued ones are dropped, and the wait comes last, when little is left to
    // wait for.
    mailbox_->letGo();
    stop_->store(true);
    pool_.clear();
    pool_.waitForDone();
}

void ThumbnailCache::cancel()
{
    stop_->store(true);
    // A new flag, not the old one set back to false: a task still running holds the old one and
    // has to go on seeing true.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    pool_.clear();
    // What the pool still runs ends at its next look at the flag, and
    // delivers nothing.
    running_ = 0;
}

void ThumbnailCache::request(const QList<MapPicture>& maps, QSize fit)
{
    cancel();
    // Above the limit, just the maps of this request stay: with 1100 kept and 30 asked for, at
    // most 30 remain. A request for more than 1024 maps may itself hold the cache above the limit.
    if (maps_.size() > kMostKeptMaps) {
        QSet<QString> wanted;
        for (const MapPicture& map : maps)
            wanted.insert(map.Path);
        maps_.removeIf([&](const auto& entry) { return !wanted.contains(entry.key()); });
    }
    struct Job {
        MapNumber Map;
        QString Path;
        FileStamp Known;
    };
    QList<Job> jobs;
    for (const MapPicture& map : maps) {
        const auto known = maps_.constFind(map.Path);
        // A thumbnail made for another size counts as unknown and is replaced under the same path.
        const bool have = known != maps_.cend() && known->Fit == fit;
        if (have)
            emit thumbnailReady(map.Map, known->Picture);
        // Known maps are queued too, with their stamp, so that the file is looked at on the worker
        // and not here. An empty stamp makes the worker go on to the picture.
        jobs.append({map.Map, map.Path, have ? known->Stamp : FileStamp{}});
    }
    if (jobs.isEmpty())
        return;
    ++running_;
    pool_.start([mailbox = mailbox_, pictures = pictures_, stop = stop_, jobs = std::move(jobs), fit] {
        for (const Job& job : jobs) {
            if (stop->load())
                return;
            // Unchanged since it was made: nothing to do.
            const FileStamp stamp = StampOfFile(job.Path);
            if (stamp.isFile() && stamp == job.Known)
                continue;
            // The stamp was taken before the picture is read: a file that changes in between is
            // kept under its older stamp, and the next request makes it again.
            QImage picture = pictures->thumbnail(job.Path, fit, stop.get());
            if (stop->load())
                return;
            mailbox->post([map = job.Map, path = job.Path, stamp, fit, picture, stop](ThumbnailCache& cache) {
                // Asked again on delivery, as cancel() may have come after the post.
                if (stop->load())
                    return;
                cache.maps_.insert(path, {stamp, fit, picture});
                emit cache.thumbnailReady(map, picture);
            });
        }
        // A cancelled task must not count down: cancel() has already put running_ to 0, and a
        // newer task may have raised it since.
        mailbox->post([stop](ThumbnailCache& cache) {
            if (!stop->load())
                cache.running_ = std::max(0, cache.running_ - 1);
        });
    });
}

void ThumbnailCache::requestLands(const QString& dataFolder, const QList<Land>& lands, QSize fit)
{
    // This stops map thumbnails still being made as well, since both kinds of request share the
    // flag and the pool.
    cancel();
    if (fit != landFit_) {
        lands_.clear();
        landFit_ = fit;
    }
    QList<Land> missing;
    for (const Land& land : lands) {
        if (land.Maps.size() < 2)
            continue;
        const auto known = lands_.constFind(land.Number);
        if (known != lands_.cend())
            emit landThumbnailReady(land.Number, *known);
        else
            missing.append(land);
    }
    if (missing.isEmpty())
        return;
    ++running_;
    pool_.start([mailbox = mailbox_, stop = stop_, dataFolder, missing = std::move(missing), fit] {
        for (const Land& land : missing) {
            if (stop->load())
                return;
            const QImage picture = LandThumbnail(dataFolder, land, fit, stop.get());
            // A drawing cut short must not be kept: lands_ holds no stamp by which it would be
            // made again.
            if (stop->load())
                return;
            mailbox->post([number = land.Number, picture, stop](ThumbnailCache& cache) {
                if (stop->load())
                    return;
                cache.lands_.insert(number, picture);
                if (!picture.isNull())
                    emit cache.landThumbnailReady(number, picture);
            });
        }
        mailbox->post([stop](ThumbnailCache& cache) {
            if (!stop->load())
                cache.running_ = std::max(0, cache.running_ - 1);
        });
    });
}

} // namespace mapview
