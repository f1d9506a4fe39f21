#pragma once

#include "data/regular_file.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>

namespace mapview {

// Reduced map pictures: a picture at 1/2^shift of its size, where each pixel
// is the mean of the 2^shift × 2^shift block of the picture it covers,
// rounded to the nearest value (halves up), channel by channel. A picture
// whose sides are not multiples of 2^shift gets partial blocks at its right
// and bottom edges, and those are the mean of the pixels they do hold: a
// reduced picture is ceil(width / 2^shift) × ceil(height / 2^shift), and its
// edge pixels are not darkened by pixels that do not exist. Every result is
// Format_RGB32; null when the picture is unusable.
//
// The game's 24-bit and 8-bit paletted pictures are read from their file a
// band of rows at a time and never held whole, so a reduced picture costs a
// band and some rows of sums besides itself. Other layouts are decoded whole
// by the general decoder and reduced after.

// The size of a picture of size full reduced by 2^shift.
QSize ReducedSize(QSize full, int shift);

// The same reduction of a picture already decoded; the reference the others
// match exactly.
QImage ReduceImage(const QImage& picture, int shift);

// stop, when given, is looked at between bands: a set flag abandons the
// decode with a null result. stamp, when given, receives the stamp of the
// file as it was opened for the decode, for a cache to file the result under.
QImage DecodeReducedPicture(const QString& path, int shift, const std::atomic<bool>* stop = nullptr,
                            FileStamp* stamp = nullptr);

// The pyramid stops at a level whose longer side is at most this many
// pixels: smaller levels would still cost a file entry each and show nothing
// a view could tell apart from a box of one colour.
inline constexpr int kPyramidFloor = 4;

// How many levels a picture of size full has: levels 1/2, 1/4, … down to
// the first whose longer side is at most kPyramidFloor, and at least one.
int PyramidLevels(QSize full);

// The levels 1/2, 1/4, … of a picture from one pass over its file, each
// exactly the reduction of the picture by its factor (its sums are carried
// from level to level, not its rounded means). Empty when the picture is
// unusable.
QList<QImage> DecodePyramid(const QString& path, const std::atomic<bool>* stop = nullptr, FileStamp* stamp = nullptr);

// The largest shift at which a picture of size full is still at least as
// large as its thumbnail to fit in fit: the smooth scale that finishes a
// thumbnail then shrinks by less than half, never enlarges (which would blur
// it). 0 when the picture is no larger than its thumbnail.
int ThumbnailShift(QSize full, QSize fit);

// The picture scaled to fit in fit, keeping its proportions: reduced by
// ThumbnailShift, then smoothly scaled the rest of the way. Only the rows and
// columns the thumbnail needs are read: each block of a reduction by 2^k is
// averaged from an evenly spread grid of at most kThumbnailSamples ×
// kThumbnailSamples of its pixels, so a 2048 × 2048 picture costs 256 of its
// rows, an eighth of each: a read per row, which is most of the cost. A picture without detail finer than the grid (a
// map) comes out as a whole-picture reduction would; a picture of
// single-pixel noise does not.
inline constexpr int kThumbnailSamples = 2;
QImage DecodeThumbnail(const QString& path, QSize fit, const std::atomic<bool>* stop = nullptr,
                       FileStamp* stamp = nullptr);

} // namespace mapview
