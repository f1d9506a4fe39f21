/*
 * Gathers the pictures a land is drawn from: slow work goes to pool jobs and two picture workers,
 * while the kept pictures and the bookkeeping change only on the object's own thread. A pool job
 * leaves a closure in the mailbox, and deliverResults later runs it unless its stop flag was set
 * meanwhile. setLand resets everything and then shows the overview just read with the layout,
 * reads it from disk, or builds it from thumbnails. After that a view calls beginPaint, picks up
 * what is here through picture and asks for the rest through request. Arrivals go through keep,
 * which holds memory near the budget, and are announced with picturesChanged.
 */
#include "scene/terrain_pictures.h"

#include "scene/land_picture.h"
#include "scene/map_loader.h"

#include <QDir>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace mapview {

namespace {

constexpr char kOverviewMagic[4] = {'T', 'R', 'V', '1'};
// The pixels start 16 bytes in, so that rows stay aligned when the image is
// the entry's bytes themselves.
constexpr int kOverviewHeader = 16;
// Halvings of the overview stop at this longer side: a land drawn smaller
// shows nothing anyway.
constexpr int kSmallestOverview = 16;

DiskCacheKey OverviewKey(const QString& dataFolder, const TerrainLayout& land)
{
    // Not a file: a name under the folder that no picture has, one per land.
    return {QDir(dataFolder).absoluteFilePath(QStringLiteral("land %1").arg(land.number())), land.overviewStamp(),
            "terrain"};
}

// The header is the four magic bytes, then width, height and a zero, each as four bytes with the
// lowest first, which makes 16. A width of 2048 (0x800) is written as 00 08 00 00. DecodeOverview
// depends on this order and on rows packed at width * 4, so the image must have 32-bit pixels.
QByteArray EncodeOverview(const QImage& image)
{
    QByteArray bytes;
    const qsizetype row = qsizetype(image.width()) * 4;
    bytes.reserve(kOverviewHeader + row * image.height());
    bytes.append(kOverviewMagic, 4);
    for (const int value : {image.width(), image.height(), 0}) {
        for (int i = 0; i < 4; ++i)
            bytes.append(char((uint32_t(value) >> (8 * i)) & 0xff));
    }
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), row);
    return bytes;
}

// Null unless the bytes are an overview of exactly this size. The image is
// the bytes, not a copy: a copy of megabytes would be fresh memory, which
// costs more than reading them did.
QImage DecodeOverview(const QByteArray& bytes, QSize size)
{
    // The length is tested first, so the reads at offsets 4 and 8 below stay inside the bytes.
    if (bytes.size() < kOverviewHeader || std::memcmp(bytes.constData(), kOverviewMagic, 4) != 0)
        return {};
    const auto read = [&](int at) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
        return value;
    };
    if (size.isEmpty() || read(4) != uint32_t(size.width()) || read(8) != uint32_t(size.height()))
        return {};
    // The length must match exactly, so an entry cut short or with extra bytes is refused and the
    // overview is built again.
    const qsizetype row = qsizetype(size.width()) * 4;
    if (bytes.size() != kOverviewHeader + row * size.height())
        return {};
    // Copying a QByteArray shares its data, so this costs no pixel copy. The heap object keeps the
    // pixels alive for as long as an image uses them, and the cleanup function deletes it with the
    // last one.
    auto* held = new QByteArray(bytes);
    QImage image(
        reinterpret_cast<const uchar*>(held->constData()) + kOverviewHeader, size.width(), size.height(), row,
        QImage::Format_ARGB32_Premultiplied, [](void* info) { delete static_cast<QByteArray*>(info); }, held);
    // An image Qt refused never calls its cleanup.
    if (image.isNull())
        delete held;
    return image;
}

// A missing entry and an unusable one both give a null image, so callers need only one test before
// they build the overview anew.
QImage ReadOverview(PictureCache& cache, const DiskCacheKey& key, QSize size)
{
    const std::optional<QByteArray> bytes = cache.store().get(key);
    return bytes ? DecodeOverview(*bytes, size) : QImage();
}

// The overview halved again and again, without itself.
std::vector<QImage> Halvings(const QImage& overview)
{
    std::vector<QImage> levels;
    const QImage* last = &overview;
    while (!last->isNull() && std::max(last->width(), last->height()) > kSmallestOverview) {
        levels.push_back(last->scaled((last->width() + 1) / 2, (last->height() + 1) / 2, Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation));
        // Set again after every push_back, since growing the vector may move the images and leave
        // the old pointer dangling.
        last = &levels.back();
    }
    return levels;
}

// Where a map lies in the overview: its edges rounded outwards, so that no
// gap opens between maps that meet.
QRect OverviewPlace(const TerrainMap& map, int shift)
{
    const int64_t scale = int64_t(1) << shift;
    const int64_t left = map.X >> shift;
    const int64_t top = map.Y >> shift;
    const int64_t right = (map.X + map.W + scale - 1) >> shift;
    const int64_t bottom = (map.Y + map.H + scale - 1) >> shift;
    return QRect(int(left), int(top), int(std::max<int64_t>(1, right - left)), int(std::max<int64_t>(1, bottom - top)));
}

// overview and picture return references, so "nothing here" needs an image that outlives the call.
const QImage kNoImage;

} // namespace

// Thumbnails and pyramids have separate workers so that requestLevels can cancel outdated pyramids
// without losing thumbnails an overview is still counting on.
TerrainPictures::TerrainPictures(QString dataFolder, std::shared_ptr<PictureCache> cache, QObject* parent)
    : QObject(parent), dataFolder_(std::move(dataFolder)), cache_(std::move(cache)),
      landsStop_(std::make_shared<std::atomic<bool>>(false)), overviewStop_(std::make_shared<std::atomic<bool>>(false)),
      renderingStop_(std::make_shared<std::atomic<bool>>(false)), keepStop_(std::make_shared<std::atomic<bool>>(false)),
      mailbox_(std::make_unique<Mailbox>()), thumbnailWorker_(std::make_unique<PictureWorker>(cache_)),
      levelWorker_(std::make_unique<PictureWorker>(cache_))
{
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    pool_.setObjectName(QStringLiteral("terrain"));
    connect(thumbnailWorker_.get(), &PictureWorker::thumbnailReady, this, &TerrainPictures::onThumbnail);
    connect(levelWorker_.get(), &PictureWorker::pyramidReady, this, &TerrainPictures::onPyramid);
}

// Jobs use this object and its mailbox through plain pointers, so they must be finished before any
// member goes. The flags make queued jobs skip their work, clear drops those not started, and
// waitForDone waits for the rest.
TerrainPictures::~TerrainPictures()
{
    for (Stop* stop : {&landsStop_, &overviewStop_, &renderingStop_, &keepStop_})
        (*stop)->store(true);
    pool_.clear();
    pool_.waitForDone();
    thumbnailWorker_.reset();
    levelWorker_.reset();
}

// Jobs hold their own pointer to the flag they started with. Setting it and putting a new one in
// its place drops all earlier jobs of this kind without touching those started from now on.
TerrainPictures::Stop TerrainPictures::Renew(Stop& stop)
{
    stop->store(true);
    stop = std::make_shared<std::atomic<bool>>(false);
    return stop;
}

// The flag is tested twice: here on the pool before the work, and in deliverResults before its
// outcome is used. A skipped job still posts an empty result, because jobsDue_ goes down only when
// a result is taken out.
void TerrainPictures::run(const Stop& stop, std::function<std::function<void()>(const std::atomic<bool>&)> make)
{
    ++jobsDue_;
    // Results pass through the mailbox's lock, which the thread sanitizer
    // sees, and not through the event queue's, which it does not; the pool
    // hands the job over likewise.
    pool_.start([this, mailbox = mailbox_.get(), stop, make = std::move(make)] {
        std::function<void()> deliver;
        if (!stop->load())
            deliver = make(*stop);
        {
            const std::lock_guard lock(mailbox->Mutex);
            mailbox->Results.emplace_back(stop, std::move(deliver));
        }
        QMetaObject::invokeMethod(this, "deliverResults", Qt::QueuedConnection);
    });
}

void TerrainPictures::deliverResults()
{
    // The whole queue is swapped out, so the lock is not held while results run and they may start
    // new jobs. One call can serve several jobs; the calls queued for the others then find the
    // mailbox empty.
    std::deque<std::pair<Stop, std::function<void()>>> results;
    {
        const std::lock_guard lock(mailbox_->Mutex);
        results.swap(mailbox_->Results);
    }
    for (auto& [stop, deliver] : results) {
        --jobsDue_;
        // Tested for each result in turn, since one delivered just before may have renewed the
        // flag of a later one.
        if (!stop->load() && deliver)
            deliver();
    }
}

void TerrainPictures::layOutLands(const WorldIndex& index, std::optional<MapNumber> focus)
{
    const Stop stop = Renew(landsStop_);
    run(stop,
        [this, index, focus, cache = cache_, folder = dataFolder_](const std::atomic<bool>&) -> std::function<void()> {
            auto lands = std::make_shared<WorldLands>(LayOutLands(index));
            // A focus map that is in no land falls back to the first land. With no lands at all
            // the row stays -1, and the signal carries a null layout.
            int row = focus ? lands->landOf(*focus) : -1;
            if (row < 0 && !lands->Lands.isEmpty())
                row = 0;
            std::shared_ptr<const TerrainLayout> layout;
            QImage overview;
            if (row >= 0) {
                layout = std::make_shared<const TerrainLayout>(lands->Lands[row], index);
                // Read here, the land being known: the view will show it next,
                // and the overview is then there without another trip.
                overview = ReadOverview(*cache, OverviewKey(folder, *layout), layout->overviewSize());
            }
            return [this, lands = std::shared_ptr<const WorldLands>(std::move(lands)), layout, overview] {
                // Set only around the signal: a slot that calls setLand with this very layout
                // finds the overview here and needs no second read. Afterwards it is cleared so
                // that the image is not held on to.
                prefetched_ = {layout, overview};
                emit landsLaidOut(lands, layout);
                prefetched_ = {};
            };
        });
}

void TerrainPictures::setLand(std::shared_ptr<const TerrainLayout> layout)
{
    // Work for the old land is cut off before its state is cleared, because results are filed by
    // row and the same row means another map in the new land. keepStop_ is left alone, so a
    // finished overview of the old land still gets written.
    Renew(overviewStop_);
    Renew(renderingStop_);
    thumbnailWorker_->cancel();
    levelWorker_->cancel();
    land_ = std::move(layout);
    rowOfPath_.clear();
    overview_.clear();
    overviewComplete_ = false;
    thumbnails_.clear();
    thumbnailsDue_ = 0;
    levels_.clear();
    renderings_.clear();
    levelBytes_ = renderingBytes_ = 0;
    levelsDue_.clear();
    renderingsDue_.clear();
    failed_.clear();
    if (!land_)
        return;
    // The workers answer with a path, and this map leads from it back to the row.
    for (int row = 0; row < int(land_->maps().size()); ++row)
        rowOfPath_.emplace(MapFilePath(dataFolder_, land_->map(row).Number, MapFile::Picture), row);
    if (prefetched_.first == land_ && !prefetched_.second.isNull()) {
        showOverview(prefetched_.second);
        return;
    }
    startOverview();
}

void TerrainPictures::showOverview(const QImage& overview)
{
    overview_ = {overview};
    overviewComplete_ = true;
    emit overviewCompleted();
    emit picturesChanged();
    startHalvings();
}

void TerrainPictures::setPlain(bool plain)
{
    if (plain == plain_)
        return;
    // The flag is renewed so that a rendering begun in the other mode cannot arrive later and be
    // kept as if it were of this one.
    plain_ = plain;
    Renew(renderingStop_);
    renderings_.clear();
    renderingBytes_ = 0;
    renderingsDue_.clear();
    // The low byte of a key is the level, so this forgets failed renderings and lets them be tried
    // in the new mode. Failed pyramids stay, as they do not depend on the mode.
    std::erase_if(failed_, [](quint64 key) { return (key & 0xff) == 0; });
    emit picturesChanged();
}

void TerrainPictures::startOverview()
{
    const Stop stop = overviewStop_;
    const QSize size = land_->overviewSize();
    const DiskCacheKey key = OverviewKey(dataFolder_, *land_);
    overviewReading_ = true;
    run(stop, [this, cache = cache_, key, size](const std::atomic<bool>&) -> std::function<void()> {
        const QImage overview = ReadOverview(*cache, key, size);
        return [this, overview] {
            overviewReading_ = false;
            if (overview.isNull())
                buildOverview();
            else
                showOverview(overview);
        };
    });
}

// Until the halvings come, the overview itself stands in for them.
void TerrainPictures::startHalvings()
{
    // The halving happens while the closure is being made, which is on the pool; only the insert
    // runs on this thread. It expects overview_ to hold just the overview, so that index k is the
    // picture halved k times.
    run(overviewStop_, [this, overview = overview_[0]](const std::atomic<bool>&) -> std::function<void()> {
        return [this, levels = Halvings(overview)] {
            overview_.insert(overview_.end(), levels.begin(), levels.end());
            emit picturesChanged();
        };
    });
}

void TerrainPictures::buildOverview()
{
    const int shift = land_->overviewShift();
    overview_ = {QImage(land_->overviewSize(), QImage::Format_ARGB32_Premultiplied)};
    // A new QImage has undefined pixels, and places without a map must stay see-through.
    overview_[0].fill(Qt::transparent);
    // One request per size of thumbnail.
    std::unordered_map<quint64, QStringList> byFit;
    for (const TerrainMap& map : land_->maps()) {
        if (map.W <= 0 || map.H <= 0)
            continue;
        const QSize fit = OverviewPlace(map, shift).size();
        // Width goes in the upper 32 bits and height in the lower, so maps of equal size in the
        // overview share one request. The size includes the outward rounding, so equal maps can
        // still fall into different groups.
        byFit[(quint64(uint32_t(fit.width())) << 32) | uint32_t(fit.height())].append(
            MapFilePath(dataFolder_, map.Number, MapFile::Picture));
        ++thumbnailsDue_;
    }
    for (const auto& [fit, paths] : byFit)
        thumbnailWorker_->requestThumbnails(paths, QSize(int(fit >> 32), int(fit & 0xffffffffu)));
    // With no map that has a picture, no thumbnail will come to finish the overview, so it is
    // finished here.
    if (thumbnailsDue_ == 0)
        finishOverview();
    emit picturesChanged();
}

void TerrainPictures::onThumbnail(const QString& path, const QImage& thumbnail)
{
    const auto found = rowOfPath_.find(path);
    if (found == rowOfPath_.end() || thumbnailsDue_ <= 0)
        return;
    // Failed thumbnails count too; otherwise one damaged picture would keep the overview from ever
    // being completed. Its place stays empty.
    --thumbnailsDue_;
    if (!thumbnail.isNull()) {
        thumbnails_[found->second] = thumbnail;
        drawIntoOverview(found->second, thumbnail);
        emit picturesChanged();
    }
    if (thumbnailsDue_ == 0)
        finishOverview();
}

void TerrainPictures::drawIntoOverview(int row, const QImage& thumbnail)
{
    QPainter painter(&overview_[0]);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(OverviewPlace(land_->map(row), land_->overviewShift()), thumbnail);
}

void TerrainPictures::finishOverview()
{
    // Drawn again in drawing order: thumbnails came in whatever order their
    // threads finished, and maps that cover each other must lie as placed.
    overview_[0].fill(Qt::transparent);
    {
        QPainter painter(&overview_[0]);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (int row = 0; row < int(land_->maps().size()); ++row) {
            if (const auto found = thumbnails_.find(row); found != thumbnails_.end())
                painter.drawImage(OverviewPlace(land_->map(row), land_->overviewShift()), found->second);
        }
    }
    thumbnails_.clear();
    overviewComplete_ = true;
    // Filed under keepStop_ so that moving to another land does not lose the work. The key and
    // image are captured now, since land_ and overview_ may have changed by the time the job runs.
    run(keepStop_,
        [cache = cache_, key = OverviewKey(dataFolder_, *land_),
         image = overview_[0]](const std::atomic<bool>&) -> std::function<void()> {
            cache->store().put(key, EncodeOverview(image));
            return {};
        });
    emit overviewCompleted();
    emit picturesChanged();
    startHalvings();
}

const QImage& TerrainPictures::overview(int k) const
{
    if (overview_.empty())
        return kNoImage;
    return overview_[size_t(std::clamp(k, 0, int(overview_.size()) - 1))];
}

const QImage& TerrainPictures::picture(int row, int level)
{
    auto& kept = level == 0 ? renderings_ : levels_;
    const auto found = kept.find(Key(row, level));
    if (found == kept.end())
        return kNoImage;
    // This stamp is what keep goes by when it chooses what to drop. The returned reference holds
    // only until the entry is erased, which keep, setPlain and setLand can do.
    found->second.LastFrame = frame_;
    return found->second.Image;
}

bool TerrainPictures::failed(int row, int level) const
{
    // One pyramid supplies all levels from 1 up, so its failure is filed once, under level 1.
    return failed_.contains(Key(row, level == 0 ? 0 : 1));
}

void TerrainPictures::request(const std::vector<int>& rows, int level)
{
    if (!land_)
        return;
    if (level == 0)
        requestRenderings(rows);
    else
        requestLevels(rows, level);
}

namespace {

// Whether most of what is on its way is no longer asked for.
bool MostlyStale(const std::unordered_set<int>& due, const std::vector<int>& rows)
{
    if (due.empty())
        return false;
    const std::unordered_set<int> wanted(rows.begin(), rows.end());
    size_t stale = 0;
    for (const int row : due)
        stale += wanted.contains(row) ? 0 : 1;
    // More than half must be stale: of 10 on their way, 5 unwanted ones change nothing and 6 cause
    // a restart.
    return stale * 2 > due.size();
}

} // namespace

void TerrainPictures::requestRenderings(const std::vector<int>& rows)
{
    // Dropped jobs never run the closure that erases their row, so the set is emptied by hand.
    // Rows still wanted are then asked for again in the loop below.
    if (MostlyStale(renderingsDue_, rows)) {
        Renew(renderingStop_);
        renderingsDue_.clear();
    }
    for (const int row : rows) {
        if (renderings_.contains(Key(row, 0)) || failed_.contains(Key(row, 0)) || renderingsDue_.contains(row))
            continue;
        renderingsDue_.insert(row);
        const TerrainMap& map = land_->map(row);
        // Everything the job needs is copied into it, because land_ and plain_ may change while it
        // runs. Each job has a loader of its own, so none is shared between threads.
        run(renderingStop_,
            [this, folder = dataFolder_, number = map.Number, size = QSize(map.W, map.H), plain = plain_,
             row](const std::atomic<bool>&) -> std::function<void()> {
                MapLoader loader(folder);
                QImage rendering;
                RenderLandMap(loader, number, size, plain, rendering);
                return [this, row, rendering] {
                    renderingsDue_.erase(row);
                    // Remembered so that the next request does not try the same map again; setLand
                    // or setPlain clears it.
                    if (rendering.isNull())
                        failed_.insert(Key(row, 0));
                    else
                        keep(renderings_, renderingBytes_, budget_.RenderingBytes, Key(row, 0), rendering);
                    emit picturesChanged();
                };
            });
    }
}

void TerrainPictures::requestLevels(const std::vector<int>& rows, int level)
{
    // onPyramid files what comes under levelDue_, so pyramids on their way for another level are
    // cancelled before it changes. Levels already kept stay, as their keys include the level.
    if (level != levelDue_ || MostlyStale(levelsDue_, rows)) {
        levelWorker_->cancel();
        levelsDue_.clear();
        levelDue_ = level;
    }
    QStringList paths;
    for (const int row : rows) {
        if (levels_.contains(Key(row, level)) || failed_.contains(Key(row, 1)) || levelsDue_.contains(row))
            continue;
        levelsDue_.insert(row);
        paths.append(MapFilePath(dataFolder_, land_->map(row).Number, MapFile::Picture));
    }
    if (!paths.isEmpty())
        levelWorker_->requestPyramids(paths);
}

void TerrainPictures::onPyramid(const QString& path, const QList<QImage>& levels)
{
    const auto found = rowOfPath_.find(path);
    // A row no longer in levelsDue_ belongs to a cancelled request, and its pyramid is ignored.
    if (found == rowOfPath_.end() || !levelsDue_.erase(found->second))
        return;
    const int row = found->second;
    if (levels.isEmpty()) {
        failed_.insert(Key(row, 1));
    } else {
        // A small picture has fewer levels: its smallest then stands in.
        const qsizetype at = std::min<qsizetype>(levelDue_, levels.size()) - 1;
        keep(levels_, levelBytes_, budget_.LevelBytes, Key(row, levelDue_), levels[at]);
    }
    emit picturesChanged();
}

void TerrainPictures::keep(std::unordered_map<quint64, Kept>& kept, qint64& bytes, qint64 budget, quint64 key,
                           QImage image)
{
    // bytes must equal the total size of the images in kept, so an entry being replaced is
    // subtracted before the new one goes in.
    bytes += image.sizeInBytes();
    if (auto old = kept.find(key); old != kept.end()) {
        bytes -= old->second.Image.sizeInBytes();
        kept.erase(old);
    }
    kept.emplace(key, Kept{std::move(image), frame_});
    if (bytes <= budget)
        return;
    // Down to nine tenths, so that the next few do not sort again.
    std::vector<std::pair<quint64, quint64>> byAge; // last frame, key
    // Entries stamped with the current frame, the new one among them, are not candidates, so the
    // total may stay above the budget when one paint needs more. With a budget of 100 MB, dropping
    // starts above 100 and stops at 90 or less.
    for (const auto& [k, entry] : kept) {
        if (entry.LastFrame < frame_)
            byAge.emplace_back(entry.LastFrame, k);
    }
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [frame, k] : byAge) {
        if (bytes <= budget - budget / 10)
            break;
        const auto entry = kept.find(k);
        bytes -= entry->second.Image.sizeInBytes();
        kept.erase(entry);
    }
}

int TerrainPictures::pending() const
{
    // Renderings are pool jobs and so already part of jobsDue_; adding renderingsDue_ would count
    // them twice. Dropped jobs count until their empty result is collected.
    return jobsDue_ + thumbnailsDue_ + int(levelsDue_.size());
}

} // namespace mapview
