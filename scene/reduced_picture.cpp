#include "scene/reduced_picture.h"

#include "data/bitmap_layout.h"
#include "scene/direct_bitmap.h"
#include "scene/map_picture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mapview {

namespace {

// A pixel spread into three 16-bit lanes (blue, green, red from the low end),
// so that one addition sums all three channels. Sums of up to 257 pixels fit
// a lane; the first level adds four.
using Spread = uint64_t;

constexpr Spread SpreadOf(uint32_t blue, uint32_t green, uint32_t red)
{
    return Spread(blue) | (Spread(green) << 16) | (Spread(red) << 32);
}

constexpr Spread SpreadOf(QRgb pixel)
{
    return SpreadOf(uint32_t(qBlue(pixel)), uint32_t(qGreen(pixel)), uint32_t(qRed(pixel)));
}

// Bands of stored rows are read about this many bytes at a time: they fit
// the second-level cache, so they are summed while still there.
constexpr qint64 kReduceBandBytes = 256 * 1024;
// Stop is looked at after this many rows read one by one.
constexpr int kRowsBetweenStops = 64;

int CeilShift(int value, int shift)
{
    return int((qint64(value) + (qint64(1) << shift) - 1) >> shift);
}

// Sums the rows of a source picture, given once each in any monotonic order,
// into its reductions by 2^first … 2^last (0 … 0: the source itself). Each level sums the blocks of the
// level above it (level 1 sums source pixels), and a row of blocks is handed
// down when the next row belongs to another block row or the source ends, so
// only one row of sums per level is ever held.
class Reducer {
public:
    Reducer(QSize source, int first, int last) : source_(source), first_(first), last_(last)
    {
        if (last == 0) {
            whole_ = QImage(source, QImage::Format_RGB32);
            failed_ = whole_.isNull();
            return;
        }
        levels_.resize(size_t(last));
        for (int j = 1; j <= last; ++j) {
            Level& level = levels_[size_t(j - 1)];
            level.Width = CeilShift(source.width(), j);
            level.Sums.assign(size_t(level.Width) * (j == 1 ? 1 : 3), 0);
            if (j >= first) {
                level.Out = QImage(level.Width, CeilShift(source.height(), j), QImage::Format_RGB32);
                if (level.Out.isNull())
                    failed_ = true;
            }
        }
    }

    bool failed() const { return failed_; }

    // Row y of the source, width pixels spread.
    void addRow(int y, const Spread* row)
    {
        if (last_ == 0) {
            auto* out = reinterpret_cast<QRgb*>(whole_.scanLine(y));
            for (int x = 0; x < source_.width(); ++x)
                out[x] = qRgb(int(row[x] >> 32), int((row[x] >> 16) & 0xff), int(row[x] & 0xff));
            return;
        }
        Level& level = levels_[0];
        if (level.Current != y >> 1) {
            flush(1);
            level.Current = y >> 1;
        }
        Spread* sums = level.Sums.data();
        const int width = source_.width();
        int x = 0;
        for (; x + 1 < width; x += 2)
            sums[x >> 1] += row[x] + row[x + 1];
        if (x < width)
            sums[x >> 1] += row[x];
    }

    QList<QImage> finish()
    {
        if (last_ == 0)
            return {std::move(whole_)};
        for (int j = 1; j <= last_; ++j)
            flush(j);
        QList<QImage> out;
        for (int j = first_; j <= last_; ++j)
            out.append(std::move(levels_[size_t(j - 1)].Out));
        return out;
    }

private:
    struct Level {
        int Width = 0;
        int Current = -1; // the block row being summed
        // Level 1: one spread sum a block; below: blue, green, red sums.
        std::vector<uint64_t> Sums;
        QImage Out;
    };

    void flush(int j)
    {
        Level& level = levels_[size_t(j - 1)];
        if (level.Current < 0)
            return;
        const int block = level.Current;
        const int side = 1 << j;
        const qint64 rows = std::min(side, source_.height() - block * side);
        uint64_t* const sums = level.Sums.data();
        const auto channels = [&](int c, uint64_t& blue, uint64_t& green, uint64_t& red) {
            if (j == 1) {
                blue = sums[c] & 0xffff;
                green = (sums[c] >> 16) & 0xffff;
                red = (sums[c] >> 32) & 0xffff;
            } else {
                blue = sums[3 * c];
                green = sums[3 * c + 1];
                red = sums[3 * c + 2];
            }
        };
        if (j >= first_) {
            auto* out = reinterpret_cast<QRgb*>(level.Out.scanLine(block));
            for (int c = 0; c < level.Width; ++c) {
                const qint64 columns = std::min(side, source_.width() - c * side);
                const uint64_t n = uint64_t(columns * rows);
                uint64_t blue, green, red;
                channels(c, blue, green, red);
                out[c] = qRgb(int((red + n / 2) / n), int((green + n / 2) / n), int((blue + n / 2) / n));
            }
        }
        if (j < last_) {
            Level& next = levels_[size_t(j)];
            if (next.Current != block >> 1) {
                flush(j + 1);
                next.Current = block >> 1;
            }
            uint64_t* nextSums = next.Sums.data();
            for (int c = 0; c < level.Width; ++c) {
                uint64_t blue, green, red;
                channels(c, blue, green, red);
                uint64_t* to = nextSums + 3 * (c >> 1);
                to[0] += blue;
                to[1] += green;
                to[2] += red;
            }
        }
        std::fill(level.Sums.begin(), level.Sums.end(), 0);
        level.Current = -1;
    }

    QSize source_;
    int first_;
    int last_;
    std::vector<Level> levels_;
    QImage whole_;
    bool failed_ = false;
};

// Where sample i of a side of length n lies when every step-th pixel is
// taken, from the middle of each step.
int SamplePosition(int i, int step, int n)
{
    return int(std::min<qint64>(qint64(i) * step + step / 2, n - 1));
}

bool Stopped(const std::atomic<bool>* stop)
{
    return stop && stop->load(std::memory_order_relaxed);
}

// Kept from decode to decode on each thread, as the decoder keeps its own:
// a band buffer of its own per picture would come from fresh pages.
std::vector<char>& BandBuffer()
{
    thread_local std::vector<char> buffer;
    return buffer;
}

// Reductions 2^first … 2^last of the picture point-sampled every
// 2^sampleShift pixels (0: every pixel), straight from the file's rows for
// the layouts the game writes.
QList<QImage> ReduceDirectly(const BitmapLayout& layout, const RegularFile& file, int sampleShift, int first, int last,
                             const std::atomic<bool>* stop)
{
    const int width = layout.Width;
    const int height = layout.Height;
    const int step = 1 << sampleShift;
    const QSize source(CeilShift(width, sampleShift), CeilShift(height, sampleShift));
    Reducer reducer(source, first, last);
    if (reducer.failed())
        return {};

    const bool paletted = layout.BitsPerPixel == 8;
    Spread palette[256] = {};
    if (paletted) {
        // Indices past the palette show as black, as the general decoder's
        // pictures convert them.
        const qint64 bytes = qint64(layout.PaletteColours) * layout.PaletteEntryBytes;
        std::vector<uchar> stored(static_cast<size_t>(bytes));
        if (file.readAt(layout.PaletteOffset, reinterpret_cast<char*>(stored.data()), bytes) != bytes)
            return {};
        for (int i = 0; i < layout.PaletteColours; ++i) {
            const uchar* entry = stored.data() + i * layout.PaletteEntryBytes;
            palette[i] = SpreadOf(entry[0], entry[1], entry[2]);
        }
    }
    std::vector<int> columns(size_t(source.width()));
    for (int i = 0; i < source.width(); ++i)
        columns[size_t(i)] = SamplePosition(i, step, width);
    std::vector<Spread> spread(size_t(source.width()));
    const auto convert = [&](const uchar* row) {
        if (paletted) {
            for (size_t i = 0; i < columns.size(); ++i)
                spread[i] = palette[row[columns[i]]];
        } else if (step == 1) {
            for (size_t i = 0; i < columns.size(); ++i, row += 3)
                spread[i] = SpreadOf(row[0], row[1], row[2]);
        } else {
            for (size_t i = 0; i < columns.size(); ++i) {
                const uchar* pixel = row + 3 * qsizetype(columns[i]);
                spread[i] = SpreadOf(pixel[0], pixel[1], pixel[2]);
            }
        }
    };

    const qint64 stride = (qint64(width) * layout.BitsPerPixel + 31) / 32 * 4;
    std::vector<char>& buffer = BandBuffer();
    const auto storedRowOf = [&](int y) { return layout.TopDown ? y : height - 1 - y; };
    bool complete = true;
    if (step == 1) {
        const int bandRows = int(std::clamp<qint64>(kReduceBandBytes / stride, 1, height));
        buffer.resize(size_t(bandRows * stride));
        for (int firstRow = 0; firstRow < height && complete; firstRow += bandRows) {
            const int rows = std::min(bandRows, height - firstRow);
            if (Stopped(stop) ||
                file.readAt(layout.PixelOffset + firstRow * stride, buffer.data(), rows * stride) != rows * stride) {
                complete = false;
                break;
            }
            for (int i = 0; i < rows; ++i) {
                convert(reinterpret_cast<const uchar*>(buffer.data()) + i * stride);
                reducer.addRow(storedRowOf(firstRow + i), spread.data());
            }
        }
    } else {
        // Rows far apart are read one by one, in the file's order.
        buffer.resize(size_t(stride));
        const int samples = source.height();
        for (int k = 0; k < samples && complete; ++k) {
            const int i = layout.TopDown ? k : samples - 1 - k;
            const int stored = storedRowOf(SamplePosition(i, step, height));
            if ((k % kRowsBetweenStops == 0 && Stopped(stop)) ||
                file.readAt(layout.PixelOffset + stored * stride, buffer.data(), stride) != stride) {
                complete = false;
                break;
            }
            convert(reinterpret_cast<const uchar*>(buffer.data()));
            reducer.addRow(i, spread.data());
        }
    }
    // A picture of very long rows does not leave its band behind.
    if (buffer.capacity() > size_t(4 * kReduceBandBytes))
        std::vector<char>().swap(buffer);
    if (!complete)
        return {};
    return reducer.finish();
}

// The same from a picture decoded whole.
QList<QImage> ReduceDecoded(const QImage& decoded, int sampleShift, int first, int last)
{
    const QImage picture = decoded.convertToFormat(QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const int step = 1 << sampleShift;
    const QSize source(CeilShift(picture.width(), sampleShift), CeilShift(picture.height(), sampleShift));
    Reducer reducer(source, first, last);
    if (reducer.failed())
        return {};
    std::vector<Spread> spread(size_t(source.width()));
    for (int i = 0; i < source.height(); ++i) {
        const auto* row =
            reinterpret_cast<const QRgb*>(picture.constScanLine(SamplePosition(i, step, picture.height())));
        for (int x = 0; x < source.width(); ++x)
            spread[size_t(x)] = SpreadOf(row[SamplePosition(x, step, picture.width())]);
        reducer.addRow(i, spread.data());
    }
    return reducer.finish();
}

struct Inspected {
    BitmapLayout Layout;
    bool Usable = false;
};

Inspected Inspect(const RegularFile& file)
{
    Inspected result;
    char header[kMapPictureHeaderBytes];
    const qint64 headerBytes = file.readAt(0, header, kMapPictureHeaderBytes);
    if (!file.isOpen() || headerBytes != std::min<qint64>(kMapPictureHeaderBytes, file.size()))
        return result;
    result.Layout = InspectMapPicture(QByteArrayView(header, headerBytes), file.size());
    result.Usable = result.Layout.PixelData != BitmapLayout::Pixels::Unusable;
    return result;
}

// What to make of a picture of some size: its reductions by 2^First …
// 2^Last after point-sampling it every 2^SampleShift pixels.
struct Plan {
    int SampleShift = 0;
    int First = 1;
    int Last = 1;
};

// The picture at path reduced as plan says for its size.
template <typename Planner>
QList<QImage> Reduce(const QString& path, const Planner& planner, const std::atomic<bool>* stop, FileStamp* stamp,
                     QSize* full = nullptr)
{
    const RegularFile file(path);
    if (stamp)
        *stamp = file.stamp();
    const Inspected inspected = Inspect(file);
    if (!inspected.Usable)
        return {};
    const BitmapLayout& layout = inspected.Layout;
    const QSize size(layout.Width, layout.Height);
    if (full)
        *full = size;
    const Plan plan = planner(size);
    if (DecodesDirectly(layout))
        return ReduceDirectly(layout, file, plan.SampleShift, plan.First, plan.Last, stop);
    // The general decoder reads by path; the picture it reads is the one
    // stamped above unless it is replaced meanwhile, and then the stamp
    // changes for the next look.
    return ReduceDecoded(DecodeMapPictureFile(path, QImage()), plan.SampleShift, plan.First, plan.Last);
}

} // namespace

QSize ReducedSize(QSize full, int shift)
{
    return QSize(CeilShift(full.width(), shift), CeilShift(full.height(), shift));
}

QImage ReduceImage(const QImage& picture, int shift)
{
    if (picture.isNull() || shift < 0 || shift > 30)
        return {};
    const QList<QImage> levels = ReduceDecoded(picture, 0, shift, shift);
    return levels.isEmpty() ? QImage() : levels.first();
}

QImage DecodeReducedPicture(const QString& path, int shift, const std::atomic<bool>* stop, FileStamp* stamp)
{
    if (shift < 0 || shift > 30)
        return {};
    const QList<QImage> levels = Reduce(path, [shift](QSize) { return Plan{0, shift, shift}; }, stop, stamp);
    return levels.isEmpty() ? QImage() : levels.first();
}

int PyramidLevels(QSize full)
{
    int levels = 1;
    while (std::max(CeilShift(full.width(), levels), CeilShift(full.height(), levels)) > kPyramidFloor)
        ++levels;
    return levels;
}

QList<QImage> DecodePyramid(const QString& path, const std::atomic<bool>* stop, FileStamp* stamp)
{
    return Reduce(path, [](QSize full) { return Plan{0, 1, PyramidLevels(full)}; }, stop, stamp);
}

int ThumbnailShift(QSize full, QSize fit)
{
    if (full.isEmpty() || fit.isEmpty())
        return 0;
    const QSize target = full.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    int shift = 0;
    while (shift < 30 && CeilShift(full.width(), shift + 1) >= target.width() &&
           CeilShift(full.height(), shift + 1) >= target.height())
        ++shift;
    return shift;
}

QImage DecodeThumbnail(const QString& path, QSize fit, const std::atomic<bool>* stop, FileStamp* stamp)
{
    if (fit.isEmpty())
        return {};
    QSize full;
    const auto plan = [fit](QSize size) {
        const int shift = ThumbnailShift(size, fit);
        const int sampleShift = std::max(0, shift - std::countr_zero(unsigned(kThumbnailSamples)));
        // Level 0 stands for the picture itself: a reduction by 1 of its
        // samples, which are then all its pixels.
        return Plan{sampleShift, shift - sampleShift, shift - sampleShift};
    };
    const QList<QImage> out = Reduce(path, plan, stop, stamp, &full);
    if (out.isEmpty() || out.first().isNull())
        return {};
    const QImage& reduced = out.first();
    const QSize target = full.scaled(fit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    return reduced.size() == target ? reduced
                                    : reduced.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace mapview
