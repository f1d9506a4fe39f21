#pragma once

#include "data/map_files.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>

namespace mapview {

class OpenFolder;

// Bytes the loader reserves for map n's record files, which it reads in turn
// into one buffer: the largest of the three, each within what its reader
// reads at most.
qint64 RecordBufferBytes(const OpenFolder& folder, MapNumber n);

// The big memory (data/big_buffer.h) that showing a folder's largest map
// takes: its decoded picture, the buffer its record files are read into, and
// the rendering of the whole map that the whole-map window draws. Each part
// as the allocator rounds it.
struct LargestMapMemory {
    qint64 PictureBytes = 0; // the largest picture's pixels; 0 for none
    std::size_t Bytes = 0;   // all three parts
    // Ordinary (malloc's) memory for the same map's lists: its records, their
    // markers, and the marks sorted into tiles, as many as its record files
    // can hold.
    std::size_t ListBytes = 0;
};

// Judged without decoding anything: the largest picture files by size (a
// look at each, no open), then the headers of the few largest, since a
// paletted picture decodes to fewer bytes a pixel than a 24-bit one. A folder
// of 10,000 maps takes some 25 ms. stop, asked between files, ends it with
// nothing.
LargestMapMemory MeasureLargestMap(const QString& dataFolder, const QStringList& pictureFiles,
                                   const std::function<bool()>& stop = {});

} // namespace mapview
