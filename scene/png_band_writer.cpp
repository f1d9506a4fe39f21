#include "scene/png_band_writer.h"

#include <png.h>

#include <cstring>

namespace mapview {

// libpng reports errors by longjmp: every call into it is made from a frame
// that sets the jump point and holds no object with a destructor, so the
// jump skips nothing that needed running.
struct PngBandWriter::Png {
    png_structp Write = nullptr;
    png_infop Info = nullptr;
    char Message[256] = {};

    static void onError(png_structp png, png_const_charp message)
    {
        auto* self = static_cast<Png*>(png_get_error_ptr(png));
        std::strncpy(self->Message, message ? message : "libpng failed", sizeof self->Message - 1);
        png_longjmp(png, 1);
    }

    static void onWarning(png_structp, png_const_charp) { }

    // A device that refuses bytes is noted, not jumped out of: the rows
    // still to come are encoded for nothing and finish() fails.
    static void onWrite(png_structp png, png_bytep data, size_t length)
    {
        auto* writer = static_cast<PngBandWriter*>(png_get_io_ptr(png));
        if (writer->failed_)
            return;
        if (writer->device_->write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
            writer->failed_ = true;
            writer->error_ = writer->device_->errorString();
        }
    }

    static void onFlush(png_structp) { }
};

namespace {

// Each returns false when libpng jumped out with an error.

bool PngStart(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Large pictures go through deflate by the gigabyte: its fast levels
    // cost a fraction of the default's time for a few per cent more bytes.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // QRgb in memory: B, G, R, A on a little-endian machine, A, R, G, B on a
    // big-endian one.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    png_set_bgr(png);
#else
    png_set_swap_alpha(png);
#endif
    return true;
}

bool PngRows(png_structp png, const QRgb* rows, int count, qsizetype stride)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (int row = 0; row < count; ++row)
        png_write_row(png, reinterpret_cast<png_const_bytep>(rows + qsizetype(row) * stride));
    return true;
}

bool PngEnd(png_structp png, png_infop info)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_write_end(png, info);
    return true;
}

} // namespace

PngBandWriter::PngBandWriter(QIODevice* device) : png_(new Png), device_(device) { }

PngBandWriter::~PngBandWriter()
{
    if (png_->Write)
        png_destroy_write_struct(&png_->Write, &png_->Info);
    delete png_;
}

bool PngBandWriter::start(int64_t width, int64_t height)
{
    if (width < 1 || height < 1 || width > kMostPngSide || height > kMostPngSide) {
        error_ = QStringLiteral("a PNG picture of %1 x %2 pixels cannot be written").arg(width).arg(height);
        return false;
    }
    png_->Write = png_create_write_struct(PNG_LIBPNG_VER_STRING, png_, &Png::onError, &Png::onWarning);
    if (png_->Write)
        png_->Info = png_create_info_struct(png_->Write);
    if (!png_->Info) {
        error_ = QStringLiteral("libpng could not start");
        return false;
    }
    png_set_write_fn(png_->Write, this, &Png::onWrite, &Png::onFlush);
    if (!PngStart(png_->Write, png_->Info, png_uint_32(width), png_uint_32(height))) {
        error_ = QString::fromUtf8(png_->Message);
        return false;
    }
    rowsLeft_ = height;
    return !failed_;
}

bool PngBandWriter::writeRows(const QRgb* rows, int count, qsizetype stride)
{
    if (!png_->Info || count > rowsLeft_) {
        error_ = QStringLiteral("more rows than the picture has");
        return false;
    }
    if (!PngRows(png_->Write, rows, count, stride)) {
        error_ = QString::fromUtf8(png_->Message);
        return false;
    }
    rowsLeft_ -= count;
    return !failed_;
}

bool PngBandWriter::finish()
{
    if (!png_->Info || rowsLeft_ != 0) {
        if (error_.isEmpty())
            error_ = QStringLiteral("fewer rows than the picture has");
        return false;
    }
    if (!PngEnd(png_->Write, png_->Info)) {
        error_ = QString::fromUtf8(png_->Message);
        return false;
    }
    return !failed_;
}

} // namespace mapview
