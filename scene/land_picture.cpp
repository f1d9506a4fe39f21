#include "scene/land_picture.h"

#include "scene/map_loader.h"
#include "scene/map_rendering.h"
#include "scene/png_band_writer.h"

#include <QBuffer>

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace mapview {

namespace {

// A land is drawn reduced by a power of two until it is at most this many
// times its thumbnail, then scaled smoothly: reduction alone would leave most
// lands far smaller or larger than the thumbnail.
constexpr int kLandDrawnTimes = 4;
constexpr int64_t kLandMostReducedSide = 4096;

// A buffer that refuses to be written once its request is no longer
// wanted: the land's drawing stops at its next band of rows.
class StoppableBuffer : public QBuffer {
public:
    explicit StoppableBuffer(const std::atomic<bool>* stop) : stop_(stop) { }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        return stop_ && stop_->load() ? -1 : QBuffer::writeData(data, length);
    }

private:
    const std::atomic<bool>* stop_;
};

struct Placed {
    MapNumber Map;
    int64_t X, Y;
    int W, H;
    int Order;
};

// Draws a land's maps, a band of rows at a time, into a buffer of ARGB
// pixels: transparent where no map lies, later-placed maps on top.
class LandBands {
public:
    LandBands(const QString& dataFolder, const Land& land, bool plain, int64_t bandRows, int64_t keptBytes)
        : loader_(dataFolder), plain_(plain), width_(land.Width), rows_(bandRows), keptLimit_(keptBytes)
    {
        for (const LandMap& map : land.Maps) {
            if (map.Size && !map.Size->isEmpty())
                maps_.push_back({map.Map, map.X, map.Y, map.Size->width(), map.Size->height(), map.Placed});
        }
        std::sort(maps_.begin(), maps_.end(), [](const Placed& a, const Placed& b) { return a.Y < b.Y; });
        band_.resize(size_t(width_ * rows_));
    }

    // Rows top to top + count - 1 of the land; count at most bandRows. The
    // band is left in pixels(), each row width() pixels long.
    void draw(int64_t top, int64_t count)
    {
        std::fill(band_.begin(), band_.end(), QRgb(0));
        const int64_t bottom = top + count;
        while (next_ < maps_.size() && maps_[next_].Y < bottom)
            active_.push_back(next_++);
        std::erase_if(active_, [&](size_t i) {
            if (maps_[i].Y + maps_[i].H > top)
                return false;
            drop(i);
            return true;
        });
        std::sort(active_.begin(), active_.end(), [&](size_t a, size_t b) { return maps_[a].Order < maps_[b].Order; });
        for (size_t i : active_) {
            const Placed& map = maps_[i];
            const QImage& rendering = renderingOf(i);
            const int64_t from = std::max(top, map.Y);
            const int64_t to = std::min({bottom, map.Y + map.H, map.Y + rendering.height()});
            const int64_t across = std::min<int64_t>(map.W, rendering.width());
            for (int64_t y = from; y < to; ++y) {
                const auto* in = reinterpret_cast<const QRgb*>(rendering.constScanLine(int(y - map.Y)));
                QRgb* out = band_.data() + (y - top) * width_ + map.X;
                for (int64_t x = 0; x < across; ++x)
                    out[x] = in[x] | 0xff000000u;
            }
            // Kept for the next band while memory allows.
            if (map.Y + map.H <= bottom || !keep(i))
                drop(i);
        }
    }

    const QRgb* pixels() const { return band_.data(); }
    int64_t width() const { return width_; }

private:
    const QImage& renderingOf(size_t i)
    {
        if (const auto kept = kept_.find(i); kept != kept_.end())
            return kept->second;
        const Placed& map = maps_[i];
        RenderLandMap(loader_, map.Map, QSize(map.W, map.H), plain_, scratch_);
        return scratch_;
    }

    bool keep(size_t i)
    {
        if (kept_.contains(i))
            return true;
        const int64_t bytes = scratch_.sizeInBytes();
        if (keptBytes_ + bytes > keptLimit_)
            return false;
        keptBytes_ += bytes;
        kept_.emplace(i, std::exchange(scratch_, QImage()));
        return true;
    }

    void drop(size_t i)
    {
        if (const auto kept = kept_.find(i); kept != kept_.end()) {
            keptBytes_ -= kept->second.sizeInBytes();
            kept_.erase(kept);
        }
    }

    MapLoader loader_;
    bool plain_;
    int64_t width_;
    int64_t rows_;
    int64_t keptLimit_;
    std::vector<Placed> maps_; // from the top down
    size_t next_ = 0;          // the first map below every band so far
    std::vector<size_t> active_;
    std::unordered_map<size_t, QImage> kept_;
    int64_t keptBytes_ = 0;
    QImage scratch_; // a rendering not kept: its memory serves the next one
    std::vector<QRgb> band_;
};

// Each output pixel the mean of a square of reduction x reduction pixels,
// colours weighted by their opacity: a map's edge against the transparent
// land around it keeps its colour and fades only in alpha.
void Reduce(const QRgb* band, int64_t width, int reduction, int64_t outWidth, QRgb* out, std::vector<uint32_t>& sums)
{
    sums.assign(size_t(outWidth) * 4, 0);
    int shift = 0;
    while ((1 << shift) < reduction)
        ++shift;
    for (int row = 0; row < reduction; ++row) {
        const QRgb* in = band + int64_t(row) * width;
        for (int64_t x = 0; x < width; ++x) {
            const QRgb p = in[x];
            const uint32_t a = qAlpha(p);
            if (a == 0)
                continue;
            uint32_t* s = sums.data() + (x >> shift) * 4;
            s[0] += a;
            s[1] += uint32_t(qRed(p)) * a;
            s[2] += uint32_t(qGreen(p)) * a;
            s[3] += uint32_t(qBlue(p)) * a;
        }
    }
    const uint32_t area = uint32_t(reduction) * uint32_t(reduction);
    for (int64_t x = 0; x < outWidth; ++x) {
        const uint32_t* s = sums.data() + x * 4;
        if (s[0] == 0) {
            out[x] = 0;
            continue;
        }
        const auto mean = [&](uint32_t sum) { return int((sum + s[0] / 2) / s[0]); };
        out[x] = qRgba(mean(s[1]), mean(s[2]), mean(s[3]), int((s[0] + area / 2) / area));
    }
}

} // namespace

void RenderLandMap(MapLoader& loader, MapNumber map, QSize size, bool plain, QImage& target)
{
    RenderOptions options;
    options.Marks = !plain;
    options.ExitSquares = !plain;
    options.ArrivalRing = false;
    LoadedMap loaded;
    if (options.Marks) {
        loaded = loader.load(map, std::nullopt);
    } else {
        loaded.Number = map;
        loader.LoadMapPicture(loaded);
    }
    const QRect region = loaded.Picture.rect().intersected(QRect(QPoint(0, 0), size));
    if (region.isEmpty())
        target = QImage();
    else
        RenderMap(loaded, region, options, target);
    loader.recycle(std::move(loaded));
}

QString WriteLandPicture(const QString& dataFolder, const Land& land, const LandPictureOptions& options,
                         QIODevice* device)
{
    const int reduction = options.Reduction;
    const int64_t outWidth = (land.Width + reduction - 1) / reduction;
    const int64_t outHeight = (land.Height + reduction - 1) / reduction;
    if (land.Width <= 0 || land.Height <= 0)
        return QStringLiteral("land %1 has no picture").arg(land.Number);
    PngBandWriter writer(device);
    if (!writer.start(outWidth, outHeight))
        return writer.errorString();
    const int64_t bandRows =
        std::min(std::max<int64_t>(1, options.BandBytes / (land.Width * 4) / reduction), outHeight) * reduction;
    LandBands bands(dataFolder, land, options.Plain, bandRows, options.KeptBytes);
    std::vector<QRgb> reduced(reduction > 1 ? size_t(outWidth) : 0);
    std::vector<uint32_t> sums;
    for (int64_t top = 0; top < land.Height; top += bandRows) {
        const int64_t rows = std::min(bandRows, land.Height - top);
        bands.draw(top, rows);
        bool written = true;
        if (reduction == 1) {
            written = writer.writeRows(bands.pixels(), int(rows), qsizetype(land.Width));
        } else {
            // The last band may end inside a square; the rows past the land
            // are transparent, as the band was cleared.
            for (int64_t out = 0; out < (rows + reduction - 1) / reduction && written; ++out) {
                Reduce(bands.pixels() + out * reduction * land.Width, land.Width, reduction, outWidth, reduced.data(),
                       sums);
                written = writer.writeRows(reduced.data(), 1, 0);
            }
        }
        if (!written)
            return writer.errorString();
    }
    if (!writer.finish())
        return writer.errorString();
    return {};
}

QImage LandThumbnail(const QString& dataFolder, const Land& land, QSize fit, const std::atomic<bool>* stop)
{
    const int64_t side = std::max(land.Width, land.Height);
    const int64_t fitSide = std::max(fit.width(), fit.height());
    if (land.Maps.size() < 2 || side <= 0 || fitSide <= 0)
        return {};
    int reduction = 1;
    while (reduction < 64 && side / reduction > kLandDrawnTimes * fitSide)
        reduction *= 2;
    if (side / reduction > kLandMostReducedSide)
        return {};
    StoppableBuffer drawn(stop);
    drawn.open(QIODevice::WriteOnly);
    if (!WriteLandPicture(dataFolder, land, {.Reduction = reduction, .Plain = true}, &drawn).isEmpty())
        return {};
    QImage image;
    if (!image.loadFromData(drawn.data(), "PNG"))
        return {};
    if (image.width() > fit.width() || image.height() > fit.height())
        image = image.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace mapview
