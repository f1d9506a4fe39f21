#include "data/world_index.h"

#include "data/bitmap_layout.h"
#include "data/hidden_object_file.h"
#include "data/map_catalogue.h"
#include "data/map_title.h"
#include "data/monster_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <limits>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace mapview {

namespace {

constexpr int kNodeSlots = 65536;

int Slot(MapNumber n)
{
    return int(n) - std::numeric_limits<MapNumber>::min();
}

// Batches delivered to the table no more often than this: a table that
// receives 10,000 single rows spends longer sorting them than reading them.
constexpr qint64 kDeliveryIntervalMs = 40;

enum StampIndex { PictureStamp, TitleStamp, HiddenStamp, MonsterStamp, ExitStamp };

bool IsCancelled(const WorldIndexHooks& hooks)
{
    return hooks.Cancelled && hooks.Cancelled->load(std::memory_order_relaxed);
}

WorldMap ReadMap(const QString& dataFolder, const QString& pictureFileName, MapNumber n,
                 const std::array<FileStamp, 5>& stamps, const QString& titlePath)
{
    WorldMap map;
    map.Number = n;
    map.PictureFileName = pictureFileName;
    map.Stamps = stamps;
    // A pipe or a folder under a map's name is never opened: reading it could
    // wait for ever.
    if (stamps[TitleStamp].isFile())
        map.Title = ReadMapTitle(titlePath);
    map.CatalogueLine = CatalogueEntry(map.Title, pictureFileName);
    if (stamps[PictureStamp].isFile())
        map.PictureSize = ReadMapPictureSize(MapFilePath(dataFolder, n, MapFile::Picture));
    if (stamps[HiddenStamp].isFile()) {
        const HiddenObjectFile hidden = LoadHiddenObjectFile(dataFolder, n);
        map.StoredHiddenObjects = hidden.Count;
        map.ReadHiddenObjects = int(hidden.Objects.size());
    }
    if (stamps[MonsterStamp].isFile()) {
        const MonsterFile monsters = LoadMonsterFile(dataFolder, n);
        map.StoredMonsters = monsters.RecordCount;
        map.ReadMonsters = int(monsters.Entries.size());
        for (const MonsterEntry& monster : monsters.Entries) {
            map.Experience += monster.Experience; // 32767 records of 32767 still fit
            if (monster.Guard == 1)
                ++map.Guards;
        }
    }
    if (stamps[ExitStamp].isFile()) {
        ExitFile exits = LoadExitFile(dataFolder, n);
        map.StoredExits = exits.ExitCount;
        map.Exits = std::move(exits.Entries);
    }
    return map;
}

} // namespace

FileStamp StampOfFile(const QString& path)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.Size = status.st_size;
    stamp.ModifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    stamp.Inode = status.st_ino;
#else
    const QFileInfo info(path);
    if (!info.isFile())
        return stamp;
    stamp.Size = info.size();
    stamp.ModifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

std::optional<QSize> ReadMapPictureSize(const QString& path)
{
    if (!StampOfFile(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const qint64 size = file.size();
    const QByteArray leading = file.read(std::min(size, kMapPictureHeaderBytes));
    const BitmapLayout layout = InspectMapPicture(leading, size);
    if (layout.PixelData == BitmapLayout::Pixels::Unusable)
        return std::nullopt;
    return QSize(layout.Width, layout.Height);
}

void WorldIndex::finish()
{
    node_.assign(kNodeSlots, -1);
    for (qsizetype row = Maps.size() - 1; row >= 0; --row)
        node_[Slot(Maps[row].Number)] = int32_t(row); // the first line of a number wins
    for (qsizetype i = 0; i < Unlisted.size(); ++i)
        node_[Slot(Unlisted[i].Number)] = int32_t(-2 - i);

    // Counted per exit, over every map whose exits were read, once per map
    // number however many catalogue lines name it. An exit of a map to
    // itself is not a way in.
    std::vector<int> entrances(kNodeSlots, 0);
    const auto count = [&](MapNumber from, const QList<ExitEntry>& exits) {
        for (const ExitEntry& exit : exits) {
            if (exit.TargetMap != from)
                ++entrances[Slot(exit.TargetMap)];
        }
    };
    for (qsizetype row = 0; row < Maps.size(); ++row) {
        if (node_[Slot(Maps[row].Number)] == row)
            count(Maps[row].Number, Maps[row].Exits);
    }
    for (const UnlistedMap& map : std::as_const(Unlisted))
        count(map.Number, map.Exits);
    for (WorldMap& map : Maps)
        map.Entrances = entrances[Slot(map.Number)];
}

const WorldMap* WorldIndex::listed(MapNumber n) const
{
    if (node_.empty())
        return nullptr;
    const int32_t at = node_[Slot(n)];
    return at >= 0 ? &Maps[at] : nullptr;
}

const QList<ExitEntry>& WorldIndex::exitsOf(MapNumber n) const
{
    static const QList<ExitEntry> none;
    if (node_.empty())
        return none;
    const int32_t at = node_[Slot(n)];
    if (at >= 0)
        return Maps[at].Exits;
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

void WorldIndex::addUnlistedMaps(const QString& dataFolder, const QList<MapNumber>& from,
                                 const WorldIndex* previous)
{
    if (node_.empty())
        finish();
    QHash<MapNumber, const UnlistedMap*> kept;
    if (previous) {
        for (const UnlistedMap& map : previous->Unlisted)
            kept.insert(map.Number, &map);
    }
    std::vector<bool> seen(kNodeSlots, false);
    QList<MapNumber> pending;
    const auto visit = [&](MapNumber n) {
        if (!seen[Slot(n)]) {
            seen[Slot(n)] = true;
            pending.append(n);
        }
    };
    for (MapNumber n : from)
        visit(n);
    while (!pending.isEmpty()) {
        const MapNumber n = pending.takeLast();
        if (node_[Slot(n)] == -1) {
            UnlistedMap map;
            map.Number = n;
            map.ExitStamp = StampOfFile(MapFilePath(dataFolder, n, MapFile::Exits));
            if (!map.ExitStamp.isFile())
                continue; // a map without an exit file leads nowhere
            const UnlistedMap* old = kept.value(n);
            map.Exits = old && old->ExitStamp == map.ExitStamp ? old->Exits : LoadExitFile(dataFolder, n).Entries;
            Unlisted.append(std::move(map));
            node_[Slot(n)] = int32_t(-2 - (Unlisted.size() - 1));
        }
        for (const ExitEntry& exit : exitsOf(n))
            visit(exit.TargetMap);
    }
    finish();
}

std::optional<WorldIndex> BuildWorldIndex(const QString& dataFolder, const WorldIndex* previous,
                                          const WorldIndexHooks& hooks)
{
    struct Line {
        QString File;
        MapNumber Number;
    };
    QList<Line> lines;
    for (QString& file : ListMapPictureFiles(dataFolder)) {
        if (const std::optional<MapNumber> n = MapNumberFromFileName(file))
            lines.append({std::move(file), *n});
    }
    const int total = int(lines.size());
    if (hooks.Progress)
        hooks.Progress(0, total);

    QHash<QString, const WorldMap*> kept;
    if (previous) {
        for (const WorldMap& map : previous->Maps)
            kept.insert(map.PictureFileName, &map);
    }

    WorldIndex index;
    index.Maps.reserve(total);
    QList<WorldMap> batch;
    QElapsedTimer sinceDelivery;
    sinceDelivery.start();
    const auto deliver = [&](int done) {
        if (hooks.Delivered && !batch.isEmpty())
            hooks.Delivered(std::exchange(batch, {}));
        if (hooks.Progress)
            hooks.Progress(done, total);
        sinceDelivery.restart();
    };
    for (int i = 0; i < total; ++i) {
        if (IsCancelled(hooks))
            return std::nullopt;
        const Line& line = lines[i];
        const MapNumber n = line.Number;
        // The catalogue reads the title from the listed name (05.map for
        // 05.map.full); the loader reads everything else under the map's
        // canonical stem (5.map...), and the figures are what it would show.
        const QString titlePath = dataFolder + QLatin1Char('/') + line.File.chopped(5);
        const std::array<FileStamp, 5> stamps = {
            StampOfFile(MapFilePath(dataFolder, n, MapFile::Picture)),
            StampOfFile(titlePath),
            StampOfFile(MapFilePath(dataFolder, n, MapFile::HiddenObjects)),
            StampOfFile(MapFilePath(dataFolder, n, MapFile::Monsters)),
            StampOfFile(MapFilePath(dataFolder, n, MapFile::Exits)),
        };
        const WorldMap* old = kept.value(line.File);
        if (old && old->Number == n && old->Stamps == stamps) {
            index.Maps.append(*old);
            index.Maps.last().Entrances = 0; // counted again once all maps are in
        } else {
            index.Maps.append(ReadMap(dataFolder, line.File, n, stamps, titlePath));
            ++index.MapsRead;
        }
        if (hooks.Delivered)
            batch.append(index.Maps.last());
        if (sinceDelivery.elapsed() >= kDeliveryIntervalMs)
            deliver(i + 1);
    }
    deliver(total);
    if (IsCancelled(hooks))
        return std::nullopt;

    index.finish();
    QList<MapNumber> listed;
    listed.reserve(index.Maps.size());
    for (const WorldMap& map : std::as_const(index.Maps))
        listed.append(map.Number);
    index.addUnlistedMaps(dataFolder, listed, previous);
    return index;
}

} // namespace mapview
