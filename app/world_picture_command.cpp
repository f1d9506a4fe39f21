/*
 * Renders one land of a world to a PNG, refusing what cannot be drawn before the output is
 * touched. RunWorldPicture lays out the world, picks the land and checks its reduced sides against
 * kMostPngSide; only then does it open a QSaveFile for WriteLandPicture to fill. The picture takes
 * its final name at commit, so a failure before that leaves an earlier file at the path as it was.
 */
#include "app/world_layout_command.h"

#include "app/command_output.h"

#include "data/world_index.h"
#include "data/world_lands.h"
#include "scene/land_picture.h"
#include "scene/png_band_writer.h"

#include <QFileInfo>
#include <QSaveFile>

namespace mapview {

namespace {

// Rounds up, so a partial square at the edge still gets its pixel: 1025 pixels at 1/8 give (1025 +
// 7) / 8 = 129.
int64_t Reduced(int64_t pixels, int reduction)
{
    return (pixels + reduction - 1) / reduction;
}

// The inverse of ReductionFromText, so that a scale named in a message can be given back to
// --scale.
QString ScaleText(int reduction)
{
    return reduction == 1 ? QStringLiteral("1") : QStringLiteral("1/%1").arg(reduction);
}

} // namespace

int RunWorldPicture(const WorldPictureRequest& request)
{
    if (!QFileInfo(request.DataFolder).isDir()) {
        Message(CommandLineText::tr("no such folder: %1").arg(Quoted(request.DataFolder)));
        return 2;
    }
    const std::optional<WorldIndex> index = ReadWorld(request.DataFolder);
    if (!index)
        return 2;
    const WorldLands lands = LayOutLands(*index);
    if (lands.Lands.isEmpty()) {
        Message(CommandLineText::tr("no maps in %1").arg(Quoted(request.DataFolder)));
        return 2;
    }
    // Row 0 exists, as an empty world was turned away above.
    const int row = request.Land ? lands.landOf(*request.Land) : 0;
    if (row < 0) {
        Message(CommandLineText::tr("map %1 is not in the catalogue").arg(*request.Land));
        return 2;
    }
    const Land& land = lands.Lands[row];
    if (land.Width <= 0 || land.Height <= 0) {
        Message(CommandLineText::tr("land %1 has no picture").arg(land.Number));
        return 2;
    }
    const int reduction = request.Reduction;
    const auto fits = [&](int r) {
        return Reduced(land.Width, r) <= kMostPngSide && Reduced(land.Height, r) <= kMostPngSide;
    };
    if (!fits(reduction)) {
        // Doubles until the land fits. When 64 itself is too large, this stops at 128, which
        // selects the message that no scale fits.
        int smaller = reduction;
        while (smaller <= 64 && !fits(smaller))
            smaller *= 2;
        QString line = CommandLineText::tr("land %1 at scale %2 would be %3 x %4 pixels, more than %5 a side")
                           .arg(land.Number)
                           .arg(ScaleText(reduction))
                           .arg(Reduced(land.Width, reduction))
                           .arg(Reduced(land.Height, reduction))
                           .arg(kMostPngSide);
        line += smaller <= 64 ? CommandLineText::tr("; --scale %1 fits").arg(ScaleText(smaller))
                              : CommandLineText::tr("; no scale down to 1/64 fits");
        Message(line);
        return 2;
    }

    QSaveFile file(request.Output);
    const auto fail = [&](const QString& reason) {
        file.cancelWriting();
        Message(CommandLineText::tr("cannot write %1: %2").arg(request.Output, reason));
        return 2;
    };
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    const QString error =
        WriteLandPicture(request.DataFolder, land, {.Reduction = reduction, .Plain = request.Plain}, &file);
    if (!error.isEmpty())
        return fail(error);
    // Buffered data is flushed and the file renamed here, so a write error may first show at this
    // point.
    if (!file.commit())
        return fail(file.errorString());
    return 0;
}

} // namespace mapview
