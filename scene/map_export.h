#pragma once

#include "scene/loaded_map.h"

#include <QImage>
#include <QString>

#include <optional>

namespace mapview {

struct ExportOptions {
    int Scale = 1;            // each map pixel becomes a Scale x Scale block; 1 to 8
    bool Plain = false;       // the picture alone, without marks
    bool ArrivalRing = false; // as the window shows the map it was entered into
};

inline constexpr int kLargestExportScale = 8;
// Most pixels an exported picture may have: a gigabyte at four bytes each,
// which a 2048 x 2048 map at scale 8 just reaches.
inline constexpr qint64 kMostExportedPixels = qint64(1) << 28;

// The map's rendering at its picture's own size, marks beyond the picture
// cut, scaled up by whole blocks. Null when the map has no usable picture or
// the result would be too large.
QImage ExportedPicture(const LoadedMap& map, const ExportOptions& options);

// Why a picture was not written, with everything a message about it names.
struct ExportFailure {
    enum class Kind { NoPicture, BadScale, TooLarge, CannotWrite };
    // What stood in the way of the file, found on the disk when it failed.
    enum class Cause { FolderInTheWay, NoFolder, NoPermission, Other };
    Kind What = Kind::NoPicture;
    MapNumber Map = 0;
    int Scale = 1;
    qint64 Width = 0; // TooLarge: the size the picture would have had
    qint64 Height = 0;
    QString Path;         // CannotWrite
    Cause Why = Cause::Other;
    QString SystemReason; // the system's own words, untranslated
};

// Writes ExportedPicture as a PNG file at path. The file appears whole or not
// at all: it is written under a temporary name and renamed into place, so a
// failure leaves no file behind and an existing file as it was.
std::optional<ExportFailure> ExportMapPicture(const LoadedMap& map, const QString& path,
                                              const ExportOptions& options);

// The failure as the window tells it, in one line.
QString ExportFailureText(const ExportFailure& failure);

} // namespace mapview
