#pragma once

#include "data/map_files.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace mapview {

// Under the user's cache folder ($XDG_CACHE_HOME): mapviewer/sites.
QString SiteCacheFolder();

struct SiteOptions {
    QString DataFolder;   // the game's map folder
    QString OutputFolder; // made when missing
    int Jobs = 1;         // threads drawing pictures and tiles
    // Debian's libjs-leaflet, copied into static/leaflet/ with its licence.
    QString LeafletFolder = QStringLiteral("/usr/share/javascript/leaflet");
    QString LeafletLicence = QStringLiteral("/usr/share/doc/libjs-leaflet/copyright");
    // Where a run remembers how it left the game's folder and the site's, so
    // that the next run sees at once when nothing changed (empty: nowhere).
    // Not in the site's folder: the memory is of this machine's files.
    QString CacheFolder = SiteCacheFolder();
    // Maps read for the index, against the catalogue's lines.
    std::function<void(int done, int total)> ReadProgress;
    // Maps drawn of those to be drawn (for a picture of their own, or to
    // know that their tiles hold them), and the one just drawn.
    std::function<void(int done, int total, MapNumber map)> DrawProgress;
};

struct SiteResult {
    int Status = 0;  // 0 written; 2 bad input, or a file that could not be written
    QString Message; // why, in one line, when Status is not 0
    // The game's files and the site's folder were as the last run left
    // them: nothing was read or written, and every count below is 0.
    bool NothingChanged = false;
    // Map and item picture files read, to hash or to decode them (a file
    // hashed and decoded counts twice); a run in which nothing changed reads
    // none.
    int PictureReads = 0;
    int MapsDrawn = 0;      // map pictures decoded and drawn
    int64_t TilesMade = 0;  // tiles made again (written, found unchanged, or removed)
    int FilesWritten = 0;   // files whose bytes changed
    int FilesUnchanged = 0; // files left as they were (their time kept)
    int FilesRemoved = 0;
};

// Writes the world of options.DataFolder as a static website into
// options.OutputFolder, doing again only what the game files changed since
// the last run there (site-state.bin). Bad input and an output folder that
// cannot be written are found before anything there is changed.
SiteResult WriteSite(const SiteOptions& options);

} // namespace mapview
