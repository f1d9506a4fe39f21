/*
 * Encodes the parts of a map that are set and writes one file for each. WriteMap takes the whole
 * list from EncodeMap before the first write, so encoding is finished when the disk is touched.
 */
#include "tools/map_writer.h"

#include "tools/game_file_writer.h"

namespace mapview {

QList<EncodedMapFile> EncodeMap(const MapContents& map)
{
    QList<EncodedMapFile> files;
    if (map.Picture)
        files.append({MapFile::Picture, EncodeMapPicture(*map.Picture, map.Variant)});
    if (map.Title)
        files.append({MapFile::Title, TitleFileBytes(EncodeWindows1251(*map.Title))});
    if (map.HiddenObjects)
        files.append({MapFile::HiddenObjects, HiddenObjectFileBytes(*map.HiddenObjects)});
    if (map.Monsters)
        files.append({MapFile::Monsters, MonsterFileBytes(*map.Monsters)});
    if (map.Exits)
        files.append({MapFile::Exits, ExitFileBytes(*map.Exits)});
    return files;
}

bool WriteMap(const QString& folder, MapNumber n, const MapContents& map)
{
    bool written = true;
    // The write stands left of &&, so the remaining files are still written after one has failed.
    for (const EncodedMapFile& file : EncodeMap(map))
        written = WriteFileBytes(MapFilePath(folder, n, file.File), file.Bytes) && written;
    return written;
}

} // namespace mapview
