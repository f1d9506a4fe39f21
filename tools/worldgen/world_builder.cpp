/*
 * Turns the plan into finished maps: each design gets its own sketch, which is painted first, then
 * used to place hidden objects and monsters, and finally read for the picture and walk mask.
 */
#include "tools/worldgen/world_builder.h"

#include "tools/worldgen/population.h"
#include "tools/worldgen/scenery.h"
#include "tools/worldgen/sketch.h"

namespace mapview {

BuiltWorld BuildWorld()
{
    BuiltWorld world;
    for (const MapDesign& design : world.Plan.maps()) {
        // The cast keeps a negative number within the low 16 bits: map -3 gives 0x5eedfffd.
        const uint64_t seed = 0x5eed0000ull + uint16_t(design.Number);
        Sketch sketch(design.Size, design.Variant != BitmapVariant::Paletted8, seed);
        PaintScenery(design, sketch);
        BuiltMap map;
        map.Design = design;
        map.HiddenObjects = PlaceHiddenObjects(design, sketch);
        RandomStream monsters(seed ^ 0x6d6f6e7374657273ull);
        map.Monsters = PlaceMonsters(design, sketch, monsters, int(world.Plan.items().size()));
        map.Exits = design.HasExitFile ? world.Plan.exitsOf(design.Number) : QList<ExitEntry>();
        map.Picture = sketch.picture();
        map.WalkMask = sketch.walkMask();
        world.Maps.append(map);
    }
    return world;
}

} // namespace mapview
