/*
 * Reads one map's record file into the caller's buffer and parses it from there. The public
 * overloads differ in the buffer type and lead into shared templates, which choose the file name
 * and byte limit for the kind of record, fill the buffer through ReadPartInto and hand a view of
 * it to the parser. The stamp of the opened file travels back beside the parsed result.
 */
#include "data/map_records.h"

#include <algorithm>

namespace mapview {

namespace {

// resize() keeps the memory a buffer already has; clear() would free it.
bool Resize(QByteArray& buffer, qint64 size)
{
    buffer.resize(size);
    return true;
}

// Unlike the overload for an array, this one can report refused memory, and ReadPartInto stops on
// that.
bool Resize(BigBuffer& buffer, qint64 size)
{
    return buffer.resize(size);
}

// The length asked for is what the file has past offset, held between 0 and maxBytes: a 100-byte
// file read from 62 with a limit of 1000 gives 38 bytes, and from 120 gives none. A negative
// offset reads nothing but still returns the stamp of the file.
template <typename Buffer>
FileStamp ReadPartInto(const OpenFolder& folder, const QString& fileName, qint64 offset, qint64 maxBytes,
                       Buffer& buffer)
{
    // Emptied before anything can fail, so that an early return does not leave the previous file's
    // bytes to be parsed as this one's.
    Resize(buffer, 0);
    const RegularFile file(folder, fileName);
    if (!file.isOpen() || offset < 0)
        return file.stamp();
    // Memory refused reads nothing: the file then parses as empty.
    if (!Resize(buffer, std::clamp<qint64>(file.size() - offset, 0, std::max<qint64>(0, maxBytes))))
        return file.stamp();
    // Cut to the bytes that came: a file shortened since it was opened gives fewer than its size
    // promised.
    Resize(buffer, file.readAt(offset, buffer.data(), buffer.size()));
    return file.stamp();
}

template <typename Buffer>
MapRecords<HiddenObjectFile> ReadHiddenObjectsInto(const OpenFolder& folder, MapNumber n, Buffer& buffer)
{
    MapRecords<HiddenObjectFile> read;
    read.Stamp = ReadPartInto(folder, MapFileName(n, MapFile::HiddenObjects), 0, kHiddenObjectFileMostBytes, buffer);
    // The view is taken after the read, since resizing the buffer may move its memory.
    read.File = ParseHiddenObjectFile(QByteArrayView(buffer.data(), buffer.size()));
    return read;
}

template <typename Buffer>
MapRecords<MonsterFile> ReadMonstersInto(const OpenFolder& folder, MapNumber n, Buffer& buffer)
{
    MapRecords<MonsterFile> read;
    read.Stamp = ReadPartInto(folder, MapFileName(n, MapFile::Monsters), 0, kMonsterFileMostBytes, buffer);
    read.File = ParseMonsterFile(QByteArrayView(buffer.data(), buffer.size()));
    return read;
}

template <typename Buffer>
MapRecords<ExitFile> ReadExitsInto(const OpenFolder& folder, MapNumber n, Buffer& buffer)
{
    MapRecords<ExitFile> read;
    read.Stamp = ReadPartInto(folder, MapFileName(n, MapFile::Exits), 0, kExitFileMostBytes, buffer);
    read.File = ParseExitFile(QByteArrayView(buffer.data(), buffer.size()));
    return read;
}

} // namespace

FileStamp ReadFilePart(const OpenFolder& folder, const QString& fileName, qint64 offset, qint64 maxBytes,
                       QByteArray& buffer)
{
    return ReadPartInto(folder, fileName, offset, maxBytes, buffer);
}

FileStamp ReadFilePart(const OpenFolder& folder, const QString& fileName, qint64 offset, qint64 maxBytes,
                       BigBuffer& buffer)
{
    return ReadPartInto(folder, fileName, offset, maxBytes, buffer);
}

MapRecords<HiddenObjectFile> ReadHiddenObjects(const OpenFolder& folder, MapNumber n, QByteArray& buffer)
{
    return ReadHiddenObjectsInto(folder, n, buffer);
}

MapRecords<MonsterFile> ReadMonsters(const OpenFolder& folder, MapNumber n, QByteArray& buffer)
{
    return ReadMonstersInto(folder, n, buffer);
}

MapRecords<ExitFile> ReadExits(const OpenFolder& folder, MapNumber n, QByteArray& buffer)
{
    return ReadExitsInto(folder, n, buffer);
}

MapRecords<HiddenObjectFile> ReadHiddenObjects(const OpenFolder& folder, MapNumber n, BigBuffer& buffer)
{
    return ReadHiddenObjectsInto(folder, n, buffer);
}

MapRecords<MonsterFile> ReadMonsters(const OpenFolder& folder, MapNumber n, BigBuffer& buffer)
{
    return ReadMonstersInto(folder, n, buffer);
}

MapRecords<ExitFile> ReadExits(const OpenFolder& folder, MapNumber n, BigBuffer& buffer)
{
    return ReadExitsInto(folder, n, buffer);
}

} // namespace mapview
