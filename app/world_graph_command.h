#pragma once

#include "data/map_files.h"

#include <QString>

#include <optional>

namespace mapview {

// mapviewer [FOLDER] --world-graph OUT [--lands] [--around N] [--radius R]
struct WorldGraphRequest {
    QString DataFolder;
    QString Output; // .dot, .svg or .png; "-" for DOT on standard output
    std::optional<MapNumber> Around;
    int Radius = 2; // 1 to 5, checked by the parser
    // A node per land instead of per map; Around then names the land that
    // holds map N, and the radius counts joins between lands.
    bool Lands = false;
};

// The formats OUT may name by its extension, whatever the letters' case.
inline bool IsWorldGraphOutput(const QString& output)
{
    return output == QLatin1String("-") || output.endsWith(QLatin1String(".dot"), Qt::CaseInsensitive) ||
        output.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
        output.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

// Writes the world's graph, or the neighbourhood of map Around, laid out by
// Graphviz: whole or not at all. "-" writes DOT with positions to standard
// output without tooltips: the form a viewer reads back from a child process
// it can kill; with Lands its nodes are named by the lands' numbers. Returns
// the exit status: 0 when written, 2 for every failure.
int RunWorldGraph(const WorldGraphRequest& request);

} // namespace mapview
