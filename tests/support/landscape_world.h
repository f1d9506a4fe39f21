#pragma once

#include "tests/support/test_world.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace mapview {

// One landscape of 300 x 200 pixels cut into maps of different sizes that
// meet at their edges, with edge exits where they meet:
//
//   1 (0,0) 120x90     | 2 (120,0) 180x90, 5 (200,60) 60x40 on top of it
//   3 (0,90) 150x110   | 4 (150,100) 150x100, joined 10 pixels lower
//
// 3's second exit leads north into 2 ten pixels off (a conflict); 3's third
// is stairs in its middle to 7, a map of its own; 1's third leads west to 9,
// whose picture cannot be read. The rows 90 to 99 right of 3 lie in no map
// but where 5 reaches down into them.
struct LandscapePiece {
    MapNumber Number;
    QRect Place;
    QList<ExitEntry> Exits;
};

inline QRgb LandscapePixel(int x, int y)
{
    return qRgb((x * 7 + y) & 0xff, (y * 5 + x / 3) & 0xff, (x * y / 7) & 0xff);
}

inline QList<LandscapePiece> LandscapePieces()
{
    return {
        {1, {0, 0, 120, 90}, {Exit(110, 40, 2, 10, 40), Exit(60, 85, 3, 60, 5), Exit(2, 45, 9, 100, 45)}},
        {2, {120, 0, 180, 90}, {Exit(2, 40, 1, 115, 40)}},
        {3, {0, 90, 150, 110}, {Exit(145, 50, 4, 3, 40), Exit(130, 2, 2, 0, 88), Exit(75, 55, 7, 20, 20)}},
        {4, {150, 100, 150, 100}, {Exit(1, 40, 3, 140, 50), Exit(55, 3, 5, 5, 37)}},
        {5, {200, 60, 60, 40}, {}},
    };
}

// A piece's own picture: its part of the landscape.
inline QImage LandscapePiecePicture(const LandscapePiece& piece)
{
    QImage picture(piece.Place.size(), QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, LandscapePixel(piece.Place.x() + x, piece.Place.y() + y));
    }
    return picture;
}

inline void WriteLandscapeWorld(const TestWorld& world)
{
    for (const LandscapePiece& piece : LandscapePieces())
        world.addMap(piece.Number, {.Picture = LandscapePiecePicture(piece), .Exits = piece.Exits});
    world.addMap(7, {.Picture = GradientPicture(40, 40), .Exits = QList<ExitEntry>{Exit(20, 20, 3, 75, 55)}});
    WriteFileBytes(MapFilePath(world.maps(), 9, MapFile::Picture), QByteArray("no picture"));
}

// The landscape as the pieces cover it, transparent elsewhere.
inline QImage ExpectedLandscape()
{
    QImage image(300, 200, QImage::Format_ARGB32);
    image.fill(0);
    for (const LandscapePiece& piece : LandscapePieces()) {
        for (int y = piece.Place.top(); y <= piece.Place.bottom(); ++y) {
            for (int x = piece.Place.left(); x <= piece.Place.right(); ++x)
                image.setPixel(x, y, LandscapePixel(x, y));
        }
    }
    return image;
}

// Each pixel the mean of a square of reduction x reduction pixels, the
// land's outside transparent, colours weighted by their opacity.
inline QImage BoxFiltered(const QImage& full, int reduction)
{
    const int width = (full.width() + reduction - 1) / reduction;
    const int height = (full.height() + reduction - 1) / reduction;
    QImage out(width, height, QImage::Format_ARGB32);
    for (int oy = 0; oy < height; ++oy) {
        for (int ox = 0; ox < width; ++ox) {
            qint64 a = 0, r = 0, g = 0, b = 0;
            for (int y = oy * reduction; y < (oy + 1) * reduction && y < full.height(); ++y) {
                for (int x = ox * reduction; x < (ox + 1) * reduction && x < full.width(); ++x) {
                    const QRgb p = full.pixel(x, y);
                    a += qAlpha(p);
                    r += qint64(qRed(p)) * qAlpha(p);
                    g += qint64(qGreen(p)) * qAlpha(p);
                    b += qint64(qBlue(p)) * qAlpha(p);
                }
            }
            const qint64 area = qint64(reduction) * reduction;
            out.setPixel(ox, oy,
                         a == 0 ? 0
                                : qRgba(int((r + a / 2) / a), int((g + a / 2) / a), int((b + a / 2) / a),
                                        int((a + area / 2) / area)));
        }
    }
    return out;
}

// The first pixel where two pictures differ, or an empty text.
inline QString FirstDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            if (actual.pixel(x, y) != expected.pixel(x, y))
                return QStringLiteral("(%1, %2): %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(actual.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
        }
    }
    return {};
}

} // namespace mapview
