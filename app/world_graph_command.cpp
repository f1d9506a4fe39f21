#include "app/world_graph_command.h"

#include "app/command_output.h"

#include "data/land_graph.h"
#include "data/world_graph.h"
#include "data/world_index.h"
#include "data/world_lands.h"
#include "data/world_route.h"
#include "graph/graphviz_layout.h"
#include "scene/land_picture.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

#include <cstdio>

namespace mapview {

namespace {

int Fail(QString text)
{
    // One line, whatever a file name or the system's reason holds.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    std::fputs(("mapviewer: " + text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    return 2;
}

GraphFormat FormatOf(const QString& output)
{
    if (output.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return GraphFormat::Svg;
    if (output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return GraphFormat::Png;
    return GraphFormat::Dot;
}

// A land's thumbnail fits this square, in pixels.
constexpr int kThumbnailSide = 160;

// Thumbnails of the lands of more than one map that the graph shows, as PNG
// files in folder, by land number. A land whose picture cannot be drawn goes
// without.
QHash<MapNumber, NodePicture> LandThumbnails(const QString& dataFolder, const WorldLands& lands,
                                             const WorldGraph& shown, const QTemporaryDir& folder)
{
    QHash<MapNumber, NodePicture> thumbnails;
    for (const Land& land : lands.Lands) {
        if (!shown.contains(land.Number))
            continue;
        const QImage image = LandThumbnail(dataFolder, land, QSize(kThumbnailSide, kThumbnailSide));
        if (image.isNull())
            continue;
        const QString path = folder.filePath(QStringLiteral("land%1.png").arg(land.Number));
        if (image.save(path, "PNG"))
            thumbnails.insert(land.Number, {path, image.size()});
    }
    return thumbnails;
}

} // namespace

int RunWorldGraph(const WorldGraphRequest& request)
{
    if (!IsWorldGraphOutput(request.Output))
        return Fail(CommandLineText::tr("the output file must end in .dot, .svg or .png: '%1'").arg(request.Output));
    if (!QFileInfo(request.DataFolder).isDir())
        return Fail(CommandLineText::tr("no such folder: '%1'").arg(request.DataFolder));
    const bool toStandardOutput = request.Output == QLatin1String("-");
    // Opened first: an output that cannot be written is told before the
    // world is read and laid out, and nothing is left of it on any failure.
    QSaveFile file(request.Output);
    if (!toStandardOutput && !file.open(QIODevice::WriteOnly))
        return Fail(CommandLineText::tr("cannot write '%1': %2").arg(request.Output, file.errorString()));

    std::optional<WorldIndex> index = BuildWorldIndex(request.DataFolder);
    if (!index)
        return Fail(CommandLineText::tr("the maps could not be read"));
    if (request.Around) {
        // A centre nothing lists may still have exits of its own.
        index->addUnlistedMaps(request.DataFolder, {*request.Around});
        if (!KnowsMap(*index, request.DataFolder, *request.Around))
            return Fail(NoMapText(*request.Around));
    }
    const GraphFormat format = FormatOf(request.Output);
    GraphDrawing drawing;
    ItemNames items(request.DataFolder);
    const bool tooltips = !toStandardOutput && format != GraphFormat::Png;
    WorldGraph graph;
    LandGraph lands;
    // Thumbnails go into drawings only: DOT is read back for positions, and
    // would name files that are gone.
    std::optional<QTemporaryDir> thumbnailFolder;
    QHash<MapNumber, NodePicture> thumbnails;
    if (request.Lands) {
        const WorldLands laidOut = LayOutLands(*index);
        lands = BuildLandGraph(*index, laidOut);
        graph = AsWorldGraph(lands);
        if (request.Around) {
            const int row = laidOut.landOf(*request.Around);
            if (row < 0)
                return Fail(
                    CommandLineText::tr("map %1 lies in no land: the catalogue does not list it").arg(*request.Around));
            const MapNumber land = laidOut.Lands[row].Number;
            graph = graph.around(land, request.Radius);
            drawing.Highlighted = land;
        }
        if (format != GraphFormat::Dot) {
            thumbnailFolder.emplace();
            if (!thumbnailFolder->isValid())
                return Fail(CommandLineText::tr("no temporary folder for the thumbnails: %1")
                                .arg(thumbnailFolder->errorString()));
            thumbnails = LandThumbnails(request.DataFolder, laidOut, graph, *thumbnailFolder);
            drawing.Picture = [&](const WorldGraphNode& node) -> std::optional<NodePicture> {
                const auto found = thumbnails.constFind(node.Map);
                return found == thumbnails.cend() ? std::nullopt : std::optional<NodePicture>(*found);
            };
        }
        if (tooltips) {
            drawing.NodeTooltip = [&](const WorldGraphNode& node) {
                return LandTooltip(lands.Nodes[lands.nodeIndex(node.Map)]);
            };
        }
    } else {
        graph = BuildWorldGraph(*index);
        if (request.Around && graph.contains(*request.Around)) {
            graph = graph.around(*request.Around, request.Radius);
        } else if (request.Around) {
            // Known by a file of its own, but with no exit either way: the map
            // stands alone.
            graph = WorldGraph();
            graph.Nodes.append({.Map = *request.Around, .Label = index->lineOf(*request.Around)});
            graph.finish();
        }
        drawing.Highlighted = request.Around;
        if (tooltips)
            drawing.NodeTooltip = [&](const WorldGraphNode& node) { return NodeTooltip(*index, node); };
    }
    drawing.Engine = EngineFor(graph);
    // A land edge's exits are route steps like a map edge's.
    if (tooltips)
        drawing.EdgeTooltip = [&](const WorldGraphEdge& edge) { return EdgeTooltip(*index, edge, items); };
    QString error;
    const std::optional<QByteArray> bytes = RenderWorldGraph(graph, drawing, format, &error);
    if (!bytes)
        return Fail(error);

    if (toStandardOutput) {
        const bool written = std::fwrite(bytes->constData(), 1, size_t(bytes->size()), stdout) == size_t(bytes->size());
        if (std::fflush(stdout) != 0 || !written)
            return Fail(CommandLineText::tr("the graph could not be written to standard output"));
        return 0;
    }
    if (file.write(*bytes) != bytes->size() || !file.commit())
        return Fail(CommandLineText::tr("cannot write '%1': %2").arg(request.Output, file.errorString()));
    return 0;
}

} // namespace mapview
