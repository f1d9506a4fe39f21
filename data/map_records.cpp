#include "data/map_records.h"

#include <algorithm>

namespace mapview {

FileStamp ReadFilePart(const OpenFolder& folder, const QString& fileName, qint64 offset, qint64 maxBytes,
                       QByteArray& buffer)
{
    // resize() keeps the memory a buffer already has; clear() would free it.
    buffer.resize(0);
    const RegularFile file(folder, fileName);
    if (!file.isOpen() || offset < 0)
        return file.stamp();
    buffer.resize(std::clamp<qint64>(file.size() - offset, 0, std::max<qint64>(0, maxBytes)));
    buffer.resize(file.readAt(offset, buffer.data(), buffer.size()));
    return file.stamp();
}

MapRecords<HiddenObjectFile> ReadHiddenObjects(const OpenFolder& folder, MapNumber n, QByteArray& buffer)
{
    MapRecords<HiddenObjectFile> read;
    read.Stamp = ReadFilePart(folder, MapFileName(n, MapFile::HiddenObjects), 0, kHiddenObjectFileMostBytes, buffer);
    read.File = ParseHiddenObjectFile(buffer);
    return read;
}

MapRecords<MonsterFile> ReadMonsters(const OpenFolder& folder, MapNumber n, QByteArray& buffer)
{
    MapRecords<MonsterFile> read;
    read.Stamp = ReadFilePart(folder, MapFileName(n, MapFile::Monsters), 0, kMonsterFileMostBytes, buffer);
    read.File = ParseMonsterFile(buffer);
    return read;
}

MapRecords<ExitFile> ReadExits(const OpenFolder& folder, MapNumber n, QByteArray& buffer)
{
    MapRecords<ExitFile> read;
    read.Stamp = ReadFilePart(folder, MapFileName(n, MapFile::Exits), 0, kExitFileMostBytes, buffer);
    read.File = ParseExitFile(buffer);
    return read;
}

} // namespace mapview
