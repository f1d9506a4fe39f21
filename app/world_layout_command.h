#pragma once

#include "data/map_files.h"

#include <QString>

#include <optional>

namespace mapview {

// mapviewer [FOLDER] --world-layout [--json]
struct WorldLayoutRequest {
    QString DataFolder;
    bool Json = false;
};

// mapviewer [FOLDER] --world-picture OUT [--land N] [--scale S] [--plain]
struct WorldPictureRequest {
    QString DataFolder;
    QString Output;                // as written on the command line
    std::optional<MapNumber> Land; // the land holding this map; none: the first land
    int Reduction = 1;             // 1, 2, 4 ... 64: each output pixel the mean of a square this wide
    bool Plain = false;
};

// "1", "1/2", "1/4" ... "1/64" as the reduction it names.
inline std::optional<int> ReductionFromText(const QString& text)
{
    if (text == QLatin1String("1"))
        return 1;
    for (int reduction = 2; reduction <= 64; reduction *= 2) {
        if (text == QStringLiteral("1/%1").arg(reduction))
            return reduction;
    }
    return std::nullopt;
}

// Prints every map's place in its land, then the conflicts and overlaps.
// Returns the exit status: 0 when printed, 2 for bad input.
int RunWorldLayout(const WorldLayoutRequest& request);

// Writes a land as one PNG, whole or not at all, a band of rows at a time:
// memory stays bounded whatever the land's size. Returns 0 when written, 2
// for every failure.
int RunWorldPicture(const WorldPictureRequest& request);

} // namespace mapview
