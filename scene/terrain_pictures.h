#pragma once

#include "data/world_index.h"
#include "data/world_lands.h"
#include "scene/picture_cache.h"
#include "scene/picture_worker.h"
#include "scene/task_pool.h"
#include "scene/terrain_layout.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mapview {

// The pictures a terrain view draws a land from, all made off the thread the
// object lives on:
// - the overview, the whole land at 1/2^overviewShift() (and halvings of it),
//   read from the disk cache, or else made from every map's thumbnail, shown
//   as it fills and then kept on disk, so a second opening has it at once;
// - each map's pyramid levels for zooms between the overview and 1:1, from
//   the picture cache, as a view asks for them;
// - each map's full rendering (marks, or plain) for 1:1 and above.
// Levels and renderings are kept up to a budget of bytes each, least
// recently drawn dropped first, never one drawn in the current paint.
// Everything of a land is forgotten when another is shown; destruction stops
// the work at its next step and waits for it.
class TerrainPictures : public QObject {
    Q_OBJECT
public:
    struct Budget {
        qint64 LevelBytes = qint64(128) << 20;
        qint64 RenderingBytes = qint64(128) << 20;
    };

    TerrainPictures(QString dataFolder, std::shared_ptr<PictureCache> cache, QObject* parent = nullptr);
    ~TerrainPictures() override;

    void setBudget(Budget budget) { budget_ = budget; }
    const QString& dataFolder() const { return dataFolder_; }

    // Lays out the lands of index on a pool thread; landsLaidOut brings them,
    // with the layout of the land that holds map focus (or the first land).
    // A later call, or setLand, drops what an earlier one brings.
    void layOutLands(const WorldIndex& index, std::optional<MapNumber> focus);

    // Forgets every picture and request, and starts on the overview of this
    // land.
    void setLand(std::shared_ptr<const TerrainLayout> layout);
    const std::shared_ptr<const TerrainLayout>& land() const { return land_; }
    // Renderings with marks, or plain; those made the other way are dropped.
    void setPlain(bool plain);
    bool plain() const { return plain_; }

    // The overview reduced k more times (k = 0 is the overview itself); the
    // smallest there is when k is beyond it, the overview alone until its
    // halvings are made. Null before any of it is there; while it is being
    // made, partly drawn.
    const QImage& overview(int k) const;
    bool overviewComplete() const { return overviewComplete_; }
    // Whether map row is drawn in the overview yet.
    bool inOverview(int row) const { return overviewComplete_ || thumbnails_.contains(row); }

    // A new paint starts: what it draws is kept through it.
    void beginPaint() { ++frame_; }
    // Map row's picture at level (0: the full rendering), null when it is
    // not here; marks it as drawn.
    const QImage& picture(int row, int level);
    // Whether it could not be made (a damaged picture): an outline is all
    // there is to draw.
    bool failed(int row, int level) const;
    // Asks for the pictures of these rows at level that are not here yet.
    // Requests of rows no longer asked for are dropped when they are most of
    // those outstanding, so that panning across a large land does not queue
    // maps long out of view.
    void request(const std::vector<int>& rows, int level);

    // Requests not yet delivered, of every kind.
    int pending() const;
    qint64 keptBytes() const { return levelBytes_ + renderingBytes_; }
    int threadCount() const { return pool_.maxThreadCount(); }

signals:
    void landsLaidOut(std::shared_ptr<const mapview::WorldLands> lands,
                      std::shared_ptr<const mapview::TerrainLayout> layout);
    // Something new to draw.
    void picturesChanged();
    void overviewCompleted();

private slots:
    void deliverResults();

private:
    struct Kept {
        QImage Image;
        quint64 LastFrame = 0;
    };
    // Results waiting for this thread.
    struct Mailbox {
        std::mutex Mutex;
        std::deque<std::pair<std::shared_ptr<std::atomic<bool>>, std::function<void()>>> Results;
    };
    using Stop = std::shared_ptr<std::atomic<bool>>;

    // Runs make on the pool; what it returns runs here unless stop is set
    // by then.
    void run(const Stop& stop, std::function<std::function<void()>(const std::atomic<bool>& stop)> make);
    static Stop Renew(Stop& stop);

    void startOverview();
    void buildOverview();
    void startHalvings();
    void showOverview(const QImage& overview);
    void onThumbnail(const QString& path, const QImage& thumbnail);
    void drawIntoOverview(int row, const QImage& thumbnail);
    void finishOverview();
    void onPyramid(const QString& path, const QList<QImage>& levels);
    void keep(std::unordered_map<quint64, Kept>& kept, qint64& bytes, qint64 budget, quint64 key, QImage image);
    void requestRenderings(const std::vector<int>& rows);
    void requestLevels(const std::vector<int>& rows, int level);

    static quint64 Key(int row, int level) { return (quint64(uint32_t(row)) << 8) | quint64(level); }

    const QString dataFolder_;
    std::shared_ptr<PictureCache> cache_;
    Budget budget_;
    std::shared_ptr<const TerrainLayout> land_;
    bool plain_ = false;
    std::unordered_map<QString, int> rowOfPath_;
    // The overview read with the layout that landsLaidOut brings, while it
    // is being emitted.
    std::pair<std::shared_ptr<const TerrainLayout>, QImage> prefetched_;

    std::vector<QImage> overview_;
    bool overviewComplete_ = false;
    std::unordered_map<int, QImage> thumbnails_; // until the overview is complete
    int thumbnailsDue_ = 0;

    quint64 frame_ = 0;
    std::unordered_map<quint64, Kept> levels_;
    std::unordered_map<quint64, Kept> renderings_;
    qint64 levelBytes_ = 0;
    qint64 renderingBytes_ = 0;
    std::unordered_set<int> levelsDue_; // rows whose pyramid is on its way
    int levelDue_ = 0;                  // the level they are wanted at
    std::unordered_set<int> renderingsDue_;
    std::unordered_set<quint64> failed_; // Key(row, 0) for renderings, Key(row, 1) for pyramids

    Stop landsStop_;
    Stop overviewStop_;
    Stop renderingStop_;
    Stop keepStop_; // writing a finished overview to disk: stopped only at the end
    int jobsDue_ = 0;
    bool overviewReading_ = false;
    std::unique_ptr<Mailbox> mailbox_;
    std::unique_ptr<PictureWorker> thumbnailWorker_;
    std::unique_ptr<PictureWorker> levelWorker_;
    // Last, so that it is destroyed, and its threads joined, first.
    TaskPool pool_;
};

} // namespace mapview
