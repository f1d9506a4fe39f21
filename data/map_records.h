#pragma once

#include "data/big_buffer.h"
#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/map_files.h"
#include "data/monster_file.h"
#include "data/regular_file.h"

#include <QByteArray>

namespace mapview {

// One map's record file as read: what its parser made of it, and the stamp of
// the very bytes parsed, so a later look at the file can tell whether it
// changed since. A missing file, or anything but a regular file, parses as an
// empty file and has a stamp that is not a file's.
template <typename Parsed>
struct MapRecords {
    Parsed File;
    FileStamp Stamp;
};

// The one reader of a map's record files, for the map loader and the world
// index alike. Each reads the file of map n relative to folder, at most the
// bytes its format can ever use, into buffer, whose memory is kept from call
// to call: callers that read many files hold on to one buffer, since fresh
// memory costs a page fault per page. buffer holds the bytes read afterwards.
// The loader reads into memory the kernel may back with huge pages, since a
// largest map's files are megabytes; the index reads small files by the
// thousand into an ordinary array.
MapRecords<HiddenObjectFile> ReadHiddenObjects(const OpenFolder& folder, MapNumber n, QByteArray& buffer);
MapRecords<MonsterFile> ReadMonsters(const OpenFolder& folder, MapNumber n, QByteArray& buffer);
MapRecords<ExitFile> ReadExits(const OpenFolder& folder, MapNumber n, QByteArray& buffer);
MapRecords<HiddenObjectFile> ReadHiddenObjects(const OpenFolder& folder, MapNumber n, BigBuffer& buffer);
MapRecords<MonsterFile> ReadMonsters(const OpenFolder& folder, MapNumber n, BigBuffer& buffer);
MapRecords<ExitFile> ReadExits(const OpenFolder& folder, MapNumber n, BigBuffer& buffer);

// Up to maxBytes from offset of a file of folder into buffer, reusing its
// memory; empty when the file is missing or not a regular file. The stamp is
// taken from the open file, so it describes exactly the bytes read.
FileStamp ReadFilePart(const OpenFolder& folder, const QString& fileName, qint64 offset, qint64 maxBytes,
                       QByteArray& buffer);
FileStamp ReadFilePart(const OpenFolder& folder, const QString& fileName, qint64 offset, qint64 maxBytes,
                       BigBuffer& buffer);

} // namespace mapview
