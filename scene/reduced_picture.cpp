#include "scene/reduced_picture.h"

#include "data/bitmap_layout.h"
#include "data/io_ring.h"
#include "scene/direct_bitmap.h"
#include "scene/map_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mapview {

namespace {

// A pixel spread into four 16-bit lanes (blue, green, red, alpha from the
// low end), so that one addition sums all channels of a pixel: a lane holds
// the sum of up to 257 pixels, enough for levels 1 to 4 (256 pixels).
using Spread = uint64_t;
constexpr int kSpreadLevels = 4;

constexpr Spread SpreadOf(QRgb pixel)
{
    return Spread(pixel & 0xff) | (Spread(pixel & 0xff00) << 8) | (Spread(pixel & 0xff0000) << 16) |
        (Spread(pixel & 0xff000000u) << 24);
}

// The rounded means of a spread sum of 4^j pixels, as an opaque pixel. Each
// lane's mean fits its low byte; what the shift moved in from the lane above
// lands above that byte.
inline QRgb SpreadMean(Spread sum, int j)
{
    const Spread half = (Spread(1) << (2 * j - 1)) * 0x0001000100010001ull;
    const Spread mean = (sum + half) >> (2 * j);
    return 0xff000000u | QRgb(((mean >> 16) & 0xff0000) | ((mean >> 8) & 0xff00) | (mean & 0xff));
}

// Bands of stored rows are read about this many bytes at a time: they fit
// the second-level cache, so they are summed while still there.
constexpr qint64 kReduceBandBytes = 256 * 1024;

int CeilShift(int value, int shift)
{
    return int((qint64(value) + (qint64(1) << shift) - 1) >> shift);
}

// Level 1's sums of two rows: a spread sum per 2 × 2 block, and its mean.
// Four pixels of each row at a time through SSE2, which every x86-64 has.
void SumRowPair(const QRgb* a, const QRgb* b, int width, Spread* sums, QRgb* means)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    for (; x + 4 <= width; x += 4) {
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
        const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
        const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
        const __m128i blocks = _mm_unpacklo_epi64(_mm_add_epi16(left, _mm_srli_si128(left, 8)),
                                                  _mm_add_epi16(right, _mm_srli_si128(right, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + x / 2), blocks);
        const __m128i mean = _mm_srli_epi16(_mm_add_epi16(blocks, two), 2);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(means + x / 2), _mm_packus_epi16(mean, mean));
    }
#endif
    for (; x + 2 <= width; x += 2) {
        sums[x / 2] = SpreadOf(a[x]) + SpreadOf(a[x + 1]) + SpreadOf(b[x]) + SpreadOf(b[x + 1]);
        means[x / 2] = SpreadMean(sums[x / 2], 1);
    }
    // A last column alone is a partial block, averaged by the caller.
    if (x < width)
        sums[x / 2] = SpreadOf(a[x]) + SpreadOf(b[x]);
}

// Sums the rows of a source picture, given once each in any monotonic order,
// into its reductions by 2^first … 2^last (0 … 0: the source itself). Each
// level sums the blocks of the level above it (level 1 sums source pixels,
// two rows at once), and a row of blocks is handed down when the next row
// belongs to another block row or the source ends, so only a row of sums
// per level is ever held.
class Reducer {
public:
    Reducer(QSize source, int first, int last) : source_(source), first_(first), last_(last)
    {
        if (last == 0) {
            whole_ = QImage(source, QImage::Format_RGB32);
            failed_ = whole_.isNull();
            return;
        }
        pending_.resize(size_t(source.width()));
        levels_.resize(size_t(last));
        for (int j = 1; j <= last; ++j) {
            Level& level = levels_[size_t(j - 1)];
            level.Width = CeilShift(source.width(), j);
            level.Sums.assign(size_t(level.Width) * (j <= kSpreadLevels ? 1 : 3), 0);
            if (j >= first) {
                level.Out = QImage(level.Width, CeilShift(source.height(), j), QImage::Format_RGB32);
                if (level.Out.isNull())
                    failed_ = true;
            }
        }
        if (first > 1)
            scratch_.resize(size_t(levels_[0].Width));
    }

    bool failed() const { return failed_; }

    // Row y of the source, opaque.
    void addRow(int y, const QRgb* row)
    {
        const int width = source_.width();
        if (last_ == 0) {
            std::memcpy(whole_.scanLine(y), row, size_t(width) * sizeof(QRgb));
            return;
        }
        if (pendingY_ >= 0 && pendingY_ >> 1 == y >> 1) {
            addPair(y >> 1, pending_.data(), row);
            pendingY_ = -1;
            return;
        }
        if (pendingY_ >= 0)
            addSingle(pendingY_, pending_.data());
        std::memcpy(pending_.data(), row, size_t(width) * sizeof(QRgb));
        pendingY_ = y;
    }

    // Rows y and z of the source, read together: when they make a block
    // row of their own, summed straight from where they are, not from a copy.
    void addRows(int y, const QRgb* row, int z, const QRgb* other)
    {
        if (last_ > 0 && pendingY_ < 0 && y >> 1 == z >> 1 && y != z) {
            addPair(y >> 1, row, other);
            return;
        }
        addRow(y, row);
        addRow(z, other);
    }

    QList<QImage> finish()
    {
        if (last_ == 0)
            return {std::move(whole_)};
        if (pendingY_ >= 0)
            addSingle(pendingY_, pending_.data());
        pendingY_ = -1;
        for (int j = 2; j <= last_; ++j)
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
        // Levels to kSpreadLevels: one spread sum a block; below: blue,
        // green, red sums.
        std::vector<uint64_t> Sums;
        QImage Out;
    };

    void addPair(int block, const QRgb* a, const QRgb* b)
    {
        Level& level = levels_[0];
        level.Current = block;
        QRgb* means = first_ == 1 ? reinterpret_cast<QRgb*>(level.Out.scanLine(block)) : scratch_.data();
        SumRowPair(a, b, source_.width(), level.Sums.data(), means);
        flush(1, source_.width() / 2);
    }

    // A row alone in its block row: the last of a picture of odd height.
    void addSingle(int y, const QRgb* row)
    {
        Level& level = levels_[0];
        level.Current = y >> 1;
        const int width = source_.width();
        Spread* sums = level.Sums.data();
        int x = 0;
        for (; x + 1 < width; x += 2)
            sums[x >> 1] = SpreadOf(row[x]) + SpreadOf(row[x + 1]);
        if (x < width)
            sums[x >> 1] = SpreadOf(row[x]);
        flush(1);
    }

    // Hands down the current block row of level j, whose first emitted
    // columns are written already.
    void flush(int j, int emitted = 0)
    {
        Level& level = levels_[size_t(j - 1)];
        if (level.Current < 0)
            return;
        const int block = level.Current;
        const int side = 1 << j;
        const qint64 rows = std::min(side, source_.height() - block * side);
        uint64_t* const sums = level.Sums.data();
        const bool spread = j <= kSpreadLevels;
        const auto channels = [&](int c, uint64_t& blue, uint64_t& green, uint64_t& red) {
            if (spread) {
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
            // Whole blocks hold 4^j pixels and divide by a shift; a division
            // per channel and pixel took half of a pyramid's time.
            const int wholeColumns = rows == side ? source_.width() >> j : 0;
            int c = emitted;
            if (spread) {
#if defined(__SSE2__)
                // Two blocks a step: each lane's sum and half fit its 16
                // bits up to level 4 (256 × 255 + 128).
                const __m128i half = _mm_set1_epi16(short(1 << (2 * j - 1)));
                const __m128i count = _mm_cvtsi32_si128(2 * j);
                const __m128i alpha = _mm_set1_epi32(int(0xff000000u));
                for (; c + 2 <= wholeColumns; c += 2) {
                    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + c));
                    const __m128i mean = _mm_srl_epi16(_mm_add_epi16(pair, half), count);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + c),
                                     _mm_or_si128(_mm_packus_epi16(mean, mean), alpha));
                }
#endif
                for (; c < wholeColumns; ++c)
                    out[c] = SpreadMean(sums[c], j);
            } else {
                const uint64_t half = uint64_t(1) << (2 * j - 1);
                for (; c < wholeColumns; ++c) {
                    const uint64_t* sum = sums + 3 * c;
                    out[c] = qRgb(int((sum[2] + half) >> (2 * j)), int((sum[1] + half) >> (2 * j)),
                                  int((sum[0] + half) >> (2 * j)));
                }
            }
            for (c = std::max(c, wholeColumns); c < level.Width; ++c) {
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
            if (j + 1 <= kSpreadLevels) {
                // A pair of columns a step: adding into one sum twice in a
                // row waited on its own store, most of a pyramid's time.
                const int pairs = level.Width >> 1;
                int c = 0;
#if defined(__SSE2__)
                for (; c + 2 <= pairs; c += 2) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * c));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + 2 * c + 2));
                    auto* to = reinterpret_cast<__m128i*>(nextSums + c);
                    const __m128i added = _mm_add_epi64(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
                    _mm_storeu_si128(to, _mm_add_epi64(_mm_loadu_si128(to), added));
                }
#endif
                for (; c < pairs; ++c)
                    nextSums[c] += sums[2 * c] + sums[2 * c + 1];
                if (level.Width & 1)
                    nextSums[pairs] += sums[level.Width - 1];
            } else {
                for (int c = 0; c < level.Width; ++c) {
                    uint64_t blue, green, red;
                    channels(c, blue, green, red);
                    uint64_t* to = nextSums + 3 * (c >> 1);
                    to[0] += blue;
                    to[1] += green;
                    to[2] += red;
                }
            }
        }
        if (j > 1)
            std::fill(level.Sums.begin(), level.Sums.end(), 0);
        level.Current = -1;
    }

    QSize source_;
    int first_;
    int last_;
    std::vector<Level> levels_;
    std::vector<QRgb> pending_;
    std::vector<QRgb> scratch_;
    int pendingY_ = -1;
    QImage whole_;
    bool failed_ = false;
};

// Where sample i of a side of length n lies when one pixel in step is
// taken: in adjacent pairs, a pair in the middle of every 2 × step pixels, so
// that the rows of a pair come in one read (a read per row was most of a
// thumbnail's cost). Every pixel when step is 1.
int SamplePosition(int i, int step, int n)
{
    return int(std::min<qint64>(qint64(i >> 1) * 2 * step + step - 1 + (i & 1), n - 1));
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
    // Indices past the palette show as black, as the general decoder's
    // pictures convert them.
    QRgb palette[256];
    std::fill(std::begin(palette), std::end(palette), qRgb(0, 0, 0));
    if (paletted) {
        const qint64 bytes = qint64(layout.PaletteColours) * layout.PaletteEntryBytes;
        std::vector<uchar> stored(static_cast<size_t>(bytes));
        if (file.readAt(layout.PaletteOffset, reinterpret_cast<char*>(stored.data()), bytes) != bytes)
            return {};
        for (int i = 0; i < layout.PaletteColours; ++i) {
            const uchar* entry = stored.data() + i * layout.PaletteEntryBytes;
            palette[i] = qRgb(entry[2], entry[1], entry[0]);
        }
    }
    std::vector<int> columns(size_t(source.width()));
    for (int i = 0; i < source.width(); ++i)
        columns[size_t(i)] = SamplePosition(i, step, width);
    std::vector<QRgb> shown(size_t(source.width()) * 2);
    const auto convert = [&](const uchar* row, QRgb* out) {
        const int n = source.width();
        if (paletted) {
            for (int i = 0; i < n; ++i)
                out[i] = palette[row[columns[size_t(i)]]];
        } else if (step == 1) {
            // Four bytes at a time, the fourth belonging to the next pixel,
            // for all but the last pixel, whose fourth byte may lie past the
            // row.
            int i = 0;
            for (; i + 1 < n; ++i) {
                uint32_t bgr;
                std::memcpy(&bgr, row + 3 * i, sizeof bgr);
                out[i] = 0xff000000u | (bgr & 0x00ffffffu);
            }
            if (i < n)
                out[i] = qRgb(row[3 * i + 2], row[3 * i + 1], row[3 * i]);
        } else {
            // Sampled columns come in adjacent pairs: the first of a pair is
            // loaded four bytes at once (its fourth is the second's), the
            // second from the four bytes ending with it, so no load leaves
            // the row.
            int i = 0;
            for (; i + 1 < n; i += 2) {
                const qsizetype p = columns[size_t(i)];
                if (columns[size_t(i + 1)] != p + 1)
                    break;
                uint32_t first, second;
                std::memcpy(&first, row + 3 * p, sizeof first);
                std::memcpy(&second, row + 3 * p + 2, sizeof second);
                out[i] = 0xff000000u | (first & 0x00ffffffu);
                out[i + 1] = 0xff000000u | (second >> 8);
            }
            for (; i < n; ++i) {
                const uchar* pixel = row + 3 * qsizetype(columns[size_t(i)]);
                out[i] = qRgb(pixel[2], pixel[1], pixel[0]);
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
            // Two rows at a time, summed where they lie when they make a
            // block row: no copy of the first kept for its pair.
            const auto* band = reinterpret_cast<const uchar*>(buffer.data());
            QRgb* const other = shown.data() + source.width();
            int i = 0;
            for (; i + 2 <= rows; i += 2) {
                convert(band + i * stride, shown.data());
                convert(band + (i + 1) * stride, other);
                reducer.addRows(storedRowOf(firstRow + i), shown.data(), storedRowOf(firstRow + i + 1), other);
            }
            if (i < rows) {
                convert(band + i * stride, shown.data());
                reducer.addRow(storedRowOf(firstRow + i), shown.data());
            }
        }
    } else {
        // Rows far apart are read a pair at a time, in the file's order, a
        // batch of pairs handed to the kernel together: one read each cost
        // a thumbnail more than all its pixels.
        struct Sample {
            int K = 0;
            int Rows = 1;
            int Stored = 0;
        };
        const int samples = source.height();
        const auto sampleAt = [&](int n) { return layout.TopDown ? n : samples - 1 - n; };
        std::vector<Sample> plan;
        for (int k = 0; k < samples;) {
            const int stored = storedRowOf(SamplePosition(sampleAt(k), step, height));
            const int rows =
                k + 1 < samples && storedRowOf(SamplePosition(sampleAt(k + 1), step, height)) == stored + 1 ? 2 : 1;
            plan.push_back({k, rows, stored});
            k += rows;
        }
        // A batch's pairs fit a band, however long the rows.
        const size_t batch = size_t(std::clamp<qint64>(kReduceBandBytes * 4 / (2 * stride), 1, kIoRingBatch));
        buffer.resize(batch * size_t(2 * stride));
        std::array<RegularFile::Place, kIoRingBatch> places;
        for (size_t first = 0; first < plan.size() && complete; first += batch) {
            const size_t count = std::min(batch, plan.size() - first);
            for (size_t i = 0; i < count; ++i) {
                const Sample& sample = plan[first + i];
                places[i] = {layout.PixelOffset + sample.Stored * stride, buffer.data() + i * 2 * stride,
                             sample.Rows * stride, 0};
            }
            if (Stopped(stop))
                complete = false;
            else if (!file.readPlaces(std::span(places.data(), count))) {
                // The kernel may still write into the band: it stays
                // allocated for good, and this thread gets another.
                static_cast<void>(new std::vector<char>(std::move(buffer)));
                buffer = std::vector<char>();
                complete = false;
            }
            for (size_t i = 0; i < count && complete; ++i) {
                const Sample& sample = plan[first + i];
                if (places[i].Got != sample.Rows * stride) {
                    complete = false;
                    break;
                }
                const auto* read = reinterpret_cast<const uchar*>(places[i].Data);
                QRgb* const other = shown.data() + source.width();
                convert(read, shown.data());
                if (sample.Rows == 2) {
                    convert(read + stride, other);
                    reducer.addRows(sampleAt(sample.K), shown.data(), sampleAt(sample.K + 1), other);
                } else {
                    reducer.addRow(sampleAt(sample.K), shown.data());
                }
            }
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
    std::vector<QRgb> shown(size_t(source.width()));
    for (int i = 0; i < source.height(); ++i) {
        const auto* row =
            reinterpret_cast<const QRgb*>(picture.constScanLine(SamplePosition(i, step, picture.height())));
        for (int x = 0; x < source.width(); ++x)
            shown[size_t(x)] = row[SamplePosition(x, step, picture.width())];
        reducer.addRow(i, shown.data());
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
    const QList<QImage> levels = Reduce(
        path,
        [shift](QSize) {
            return Plan{0, shift, shift};
        },
        stop, stamp);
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
    return Reduce(
        path,
        [](QSize full) {
            return Plan{0, 1, PyramidLevels(full)};
        },
        stop, stamp);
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
    return reduced.size() == target ? reduced : reduced.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace mapview
