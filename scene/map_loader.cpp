#include "scene/map_loader.h"

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_catalogue.h"
#include "data/map_title.h"
#include "data/monster_file.h"
#include "scene/hover_texts.h"
#include "scene/map_picture.h"

#include <utility>

namespace mapview {

MapLoader::MapLoader(QString dataFolder) : dataFolder_(std::move(dataFolder)) {}

LoadedMap MapLoader::load(MapNumber n, std::optional<QPoint> arrival)
{
    LoadedMap map;
    map.Number = n;
    LoadMapPicture(map);
    ShowMapTitle(map);
    DrawHiddenObjects(map);
    DrawMonsters(map);
    DrawArrivalRing(map, arrival);
    DrawExits(map);
    return map;
}

void MapLoader::recycle(LoadedMap&& done)
{
    if (!done.Picture.isNull())
        sparePicture_ = std::move(done.Picture);
    done = LoadedMap();
}

QString MapLoader::path(MapNumber n, MapFile file) const
{
    return MapFilePath(dataFolder_, n, file);
}

void MapLoader::LoadMapPicture(LoadedMap& map)
{
    if (!ReadMapPictureFile(path(map.Number, MapFile::Picture), fileBuffer_)) {
        map.Picture = QImage();
        return;
    }
    map.Picture = DecodeMapPicture(fileBuffer_, std::exchange(sparePicture_, QImage()));
}

void MapLoader::ShowMapTitle(LoadedMap& map)
{
    map.TitleField = ReadTitleField(path(map.Number, MapFile::Title));
    // Without a readable title the line shows the statistics alone, never
    // another map's title.
    const QString field = map.TitleField.value_or(QString());
    map.Texts.Title = WithoutFiller(field);
    map.Texts.CatalogueLine = CatalogueEntry(CutAtFirstNul(field), MapFileName(map.Number, MapFile::Picture));
}

void MapLoader::DrawHiddenObjects(LoadedMap& map)
{
    map.HiddenObjects = LoadHiddenObjectFile(dataFolder_, map.Number);
    map.Texts.HiddenObjectCount = QString::number(map.HiddenObjects.Count);
}

void MapLoader::DrawMonsters(LoadedMap& map)
{
    map.Monsters = LoadMonsterFile(dataFolder_, map.Number);
    int32_t totalExperience = 0; // 32767 records of 32767 still fit
    for (const MonsterEntry& monster : std::as_const(map.Monsters.Entries))
        totalExperience += monster.Experience;
    map.Texts.MonsterCount = QString::number(map.Monsters.RecordCount);
    map.Texts.Statistics = MonsterStatistics(map.Monsters.RecordCount, totalExperience);
}

void MapLoader::DrawArrivalRing(LoadedMap& map, std::optional<QPoint> arrival)
{
    map.Arrival = arrival;
}

void MapLoader::DrawExits(LoadedMap& map)
{
    map.Exits = LoadExitFile(dataFolder_, map.Number);
}

} // namespace mapview
