/*
 * Saves a map's picture as a PNG, enlarged by a whole factor if asked, and words what went wrong
 * for the window. ExportMapPicture checks the picture and the scale, lets ExportedPicture render
 * and enlarge, then writes through a QSaveFile. A failure comes back as a record of kind, numbers
 * and cause, which ExportFailureText later turns into one line; success is an empty optional.
 */
#include "scene/map_export.h"

#include "scene/map_rendering.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace mapview {

namespace {

// The window's messages about a picture not saved; the command line words
// the same failures in its own texts.
struct MapExportTr {
    Q_DECLARE_TR_FUNCTIONS(MapExport)
};

// Whole blocks, row by row: a scaling transformation may round block edges.
QImage ScaledByBlocks(const QImage& image, int scale)
{
    QImage scaled(image.size() * scale, QImage::Format_RGB32);
    if (scaled.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // At scale 3, source pixel (2, 1) fills columns 6 to 8 of rows 3 to 5: its run is written
        // once in row 3, then the finished row is copied twice. The pointer stays valid across the
        // later scanLine calls because nothing else shares the image, so none of them detaches it.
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
    // Counted in 64 bits: a 20000 x 20000 picture at scale 4 comes to 6,400,000,000 pixels, more
    // than an int holds. The test precedes rendering, so a refused size costs no drawing.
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

std::optional<ExportFailure> ExportMapPicture(const LoadedMap& map, const QString& path, const ExportOptions& options)
{
    ExportFailure failure;
    failure.Map = map.Number;
    failure.Scale = options.Scale;
    // Tested before the scale, so a map without a picture is reported as such even when the scale
    // is bad too. The kind is left as the record was constructed.
    if (map.Picture.isNull())
        return failure;
    if (options.Scale < 1 || options.Scale > kLargestExportScale) {
        failure.What = ExportFailure::Kind::BadScale;
        return failure;
    }
    const QImage picture = ExportedPicture(map, options);
    // The missing picture and the bad scale are already ruled out, so a null here means the pixel
    // limit was passed or an image could not be made; both are reported as too large.
    if (picture.isNull()) {
        failure.What = ExportFailure::Kind::TooLarge;
        failure.Width = qint64(map.Picture.width()) * options.Scale;
        failure.Height = qint64(map.Picture.height()) * options.Scale;
        return failure;
    }
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed export
    // leaves an earlier picture at this path intact.
    QSaveFile file(path);
    const auto cannotWrite = [&](const QString& reason) {
        failure.What = ExportFailure::Kind::CannotWrite;
        failure.Path = path;
        failure.SystemReason = reason;
        const QFileInfo target(path);
        const QFileInfo folder(target.absolutePath());
        // The cause is worked out from the disk after the failure, most specific first: a missing
        // folder is not writable either, so it must be tested before permission. When nothing
        // matches, Why keeps its initial value.
        if (target.isDir())
            failure.Why = ExportFailure::Cause::FolderInTheWay;
        else if (!folder.isDir())
            failure.Why = ExportFailure::Cause::NoFolder;
        else if (!folder.isWritable())
            failure.Why = ExportFailure::Cause::NoPermission;
        return failure;
    };
    if (!file.open(QIODevice::WriteOnly))
        return cannotWrite(file.errorString());
    QImageWriter writer(&file, "png");
    if (!writer.write(picture)) {
        file.cancelWriting();
        return cannotWrite(writer.errorString());
    }
    if (!file.commit())
        return cannotWrite(file.errorString());
    return std::nullopt;
}

QString ExportFailureText(const ExportFailure& failure)
{
    using Kind = ExportFailure::Kind;
    using Cause = ExportFailure::Cause;
    switch (failure.What) {
    case Kind::NoPicture:
        return MapExportTr::tr("У карты %1 нет изображения, которое можно сохранить.").arg(failure.Map);
    case Kind::BadScale:
        return MapExportTr::tr("Масштаб %1 не от 1 до %2.").arg(failure.Scale).arg(kLargestExportScale);
    case Kind::TooLarge:
        return MapExportTr::tr("Карта %1 в масштабе %2 заняла бы %3 × %4 точек: слишком большое изображение.")
            .arg(failure.Map)
            .arg(failure.Scale)
            .arg(failure.Width)
            .arg(failure.Height);
    case Kind::CannotWrite:
        break;
    }
    QString why;
    switch (failure.Why) {
    case Cause::FolderInTheWay:
        why = MapExportTr::tr("под этим именем уже есть папка");
        break;
    case Cause::NoFolder:
        why = MapExportTr::tr("такой папки нет");
        break;
    case Cause::NoPermission:
        why = MapExportTr::tr("нет права записи в папку");
        break;
    case Cause::Other:
        why = MapExportTr::tr("ошибка записи");
        break;
    }
    // A file name may hold a line break; the message stays one line.
    QString path = failure.Path;
    path.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Both texts go into one arg call, which substitutes them in a single pass: with chained
    // calls, a file named a%2.png would have the reason put inside its name. SystemReason is not
    // part of this message.
    return MapExportTr::tr("Не удалось сохранить %1: %2.").arg(path, why);
}

} // namespace mapview
