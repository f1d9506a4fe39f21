#pragma once

#include "scene/loaded_map.h"

#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSize>

namespace mapview {

// The classic canvas shows this much of a map, from its top-left pixel.
inline constexpr QSize kCanvasSize(389, 301);
inline constexpr QRgb kExitSquareColour = 0xffff00ff;

// What a rendering of a map shows.
struct RenderOptions {
    bool Marks = true; // hidden-object rings, monster figures and guard rings
    bool ArrivalRing = true;
    bool ExitSquares = true;
    QRgb Background = 0xffffffff; // where the picture does not reach
    QSize MinimumSize;            // the rendering reaches at least this far
};

// The picture's size, extended to the minimum where it is smaller; the
// minimum alone for a map without a picture.
QSize RenderingSize(const LoadedMap& map, const RenderOptions& options);

// The part region (in map pixels) of the map's rendering as a 32-bit image:
// the picture, the background where it does not reach, and over both the
// marks in their fixed order: hidden-object rings, monster figures with
// their guard rings, the arrival ring, exit squares. Marks are cut at the
// region's edges, so a region costs a bounds test per mark outside it.
// target's memory is reused when it already has the region's size.
void RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options, QImage& target);
QImage RenderMap(const LoadedMap& map, QRect region, const RenderOptions& options);

// An exit's magenta square, cut at the image's edges. Views that scale the
// map down draw the squares themselves, at a size still fit to see and click.
void DrawExitSquare(QImage& image, QRect square);

} // namespace mapview
