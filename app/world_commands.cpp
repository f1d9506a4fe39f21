/*
 * Answers the route and atlas requests from an index of the world read anew for each. Both check
 * the folder, read the index, gather the whole output in one byte array and write it once at the
 * end, so a failure on the way leaves no partial result. A failed check or write gives status 2.
 */
#include "app/world_commands.h"

#include "app/command_output.h"

#include "data/world_index.h"
#include "data/world_route.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <unistd.h>

#include <cstdio>

namespace mapview {

namespace {

// Compact JSON has no line breaks of its own, so the document is exactly one line.
QByteArray JsonLine(const QJsonDocument& document)
{
    return document.toJson(QJsonDocument::Compact) + '\n';
}

// Reports a missing folder itself; callers just return 2.
bool IsFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    Message(CommandLineText::tr("no such folder: '%1'").arg(folder));
    return false;
}

// One step as an object: the exit taken on a map and where it arrives. The item name is looked up
// only for a number above 0; otherwise it is an empty string, so the key is present in each step.
QJsonValue StepJson(const RouteStep& step, ItemNames& items)
{
    const ExitEntry& exit = step.Entry;
    return QJsonObject{
        {QStringLiteral("map"), step.Map},
        {QStringLiteral("exit"), step.Exit},
        {QStringLiteral("x"), exit.X},
        {QStringLiteral("y"), exit.Y},
        {QStringLiteral("target"), exit.TargetMap},
        {QStringLiteral("arrival_x"), exit.ArrivalX},
        {QStringLiteral("arrival_y"), exit.ArrivalY},
        {QStringLiteral("item"), exit.RequiredItem},
        {QStringLiteral("item_name"), exit.RequiredItem > 0 ? items.name(exit.RequiredItem) : QString()},
        {QStringLiteral("level_limit"), exit.LevelLimit},
    };
}

} // namespace

int RunRoute(const RouteRequest& request)
{
    if (!IsFolder(request.DataFolder))
        return 2;
    std::optional<WorldIndex> index = ReadWorld(request.DataFolder);
    if (!index)
        return 2;
    // The start need not be listed: its exits are read all the same.
    index->addUnlistedMaps(request.DataFolder, {request.From});
    // The start is checked first, so when both ends are unknown only the start is named. This has
    // to follow the adding of unlisted maps, which may change what the index knows.
    for (MapNumber end : {request.From, request.To}) {
        if (!KnowsMap(*index, request.DataFolder, end)) {
            Message(NoMapText(end));
            return 2;
        }
    }
    const RouteOptions options{.NoItems = request.NoItems, .NoLevelLimits = request.NoLevelLimits};
    // No value means there is no route, which differs from a route with no steps: an empty list
    // still counts as found and gives status 0.
    const std::optional<QList<RouteStep>> route = FindRoute(*index, request.From, request.To, options);
    ItemNames items(request.DataFolder);

    QByteArray out;
    if (request.Json) {
        // Stays null without a route, so a reader of the JSON can tell it from an empty array of
        // steps.
        QJsonValue steps = QJsonValue::Null;
        if (route) {
            QJsonArray array;
            for (const RouteStep& step : *route)
                array.append(StepJson(step, items));
            steps = array;
        }
        out = JsonLine(QJsonDocument(QJsonObject{
            {QStringLiteral("from"), request.From},
            {QStringLiteral("to"), request.To},
            {QStringLiteral("steps"), steps},
        }));
    } else if (route) {
        for (const RouteStep& step : *route)
            out += RouteStepText(*index, step, items.name(step.Entry.RequiredItem)).toUtf8() + '\n';
    }
    // Said in both formats; the JSON object is still written, while the text output stays empty.
    if (!route)
        Message(CommandLineText::tr("no route from map %1 to map %2").arg(request.From).arg(request.To));
    // A failed write outranks the missing route: status 2, not 1.
    if (!WriteResult(out))
        return 2;
    return route ? 0 : 1;
}

// Lists the maps in the order of the index. A world with none still succeeds: JSON gives an empty
// array, text the header row alone.
int RunAtlas(const AtlasRequest& request)
{
    if (!IsFolder(request.DataFolder))
        return 2;
    const std::optional<WorldIndex> index = ReadWorld(request.DataFolder);
    if (!index)
        return 2;

    QByteArray out;
    if (request.Json) {
        QJsonArray maps;
        for (const WorldMap& map : index->Maps) {
            // A map without a picture size gets null here and an empty field in the text table,
            // never 0, so the columns keep their places.
            const QJsonValue width = map.PictureSize ? QJsonValue(map.PictureSize->width()) : QJsonValue();
            const QJsonValue height = map.PictureSize ? QJsonValue(map.PictureSize->height()) : QJsonValue();
            maps.append(QJsonObject{
                {QStringLiteral("map"), map.Number},
                {QStringLiteral("title"), map.Title},
                {QStringLiteral("width"), width},
                {QStringLiteral("height"), height},
                {QStringLiteral("monsters"), map.StoredMonsters},
                {QStringLiteral("experience"), map.Experience},
                {QStringLiteral("guards"), map.Guards},
                {QStringLiteral("hidden"), map.StoredHiddenObjects},
                {QStringLiteral("exits"), map.StoredExits},
                {QStringLiteral("entrances"), map.Entrances},
            });
        }
        out = JsonLine(QJsonDocument(maps));
    } else {
        // The names must keep the order of the fields joined below, since position alone ties a
        // value to its column.
        out = "map\ttitle\twidth\theight\tmonsters\texperience\tguards\thidden\texits\tentrances\n";
        for (const WorldMap& map : index->Maps) {
            // Takes 64 bits so that one helper serves the map numbers, counts and experience
            // alike.
            const auto n = [](qint64 value) { return QString::number(value); };
            const QStringList fields = {
                n(map.Number),
                OnOneLine(map.Title),
                map.PictureSize ? n(map.PictureSize->width()) : QString(),
                map.PictureSize ? n(map.PictureSize->height()) : QString(),
                n(map.StoredMonsters),
                n(map.Experience),
                n(map.Guards),
                n(map.StoredHiddenObjects),
                n(map.StoredExits),
                n(map.Entrances),
            };
            out += fields.join(QLatin1Char('\t')).toUtf8() + '\n';
        }
    }
    return WriteResult(out) ? 0 : 2;
}

} // namespace mapview
