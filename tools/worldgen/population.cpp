/*
 * Chooses where a map's hidden objects and monsters stand, after the scenery has been drawn on the
 * sketch. PlaceHiddenObjects draws from the sketch's own random stream and may add chests to the
 * picture; PlaceMonsters takes a stream from the caller and only reads the sketch. Monsters are
 * tested against a Crowd that remembers earlier ones, so guards, placed first, get the first
 * choice of ground. Results depend on the number and order of random draws, so an added or moved
 * draw changes what follows.
 */
#include "tools/worldgen/population.h"

#include "tools/worldgen/props.h"
#include "tools/worldgen/sketch.h"

#include <QLineF>

#include <cmath>
#include <numbers>

namespace mapview {

namespace {

struct KindStats {
    int16_t Kind;
    int HP;
    int Attack;
    int Defence;
    int Resist;
    int AttackRange;
    int Experience;
};

// What each kind is like at level 0; archers and casters strike from afar.
constexpr KindStats kKinds[] = {
    {0, 60, 14, 8, 12, 6, 40},       // elf
    {1, 50, 10, 8, 4, 1, 25},        // human
    {2, 70, 12, 14, 6, 1, 35},       // gnome
    {3, 90, 18, 10, 3, 1, 50},       // orc
    {4, 80, 12, 6, 2, 1, 30},        // zombie
    {5, 55, 16, 5, 8, 7, 45},        // skeleton archer
    {6, 20, 5, 3, 2, 1, 8},          // bat
    {7, 200, 30, 18, 6, 2, 120},     // troll
    {8, 220, 28, 16, 20, 5, 150},    // troll shaman
    {9, 120, 24, 20, 6, 1, 90},      // swordsman
    {10, 150, 22, 24, 10, 1, 100},   // human guard
    {11, 35, 9, 12, 1, 1, 15},       // beetle
    {12, 45, 11, 7, 5, 1, 22},       // swamp thing
    {13, 250, 32, 30, 25, 1, 200},   // paladin
    {14, 25, 4, 4, 4, 1, 10},        // kolobok
    {15, 40, 6, 5, 8, 1, 12},        // woman
    {16, 2000, 90, 60, 80, 6, 3000}, // fire god
    {17, 110, 20, 12, 30, 1, 80},    // undead
    {18, 300, 40, 20, 50, 4, 260},   // fire elemental
    {19, 350, 35, 40, 20, 1, 280},   // earth elemental
};
// A creature the viewer has no figure for.
constexpr KindStats kStranger{25, 100, 15, 15, 15, 1, 60};

// Returns a reference into constant data, which stays valid. An unknown kind gets kStranger's
// stats, but Monster still stores the kind it was asked for.
const KindStats& StatsOf(int16_t kind)
{
    for (const KindStats& stats : kKinds) {
        if (stats.Kind == kind)
            return stats;
    }
    return kStranger;
}

// Varies the value by up to a tenth either way, then rounds it. The bounds keep weak stats at 1 or
// more and make the cast to int16_t fit.
int16_t Scaled(int base, double factor, RandomStream& random)
{
    return int16_t(qBound(1.0, std::round(base * factor * random.real(0.9, 1.1)), 32000.0));
}

MonsterEntry Monster(int16_t kind, QPointF at, bool guard, int level, int itemCount, RandomStream& random)
{
    const KindStats& base = StatsOf(kind);
    // At level 8 a guard gets (1 + 1) * 1.5 = 3, so a base HP of 60 becomes about 180 before the
    // random spread. AttackRange is not scaled.
    const double factor = (1 + level / 8.0) * (guard ? 1.5 : 1.0);
    MonsterEntry m;
    m.Kind = kind;
    m.HP = Scaled(base.HP, factor, random);
    m.X = int16_t(std::lround(at.x()));
    m.Y = int16_t(std::lround(at.y()));
    m.Attack = Scaled(base.Attack, factor, random);
    m.Defence = Scaled(base.Defence, factor, random);
    m.Resist = Scaled(base.Resist, factor, random);
    m.AttackRange = int16_t(base.AttackRange);
    m.Experience = Scaled(base.Experience, factor, random);
    // Rare drops are items of the database; guards carry one more often.
    m.RarItem = random.chance(guard ? 60 : 15) ? int16_t(random.between(4, itemCount)) : int16_t(0);
    m.Guard = guard ? 1 : 0;
    return m;
}

// Where the monsters placed so far stand, on which land.
struct Crowd {
    // Both are references, so the design and the sketch must outlive the crowd.
    const MapDesign& Design;
    const Sketch& Land;
    QList<QPointF> Taken;
};

// Wants walkable ground around the spot, 9 pixels to other monsters and portals and 12 to arrival
// points. A distance of exactly 9 or 12 passes.
bool Fits(const Crowd& crowd, QPointF at)
{
    if (!crowd.Land.walkableAround(at, 3))
        return false;
    for (const QPointF& other : crowd.Taken) {
        if (QLineF(at, other).length() < 9)
            return false;
    }
    // Keep the exit markers and arrival rings clear of figures.
    for (const Portal& portal : crowd.Design.Portals) {
        if (QLineF(at, portal.At).length() < 9 || QLineF(at, portal.Arrival).length() < 12)
            return false;
    }
    return true;
}

std::optional<QPointF> SpotNear(const Crowd& crowd, QPointF centre, double minDistance, double maxDistance,
                                RandomStream& random, int attempts = 40)
{
    for (int i = 0; i < attempts; ++i) {
        // Angle and distance are drawn in separate statements, which fixes their order in the
        // stream.
        const double a = random.real(0, 2 * std::numbers::pi);
        const double d = random.real(minDistance, maxDistance);
        const QPointF at = centre + QPointF(std::cos(a) * d, std::sin(a) * d);
        if (Fits(crowd, at))
            return at;
    }
    return std::nullopt;
}

// Gives up after 400 tries, so a crowded map yields no spot instead of an endless loop.
std::optional<QPointF> SpotAnywhere(const Crowd& crowd, QSize size, RandomStream& random)
{
    for (int i = 0; i < 400; ++i) {
        const QPointF at = random.point(4, size.width() - 4, 4, size.height() - 4);
        if (Fits(crowd, at))
            return at;
    }
    return std::nullopt;
}

} // namespace

QList<HiddenObject> PlaceHiddenObjects(const MapDesign& design, Sketch& sketch)
{
    QList<HiddenObject> objects;
    if (!design.HiddenObjects)
        return objects;
    QList<QPoint> spots = sketch.nooks();
    RandomStream& random = sketch.random();
    // Shuffles a copy of the nooks from the back: each place swaps with itself or an earlier one.
    for (qsizetype i = spots.size() - 1; i > 0; --i)
        spots.swapItemsAt(i, random.below(int(i + 1)));
    // More objects than nooks: the rest lie somewhere on open ground.
    const QRectF inside(QPointF(8, 8), QSizeF(design.Size) - QSizeF(16, 16));
    while (spots.size() < *design.HiddenObjects) {
        const auto at = sketch.findWalkable(4, inside, 400);
        if (!at)
            break;
        spots.append(at->toPoint());
    }
    for (int i = 0; i < *design.HiddenObjects && i < spots.size(); ++i) {
        const QPoint at = spots[i];
        // Objects with an even index get a chest: of five, numbers 0, 2 and 4 are drawn and the
        // other two leave no mark.
        if (i % 2 == 0)
            DrawChest(sketch, at);
        objects.append({int16_t(at.x()), int16_t(at.y())});
    }
    return objects;
}

QList<MonsterEntry> PlaceMonsters(const MapDesign& design, const Sketch& sketch, RandomStream& random, int itemCount)
{
    QList<MonsterEntry> monsters;
    if (!design.Monsters)
        return monsters;
    Crowd crowd{design, sketch, {}};
    const auto add = [&](int16_t kind, QPointF at, bool guard) {
        crowd.Taken.append(at);
        monsters.append(Monster(kind, at, guard, design.Level, itemCount, random));
    };

    QList<QPointF> watch;
    for (const QPoint& post : sketch.posts())
        watch.append(post);
    // An arrival point fails Fits because it is 0 away from itself, so its guard comes from
    // SpotNear, where distances of 12 to 14 can pass.
    for (const Portal& portal : design.Portals)
        watch.append(portal.Arrival);
    for (int g = 0; g < design.Guards && !design.GuardKinds.isEmpty(); ++g) {
        const int16_t kind = design.GuardKinds[g % design.GuardKinds.size()];
        std::optional<QPointF> at;
        if (g < watch.size())
            at = Fits(crowd, watch[g]) ? std::optional<QPointF>(watch[g]) : SpotNear(crowd, watch[g], 4, 14, random);
        // Guards beyond the watch places go round the list again, further out: with 3 places,
        // guard 4 looks near place 1. One that finds no spot at all is left out and the next is
        // still tried.
        if (!at && !watch.isEmpty())
            at = SpotNear(crowd, watch[g % watch.size()], 12, 30, random);
        if (!at)
            at = SpotAnywhere(crowd, design.Size, random);
        if (at)
            add(kind, *at, true);
    }

    // The first kinds of the list are the commonest.
    const int kinds = int(design.Kinds.size());
    // With 3 kinds the weights are 3, 2 and 1, so 6 in total. A pick of 4 loses 3, leaving 1,
    // which is below 2, so the second kind is taken.
    const int weights = kinds * (kinds + 1) / 2;
    // The total includes the guards already placed. The first rounds take the kinds in turn, one
    // each, before the weighted choice begins.
    for (int i = 0; monsters.size() < *design.Monsters && kinds > 0; ++i) {
        int16_t kind;
        if (i < kinds) {
            kind = design.Kinds[i];
        } else {
            int pick = random.below(weights);
            int k = 0;
            while (pick >= kinds - k) {
                pick -= kinds - k;
                ++k;
            }
            kind = design.Kinds[k];
        }
        // Monsters roam in bands: half of them stand near the one before.
        std::optional<QPointF> at;
        if (!monsters.isEmpty() && random.chance(50))
            at = SpotNear(crowd, QPointF(monsters.last().X, monsters.last().Y), 10, 24, random, 12);
        if (!at)
            at = SpotAnywhere(crowd, design.Size, random);
        // No ground was found in 400 tries, so the map keeps fewer monsters than the design asks
        // for.
        if (!at)
            break;
        add(kind, *at, false);
    }
    return monsters;
}

} // namespace mapview
