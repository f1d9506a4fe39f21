#include "scene/map_export.h"

#include "scene/map_rendering.h"

#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace mapview {

namespace {

// Whole blocks, row by row: a scaling transformation may round block edges.
QImage ScaledByBlocks(const QImage& image, int scale)
{
    QImage scaled(image.size() * scale, QImage::Format_RGB32);
    if (scaled.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        QRgb* first = reinterpret_cast<QRgb*>(scaled.scanLine(y * scale));
        for (int x = 0; x < image.width(); ++x)
            std::fill_n(first + qsizetype(x) * scale, scale, in[x]);
        for (int copy = 1; copy < scale; ++copy)
            std::copy_n(first, scaled.width(), reinterpret_cast<QRgb*>(scaled.scanLine(y * scale + copy)));
    }
    return scaled;
}

} // namespace

QImage ExportedPicture(const LoadedMap& map, const ExportOptions& options)
{
    if (map.Picture.isNull() || options.Scale < 1 || options.Scale > kLargestExportScale)
        return {};
    const qint64 scale = options.Scale;
    if (qint64(map.Picture.width()) * map.Picture.height() * scale * scale > kMostExportedPixels)
        return {};
    RenderOptions render;
    render.Marks = !options.Plain;
    render.ExitSquares = !options.Plain;
    render.ArrivalRing = !options.Plain && options.ArrivalRing;
    const QImage rendering = RenderMap(map, map.Picture.rect(), render);
    if (rendering.isNull() || options.Scale == 1)
        return rendering;
    return ScaledByBlocks(rendering, options.Scale);
}

QString ExportMapPicture(const LoadedMap& map, const QString& path, const ExportOptions& options)
{
    if (map.Picture.isNull())
        return QStringLiteral("map %1 has no usable picture").arg(map.Number);
    if (options.Scale < 1 || options.Scale > kLargestExportScale)
        return QStringLiteral("scale %1 is not between 1 and %2").arg(options.Scale).arg(kLargestExportScale);
    const QImage picture = ExportedPicture(map, options);
    if (picture.isNull()) {
        return QStringLiteral("map %1 at scale %2 would be %3 x %4 pixels, too large to write")
            .arg(map.Number)
            .arg(options.Scale)
            .arg(qint64(map.Picture.width()) * options.Scale)
            .arg(qint64(map.Picture.height()) * options.Scale);
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) {
        file.cancelWriting();
        return QStringLiteral("cannot write %1: %2").arg(path, writer.errorString());
    }
    if (!file.commit())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

} // namespace mapview
