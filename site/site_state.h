#pragma once

#include "data/map_files.h"
#include "data/regular_file.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>

namespace mapview {

// A game file as a run of the writer saw it: size and modification time,
// and a hash of its bytes. A file whose size and time are unchanged is taken
// as unchanged without reading it; otherwise its bytes are hashed, and an
// equal hash still means unchanged (a file touched or copied again).
struct SourceStamp {
    qint64 Size = -1; // -1: missing, or not a regular file
    qint64 ModifiedNs = 0;
    QByteArray Hash; // hex; empty for a missing file
    friend bool operator==(const SourceStamp&, const SourceStamp&) = default;
};

// The stamp of the file at path, from previous when size and time match it;
// reads counts the files whose bytes were read. known, when given, is the
// file's size and time as just looked at (the world index has them), which
// spares looking again.
SourceStamp StampSource(const QString& path, const SourceStamp* previous, std::atomic<int>* reads,
                        const FileStamp* known = nullptr);
// The same with the path made only when the file is read: ten thousand maps'
// paths cost more than looking up what the index knows of them.
SourceStamp StampSource(const std::function<QString()>& path, const SourceStamp* previous, std::atomic<int>* reads,
                        const FileStamp& known);

// What the writer keeps of a map: the stamps of its picture, title, hidden
// objects, monsters and exits, whether it could be drawn (its picture
// written, or for a map no other covers, its tiles), and where it lay in its
// land (the tiles it covered).
struct SiteMapState {
    std::array<SourceStamp, 5> Files;
    bool Picture = false;
    MapNumber Land = 0;
    bool Placed = false; // in a land with a size
    int64_t X = 0;
    int64_t Y = 0;
    int Width = 0;
    int Height = 0;
    int Order = 0; // later ones lie on top

    // Whether the map's rendering comes from the same picture and record
    // files as other's.
    bool sameRendering(const SiteMapState& other) const;
};

struct SiteLandState {
    int64_t Width = 0;
    int64_t Height = 0;
    int MaxZoom = 0;
    friend bool operator==(const SiteLandState&, const SiteLandState&) = default;
};

struct SiteState {
    QString Writer; // what wrote it: another writer's tiles are made again
    QMap<MapNumber, SiteMapState> Maps;
    QMap<MapNumber, SiteLandState> Lands; // by land number
    QMap<int, SourceStamp> ItemPictures;  // by picture number: the files item pictures were made from
    QMap<int, int> ItemOutputs;           // item number -> the picture number its items/<id>.png shows
    // Files made from many inputs (a map's page and data): a hash of
    // everything each was made from, so that an unchanged one is not made
    // again to be compared.
    QMap<QString, QByteArray> Outputs;

    QByteArray toBytes() const;
    // Nothing kept for anything damaged or unknown: every file made afresh.
    static SiteState fromBytes(const QByteArray& bytes);
    // The JSON state of the writers before, read once so that a site they
    // wrote is not made again whole.
    static SiteState fromOldJson(const QByteArray& json);
};

// Names the writer in its state; a change here makes every tile again.
QString SiteWriterName();

} // namespace mapview
