#pragma once

#include "data/world_lands.h"

#include <QImage>

#include <QIODevice>
#include <QString>

#include <atomic>
#include <cstdint>

namespace mapview {

struct LandPictureOptions {
    int Reduction = 1;  // 1, 2, 4 ... 64: each pixel the mean of a square this wide
    bool Plain = false; // the pictures without their marks
    // A band of the land's rows at full size, whatever the reduction: about
    // this many bytes, but never less than one square of rows.
    int64_t BandBytes = int64_t(64) << 20;
    // Renderings of maps that reach into the next band are kept up to this
    // many bytes; beyond it a map is rendered again for each band it meets,
    // so memory stays bounded however many maps a band crosses.
    int64_t KeptBytes = int64_t(160) << 20;
};

class MapLoader;

// One map of a land as the land's picture draws it: its rendering with its
// marks as a single map's rendering draws them (no arrival ring), or its bare
// picture when plain, cut to the size its header promised (a picture that
// reads otherwise now, changed since or damaged, is drawn as far as both
// reach). target is null when nothing can be drawn; its memory is reused.
void RenderLandMap(MapLoader& loader, MapNumber map, QSize size, bool plain, QImage& target);

// Writes the land as an RGBA PNG to device: every map's picture at its
// place with its marks as a single map's rendering draws them, transparent
// where no map lies, later-placed maps on top. Drawn and written a band of
// rows at a time, each map decoded when a band first meets it. Returns the
// reason for a failure in one line, or an empty text.
QString WriteLandPicture(const QString& dataFolder, const Land& land, const LandPictureOptions& options,
                         QIODevice* device);

// The land's bare pictures fitted into fit, for a land of more than one map.
// Null for a land of one map, one whose picture cannot be drawn, one still
// wider than 4096 pixels at 1/64 (its picture alone would take hundreds of
// megabytes), or once stop is set (the drawing ends at its next band).
QImage LandThumbnail(const QString& dataFolder, const Land& land, QSize fit, const std::atomic<bool>* stop = nullptr);

} // namespace mapview
