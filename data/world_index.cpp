/*
 * Builds the index of the world's maps from a data folder and answers lookups by map number.
 * BuildWorldIndex lists the picture files, reads or keeps the figures of each numbered line, and
 * hands finished maps to the hooks in batches. It then calls finish() to fill the number lookup,
 * which addUnlistedMaps needs to tell listed maps from the others while it follows exits. That
 * walk ends in a second finish(), so entrances and edges also cover the unlisted maps.
 * Cancellation is polled before each step, and a cancelled build returns no index.
 */
#include "data/world_index.h"

#include "data/bitmap_layout.h"
#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_catalogue.h"
#include "data/map_records.h"
#include "data/map_title.h"
#include "data/monster_file.h"
#include "data/regular_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>

#include <limits>

namespace mapview {

namespace {

// Batches delivered to the table no more often than this: a table that
// receives 10,000 single rows spends longer sorting them than reading them.
constexpr qint64 kDeliveryIntervalMs = 40;

// Positions in WorldMap::Stamps. The stamp array in BuildWorldIndex is compared with it element by
// element, so both must keep this order.
enum StampIndex { PictureStamp, TitleStamp, HiddenStamp, MonsterStamp, ExitStamp };

// The title field lies a fixed distance before the end of its file.
FileStamp ReadTitlePart(const OpenFolder& folder, const QString& fileName, QByteArray& buffer)
{
    // The buffer is shared by all reads. Emptied first, it cannot pass on an earlier file's bytes
    // as a title when this file is too short to hold the field.
    buffer.resize(0);
    const RegularFile file(folder, fileName);
    if (file.size() >= kTitleFieldDistanceFromEnd) {
        buffer.resize(kTitleFieldDistanceFromEnd);
        // Shrinks the buffer to the count the read returned, so a short read leaves no stale tail.
        buffer.resize(file.readAt(file.size() - kTitleFieldDistanceFromEnd, buffer.data(), buffer.size()));
    }
    return file.stamp();
}

// Only the leading bytes of the picture are in memory; the file's full length comes from the
// stamp, so the layout is judged without reading the pixels.
std::optional<QSize> PictureSizeFrom(const QByteArray& leading, const FileStamp& stamp)
{
    if (!stamp.isFile())
        return std::nullopt;
    const BitmapLayout layout = InspectMapPicture(leading, stamp.Size);
    if (layout.PixelData == BitmapLayout::Pixels::Unusable)
        return std::nullopt;
    return QSize(layout.Width, layout.Height);
}

// A file's stamp now, or as the hooks' listing found it.
FileStamp StampNow(const OpenFolder& folder, const QString& fileName, const WorldIndexHooks& hooks)
{
    if (!hooks.Stamps)
        return folder.stampOf(fileName);
    return hooks.Stamps->find(QFile::encodeName(fileName));
}

// Relaxed order is enough: the flag only asks the build to stop and publishes no other data.
bool IsCancelled(const WorldIndexHooks& hooks)
{
    return hooks.Cancelled && hooks.Cancelled->load(std::memory_order_relaxed);
}

// True when the build is to stop before its next step.
bool StopBefore(WorldIndexPhase phase, const WorldIndexHooks& hooks)
{
    if (IsCancelled(hooks))
        return true;
    if (hooks.BeforeStep)
        hooks.BeforeStep(phase);
    // Asked again because the hook may have held the build for a while, and a cancel raised
    // meanwhile should stop it before the step starts.
    return IsCancelled(hooks);
}

// Each file is read as its reader reads it, and decoded by that reader.
WorldMap ReadMap(const OpenFolder& folder, const QString& pictureFileName, const QString& titleFileName, MapNumber n,
                 QByteArray& buffer)
{
    WorldMap map;
    map.Number = n;
    map.PictureFileName = pictureFileName;

    // Each read below reuses the same buffer, so its bytes must be decoded before the next read
    // replaces them.
    map.Stamps[TitleStamp] = ReadTitlePart(folder, titleFileName, buffer);
    map.Title = CutAtFirstNul(TitleFieldFromBytes(buffer).value_or(QString()));
    map.CatalogueLine = CatalogueEntry(map.Title, pictureFileName);

    map.Stamps[PictureStamp] =
        ReadFilePart(folder, MapFileName(n, MapFile::Picture), 0, kMapPictureHeaderBytes, buffer);
    map.PictureSize = PictureSizeFrom(buffer, map.Stamps[PictureStamp]);

    // A missing record file parses as an empty one: no records, counts 0.
    // The records are kept for searching; the stored counts may promise far
    // more than the files hold, so the lists give back what they reserved.
    MapRecords<HiddenObjectFile> hidden = ReadHiddenObjects(folder, n, buffer);
    map.Stamps[HiddenStamp] = hidden.Stamp;
    map.StoredHiddenObjects = hidden.File.Count;
    // Counted before the move on the next line, which takes the records out of the parsed file.
    map.ReadHiddenObjects = int(hidden.File.Objects.size());
    map.HiddenObjects = std::move(hidden.File.Objects);
    map.HiddenObjects.squeeze();

    MapRecords<MonsterFile> monsters = ReadMonsters(folder, n, buffer);
    map.Stamps[MonsterStamp] = monsters.Stamp;
    map.StoredMonsters = monsters.File.RecordCount;
    map.ReadMonsters = int(monsters.File.Entries.size());
    for (const MonsterEntry& monster : std::as_const(monsters.File.Entries)) {
        map.Experience += monster.Experience; // 32767 records of 32767 still fit
        if (monster.Guard == 1)
            ++map.Guards;
    }
    map.Monsters = std::move(monsters.File.Entries);
    map.Monsters.squeeze();

    MapRecords<ExitFile> exits = ReadExits(folder, n, buffer);
    map.Stamps[ExitStamp] = exits.Stamp;
    map.StoredExits = exits.File.ExitCount;
    map.Exits = std::move(exits.File.Entries);
    map.Exits.squeeze();
    return map;
}

} // namespace

// Rebuilds every lookup from Maps and Unlisted, so it can run again after either has grown. Until
// it has run, the lookups by number find nothing.
void WorldIndex::finish()
{
    node_.assign(kMapNumberSlots, -1);
    // Walks backwards so that the lowest row is written last: if rows 3 and 8 both name map 5, row
    // 8 is stored first and row 3 replaces it.
    for (qsizetype row = Maps.size() - 1; row >= 0; --row)
        node_[MapNumberSlot(Maps[row].Number)] = int32_t(row); // the first line of a number wins
    // Starts at -2 because -1 stands for an unknown map: Unlisted[0] is stored as -2, Unlisted[3]
    // as -5.
    for (qsizetype i = 0; i < Unlisted.size(); ++i)
        node_[MapNumberSlot(Unlisted[i].Number)] = int32_t(-2 - i);

    // Counted per exit, over every map whose exits were read, once per map
    // number however many catalogue lines name it. An exit of a map to
    // itself is not a way in.
    std::vector<int> entrances(kMapNumberSlots, 0);
    const auto count = [&](MapNumber from, const QList<ExitEntry>& exits) {
        for (const ExitEntry& exit : exits) {
            if (exit.TargetMap != from)
                ++entrances[MapNumberSlot(exit.TargetMap)];
        }
    };
    for (qsizetype row = 0; row < Maps.size(); ++row) {
        // Only the row that won the number is counted; a second line of the same map would count
        // its exits twice.
        if (node_[MapNumberSlot(Maps[row].Number)] == row)
            count(Maps[row].Number, Maps[row].Exits);
    }
    for (const UnlistedMap& map : std::as_const(Unlisted))
        count(map.Number, map.Exits);
    // Every line of a map gets the total, including lines that lost the number lookup.
    for (WorldMap& map : Maps)
        map.Entrances = entrances[MapNumberSlot(map.Number)];

    edges_.clear();
    firstEdge_.assign(kMapNumberSlots + 1, 0);
    // Slots run in ascending map number, slot 0 being the lowest value MapNumber can hold. With 2,
    // 0 and 3 exits in the first three slots, firstEdge_ begins 0, 2, 2, 5, so a map without exits
    // has equal neighbours.
    for (int slot = 0; slot < kMapNumberSlots; ++slot) {
        firstEdge_[slot] = int32_t(edges_.size());
        const auto n = static_cast<MapNumber>(slot + std::numeric_limits<MapNumber>::min());
        for (const ExitEntry& exit : exitsOf(n))
            edges_.push_back({exit.TargetMap, exit.RequiredItem > 0, exit.LevelLimit > 0});
    }
    // The closing entry gives the last slot an end, so edgesOf can read slot + 1 for any map.
    firstEdge_[kMapNumberSlots] = int32_t(edges_.size());
}

// The span points into edges_, so it is valid only until finish() runs again or the index is gone.
std::span<const WorldEdge> WorldIndex::edgesOf(MapNumber n) const
{
    if (firstEdge_.empty())
        return {};
    const int slot = MapNumberSlot(n);
    return std::span<const WorldEdge>(edges_).subspan(firstEdge_[slot], firstEdge_[slot + 1] - firstEdge_[slot]);
}

// Unknown and unlisted maps are both negative in node_ and give null. The pointer leads into Maps
// and must not outlive a change to that list.
const WorldMap* WorldIndex::listed(MapNumber n) const
{
    if (node_.empty())
        return nullptr;
    const int32_t at = node_[MapNumberSlot(n)];
    return at >= 0 ? &Maps[at] : nullptr;
}

const QList<ExitEntry>& WorldIndex::exitsOf(MapNumber n) const
{
    // Outlives the call, so an empty result can be returned by reference too.
    static const QList<ExitEntry> none;
    if (node_.empty())
        return none;
    const int32_t at = node_[MapNumberSlot(n)];
    if (at >= 0)
        return Maps[at].Exits;
    // Undoes the encoding of finish(): -5 gives -2 - (-5) = 3, the row in Unlisted.
    if (at <= -2)
        return Unlisted[-2 - at].Exits;
    return none;
}

QString WorldIndex::lineOf(MapNumber n) const
{
    if (const WorldMap* map = listed(n))
        return map->CatalogueLine;
    return QLatin1Char('(') + QString::number(n) + QLatin1Char(')');
}

bool WorldIndex::addUnlistedMaps(const QString& dataFolder, const QList<MapNumber>& from, const WorldIndex* previous,
                                 const WorldIndexHooks& hooks)
{
    if (node_.empty())
        finish();
    // Points into the previous index, which must stay alive and unchanged during the walk.
    QHash<MapNumber, const UnlistedMap*> kept;
    if (previous) {
        for (const UnlistedMap& map : previous->Unlisted)
            kept.insert(map.Number, &map);
    }
    const OpenFolder folder(dataFolder);
    QByteArray buffer;
    std::vector<bool> seen(kMapNumberSlots, false);
    QList<MapNumber> pending;
    const auto visit = [&](MapNumber n) {
        // Marked when queued rather than when taken out, so a map is queued once however many
        // exits lead to it, and loops of exits come to an end.
        if (!seen[MapNumberSlot(n)]) {
            seen[MapNumberSlot(n)] = true;
            pending.append(n);
        }
    };
    for (MapNumber n : from)
        visit(n);
    while (!pending.isEmpty()) {
        const MapNumber n = pending.takeLast();
        // Listed maps and those already in Unlisted skip the reading and only have their exits
        // followed.
        if (node_[MapNumberSlot(n)] == -1) {
            if (StopBefore(WorldIndexPhase::UnlistedMaps, hooks))
                return false;
            UnlistedMap map;
            map.Number = n;
            const QString exitFile = MapFileName(n, MapFile::Exits);
            const UnlistedMap* old = kept.value(n);
            if (old && StampNow(folder, exitFile, hooks) == old->ExitStamp) {
                map = *old;
            } else {
                MapRecords<ExitFile> exits = ReadExits(folder, n, buffer);
                if (!exits.Stamp.isFile())
                    continue; // a map without an exit file leads nowhere
                map.ExitStamp = exits.Stamp;
                map.Exits = std::move(exits.File.Entries);
            }
            Unlisted.append(std::move(map));
            // Set at once, because the exitsOf call below finds the new entry through node_. After
            // the first append this is -2 - 0.
            node_[MapNumberSlot(n)] = int32_t(-2 - (Unlisted.size() - 1));
        }
        for (const ExitEntry& exit : exitsOf(n))
            visit(exit.TargetMap);
    }
    // Runs again so that the exits just added count as entrances and get their edges.
    finish();
    return true;
}

std::optional<WorldIndex> BuildWorldIndex(const QString& dataFolder, const WorldIndex* previous,
                                          const WorldIndexHooks& hooks)
{
    struct Line {
        QString File;
        MapNumber Number;
    };
    QList<Line> lines;
    const QStringList files =
        ListMapPictureFiles(dataFolder, [&hooks] { return StopBefore(WorldIndexPhase::Listing, hooks); });
    // A cancelled listing may have stopped partway, so its names are not used.
    if (IsCancelled(hooks))
        return std::nullopt;
    for (const QString& file : files) {
        if (const std::optional<MapNumber> n = MapNumberFromFileName(file))
            lines.append({file, *n});
    }
    const int total = int(lines.size());
    if (hooks.Progress)
        hooks.Progress(0, total);

    QHash<QString, const WorldMap*> kept;
    // Keyed by file name, not map number: two lines such as 05.map.full and 5.map.full share a
    // number but have titles of their own.
    if (previous) {
        for (const WorldMap& map : previous->Maps)
            kept.insert(map.PictureFileName, &map);
    }

    const OpenFolder folder(dataFolder);
    QByteArray buffer;
    WorldIndex index;
    index.Maps.reserve(total);
    QList<WorldMap> batch;
    QElapsedTimer sinceDelivery;
    sinceDelivery.start();
    const auto deliver = [&](int done) {
        // The exchange leaves batch empty for the next round. Maps go out before the progress
        // figure that includes them.
        if (hooks.Delivered && !batch.isEmpty())
            hooks.Delivered(std::exchange(batch, {}));
        if (hooks.Progress)
            hooks.Progress(done, total);
        sinceDelivery.restart();
    };
    for (int i = 0; i < total; ++i) {
        if (StopBefore(WorldIndexPhase::CatalogueMaps, hooks))
            return std::nullopt;
        const Line& line = lines[i];
        const MapNumber n = line.Number;
        // The catalogue reads the title from the listed name (05.map for
        // 05.map.full); the loader reads everything else under the map's
        // canonical stem (5.map...), and the figures are what it would show.
        const QString titleFile = line.File.chopped(5);
        const WorldMap* old = kept.value(line.File);
        const auto unchanged = [&] {
            const std::array<FileStamp, 5> stamps = {
                StampNow(folder, MapFileName(n, MapFile::Picture), hooks),
                StampNow(folder, titleFile, hooks),
                StampNow(folder, MapFileName(n, MapFile::HiddenObjects), hooks),
                StampNow(folder, MapFileName(n, MapFile::Monsters), hooks),
                StampNow(folder, MapFileName(n, MapFile::Exits), hooks),
            };
            return old->Number == n && old->Stamps == stamps;
        };
        // The lambda dereferences old, so the null test has to come first.
        if (old && unchanged()) {
            index.Maps.append(*old);
            index.Maps.last().Entrances = 0; // counted again once all maps are in
        } else {
            index.Maps.append(ReadMap(folder, line.File, titleFile, n, buffer));
            ++index.MapsRead;
        }
        // The copy still has Entrances at 0; the real counts exist only in the finished index.
        if (hooks.Delivered)
            batch.append(index.Maps.last());
        // The time is checked only between maps, so one slow map can stretch the interval.
        if (sinceDelivery.elapsed() >= kDeliveryIntervalMs)
            deliver(i + 1);
    }
    // Sends what the last interval left over and reports the full total, even when there were no
    // maps.
    deliver(total);
    // Catches a cancel raised during the last map or its delivery, after the loop's own check.
    if (IsCancelled(hooks))
        return std::nullopt;

    index.finish();
    QList<MapNumber> listed;
    listed.reserve(index.Maps.size());
    // Repeated numbers do no harm here, as the walk drops those it has seen.
    for (const WorldMap& map : std::as_const(index.Maps))
        listed.append(map.Number);
    if (!index.addUnlistedMaps(dataFolder, listed, previous, hooks))
        return std::nullopt;
    return index;
}

} // namespace mapview
