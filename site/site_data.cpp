/*
 * Turns the indexed world into the JSON that the site's pages load. ReadSiteItems supplies the
 * items a SiteDocumentInput points to, and SiteMaps gives the world and atlas documents and their
 * keys one shared order of maps. The world, atlas and routes documents are built as Qt JSON
 * objects, while search chunks and map documents are written straight through SiteJsonWriter, with
 * their keys sorted by hand. WorldDocumentKey and AtlasDocumentKey hash what their documents read,
 * so each pair has to change together.
 */
#include "site/site_data.h"

#include "data/atlas_values.h"
#include "data/item_database.h"
#include "scene/hover_texts.h"
#include "scene/marker_index.h"
#include "site/site_json.h"
#include "site/site_tiles.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonArray>

#include <algorithm>
#include <type_traits>

namespace mapview {

namespace {

// The value is worked out before the call even when has is false, so a caller must be able to form
// it without the thing that is missing.
QJsonValue OrNull(bool has, const QJsonValue& value)
{
    return has ? value : QJsonValue(QJsonValue::Null);
}

// Shared by the world and map documents so that both name the same file: item 12 gives
// items/12.png.
QString ItemPicturePathOf(int item)
{
    return QStringLiteral("items/%1.png").arg(item);
}

} // namespace

// Works in two passes: the numbers are gathered from the exits of listed and unlisted maps, then
// each is looked up once, however many exits ask for it. An exit with RequiredItem 0 or below
// needs no item.
QMap<int, SiteItem> ReadSiteItems(const WorldIndex& index, const QString& dataFolder)
{
    QSet<int> needed;
    for (const WorldMap& map : index.Maps) {
        for (const ExitEntry& exit : map.Exits) {
            if (exit.RequiredItem > 0)
                needed.insert(exit.RequiredItem);
        }
    }
    for (const UnlistedMap& map : index.Unlisted) {
        for (const ExitEntry& exit : map.Exits) {
            if (exit.RequiredItem > 0)
                needed.insert(exit.RequiredItem);
        }
    }
    QMap<int, SiteItem> items;
    const std::optional<QString> root = ItemRoot(dataFolder);
    for (int n : needed) {
        SiteItem item;
        // Without an item root nothing is looked up, and every needed item stays as a default
        // SiteItem with Found false.
        if (root) {
            if (const std::optional<FoundItem> found = FindItemRecord(ItemDatabasePath(*root), int16_t(n))) {
                item.Found = true;
                item.Name = WithoutFiller(found->Record.Name);
                item.Info = WithoutFiller(found->Record.InfoText);
                if (found->HasPicture)
                    item.Picture = found->Record.PictureNumber;
            }
        }
        // Inserted even when no record was found, so the result has an entry for every needed
        // number and readers tell the cases apart by Found.
        items.insert(n, item);
    }
    return items;
}

// The pointers lead into index.Maps, so the list may be used only while the index lives and its
// maps are not changed. With lines for maps 7, 3, 7 the result is 3 and then the first 7.
QList<const WorldMap*> SiteMaps(const WorldIndex& index)
{
    QList<const WorldMap*> maps;
    QSet<MapNumber> seen;
    for (const WorldMap& map : index.Maps) {
        if (!seen.contains(map.Number)) {
            seen.insert(map.Number);
            maps.append(&map);
        }
    }
    // Numbers are unique by now, so the order is fully settled even though std::sort is not
    // stable.
    std::sort(maps.begin(), maps.end(), [](const WorldMap* a, const WorldMap* b) { return a->Number < b->Number; });
    return maps;
}

QList<MapNumber> SitePageMaps(const WorldIndex& index)
{
    QSet<MapNumber> numbers;
    // Adds a map and all its exits' targets. A map 5 with exits to 9 and 12 adds 5, 9 and 12, even
    // if 9 and 12 have no exits and no catalogue line.
    const auto add = [&](MapNumber n, const QList<ExitEntry>& exits) {
        numbers.insert(n);
        for (const ExitEntry& exit : exits)
            numbers.insert(exit.TargetMap);
    };
    for (const WorldMap& map : index.Maps)
        add(map.Number, index.exitsOf(map.Number));
    for (const UnlistedMap& map : index.Unlisted)
        add(map.Number, map.Exits);
    // A QSet gives its values in no dependable order; the sort makes the list ascending and the
    // same from run to run.
    QList<MapNumber> pages = numbers.values();
    std::sort(pages.begin(), pages.end());
    return pages;
}

// HiddenObjects leaves the switch for the last return, so every path returns a name. With no
// default label, a compiler that checks switches can point out a new subject not handled here.
QString FindSubjectName(SearchSubject what)
{
    switch (what) {
    case SearchSubject::Monsters:
        return QStringLiteral("monsters");
    case SearchSubject::Exits:
        return QStringLiteral("exits");
    case SearchSubject::HiddenObjects:
        break;
    }
    return QStringLiteral("hidden");
}

namespace {

// Writes one object into the array the caller has open. The subject decides the keys; a hidden
// object has only index and map besides its position.
void WriteRecord(SiteJsonWriter& json, const WorldIndex& index, SearchSubject what, const SearchHit& hit)
{
    // Keys in sorted order, as SearchRecordJson's object has them.
    const auto [x, y] = HitPosition(index, what, hit);
    json.beginObject();
    if (what == SearchSubject::Monsters) {
        const MonsterEntry& m = HitMonster(index, hit);
        json.key("attack");
        json.value(m.Attack);
        json.key("attack_range");
        json.value(m.AttackRange);
        json.key("defence");
        json.value(m.Defence);
        json.key("experience");
        json.value(m.Experience);
        json.key("guard");
        json.value(m.Guard);
        json.key("hp");
        json.value(m.HP);
        json.key("index");
        json.value(hit.index());
        json.key("kind");
        json.value(m.Kind);
        json.key("map");
        json.value(hit.Map);
        json.key("resist");
        json.value(m.Resist);
    } else if (what == SearchSubject::Exits) {
        const ExitEntry& e = HitExit(index, hit);
        json.key("arrival_x");
        json.value(e.ArrivalX);
        json.key("arrival_y");
        json.value(e.ArrivalY);
        json.key("index");
        json.value(hit.index());
        json.key("item");
        json.value(e.RequiredItem);
        json.key("level_limit");
        json.value(e.LevelLimit);
        json.key("map");
        json.value(hit.Map);
        json.key("target");
        json.value(e.TargetMap);
    } else {
        json.key("index");
        json.value(hit.index());
        json.key("map");
        json.value(hit.Map);
    }
    // These sort after every key of the three branches, which is why they can be written once for
    // all subjects.
    json.key("x");
    json.value(x);
    json.key("y");
    json.value(y);
    json.endObject();
}

} // namespace

// Walks the hits once, opening a chunk at its first record and closing it at a change of map. This
// keeps a map whole only if SearchWorld returns the hits of one map next to each other.
QList<FindChunk> FindChunks(const WorldIndex& index, SearchSubject what)
{
    SearchQuery query;
    query.What = what;
    const std::vector<SearchHit> hits = SearchWorld(index, query);
    QList<FindChunk> chunks;
    SiteJsonWriter json;
    int records = 0;
    std::optional<MapNumber> first;
    MapNumber last = 0;
    // Does nothing to the list when no chunk is open, so the final call is harmless for a search
    // without hits. The fresh writer starts the next chunk with no nesting or comma state left
    // over.
    const auto close = [&] {
        if (first) {
            json.endArray();
            json.endObject();
            chunks.append({*first, last, json.take()});
        }
        json = SiteJsonWriter();
        records = 0;
        first.reset();
    };
    // With 1500 records on map 1, 900 on map 2 and 10 on map 3, map 2 joins the first chunk
    // because 1500 is below 2000. At map 3 the count is 2400, so maps 1 to 2 are closed and map 3
    // starts a new chunk. The limit is thus a minimum for closing, not a maximum size.
    for (const SearchHit& hit : hits) {
        // A chunk ends between maps once it holds enough.
        if (first && hit.Map != last && records >= kFindChunkRecords)
            close();
        if (!first) {
            first = hit.Map;
            json.beginObject();
            json.key("records");
            json.beginArray();
        }
        // Set only after the test above, which needs the map of the hit before this one.
        last = hit.Map;
        WriteRecord(json, index, what, hit);
        ++records;
    }
    // The loop closes a chunk only when another map follows, so the last one is closed here.
    close();
    return chunks;
}

QStringList ExitHoverLines(const ExitEntry& exit, const SiteItem* item)
{
    QStringList lines{ExitToolTip(exit.TargetMap)};
    // item may be null, and an item without a record adds no line at all.
    if (exit.RequiredItem > 0 && item && item->Found) {
        lines.append(item->Name);
        if (!item->Info.isEmpty())
            lines.append(item->Info);
    }
    // Added whatever the limit is, while levelText in MapDocument is null unless the limit is
    // above 0.
    lines.append(LevelLimitText(exit.LevelLimit));
    return lines;
}

// Index, Lands, Items and ItemPictures must be set; MapPictures and MapTiles are not read.
// Anything more this document comes to read has to be added to WorldDocumentKey too, or a change
// in it would leave the key the same.
QJsonObject WorldDocument(const SiteDocumentInput& input)
{
    const WorldIndex& index = *input.Index;
    QJsonObject items;
    for (auto it = input.Items->cbegin(); it != input.Items->cend(); ++it) {
        const bool picture = input.ItemPictures->contains(it.key());
        items.insert(QString::number(it.key()),
                     QJsonObject{{QStringLiteral("name"), OrNull(it->Found, it->Name)},
                                 {QStringLiteral("picture"), OrNull(picture, ItemPicturePathOf(it.key()))}});
    }
    QJsonArray lands;
    // Filled while the lands are written, so that the maps below find their place by number. The
    // pointers lead into input.Lands. If a map number occurs twice, the later entry replaces the
    // earlier in both tables, so land and place still belong together.
    QMap<MapNumber, const LandMap*> places;
    QMap<MapNumber, MapNumber> landOf;
    for (const Land& land : input.Lands->Lands) {
        QJsonArray maps;
        for (const LandMap& map : land.Maps) {
            maps.append(map.Map);
            places.insert(map.Map, &map);
            landOf.insert(map.Map, land.Number);
        }
        lands.append(QJsonObject{{QStringLiteral("land"), land.Number},
                                 {QStringLiteral("width"), qint64(land.Width)},
                                 {QStringLiteral("height"), qint64(land.Height)},
                                 {QStringLiteral("maxZoom"), SiteMaxZoom(land.Width, land.Height)},
                                 {QStringLiteral("maps"), maps}});
    }
    QJsonArray maps;
    for (const WorldMap* map : SiteMaps(index)) {
        const LandMap* place = places.value(map->Number);
        // A map has a position only if a land holds it and its size there is known; otherwise
        // land, x, y, width and height are all null. The conditionals below are needed because
        // OrNull's arguments are evaluated first, and place may be null.
        const bool placed = place && place->Size;
        maps.append(QJsonObject{
            {QStringLiteral("map"), map->Number},
            {QStringLiteral("title"), map->Title},
            {QStringLiteral("line"), map->CatalogueLine},
            {QStringLiteral("land"), OrNull(placed, landOf.value(map->Number))},
            {QStringLiteral("x"), OrNull(placed, placed ? qint64(place->X) : 0)},
            {QStringLiteral("y"), OrNull(placed, placed ? qint64(place->Y) : 0)},
            {QStringLiteral("width"), OrNull(placed, placed ? place->Size->width() : 0)},
            {QStringLiteral("height"), OrNull(placed, placed ? place->Size->height() : 0)},
        });
    }
    return QJsonObject{{QStringLiteral("items"), items},
                       {QStringLiteral("lands"), lands},
                       {QStringLiteral("maps"), maps},
                       {QStringLiteral("findChunks"), input.FindRanges}};
}

// Names stand once in columns, and cell c of each row belongs to column c, so both loops must run
// over the same columns in the same order.
QJsonObject AtlasDocument(const WorldIndex& index)
{
    QJsonArray columns;
    for (int c = 0; c < kAtlasColumnCount; ++c)
        columns.append(AtlasColumnName(c));
    QJsonArray rows;
    for (const WorldMap* map : SiteMaps(index)) {
        QJsonArray row;
        for (int c = 0; c < kAtlasColumnCount; ++c)
            row.append(QJsonValue::fromVariant(AtlasValue(*map, c, true)));
        rows.append(row);
    }
    return QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}};
}

namespace {

// Fields as their bytes, texts after their lengths, hashed: a key is never
// read back, only compared.
class DocumentKey {
public:
    // The kind goes in first, so equal fields of two documents still give different keys. When a
    // document's layout changes but its inputs do not, only a changed kind makes the key differ.
    explicit DocumentKey(QByteArrayView kind) : hash_(QCryptographicHash::Sha1) { hash_.addData(kind); }
    // The type's width is part of the hash: a 32-bit 1 adds four bytes and a 64-bit 1 adds eight.
    // Changing a field's type therefore changes the key.
    template <typename T>
    void number(T v)
    {
        // Keeps out structs and pointers, whose bytes may hold padding or addresses and so differ
        // for equal values.
        static_assert(std::is_arithmetic_v<T>);
        hash_.addData(QByteArrayView(reinterpret_cast<const char*>(&v), sizeof v));
    }
    // The length keeps neighbouring texts apart: "ab", "c" and "a", "bc" would otherwise hash the
    // same. It counts UTF-16 units of two bytes, hence the doubled byte count.
    void text(const QString& s)
    {
        number(qint64(s.size()));
        hash_.addData(QByteArrayView(reinterpret_cast<const char*>(s.constData()), s.size() * 2));
    }
    // Adds two numbers in either case, with -1 and -1 standing for a missing size.
    void size(const std::optional<QSize>& size)
    {
        number(size ? size->width() : -1);
        number(size ? size->height() : -1);
    }
    QByteArray result() const { return hash_.result().toHex(); }

private:
    QCryptographicHash hash_;
};

} // namespace

// Follows WorldDocument's inputs in a fixed order. An item's Info is left out because that
// document does not show it.
QByteArray WorldDocumentKey(const SiteDocumentInput& input)
{
    DocumentKey key("world document 1");
    for (auto it = input.Items->cbegin(); it != input.Items->cend(); ++it) {
        key.number(it.key());
        key.number(it->Found);
        key.text(it->Name);
        key.number(input.ItemPictures->contains(it.key()));
    }
    for (const Land& land : input.Lands->Lands) {
        key.number(land.Number);
        key.number(land.Width);
        key.number(land.Height);
        // The count marks where this land's maps end and the next land begins.
        key.number(qint64(land.Maps.size()));
        for (const LandMap& map : land.Maps) {
            key.number(map.Map);
            key.number(map.X);
            key.number(map.Y);
            key.size(map.Size);
        }
    }
    for (const WorldMap* map : SiteMaps(*input.Index)) {
        key.number(map->Number);
        key.text(map->Title);
        key.text(map->CatalogueLine);
    }
    // QJsonObject keeps its keys sorted, so equal ranges give equal text here.
    key.text(QString::fromUtf8(QJsonDocument(input.FindRanges).toJson(QJsonDocument::Compact)));
    return key.result();
}

// A field that AtlasValue starts to read must be added here as well, or a change in it would not
// show in the key.
QByteArray AtlasDocumentKey(const WorldIndex& index)
{
    // The columns' names, and what AtlasValue reads of each map.
    DocumentKey key("atlas document 1");
    for (int c = 0; c < kAtlasColumnCount; ++c)
        key.text(AtlasColumnName(c));
    for (const WorldMap* map : SiteMaps(index)) {
        key.number(map->Number);
        key.text(map->Title);
        key.size(map->PictureSize);
        key.number(map->StoredMonsters);
        key.number(map->Experience);
        key.number(map->Guards);
        key.number(map->StoredHiddenObjects);
        key.number(map->StoredExits);
        key.number(map->Entrances);
    }
    return key.result();
}

QJsonObject RoutesDocument(const WorldIndex& index)
{
    // Holds the addresses of lists that exitsOf returns by reference, so nothing is copied; the
    // map also puts the numbers in order.
    QMap<MapNumber, const QList<ExitEntry>*> all;
    for (const WorldMap& map : index.Maps) {
        if (!all.contains(map.Number))
            all.insert(map.Number, &index.exitsOf(map.Number));
    }
    for (const UnlistedMap& map : index.Unlisted) {
        if (!all.contains(map.Number))
            all.insert(map.Number, &index.exitsOf(map.Number));
    }
    QJsonObject exits;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        QJsonArray list;
        // Exits are numbered from 1 within their map. Each becomes eight bare numbers whose
        // meaning lies in their position, so a reader depends on this order.
        int n = 0;
        for (const ExitEntry& e : **it)
            list.append(QJsonArray{++n, e.X, e.Y, e.TargetMap, e.ArrivalX, e.ArrivalY, e.RequiredItem, e.LevelLimit});
        // A map without exits gets no key, rather than an empty list.
        if (!list.isEmpty())
            exits.insert(QString::number(it.key()), list);
    }
    return QJsonObject{{QStringLiteral("exits"), exits}};
}

// Works for any map with a page, listed or not. All pointers of the input except Lands must be
// set.
QByteArray MapDocument(const SiteDocumentInput& input, MapNumber number)
{
    const WorldIndex& index = *input.Index;
    // Stands in for a map the catalogue does not list, so the code below needs no second path. It
    // is static because map refers to it, and its initialization is thread-safe. Exits are still
    // looked up by number.
    static const WorldMap kNoRecords;
    const WorldMap* listed = index.listed(number);
    const WorldMap& map = listed ? *listed : kNoRecords;
    // Keys in sorted order at every level, as QJsonObject keeps them.
    SiteJsonWriter json;
    json.beginObject();
    json.key("exits");
    json.beginArray();
    int n = 0;
    for (const ExitEntry& e : index.exitsOf(number)) {
        // No required item and an item absent from the table both end as cend(), and so as a null
        // item.
        const auto found = e.RequiredItem > 0 ? input.Items->constFind(e.RequiredItem) : input.Items->cend();
        const SiteItem* item = found != input.Items->cend() ? &found.value() : nullptr;
        const QRect hit = ExitMarkerArea(e);
        json.beginObject();
        json.key("arrivalX");
        json.value(e.ArrivalX);
        json.key("arrivalY");
        json.value(e.ArrivalY);
        json.key("hit");
        json.rect(hit.x(), hit.y(), hit.width(), hit.height());
        json.key("hover");
        json.strings(ExitHoverLines(e, item));
        json.key("index");
        json.value(++n);
        json.key("item");
        json.value(e.RequiredItem);
        json.key("itemName");
        if (item && item->Found)
            json.value(item->Name);
        else
            json.null();
        json.key("itemPicture");
        if (item && input.ItemPictures->contains(e.RequiredItem))
            json.value(ItemPicturePathOf(e.RequiredItem));
        else
            json.null();
        json.key("levelLimit");
        json.value(e.LevelLimit);
        json.key("levelText");
        if (e.LevelLimit > 0)
            json.value(LevelLimitText(e.LevelLimit));
        else
            json.null();
        json.key("target");
        json.value(e.TargetMap);
        // Every map an exit leads to has a page.
        json.key("targetLine");
        json.value(index.lineOf(e.TargetMap));
        json.key("x");
        json.value(e.X);
        json.key("y");
        json.value(e.Y);
        json.endObject();
    }
    json.endArray();
    json.key("height");
    // Height and width come from the same optional, so they are both numbers or both null, though
    // sorting puts them far apart.
    if (map.PictureSize)
        json.value(map.PictureSize->height());
    else
        json.null();
    json.key("hidden");
    json.beginArray();
    // Each list counts from 1 again.
    n = 0;
    for (const HiddenObject& h : map.HiddenObjects) {
        json.beginObject();
        json.key("index");
        json.value(++n);
        json.key("x");
        json.value(h.X);
        json.key("y");
        json.value(h.Y);
        json.endObject();
    }
    json.endArray();
    json.key("map");
    // Taken from the parameter, since kNoRecords does not carry the number of an unlisted map.
    json.value(number);
    json.key("monsters");
    json.beginArray();
    n = 0;
    for (const MonsterEntry& m : map.Monsters) {
        const QRect hit = MonsterMarkerArea(m);
        json.beginObject();
        json.key("guard");
        json.value(m.Guard);
        json.key("hit");
        json.rect(hit.x(), hit.y(), hit.width(), hit.height());
        json.key("hover");
        // The text comes as one string with line breaks; the page gets an array with a string per
        // line.
        json.strings(MonsterInfoLines(m).split(QLatin1Char('\n')));
        json.key("index");
        json.value(++n);
        json.key("kind");
        json.value(m.Kind);
        json.key("x");
        json.value(m.X);
        json.key("y");
        json.value(m.Y);
        json.endObject();
    }
    json.endArray();
    json.key("picture");
    if (input.MapPictures->contains(number))
        json.value(QStringLiteral("pictures/%1.png").arg(number));
    else
        json.null();
    json.key("tiles");
    // A map without an entry gets null in place of the object.
    if (const auto tiles = input.MapTiles->constFind(number); tiles != input.MapTiles->cend()) {
        json.beginObject();
        json.key("land");
        json.value(tiles->Land);
        json.key("maxZoom");
        json.value(tiles->MaxZoom);
        json.key("x");
        json.value(tiles->X);
        json.key("y");
        json.value(tiles->Y);
        json.endObject();
    } else {
        json.null();
    }
    json.key("width");
    if (map.PictureSize)
        json.value(map.PictureSize->width());
    else
        json.null();
    json.endObject();
    return json.take();
}

} // namespace mapview
