#pragma once

#include <QIODevice>
#include <QRgb>
#include <QString>

#include <cstdint>

namespace mapview {

// The widest and tallest picture written: what libpng itself accepts by
// default, and so what readers built on it open without being told to.
inline constexpr int64_t kMostPngSide = 1000000;

// Writes an RGBA PNG to a device from rows of 32-bit ARGB pixels (QRgb, not
// premultiplied), some rows at a time, so a picture far larger than memory
// can be written. The device is written to as rows arrive; whether the
// result is kept is the caller's affair (a QSaveFile, say).
class PngBandWriter {
public:
    explicit PngBandWriter(QIODevice* device);
    ~PngBandWriter();
    PngBandWriter(const PngBandWriter&) = delete;
    PngBandWriter& operator=(const PngBandWriter&) = delete;

    // False, with a reason, for a size of 0 or above kMostPngSide.
    bool start(int64_t width, int64_t height);
    // count rows of width pixels, stride pixels apart.
    bool writeRows(const QRgb* rows, int count, qsizetype stride);
    // After the last row; false when anything failed on the way.
    bool finish();
    QString errorString() const { return error_; }

private:
    struct Png;
    Png* png_;
    QIODevice* device_;
    QString error_;
    bool failed_ = false;
    int64_t rowsLeft_ = 0;
};

} // namespace mapview
