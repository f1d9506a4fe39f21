#pragma once

#include <QImage>
#include <QSize>

namespace mapview {

// An image whose pixels live in big memory (data/big_buffer.h), given back
// when the last QImage sharing it is destroyed. It behaves as any QImage, with
// one cost to keep in mind: writing to it (bits(), a QPainter, fill(), or
// QImageReader::read into it) while another QImage shares it detaches the
// writer into a copy in ordinary memory. Writers keep pictures to themselves
// (QImage::isDetached) and readers use constBits() and QPainter::drawImage.
// Null when the size is empty or the memory cannot be had.
QImage MakeBigImage(QSize size, QImage::Format format);

// Whether image's pixels are memory that MakeBigImage handed out (after a
// detach they are not), told by its alignment, which malloc's blocks never
// have. For checks that a hot path kept its memory.
bool IsBigImage(const QImage& image);
// How many blocks of pixels MakeBigImage handed out that are not given back
// yet: what pictures, renderings and spares a program holds.
qsizetype LiveBigImages();

} // namespace mapview
