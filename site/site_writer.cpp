#include "site/site_writer.h"

#include "data/disk_cache.h"
#include "data/item_database.h"
#include "data/regular_file.h"
#include "data/stamp_digest.h"
#include "data/world_index.h"
#include "data/world_index_bytes.h"
#include "data/world_lands.h"
#include "scene/item_picture.h"
#include "scene/map_export.h"
#include "scene/map_loader.h"
#include "scene/map_rendering.h"
#include "scene/png_band_writer.h"
#include "site/site_text.h"
#include "site/site_data.h"
#include "site/site_files.h"
#include "site/site_json.h"
#include "site/site_state.h"
#include "site/site_tiles.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageWriter>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>

namespace mapview {

namespace {

const QString kStateFile = QStringLiteral("site-state.bin");
// Where writers before kept their state, as JSON; removed when found.
const QString kOldStateFile = QStringLiteral("site-state.json");
// Some 600 bytes a map: room for every map number many times over.
constexpr qint64 kMostStateBytes = qint64(1) << 30;
// What runs remember of the folders they wrote, a hundred bytes a site.
constexpr qint64 kMemoryBytes = qint64(1) << 20;
// The world indexes of the game folders they read: 9 MB for ten thousand
// maps of twenty monsters each, and room for a few such folders.
constexpr qint64 kIndexMemoryBytes = qint64(256) << 20;

constexpr MapFile kMapFiles[] = {MapFile::Picture, MapFile::Title, MapFile::HiddenObjects, MapFile::Monsters,
                                 MapFile::Exits};

QByteArray PngBytes(const QImage& image)
{
    // Item pictures as Qt writes them: small, and whatever their format.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return {};
    return bytes;
}

// A map's rendering, the pixels --render writes, through the encoder of the
// tiles: Qt's PNG writer (zlib's default level, every filter tried) took
// half of a first run, this one a fifth of that time per pixel.
QByteArray MapPngBytes(const QImage& rendering)
{
    const QImage image = rendering.format() == QImage::Format_ARGB32 || rendering.format() == QImage::Format_RGB32
        ? rendering
        : rendering.convertToFormat(QImage::Format_RGB32);
    std::vector<QRgb> row(size_t(image.width()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PngBandWriter writer(&buffer);
    if (!writer.start(image.width(), image.height()))
        return {};
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[size_t(x)] = in[x] | 0xff000000u;
        if (!writer.writeRows(row.data(), 1, 0))
            return {};
    }
    return writer.finish() ? bytes : QByteArray();
}

QString PicturePath(MapNumber n)
{
    return QStringLiteral("pictures/%1.png").arg(n);
}

// Maps that a map placed later in their land covers by a pixel or more:
// their land's tiles do not show them whole. Later is as LandTiles draws
// them: by Placed, and in the land's order among equals.
QSet<MapNumber> CoveredMaps(const Land& land)
{
    std::vector<const LandMap*> order;
    for (const LandMap& map : land.Maps) {
        if (map.Size && !map.Size->isEmpty())
            order.push_back(&map);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const LandMap* a, const LandMap* b) { return a->Placed < b->Placed; });
    // Maps by the cells of a grid they reach, so that each is checked
    // against its neighbours only: every pair of a land of ten thousand
    // maps was fifty million checks.
    constexpr int64_t kCell = 1024;
    QHash<QPair<int64_t, int64_t>, std::vector<size_t>> cells;
    const auto eachCell = [](const LandMap& map, auto&& visit) {
        const auto floorCell = [](int64_t v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); };
        for (int64_t cy = floorCell(map.Y); cy <= floorCell(map.Y + map.Size->height() - 1); ++cy) {
            for (int64_t cx = floorCell(map.X); cx <= floorCell(map.X + map.Size->width() - 1); ++cx)
                visit(QPair<int64_t, int64_t>(cx, cy));
        }
    };
    for (size_t i = 0; i < order.size(); ++i)
        eachCell(*order[i], [&](const QPair<int64_t, int64_t>& cell) { cells[cell].push_back(i); });
    QSet<MapNumber> covered;
    for (size_t i = 0; i < order.size(); ++i) {
        const LandMap& a = *order[i];
        bool found = false;
        eachCell(a, [&](const QPair<int64_t, int64_t>& cell) {
            const auto there = cells.constFind(cell);
            if (found || there == cells.cend())
                return;
            for (size_t j : there.value()) {
                const LandMap& b = *order[j];
                if (j > i && a.X < b.X + b.Size->width() && b.X < a.X + a.Size->width() &&
                    a.Y < b.Y + b.Size->height() && b.Y < a.Y + a.Size->height()) {
                    found = true;
                    return;
                }
            }
        });
        if (found)
            covered.insert(a.Map);
    }
    return covered;
}

// What the threads drawing tiles share: which maps are to be drawn for their
// pictures or for whether they can be drawn at all, and the counts.
struct DrawShared {
    SiteFolder* Folder = nullptr;
    QString DataFolder;
    // The maps the tiles show, with the size the tiles give them; the others
    // are shown by a picture of their own. Set before drawing.
    QHash<MapNumber, QSize> Tiled;
    QMutex Mutex;
    QSet<MapNumber> Wanted; // maps to draw, removed as drawn or failed
    QSet<MapNumber> Shown;  // drawn this run: picture written, or whole in the tiles
    int Total = 0;
    int Done = 0;
    std::atomic<int> Drawn = 0;
    std::atomic<bool> Failed = false;
    std::function<void(int, int, MapNumber)> Progress;
};

class SiteMapSource : public TileMapSource {
public:
    explicit SiteMapSource(DrawShared& shared) : shared_(shared), loader_(shared.DataFolder) { }

    QImage render(MapNumber n, QImage spare) override
    {
        LoadedMap map = loader_.load(n, std::nullopt);
        ++shared_.Drawn;
        // ExportedPicture at scale 1, drawn into memory kept from map to map.
        QImage rendering;
        const QRect picture = map.Picture.rect();
        if (!picture.isEmpty() && qint64(picture.width()) * picture.height() <= kMostExportedPixels) {
            RenderOptions options;
            options.ArrivalRing = false;
            rendering = std::move(spare);
            RenderMap(map, picture, options, rendering);
        }
        loader_.recycle(std::move(map));
        bool wanted = false;
        {
            const QMutexLocker lock(&shared_.Mutex);
            wanted = shared_.Wanted.remove(n);
        }
        if (!wanted)
            return rendering;
        bool shown = false;
        if (const auto tiled = shared_.Tiled.constFind(n); tiled != shared_.Tiled.cend()) {
            // The tiles hold the map whole only when it reads as its header
            // said when the land was laid out.
            shown = !rendering.isNull() && rendering.size() == *tiled;
        } else if (!rendering.isNull()) {
            const QByteArray bytes = MapPngBytes(rendering);
            shown = !bytes.isEmpty() && shared_.Folder->write(PicturePath(n), bytes);
            if (!shown)
                shared_.Failed = true;
        }
        const QMutexLocker lock(&shared_.Mutex);
        if (shown)
            shared_.Shown.insert(n);
        ++shared_.Done;
        if (shared_.Progress)
            shared_.Progress(shared_.Done, shared_.Total, n);
        return rendering;
    }

private:
    DrawShared& shared_;
    MapLoader loader_;
};

QByteArray ReadResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// One pass over the template: a value that holds a placeholder's name stays
// as it is.
QByteArray FilledPage(const QByteArray& page, const QString& root, const QString& title, const QString& map)
{
    const std::pair<QByteArray, QByteArray> values[] = {{"{{root}}", HtmlEscaped(root).toUtf8()},
                                                        {"{{title}}", HtmlEscaped(title).toUtf8()},
                                                        {"{{map}}", HtmlEscaped(map).toUtf8()}};
    QByteArray out;
    out.reserve(page.size() + title.size() * 2);
    qsizetype from = 0;
    while (from < page.size()) {
        const qsizetype at = page.indexOf("{{", from);
        if (at < 0)
            break;
        out += QByteArrayView(page).sliced(from, at - from);
        const auto value = std::find_if(std::begin(values), std::end(values), [&](const auto& v) {
            return QByteArrayView(page).sliced(at).startsWith(v.first);
        });
        if (value == std::end(values)) {
            out += "{{";
            from = at + 2;
        } else {
            out += value->second;
            from = at + value->first.size();
        }
    }
    out += QByteArrayView(page).sliced(from);
    return out;
}

class Run {
public:
    Run(const SiteOptions& options) : options_(options), folder_(options.OutputFolder) { }
    SiteResult go();

private:
    SiteResult refuse(const QString& message)
    {
        SiteResult result;
        result.Status = 2;
        result.Message = message;
        return result;
    }
    bool stampMaps();
    bool writeTiles();
    bool writePictures();
    bool writeItems();
    bool writeData();
    bool writeDataAndPages();
    // On a thread of its own: reads only the index and the last state, and
    // notes its outputs apart.
    bool writePages(QMap<QString, QByteArray>& outputs);
    bool writeStatic();
    // Writes path unless what it is made from (key) is what the last run
    // made it from and the file is there (checked ByContent: as written).
    enum class Checked { No, ByContent };
    // The key is noted in outputs, the state's when none are given.
    bool writeMade(const QString& path, const QByteArray& key, const std::function<QByteArray()>& make,
                   Checked checked = Checked::No, QMap<QString, QByteArray>* outputs = nullptr);
    bool writeState(const QByteArray& inputs);
    DiskCache& memory();
    DiskCacheKey memoryKey() const;
    SiteState readOldState() const;
    // The world index as the last run left it, and the index now, from it
    // when there is one.
    DiskCacheKey indexKey() const;
    // Stops early, with nothing, once stop is requested.
    std::optional<WorldIndex> rememberedIndex(std::stop_token stop) const;
    std::optional<WorldIndex> buildIndex(const std::optional<WorldIndex>& previous);
    QByteArray inputsDigest();
    QByteArray fingerprint(const QByteArray& inputs) const;
    QByteArray mapDocumentKey(MapNumber n);
    // A map's catalogue line in UTF-8, made once: ten exits a map lead to
    // the same few hundred lines.
    const QByteArray& lineBytes(MapNumber n);
    QByteArray recordsKey() const;

    const SiteOptions& options_;
    SiteFolder folder_;
    std::optional<WorldIndex> index_;
    WorldLands lands_;
    QList<const WorldMap*> maps_;
    SiteState old_;
    SiteState state_;
    QSet<MapNumber> changed_; // maps whose rendering differs from the last run's
    DrawShared shared_;
    std::atomic<int> reads_ = 0;
    int64_t tiles_ = 0;
    QMap<int, SiteItem> items_;
    QSet<int> itemPictures_;
    QSet<MapNumber> mapPictures_;
    QMap<MapNumber, SiteMapTiles> tilePlaces_; // maps the tiles would show, drawn or not
    QMap<MapNumber, SiteMapTiles> mapTiles_;   // maps the tiles show
    QList<QPair<QString, QByteArray>> leaflet_;
    std::optional<DiskCache> memory_;
    FolderStamps dataStamps_; // the game folder's, as the inputs' digest found them
    QHash<MapNumber, QByteArray> lineBytes_;
    QByteArray keyText_; // mapDocumentKey's, kept from map to map
};

SiteState Run::readOldState() const
{
    if (QFileInfo::exists(folder_.pathOf(kStateFile)) || !QFileInfo::exists(folder_.pathOf(kOldStateFile)))
        return SiteState::fromBytes(ReadFileStart(folder_.pathOf(kStateFile), kMostStateBytes));
    return SiteState::fromOldJson(ReadFileStart(folder_.pathOf(kOldStateFile), kMostStateBytes));
}

SiteResult Run::go()
{
    if (!QFileInfo(options_.DataFolder).isDir())
        return refuse(SiteText::tr("no such folder: '%1'").arg(options_.DataFolder));
    // Leaflet is read whole before anything is written: without it the site
    // shows nothing.
    const QDir leaflet(options_.LeafletFolder);
    for (const QString& name : {QStringLiteral("leaflet.js"), QStringLiteral("leaflet.css")})
        leaflet_.append({name, QByteArray()});
    const QStringList images =
        QDir(leaflet.filePath(QStringLiteral("images"))).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    for (const QString& image : images)
        leaflet_.append({QStringLiteral("images/") + image, QByteArray()});
    leaflet_.append({QStringLiteral("LICENSE"), QByteArray()});
    for (auto& [name, bytes] : leaflet_) {
        const QString path = name == QLatin1String("LICENSE") ? options_.LeafletLicence : leaflet.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return refuse(SiteText::tr("cannot read %1 (Leaflet, from Debian's libjs-leaflet)").arg(path));
        bytes = file.readAll();
    }
    // The last run's index is read while the game's folder is looked
    // through: a thread of the digest's is idle most of that time. A run
    // that returns before it needs the index stops the reading (the
    // thread's end asks it to) rather than wait for all of it.
    std::optional<WorldIndex> previous;
    std::jthread remembering([this, &previous](std::stop_token stop) { previous = rememberedIndex(stop); });
    // Before anything of the game is read: a file that changes while the
    // run reads it differs next time from what this run remembers.
    const QByteArray inputs = inputsDigest();
    if (const std::optional<QString> reason = folder_.checkWritable())
        return refuse(*reason);
    const std::optional<QByteArray> remembered =
        options_.CacheFolder.isEmpty() ? std::nullopt : memory().get(memoryKey());
    // The site's folder is looked through only when the game's files are
    // as the last run left them.
    if (remembered && remembered->startsWith(inputs + '\n') && *remembered == inputs + '\n' + fingerprint(inputs)) {
        SiteResult result;
        result.NothingChanged = true;
        return result;
    }

    {
        // The last run's state is read while the index is built: neither
        // needs the other, and each takes a tenth of a run with one change.
        const std::jthread reading([this] { old_ = readOldState(); });
        remembering.join();
        index_ = buildIndex(previous);
        previous.reset();
    }
    if (!index_)
        return refuse(SiteText::tr("cannot read the maps of '%1'").arg(options_.DataFolder));
    maps_ = SiteMaps(*index_);
    if (maps_.isEmpty())
        return refuse(SiteText::tr("no maps in '%1'").arg(options_.DataFolder));

    if (old_.Writer != SiteWriterName())
        old_ = SiteState();
    state_.Writer = SiteWriterName();
    lands_ = LayOutLands(*index_);
    items_ = ReadSiteItems(*index_, options_.DataFolder);

    const bool done = stampMaps() && writeTiles() && writePictures() && writeItems() && writeDataAndPages() &&
        writeStatic() &&
        folder_.removeUnlisted({QStringLiteral("maps"), QStringLiteral("pictures"), QStringLiteral("items"),
                                QStringLiteral("data"), QStringLiteral("static")}) &&
        writeState(inputs);
    SiteResult result;
    if (!done) {
        result.Status = 2;
        result.Message = folder_.error();
        if (result.Message.isEmpty())
            result.Message = SiteText::tr("cannot write the site into '%1'").arg(folder_.root());
    }
    result.PictureReads = reads_ + shared_.Drawn;
    result.MapsDrawn = shared_.Drawn;
    result.TilesMade = tiles_;
    result.FilesWritten = folder_.written();
    result.FilesUnchanged = folder_.unchanged();
    result.FilesRemoved = folder_.removed();
    return result;
}

DiskCacheKey Run::indexKey() const
{
    const QFileInfo folder(options_.DataFolder);
    return {folder.canonicalFilePath().isEmpty() ? folder.absoluteFilePath() : folder.canonicalFilePath(), FileStamp(),
            QByteArrayLiteral("index")};
}

std::optional<WorldIndex> Run::rememberedIndex(std::stop_token stop) const
{
    if (options_.CacheFolder.isEmpty())
        return std::nullopt;
    DiskCache indexes(options_.CacheFolder + QStringLiteral("/indexes"), kIndexMemoryBytes);
    const std::optional<QByteArray> bytes = indexes.get(indexKey());
    return bytes ? WorldIndexFromBytes(*bytes, stop) : std::nullopt;
}

std::optional<WorldIndex> Run::buildIndex(const std::optional<WorldIndex>& previous)
{
    WorldIndexHooks hooks;
    hooks.Progress = options_.ReadProgress;
    if (options_.CacheFolder.isEmpty())
        return BuildWorldIndex(options_.DataFolder, nullptr, hooks);
    // Only the maps whose files changed since are read again, and their
    // files are checked against the stamps the inputs' digest took: a run
    // after a small change reads a few files, not all of them.
    hooks.Stamps = &dataStamps_;
    std::optional<WorldIndex> index = BuildWorldIndex(options_.DataFolder, previous ? &*previous : nullptr, hooks);
    // Written again only when it saves the next run more than writing costs
    // this one: megabytes for ten thousand maps, where the few maps that
    // changed since are read again in a fraction of a millisecond each.
    // Not remembered is only slower next time.
    if (index && (!previous || index->MapsRead > std::max<qsizetype>(16, index->Maps.size() / 64)))
        DiskCache(options_.CacheFolder + QStringLiteral("/indexes"), kIndexMemoryBytes)
            .put(indexKey(), WorldIndexBytes(*index));
    return index;
}

QByteArray Run::inputsDigest()
{
    // Everything a run reads: the game's folder and its items, Leaflet, and
    // the pages and scripts built into this program.
    StampDigest digest;
    digest.addBytes(SiteWriterName().toUtf8());
    // The program itself: another build may write other bytes from the same
    // files.
    digest.addStamp(QStringLiteral("/proc/self/exe"));
    digest.addBytes(qVersion());
    digest.addFolder(options_.DataFolder, &dataStamps_);
    if (const std::optional<QString> root = ItemRoot(options_.DataFolder))
        digest.addFolder(*root + QStringLiteral("tga/items"));
    for (const auto& [name, bytes] : leaflet_) {
        digest.addBytes(name.toUtf8());
        digest.addBytes(bytes);
    }
    QDirIterator it(QStringLiteral(":/web"), QDir::Files, QDirIterator::Subdirectories);
    QStringList resources;
    while (it.hasNext())
        resources.append(it.next());
    resources.sort();
    for (const QString& path : resources) {
        digest.addBytes(path.toUtf8());
        digest.addBytes(ReadResource(path));
    }
    return digest.result();
}

QByteArray Run::fingerprint(const QByteArray& inputs) const
{
    // The site's folder as a run checks it: files made for each map or item
    // by their names (a run makes a missing one again, and does not read
    // those that are there), the others by their stamps (a run writes them
    // again when their bytes differ). The state file itself is not in it.
    StampDigest digest;
    digest.addBytes(inputs);
    for (const char* page : {"index.html", "atlas.html", "search.html"})
        digest.addStamp(folder_.pathOf(QLatin1StringView(page)));
    digest.addFolder(folder_.pathOf(QStringLiteral("data")));
    digest.addTree(folder_.pathOf(QStringLiteral("data/find")));
    digest.addTree(folder_.pathOf(QStringLiteral("static")));
    for (const char* names : {"maps", "data/maps", "pictures", "items", "tiles"})
        digest.addNames(folder_.pathOf(QLatin1StringView(names)));
    return digest.result();
}

bool Run::writeState(const QByteArray& inputs)
{
    if (!folder_.write(kStateFile, state_.toBytes()) || !folder_.remove(kOldStateFile))
        return false;
    // Not remembered is only slower next time.
    if (!options_.CacheFolder.isEmpty())
        memory().put(memoryKey(), inputs + '\n' + fingerprint(inputs));
    return true;
}

DiskCache& Run::memory()
{
    if (!memory_)
        memory_.emplace(options_.CacheFolder, kMemoryBytes);
    return *memory_;
}

DiskCacheKey Run::memoryKey() const
{
    // Filed under the folder and the state its last run wrote: a state
    // written by another run, or copied in, finds nothing.
    const QString state = folder_.pathOf(kStateFile);
    const QFileInfo root(folder_.root());
    return {root.canonicalFilePath().isEmpty() ? root.absoluteFilePath() : root.canonicalFilePath(), StampOfFile(state),
            QByteArrayLiteral("site")};
}

bool Run::stampMaps()
{
    QMap<MapNumber, const LandMap*> places;
    QMap<MapNumber, const Land*> landOf;
    QSet<MapNumber> covered;
    for (const Land& land : lands_.Lands) {
        for (const LandMap& map : land.Maps) {
            places.insert(map.Map, &map);
            landOf.insert(map.Map, &land);
        }
        covered.unite(CoveredMaps(land));
    }
    for (const WorldMap* map : maps_) {
        const auto previous = old_.Maps.constFind(map->Number);
        const SiteMapState* before = previous != old_.Maps.cend() ? &previous.value() : nullptr;
        SiteMapState now;
        for (MapFile file : kMapFiles) {
            const size_t i = size_t(file);
            // The index looked at the picture and record files just now; the
            // title it read may have come by another name.
            const auto path = [&] { return MapFilePath(options_.DataFolder, map->Number, file); };
            FileStamp known = map->Stamps[i];
            if (file == MapFile::Title) {
                known = dataStamps_.isEmpty() ? StampOfFile(path())
                                              : dataStamps_.find(QFile::encodeName(MapFileName(map->Number, file)));
            }
            now.Files[i] = StampSource(path, before ? &before->Files[i] : nullptr,
                                       file == MapFile::Picture ? &reads_ : nullptr, known);
        }
        const LandMap* place = places.value(map->Number);
        const Land* land = landOf.value(map->Number);
        if (place && place->Size && !place->Size->isEmpty()) {
            now.Placed = true;
            now.Land = land->Number;
            now.X = place->X;
            now.Y = place->Y;
            now.Width = place->Size->width();
            now.Height = place->Size->height();
            now.Order = place->Placed;
        }
        const bool same = before && before->sameRendering(now);
        if (!same)
            changed_.insert(map->Number);
        // The land's tiles show a map that no later one covers; only a
        // covered map needs a picture of its own, which would be its pixels
        // encoded a second time.
        const bool tiled = now.Placed && !covered.contains(map->Number);
        if (tiled) {
            tilePlaces_.insert(map->Number, {now.Land, now.X, now.Y, SiteMaxZoom(land->Width, land->Height)});
            shared_.Tiled.insert(map->Number, *place->Size);
        }
        // A map is drawn when what it shows changed, or when the picture
        // it needs went missing; one that could not be drawn is not tried
        // again until its files change.
        const bool ownPicture = map->PictureSize && !tiled;
        now.Picture = same && before->Picture;
        if (map->PictureSize && (!same || (ownPicture && now.Picture && !folder_.exists(PicturePath(map->Number))))) {
            shared_.Wanted.insert(map->Number);
            now.Picture = false;
        }
        if (ownPicture && now.Picture)
            folder_.keep(PicturePath(map->Number));
        state_.Maps.insert(map->Number, now);
    }
    return true;
}

bool Run::writeTiles()
{
    shared_.Folder = &folder_;
    shared_.DataFolder = options_.DataFolder;
    shared_.Total = int(shared_.Wanted.size());
    shared_.Progress = options_.DrawProgress;
    const int jobs = std::max(1, options_.Jobs);
    QSet<MapNumber> current;
    struct LandWork {
        std::unique_ptr<LandTiles> Tiles;
        bool Whole = false;
    };
    std::vector<LandWork> work;
    for (const Land& land : lands_.Lands) {
        if (land.Width <= 0 || land.Height <= 0)
            continue;
        current.insert(land.Number);
        std::vector<LandTiles::Map> maps;
        for (const LandMap& map : land.Maps) {
            if (map.Size && !map.Size->isEmpty())
                maps.push_back({map.Map, map.X, map.Y, map.Size->width(), map.Size->height(), map.Placed});
        }
        LandTiles tiles(land.Number, land.Width, land.Height, maps);
        const SiteLandState now{land.Width, land.Height, tiles.maxZoom()};
        state_.Lands.insert(land.Number, now);
        const auto before = old_.Lands.constFind(land.Number);
        const bool whole = before == old_.Lands.cend() || before.value() != now;
        if (whole) {
            tiles.markAllDirty();
        } else {
            const auto moved = [](const SiteMapState& a, const SiteMapState& b) {
                return a.Placed != b.Placed || a.Land != b.Land || a.X != b.X || a.Y != b.Y || a.Width != b.Width ||
                    a.Height != b.Height || a.Order != b.Order;
            };
            QSet<MapNumber> numbers;
            for (auto it = old_.Maps.cbegin(); it != old_.Maps.cend(); ++it) {
                if (it->Placed && it->Land == land.Number)
                    numbers.insert(it.key());
            }
            for (const LandTiles::Map& map : maps)
                numbers.insert(map.Number);
            const SiteMapState none;
            for (MapNumber n : numbers) {
                const auto was = old_.Maps.constFind(n);
                const auto is = state_.Maps.constFind(n);
                const SiteMapState& a = was != old_.Maps.cend() ? *was : none;
                const SiteMapState& b = is != state_.Maps.cend() ? *is : none;
                if (!moved(a, b) && a.sameRendering(b) && !changed_.contains(n))
                    continue;
                if (a.Placed && a.Land == land.Number)
                    tiles.markChanged(a.X, a.Y, a.Width, a.Height);
                if (b.Placed && b.Land == land.Number)
                    tiles.markChanged(b.X, b.Y, b.Width, b.Height);
            }
        }
        tiles.finishMarks();
        tiles_ += tiles.dirtyCount();
        if (tiles.dirtyCount() > 0)
            work.push_back({std::make_unique<LandTiles>(std::move(tiles)), whole});
    }
    // One pool for the strips of blocks of every land: a world of many
    // small lands keeps every thread busy too.
    std::vector<std::pair<size_t, int64_t>> strips;
    for (size_t i = 0; i < work.size(); ++i) {
        for (int64_t strip = 0; strip < work[i].Tiles->blockStrips(); ++strip)
            strips.emplace_back(i, strip);
    }
    std::vector<std::unique_ptr<SiteMapSource>> sources;
    std::vector<std::unique_ptr<RenderingCache>> caches;
    for (int t = 0; t < jobs; ++t) {
        sources.push_back(std::make_unique<SiteMapSource>(shared_));
        caches.push_back(std::make_unique<RenderingCache>());
    }
    if (!RunParallel(jobs, int64_t(strips.size()), [&](int64_t i, int thread) {
            const auto [land, strip] = strips[size_t(i)];
            return work[land].Tiles->writeBlockStrip(folder_, strip, *sources[size_t(thread)], *caches[size_t(thread)]);
        }))
        return false;
    caches.clear();
    sources.clear();
    for (const LandWork& land : work) {
        if (!land.Tiles->writeUpperLevels(folder_, jobs))
            return false;
        if (land.Whole)
            land.Tiles->removeOthers(folder_);
    }
    // The tiles of lands that are no more.
    const QDir tilesFolder(folder_.pathOf(QStringLiteral("tiles")));
    for (const QString& name : tilesFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const std::optional<MapNumber> land = MapNumberFromText(name);
        if (!land || !current.contains(*land)) {
            if (!QDir(tilesFolder.filePath(name)).removeRecursively())
                return false;
        }
    }
    return !shared_.Failed;
}

bool Run::writePictures()
{
    // Maps whose tiles were all there: only the picture is missing.
    const QList<MapNumber> left = shared_.Wanted.values();
    const int jobs = std::max(1, options_.Jobs);
    std::vector<std::unique_ptr<SiteMapSource>> sources;
    for (int t = 0; t < jobs; ++t)
        sources.push_back(std::make_unique<SiteMapSource>(shared_));
    RunParallel(jobs, left.size(), [&](int64_t i, int thread) {
        sources[size_t(thread)]->render(left[i], QImage());
        return true;
    });
    if (shared_.Failed)
        return false;
    for (MapNumber n : shared_.Shown)
        state_.Maps[n].Picture = true;
    for (auto it = state_.Maps.cbegin(); it != state_.Maps.cend(); ++it) {
        if (!it->Picture)
            continue;
        if (const auto tiles = tilePlaces_.constFind(it.key()); tiles != tilePlaces_.cend())
            mapTiles_.insert(it.key(), *tiles);
        else
            mapPictures_.insert(it.key());
    }
    return true;
}

bool Run::writeItems()
{
    const std::optional<QString> root = ItemRoot(options_.DataFolder);
    for (auto it = items_.cbegin(); it != items_.cend(); ++it) {
        if (!it->Picture || !root)
            continue;
        const int p = *it->Picture;
        const QString source = ItemPicturePath(*root, uint8_t(p));
        const auto before = old_.ItemPictures.constFind(p);
        const SourceStamp stamp = state_.ItemPictures.contains(p)
            ? state_.ItemPictures.value(p)
            : StampSource(source, before != old_.ItemPictures.cend() ? &before.value() : nullptr, &reads_);
        state_.ItemPictures.insert(p, stamp);
        const QString path = QStringLiteral("items/%1.png").arg(it.key());
        const int made = old_.ItemOutputs.value(it.key(), std::numeric_limits<int>::min());
        const bool same =
            before != old_.ItemPictures.cend() && before->Hash == stamp.Hash && (made == p || made == -1 - p);
        if (same && made == -1 - p) {
            state_.ItemOutputs.insert(it.key(), made);
            continue;
        }
        if (same && folder_.exists(path)) {
            folder_.keep(path);
            state_.ItemOutputs.insert(it.key(), p);
            itemPictures_.insert(it.key());
            continue;
        }
        if (stamp.Size < 0) {
            state_.ItemOutputs.insert(it.key(), -1 - p);
            continue;
        }
        ++reads_;
        const QImage picture = ReadItemPicture(source);
        const QByteArray bytes = picture.isNull() ? QByteArray() : PngBytes(picture);
        if (bytes.isEmpty()) {
            state_.ItemOutputs.insert(it.key(), -1 - p);
            continue;
        }
        if (!folder_.write(path, bytes))
            return false;
        state_.ItemOutputs.insert(it.key(), p);
        itemPictures_.insert(it.key());
    }
    return true;
}

bool Run::writeMade(const QString& path, const QByteArray& key, const std::function<QByteArray()>& make,
                    Checked checked, QMap<QString, QByteArray>* outputs)
{
    if (!outputs)
        outputs = &state_.Outputs;
    // A checked file's key holds a hash of the bytes written too, so that
    // one edited since is made again: reading the few large documents back
    // costs little, reading thousands of pages would cost more than their
    // keys.
    const auto withBytes = [&](const QByteArray& bytes) {
        return checked == Checked::No ? key
                                      : key + ':' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    };
    const QByteArray before = old_.Outputs.value(path);
    const bool same = checked == Checked::No
        ? before == key && folder_.exists(path)
        : before.startsWith(key + ':') && before == withBytes(ReadFileStart(folder_.pathOf(path), kMostStateBytes));
    if (same) {
        outputs->insert(path, before);
        folder_.keep(path);
        return true;
    }
    const QByteArray bytes = make();
    outputs->insert(path, withBytes(bytes));
    return folder_.write(path, bytes);
}

const QByteArray& Run::lineBytes(MapNumber n)
{
    auto found = lineBytes_.find(n);
    if (found == lineBytes_.end())
        found = lineBytes_.insert(n, index_->lineOf(n).toUtf8());
    return found.value();
}

QByteArray Run::mapDocumentKey(MapNumber n)
{
    // Everything MapDocument reads: the map's records (its files' hashes,
    // its exits as read), its picture or its place among the tiles, and for
    // each exit the line of its target and the item it needs. Fields go in
    // as bytes and texts with their lengths, into memory kept from map to
    // map: ten thousand keys made as text cost a tenth of a run.
    QByteArray& text = keyText_;
    text.resize(0);
    const auto number = [&text](auto v) { text.append(reinterpret_cast<const char*>(&v), sizeof v); };
    const auto bytes = [&](QByteArrayView b) {
        number(qint32(b.size()));
        text.append(b);
    };
    text += "map document 3\n";
    if (const WorldMap* listed = index_->listed(n)) {
        const SiteMapState& map = state_.Maps[n];
        for (MapFile file : {MapFile::Picture, MapFile::HiddenObjects, MapFile::Monsters})
            bytes(map.Files[size_t(file)].Hash);
        number(qint32(listed->PictureSize ? listed->PictureSize->width() : -1));
        number(qint32(listed->PictureSize ? listed->PictureSize->height() : -1));
    }
    text += mapPictures_.contains(n) ? '+' : '-';
    if (const auto tiles = mapTiles_.constFind(n); tiles != mapTiles_.cend()) {
        for (qint64 v : {qint64(tiles->Land), qint64(tiles->X), qint64(tiles->Y), qint64(tiles->MaxZoom)})
            number(v);
    }
    text += '\n';
    for (const ExitEntry& e : index_->exitsOf(n)) {
        number(e);
        bytes(lineBytes(e.TargetMap));
        if (e.RequiredItem > 0) {
            const SiteItem item = items_.value(e.RequiredItem);
            text += item.Found ? 'f' : '-';
            bytes(item.Name.toUtf8());
            bytes(item.Info.toUtf8());
            text += itemPictures_.contains(e.RequiredItem) ? 'p' : '-';
        }
    }
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
}

QByteArray Run::recordsKey() const
{
    // Every record of the world comes from these files, or from the exits
    // of maps only exits lead to, which are few.
    QByteArray text = "records 1\n";
    for (auto it = state_.Maps.cbegin(); it != state_.Maps.cend(); ++it) {
        text += QByteArray::number(it.key()) + ':';
        for (MapFile file : {MapFile::HiddenObjects, MapFile::Monsters, MapFile::Exits})
            text += it->Files[size_t(file)].Hash + ':';
        text += '\n';
    }
    for (const UnlistedMap& map : index_->Unlisted) {
        text += QByteArray::number(map.Number) + '=';
        for (const ExitEntry& e : map.Exits) {
            for (int16_t v : {e.X, e.Y, e.ArrivalX, e.ArrivalY, e.TargetMap, e.RequiredItem, e.LevelLimit})
                text += QByteArray::number(v) + ',';
        }
        text += '\n';
    }
    return QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex();
}

bool Run::writeData()
{
    SiteDocumentInput input;
    input.Index = &*index_;
    input.Lands = &lands_;
    input.Items = &items_;
    input.ItemPictures = &itemPictures_;
    input.MapPictures = &mapPictures_;
    input.MapTiles = &mapTiles_;
    const QByteArray records = recordsKey();
    for (SearchSubject what : {SearchSubject::Monsters, SearchSubject::Exits, SearchSubject::HiddenObjects}) {
        const QString subject = FindSubjectName(what);
        // The chunks and their ranges stand as they are while no record
        // changed: the state keeps the ranges after the key.
        const QString memo = QStringLiteral("data/find/%1").arg(subject);
        const QByteArray before = old_.Outputs.value(memo);
        if (before.startsWith(records + '|')) {
            const QJsonArray ranges = QJsonDocument::fromJson(before.sliced(records.size() + 1)).array();
            bool there = true;
            for (qsizetype k = 0; k < ranges.size() && there; ++k)
                there = folder_.exists(QStringLiteral("data/find/%1/%2.js").arg(subject).arg(k));
            if (there) {
                for (qsizetype k = 0; k < ranges.size(); ++k)
                    folder_.keep(QStringLiteral("data/find/%1/%2.js").arg(subject).arg(k));
                input.FindRanges.insert(subject, ranges);
                state_.Outputs.insert(memo, before);
                continue;
            }
        }
        const QList<FindChunk> chunks = FindChunks(*index_, what);
        QJsonArray ranges;
        for (qsizetype k = 0; k < chunks.size(); ++k) {
            ranges.append(QJsonArray{chunks[k].FirstMap, chunks[k].LastMap});
            const QString key = QStringLiteral("find/%1/%2").arg(subject).arg(k);
            if (!folder_.write(QStringLiteral("data/%1.js").arg(key), SiteDataFile(key, chunks[k].Json)))
                return false;
        }
        input.FindRanges.insert(subject, ranges);
        state_.Outputs.insert(memo, records + '|' + QJsonDocument(ranges).toJson(QJsonDocument::Compact));
    }
    const auto document = [&](const QString& key, const QByteArray& madeFrom, const auto& make) {
        return writeMade(
            QStringLiteral("data/%1.js").arg(key), madeFrom, [&] { return SiteDataFile(key, SiteJson(make())); },
            Checked::ByContent);
    };
    if (!document(QStringLiteral("world"), WorldDocumentKey(input), [&] { return WorldDocument(input); }) ||
        !document(QStringLiteral("atlas"), AtlasDocumentKey(*index_), [&] { return AtlasDocument(*index_); }) ||
        !document(QStringLiteral("routes"), records, [&] { return RoutesDocument(*index_); }))
        return false;
    for (MapNumber n : SitePageMaps(*index_)) {
        const QString key = QStringLiteral("maps/%1").arg(n);
        if (!writeMade(QStringLiteral("data/%1.js").arg(key), mapDocumentKey(n),
                       [&] { return SiteDataFile(key, MapDocument(input, n)); }))
            return false;
    }
    return true;
}

bool Run::writeDataAndPages()
{
    // The pages need nothing of what the data makes, and each is a tenth
    // of a run with one change: they are written at once, the pages'
    // outputs noted apart and joined after.
    QMap<QString, QByteArray> pageOutputs;
    bool pages = false;
    bool data = false;
    {
        const std::jthread writing([&] { pages = writePages(pageOutputs); });
        data = writeData();
    }
    state_.Outputs.insert(pageOutputs);
    return data && pages;
}

bool Run::writePages(QMap<QString, QByteArray>& outputs)
{
    for (const QString& name :
         {QStringLiteral("index.html"), QStringLiteral("atlas.html"), QStringLiteral("search.html")}) {
        const QByteArray page = ReadResource(QStringLiteral(":/web/") + name);
        if (!folder_.write(name, FilledPage(page, QStringLiteral("."), QString(), QString())))
            return false;
    }
    const QByteArray mapPage = ReadResource(QStringLiteral(":/web/map.html"));
    const QByteArray pageKey = QCryptographicHash::hash(mapPage, QCryptographicHash::Sha1).toHex() + '\n';
    for (MapNumber number : SitePageMaps(*index_)) {
        const QString n = QString::number(number);
        const WorldMap* listed = index_->listed(number);
        const QString line = listed ? listed->CatalogueLine : index_->lineOf(number);
        const QByteArray key = QCryptographicHash::hash(pageKey + line.toUtf8(), QCryptographicHash::Sha1).toHex();
        if (!writeMade(
                QStringLiteral("maps/%1.html").arg(n), key,
                [&] { return FilledPage(mapPage, QStringLiteral(".."), line, n); }, Checked::No, &outputs))
            return false;
    }
    return true;
}

bool Run::writeStatic()
{
    QDirIterator it(QStringLiteral(":/web/static"), QDir::Files, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    for (const QString& path : files) {
        if (!folder_.write(QStringLiteral("static") + path.sliced(QStringLiteral(":/web/static").size()),
                           ReadResource(path)))
            return false;
    }
    for (const auto& [name, bytes] : leaflet_) {
        if (!folder_.write(QStringLiteral("static/leaflet/") + name, bytes))
            return false;
    }
    return true;
}

} // namespace

QString SiteCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + "/mapviewer/sites";
}

SiteResult WriteSite(const SiteOptions& options)
{
    Run run(options);
    return run.go();
}

} // namespace mapview
