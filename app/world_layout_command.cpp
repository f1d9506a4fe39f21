/*
 * Turns a folder of maps into a printed account of where each map lies in its land. RunWorldLayout
 * reads the world index, lays out the lands from it and passes them to LayoutText or LayoutJson,
 * which give the same facts in the same order: maps, conflicts, overlaps. Both build their whole
 * result in memory, so a folder that cannot be read ends the run before any layout is written.
 */
#include "app/world_layout_command.h"

#include "app/command_output.h"

#include "data/world_index.h"
#include "data/world_lands.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace mapview {

namespace {

// Each map's line has six tab-separated fields. Map 12 of land 1 at 1024, 0 with a 1024 x 768
// picture gives 1, 12, 1024, 0, 1024, 768; without a picture the last two fields are empty but
// their tabs stay.
QByteArray LayoutText(const WorldLands& lands)
{
    QByteArray out;
    const auto n = [](qint64 value) { return QByteArray::number(value); };
    for (const Land& land : lands.Lands) {
        for (const LandMap& map : land.Maps) {
            // A map without a readable picture has a place but no size.
            out += n(land.Number) + '\t' + n(map.Map) + '\t' + n(map.X) + '\t' + n(map.Y) + '\t' +
                (map.Size ? n(map.Size->width()) : QByteArray()) + '\t' +
                (map.Size ? n(map.Size->height()) : QByteArray()) + '\n';
        }
    }
    // These lines start with a word where a map's line starts with a number, so a reader can tell
    // them apart by the first field.
    for (const LandConflict& c : lands.Conflicts)
        out +=
            "conflict\t" + n(c.Map) + '\t' + n(c.Index) + '\t' + n(c.Target) + '\t' + n(c.Dx) + '\t' + n(c.Dy) + '\n';
    for (const LandOverlap& o : lands.Overlaps)
        out += "overlap\t" + n(o.A) + '\t' + n(o.B) + '\n';
    return out;
}

QByteArray LayoutJson(const WorldLands& lands)
{
    QJsonArray landArray;
    for (const Land& land : lands.Lands) {
        QJsonArray maps;
        for (const LandMap& map : land.Maps) {
            // A default QJsonValue is null, so width and height keep their keys even when the map
            // has no size.
            maps.append(QJsonObject{
                {QStringLiteral("map"), map.Map},
                {QStringLiteral("x"), qint64(map.X)},
                {QStringLiteral("y"), qint64(map.Y)},
                {QStringLiteral("width"), map.Size ? QJsonValue(map.Size->width()) : QJsonValue()},
                {QStringLiteral("height"), map.Size ? QJsonValue(map.Size->height()) : QJsonValue()},
            });
        }
        landArray.append(QJsonObject{{QStringLiteral("land"), land.Number}, {QStringLiteral("maps"), maps}});
    }
    QJsonArray conflicts;
    for (const LandConflict& c : lands.Conflicts) {
        conflicts.append(QJsonObject{
            {QStringLiteral("map"), c.Map},
            {QStringLiteral("index"), c.Index},
            {QStringLiteral("target"), c.Target},
            {QStringLiteral("dx"), qint64(c.Dx)},
            {QStringLiteral("dy"), qint64(c.Dy)},
        });
    }
    QJsonArray overlaps;
    for (const LandOverlap& o : lands.Overlaps)
        overlaps.append(QJsonObject{{QStringLiteral("a"), o.A}, {QStringLiteral("b"), o.B}});
    const QJsonObject document{
        {QStringLiteral("lands"), landArray},
        {QStringLiteral("conflicts"), conflicts},
        {QStringLiteral("overlaps"), overlaps},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

int RunWorldLayout(const WorldLayoutRequest& request)
{
    if (!QFileInfo(request.DataFolder).isDir()) {
        Message(CommandLineText::tr("no such folder: %1").arg(Quoted(request.DataFolder)));
        return 2;
    }
    const std::optional<WorldIndex> index = ReadWorld(request.DataFolder);
    if (!index)
        return 2;
    const WorldLands lands = LayOutLands(*index);
    // A failed write also ends in status 2.
    return WriteResult(request.Json ? LayoutJson(lands) : LayoutText(lands)) ? 0 : 2;
}

} // namespace mapview
