#include "scene/map_loader.h"

#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_title.h"
#include "data/monster_file.h"
#include "scene/hover_texts.h"
#include "scene/map_picture.h"
#include "scene/monster_figures.h"

#include <utility>

namespace mapview {

namespace {

constexpr int kHiddenObjectRingRadius = 6;
constexpr int kArrivalRingRadii[] = {2, 3, 4};

} // namespace

MapLoader::MapLoader(QString dataFolder, MapViewState& state, MapView& view)
    : dataFolder_(std::move(dataFolder)), state_(state), view_(view)
{
}

void MapLoader::load(MapNumber n, int16_t arrivalExit)
{
    LoadMapPicture(n);
    ShowMapTitle(n);
    DrawHiddenObjects(n);
    DrawMonsters(n);
    // Still the exit table of the map being left: the clicked exit says where
    // the traveller arrives.
    if (arrivalExit > 0)
        DrawArrivalRing(arrivalExit);
    DrawExits(n);
}

QString MapLoader::path(MapNumber n, MapFile file) const
{
    return MapFilePath(dataFolder_, n, file);
}

void MapLoader::LoadMapPicture(MapNumber n)
{
    state_.MapFileBytes = ReadMapPictureFile(path(n, MapFile::Picture));
    // An unusable picture blanks the view rather than leaving the previous
    // map's picture, which this map's marks would then be drawn over.
    view_.setMapPicture(DecodeMapPicture(state_.MapFileBytes));
}

void MapLoader::ShowMapTitle(MapNumber n)
{
    // Without a readable title the line shows the statistics alone, never the
    // previous map's title.
    mapLine_ = ReadTitleField(path(n, MapFile::Title)).value_or(QString());
    view_.setMapLine(mapLine_);
}

void MapLoader::DrawHiddenObjects(MapNumber n)
{
    const HiddenObjectFile file = LoadHiddenObjectFile(dataFolder_, n);
    for (const HiddenObject& object : file.Objects)
        view_.drawRing(QPoint(object.X, object.Y), kHiddenObjectRingRadius, kMarkRed);
    view_.setHiddenObjectCount(QString::number(file.Count));
}

void MapLoader::DrawMonsters(MapNumber n)
{
    MonsterFile file = LoadMonsterFile(dataFolder_, n);
    view_.setMonsterCount(QString::number(file.RecordCount));

    QList<MonsterMarker> markers;
    markers.reserve(file.Entries.size());
    int32_t totalExperience = 0; // 32767 records of 32767 still fit
    for (const MonsterEntry& monster : std::as_const(file.Entries)) {
        totalExperience += monster.Experience;
        markers.append({QPoint(monster.X - 3, monster.Y - 3)});
        DrawMonsterFigures(view_, monster);
    }
    state_.MonsterMarkerCount = static_cast<int16_t>(markers.size());
    state_.MonsterTable = std::move(file.Entries);
    view_.setMonsterMarkers(std::move(markers));

    mapLine_ += MonsterStatistics(file.RecordCount, totalExperience);
    view_.setMapLine(mapLine_);
}

void MapLoader::DrawArrivalRing(int16_t arrivalExit)
{
    if (arrivalExit <= 0 || arrivalExit >= state_.Exits.size())
        return;
    const ExitEntry& exit = state_.Exits[arrivalExit];
    for (int radius : kArrivalRingRadii)
        view_.drawRing(QPoint(exit.ArrivalX, exit.ArrivalY), radius, kMarkRed);
}

void MapLoader::DrawExits(MapNumber n)
{
    const ExitFile file = LoadExitFile(dataFolder_, n);
    state_.ExitCount = file.ExitCount;
    state_.Exits = QList<ExitEntry>{ExitEntry{}} + file.Entries;
    // The hovered index named a marker of the map being left; keeping it would
    // hide the panel update for the new map's marker with the same index.
    state_.HoveredExit = 0;

    QList<ExitMarker> markers;
    markers.reserve(file.Entries.size());
    for (const ExitEntry& exit : file.Entries)
        markers.append({QPoint(exit.X, exit.Y), exit.TargetMap});
    view_.setExitMarkers(std::move(markers));
}

} // namespace mapview
