#include "site/site_data.h"

#include "data/atlas_values.h"
#include "data/item_database.h"
#include "data/search_record_json.h"
#include "scene/hover_texts.h"
#include "scene/marker_index.h"
#include "site/site_tiles.h"

#include <QJsonArray>

#include <algorithm>

namespace mapview {

namespace {

QJsonValue OrNull(bool has, const QJsonValue& value)
{
    return has ? value : QJsonValue(QJsonValue::Null);
}

QJsonArray RectJson(const QRect& r)
{
    return QJsonArray{r.x(), r.y(), r.width(), r.height()};
}

QString ItemPicturePathOf(int item)
{
    return QStringLiteral("items/%1.png").arg(item);
}

} // namespace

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
        if (root) {
            if (const std::optional<FoundItem> found = FindItemRecord(ItemDatabasePath(*root), int16_t(n))) {
                item.Found = true;
                item.Name = WithoutFiller(found->Record.Name);
                item.Info = WithoutFiller(found->Record.InfoText);
                if (found->HasPicture)
                    item.Picture = found->Record.PictureNumber;
            }
        }
        items.insert(n, item);
    }
    return items;
}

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
    std::sort(maps.begin(), maps.end(), [](const WorldMap* a, const WorldMap* b) { return a->Number < b->Number; });
    return maps;
}

QList<MapNumber> SitePageMaps(const WorldIndex& index)
{
    QSet<MapNumber> numbers;
    const auto add = [&](MapNumber n, const QList<ExitEntry>& exits) {
        numbers.insert(n);
        for (const ExitEntry& exit : exits)
            numbers.insert(exit.TargetMap);
    };
    for (const WorldMap& map : index.Maps)
        add(map.Number, index.exitsOf(map.Number));
    for (const UnlistedMap& map : index.Unlisted)
        add(map.Number, map.Exits);
    QList<MapNumber> pages = numbers.values();
    std::sort(pages.begin(), pages.end());
    return pages;
}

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

QList<FindChunk> FindChunks(const WorldIndex& index, SearchSubject what)
{
    SearchQuery query;
    query.What = what;
    const std::vector<SearchHit> hits = SearchWorld(index, query);
    QList<FindChunk> chunks;
    QJsonArray records;
    std::optional<MapNumber> first;
    MapNumber last = 0;
    const auto close = [&] {
        if (first)
            chunks.append({*first, last, QJsonObject{{QStringLiteral("records"), records}}});
        records = QJsonArray();
        first.reset();
    };
    for (size_t i = 0; i < hits.size(); ++i) {
        const SearchHit& hit = hits[i];
        // A chunk ends between maps once it holds enough.
        if (first && hit.Map != last && records.size() >= kFindChunkRecords)
            close();
        if (!first)
            first = hit.Map;
        last = hit.Map;
        records.append(SearchRecordJson(index, what, hit));
    }
    close();
    return chunks;
}

QStringList ExitHoverLines(const ExitEntry& exit, const SiteItem* item)
{
    QStringList lines{ExitToolTip(exit.TargetMap)};
    if (exit.RequiredItem > 0 && item && item->Found) {
        lines.append(item->Name);
        if (!item->Info.isEmpty())
            lines.append(item->Info);
    }
    lines.append(LevelLimitText(exit.LevelLimit));
    return lines;
}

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

QJsonObject RoutesDocument(const WorldIndex& index)
{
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
        int n = 0;
        for (const ExitEntry& e : **it)
            list.append(QJsonArray{++n, e.X, e.Y, e.TargetMap, e.ArrivalX, e.ArrivalY, e.RequiredItem, e.LevelLimit});
        if (!list.isEmpty())
            exits.insert(QString::number(it.key()), list);
    }
    return QJsonObject{{QStringLiteral("exits"), exits}};
}

QJsonObject MapDocument(const SiteDocumentInput& input, MapNumber number)
{
    const WorldIndex& index = *input.Index;
    static const WorldMap kNoRecords;
    const WorldMap* listed = index.listed(number);
    const WorldMap& map = listed ? *listed : kNoRecords;
    QJsonArray monsters;
    int n = 0;
    for (const MonsterEntry& m : map.Monsters) {
        monsters.append(QJsonObject{
            {QStringLiteral("index"), ++n},
            {QStringLiteral("x"), m.X},
            {QStringLiteral("y"), m.Y},
            {QStringLiteral("kind"), m.Kind},
            {QStringLiteral("guard"), m.Guard},
            {QStringLiteral("hover"), QJsonArray::fromStringList(MonsterInfoLines(m).split(QLatin1Char('\n')))},
            {QStringLiteral("hit"), RectJson(MonsterMarkerArea(m))},
        });
    }
    QJsonArray exits;
    n = 0;
    for (const ExitEntry& e : index.exitsOf(number)) {
        const auto found = e.RequiredItem > 0 ? input.Items->constFind(e.RequiredItem) : input.Items->cend();
        const SiteItem* item = found != input.Items->cend() ? &found.value() : nullptr;
        const bool named = item && item->Found;
        const bool pictured = item && input.ItemPictures->contains(e.RequiredItem);
        exits.append(QJsonObject{
            {QStringLiteral("index"), ++n},
            {QStringLiteral("x"), e.X},
            {QStringLiteral("y"), e.Y},
            {QStringLiteral("target"), e.TargetMap},
            // Every map an exit leads to has a page.
            {QStringLiteral("targetLine"), index.lineOf(e.TargetMap)},
            {QStringLiteral("arrivalX"), e.ArrivalX},
            {QStringLiteral("arrivalY"), e.ArrivalY},
            {QStringLiteral("item"), e.RequiredItem},
            {QStringLiteral("itemName"), OrNull(named, named ? item->Name : QString())},
            {QStringLiteral("itemPicture"), OrNull(pictured, ItemPicturePathOf(e.RequiredItem))},
            {QStringLiteral("levelLimit"), e.LevelLimit},
            {QStringLiteral("levelText"), OrNull(e.LevelLimit > 0, LevelLimitText(e.LevelLimit))},
            {QStringLiteral("hover"), QJsonArray::fromStringList(ExitHoverLines(e, item))},
            {QStringLiteral("hit"), RectJson(ExitMarkerArea(e))},
        });
    }
    QJsonArray hidden;
    n = 0;
    for (const HiddenObject& h : map.HiddenObjects)
        hidden.append(
            QJsonObject{{QStringLiteral("index"), ++n}, {QStringLiteral("x"), h.X}, {QStringLiteral("y"), h.Y}});
    const bool sized = map.PictureSize.has_value();
    const bool picture = input.MapPictures->contains(number);
    return QJsonObject{
        {QStringLiteral("map"), number},
        {QStringLiteral("width"), OrNull(sized, sized ? map.PictureSize->width() : 0)},
        {QStringLiteral("height"), OrNull(sized, sized ? map.PictureSize->height() : 0)},
        {QStringLiteral("picture"), OrNull(picture, QStringLiteral("pictures/%1.png").arg(number))},
        {QStringLiteral("monsters"), monsters},
        {QStringLiteral("exits"), exits},
        {QStringLiteral("hidden"), hidden},
    };
}

} // namespace mapview
