#pragma once

#include "data/world_index.h"
#include "data/world_lands.h"
#include "data/world_search.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

namespace mapview {

// An item some exit needs, as the item panel shows it.
struct SiteItem {
    QString Name; // without its filler; empty when the database does not hold the item
    QString Info;
    bool Found = false;
    std::optional<uint8_t> Picture; // the picture number, when the record holds one
};

// Every item an exit of the world needs, by number, read from the database
// beside the data folder.
QMap<int, SiteItem> ReadSiteItems(const WorldIndex& index, const QString& dataFolder);

// The maps the site has a page for: each catalogue number once, as its first
// line, in ascending order.
QList<const WorldMap*> SiteMaps(const WorldIndex& index);

// The maps the site has a page for, ascending: the catalogue's, those only
// exits lead to that have exits of their own, and every map an exit leads to.
QList<MapNumber> SitePageMaps(const WorldIndex& index);

// A chunk of one subject's records for the search page.
struct FindChunk {
    MapNumber FirstMap = 0;
    MapNumber LastMap = 0;
    QByteArray Json; // {"records": [...]}, as SiteJson writes it
};
inline constexpr int kFindChunkRecords = 2000;
// The records of --find <subject> without filters, map by map, cut into
// chunks of about kFindChunkRecords records, a map never split.
QList<FindChunk> FindChunks(const WorldIndex& index, SearchSubject what);
// "monsters", "exits", "hidden"
QString FindSubjectName(SearchSubject what);

// Where a map lies among its land's tiles, for a map that its land's deepest
// tiles show whole: no map placed later in the land covers any of it.
struct SiteMapTiles {
    MapNumber Land = 0;
    int64_t X = 0;
    int64_t Y = 0;
    int MaxZoom = 0; // the land's
};

// What the pages know of the world: the documents of the data files.
struct SiteDocumentInput {
    const WorldIndex* Index = nullptr;
    const WorldLands* Lands = nullptr;
    const QMap<int, SiteItem>* Items = nullptr;
    const QSet<int>* ItemPictures = nullptr;                 // items whose items/<id>.png is written
    const QSet<MapNumber>* MapPictures = nullptr;            // maps whose pictures/<n>.png is written
    const QMap<MapNumber, SiteMapTiles>* MapTiles = nullptr; // maps their land's tiles show
    QJsonObject FindRanges;                                  // subject -> [[firstMap, lastMap], ...]
};
QJsonObject WorldDocument(const SiteDocumentInput& input);
QJsonObject AtlasDocument(const WorldIndex& index);
// Hashes of everything each of the two reads: a run that finds the key it
// wrote the file under does not make the document again to compare it.
QByteArray WorldDocumentKey(const SiteDocumentInput& input);
QByteArray AtlasDocumentKey(const WorldIndex& index);
QJsonObject RoutesDocument(const WorldIndex& index);
// As SiteJson writes it.
QByteArray MapDocument(const SiteDocumentInput& input, MapNumber n);

// The lines the viewer shows on hovering an exit: where it leads, the item it
// needs (name and description) and its level line.
QStringList ExitHoverLines(const ExitEntry& exit, const SiteItem* item);

} // namespace mapview
