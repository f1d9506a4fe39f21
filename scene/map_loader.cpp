#include "scene/map_loader.h"

#include "data/map_catalogue.h"
#include "data/map_records.h"
#include "data/map_title.h"
#include "data/regular_file.h"
#include "scene/hover_texts.h"
#include "scene/map_memory.h"
#include "scene/map_picture.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace mapview {

MapLoader::MapLoader(QString dataFolder) : dataFolder_(std::move(dataFolder)) { }

LoadedMap MapLoader::load(MapNumber n, std::optional<QPoint> arrival)
{
    LoadedMap map;
    map.Number = n;
    LoadMapPicture(map);
    ShowMapTitle(map);
    reserveRecordBuffer(n);
    DrawHiddenObjects(map);
    DrawMonsters(map);
    DrawArrivalRing(map, arrival);
    DrawExits(map);
    return map;
}

namespace {

// The shown map's and, while a second view holds it, the one before.
constexpr size_t kMostSparePictures = 2;

} // namespace

void MapLoader::recycle(LoadedMap&& done)
{
    if (!done.Picture.isNull()) {
        sparePictures_.push_back(std::move(done.Picture));
        if (sparePictures_.size() > kMostSparePictures)
            sparePictures_.erase(sparePictures_.begin());
    }
    done = LoadedMap();
}

QImage MapLoader::takeSparePicture()
{
    // The latest picture nobody else holds; other free ones are let go, and
    // those still held wait for a later load.
    QImage taken;
    for (auto spare = sparePictures_.rbegin(); spare != sparePictures_.rend(); ++spare) {
        if (spare->isDetached() && taken.isNull())
            taken = std::move(*spare);
    }
    std::erase_if(sparePictures_, [](const QImage& spare) { return spare.isNull() || spare.isDetached(); });
    return taken;
}

void MapLoader::reserveRecordBuffer(MapNumber n)
{
    // Grown file by file, the buffer would take fresh memory for the hidden
    // objects and again for the larger monster file; fresh pages are what a
    // larger map than any before costs most.
    // Refused memory is refused again, and reported, by the reads.
    (void)fileBuffer_.reserve(RecordBufferBytes(OpenFolder(dataFolder_), n));
}

QString MapLoader::path(MapNumber n, MapFile file) const
{
    return MapFilePath(dataFolder_, n, file);
}

void MapLoader::LoadMapPicture(LoadedMap& map)
{
    // Decoded from the file as it is read: the file buffer is left to the
    // record files, which are a fraction of a large picture's size.
    map.Picture = DecodeMapPictureFile(path(map.Number, MapFile::Picture), takeSparePicture());
}

void MapLoader::ShowMapTitle(LoadedMap& map)
{
    map.TitleField = ReadTitleField(path(map.Number, MapFile::Title));
    // Without a readable title the line shows the statistics alone, never
    // another map's title.
    const QString field = map.TitleField.value_or(QString());
    // What follows a NUL is not title, as in the lists.
    map.Texts.Title = CutAtFirstNul(field);
    map.Texts.CatalogueLine = CatalogueEntry(CutAtFirstNul(field), MapFileName(map.Number, MapFile::Picture));
}

void MapLoader::DrawHiddenObjects(LoadedMap& map)
{
    // The record files are read into the picture's buffer, which is free by
    // now and large enough: a new buffer of megabytes per file would fault
    // in fresh pages on every load.
    map.HiddenObjects = ReadHiddenObjects(OpenFolder(dataFolder_), map.Number, fileBuffer_).File;
    map.Texts.HiddenObjectCount = QString::number(map.HiddenObjects.Count);
}

void MapLoader::DrawMonsters(LoadedMap& map)
{
    map.Monsters = ReadMonsters(OpenFolder(dataFolder_), map.Number, fileBuffer_).File;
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
    map.Exits = ReadExits(OpenFolder(dataFolder_), map.Number, fileBuffer_).File;
}

} // namespace mapview
