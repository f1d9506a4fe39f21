/*
 * Makes the synthetic maps the benchmarks load: patterned pictures, scattered markers and a folder
 * of tiny maps. Each generator seeds its own random engine, so they share no state and may be
 * called in any order. The map functions combine them; those with hover targets first scatter
 * monsters and exits outside kHoverArea, then let AddHoverTargets append its own inside it.
 */
#include "bench/bench_world.h"

#include "tools/bitmap_writer.h"
#include "tools/game_file_writer.h"

#include <QDir>

#include <limits>
#include <random>

namespace mapview::bench {

namespace {

// Both ends are included. They must fit int16_t, and low must not exceed high.
int16_t Small(std::mt19937& random, int low, int high)
{
    return static_cast<int16_t>(std::uniform_int_distribution<int>(low, high)(random));
}

// A point of the area outside keepClear.
QPoint ClearPoint(std::mt19937& random, QSize area, QRect keepClear, int margin)
{
    // Grown by the marker's reach, so no marker's square touches the area.
    const QRect avoid = keepClear.isNull() ? QRect() : keepClear.adjusted(-margin, -margin, margin, margin);
    // Draws again until a point falls outside, so the area must reach beyond the grown rectangle
    // or the loop never ends. A null keepClear is not grown: with a margin of 8 it would become a
    // real rectangle and shut out the corner at 0, 0.
    for (;;) {
        const QPoint p(Small(random, 0, area.width() - 1), Small(random, 0, area.height() - 1));
        if (!avoid.contains(p))
            return p;
    }
}

} // namespace

QImage PatternedPicture(QSize size, uint32_t seed)
{
    QImage picture(size, QImage::Format_RGB32);
    std::mt19937 random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The seed changes only this noise, 0 to 31, which goes into both red and blue. The
            // masks let sums wrap: at x = 1023 of 1024, red is 254 + 31 = 285 at most, stored as
            // 29.
            const int noise = int(random() & 0x1f);
            line[x] = qRgb((x * 255 / size.width() + noise) & 0xff, ((x ^ y) & 0x3f) * 4,
                           (y * 255 / size.height() + ((x / 16) % 2) * 64 + noise) & 0xff);
        }
    }
    return picture;
}

QList<MonsterEntry> ScatteredMonsters(int count, QSize area, QRect keepClear, uint32_t seed)
{
    std::mt19937 random(seed);
    QList<MonsterEntry> monsters;
    monsters.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPoint at = ClearPoint(random, area, keepClear, 8);
        MonsterEntry m;
        // Taken from the index, not drawn, so any 24 monsters in a row cover every kind: i = 0
        // gives -2, 23 gives 21, and 24 starts again at -2.
        m.Kind = static_cast<int16_t>(i % 24 - 2);
        m.HP = Small(random, 1, 5000);
        m.X = static_cast<int16_t>(at.x());
        m.Y = static_cast<int16_t>(at.y());
        m.Attack = Small(random, 0, 300);
        m.Defence = Small(random, 0, 300);
        m.Resist = Small(random, 0, 100);
        m.AttackRange = Small(random, 1, 8);
        m.Experience = Small(random, 0, 32767);
        m.RarItem = Small(random, 0, 500);
        // Even indices also give even kinds, so the scattered guards all have even kinds.
        m.Guard = static_cast<int16_t>(i % 2 == 0 ? 1 : 0);
        monsters.append(m);
    }
    return monsters;
}

QList<ExitEntry> ScatteredExits(int count, QSize area, QRect keepClear, uint32_t seed)
{
    std::mt19937 random(seed);
    QList<ExitEntry> exits;
    exits.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QPoint at = ClearPoint(random, area, keepClear, 8);
        // Comes from the same engine as the other fields, so adding or removing a draw changes
        // every later exit.
        const QPoint arrival = ClearPoint(random, area, QRect(), 0); // may fall anywhere
        ExitEntry e;
        e.X = static_cast<int16_t>(at.x());
        e.Y = static_cast<int16_t>(at.y());
        e.ArrivalX = static_cast<int16_t>(arrival.x());
        e.ArrivalY = static_cast<int16_t>(arrival.y());
        // Drawn without regard to which maps exist; GridLand replaces it with a number from its
        // own grid.
        e.TargetMap = Small(random, -100, 5000);
        e.RequiredItem = Small(random, -1, 400);
        e.LevelLimit = Small(random, -1, 80);
        exits.append(e);
    }
    return exits;
}

QList<HiddenObject> ScatteredHiddenObjects(int count, QSize area, uint32_t seed)
{
    std::mt19937 random(seed);
    QList<HiddenObject> objects;
    objects.reserve(count);
    // There is no keepClear here, so hidden objects may also fall inside the hover area.
    for (int i = 0; i < count; ++i)
        objects.append({Small(random, 0, area.width() - 1), Small(random, 0, area.height() - 1)});
    return objects;
}

QStringList WriteCatalogueFolder(const QString& folder, int count)
{
    const QByteArray picture = EncodeMapPicture(PatternedPicture(QSize(4, 4), 7), BitmapVariant::Rgb24BottomUp);
    // Digits have the same bytes in Windows-1251 as in ASCII, so the number can be appended to the
    // encoded stem.
    const QByteArray titleStem = EncodeWindows1251(QStringLiteral("Деревня "));
    QStringList titles;
    titles.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const auto n = static_cast<MapNumber>(i);
        WriteFileBytes(MapFilePath(folder, n, MapFile::Picture), picture);
        titles.append(MapFilePath(folder, n, MapFile::Title));
        WriteFileBytes(titles.last(), TitleFileBytes(titleStem + QByteArray::number(i)));
    }
    return titles;
}

namespace {

// The hover targets: two monsters and one exit alone in the hover area.
void AddHoverTargets(MapContents& map)
{
    // Monsters and Exits must already hold their lists, since the targets are appended to them.
    for (QPoint at : {kHoverMonsterA, kHoverMonsterB}) {
        MonsterEntry m;
        m.Kind = 7;
        m.HP = 120;
        m.X = static_cast<int16_t>(at.x());
        m.Y = static_cast<int16_t>(at.y());
        m.Experience = 25;
        m.Guard = 1;
        map.Monsters->append(m);
    }
    ExitEntry e;
    e.X = static_cast<int16_t>(kHoverExit.x());
    e.Y = static_cast<int16_t>(kHoverExit.y());
    e.TargetMap = kTypicalMap;
    e.RequiredItem = 5;
    e.LevelLimit = 20;
    map.Exits->append(e);
}

} // namespace

MapContents TypicalMap()
{
    const QSize size(1024, 768);
    MapContents map;
    map.Picture = PatternedPicture(size, 1);
    map.Title = QStringLiteral("Деревня");
    // The seeds differ on purpose: with equal ones the first monster and the first exit would land
    // on the same point.
    map.Monsters = ScatteredMonsters(60, size, QRect(), 11);
    map.Exits = ScatteredExits(20, size, QRect(), 12);
    map.HiddenObjects = ScatteredHiddenObjects(30, size, 13);
    return map;
}

MapContents LargestMap()
{
    constexpr int kMost = std::numeric_limits<int16_t>::max();
    const QSize size(2048, 2048);
    MapContents map;
    map.Picture = PatternedPicture(size, 2);
    map.Title = QStringLiteral("Подземелье");
    // The counts leave room for the hover targets: 32765 + 2 monsters and 32766 + 1 exits both
    // come to 32767. Another target needs a lower count here.
    map.Monsters = ScatteredMonsters(kMost - 2, size, kHoverArea, 21);
    map.Exits = ScatteredExits(kMost - 1, size, kHoverArea, 22);
    map.HiddenObjects = ScatteredHiddenObjects(kMost, size, 23);
    AddHoverTargets(map);
    return map;
}

MapContents HundredMarkerMap()
{
    const QSize size(1024, 768);
    MapContents map;
    map.Picture = PatternedPicture(size, 3);
    map.Title = QStringLiteral("Поле");
    // With the targets this makes 48 + 2 monsters and 49 + 1 exits, the hundred markers; hidden
    // objects are not counted among them.
    map.Monsters = ScatteredMonsters(48, size, kHoverArea, 31);
    map.Exits = ScatteredExits(49, size, kHoverArea, 32);
    map.HiddenObjects = ScatteredHiddenObjects(30, size, 33);
    AddHoverTargets(map);
    return map;
}

} // namespace mapview::bench
