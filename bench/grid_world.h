#pragma once

// A land of columns x rows maps of 1024 x 768, each joined to its four
// neighbours by roads across its edges, with 20 monsters, 5 hidden objects
// and six scattered exits besides. The pictures are run-length coded, about
// 9 KB each, so that the world fits on a small disk; they decode to full
// 1024 x 768 pictures.

#include "bench/bench_world.h"
#include "tools/game_file_writer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace mapview::bench {

class GridLand {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    GridLand(int columns, int rows) : columns_(columns), rows_(rows) { }

    MapNumber numberAt(int column, int row) const { return MapNumber(1 + row * columns_ + column); }

    void write(const QString& folder) const
    {
        for (int row = 0; row < rows_; ++row) {
            for (int column = 0; column < columns_; ++column) {
                const MapNumber n = numberAt(column, row);
                MapContents map;
                map.Title = QStringLiteral("Земля %1").arg(n);
                map.Monsters = ScatteredMonsters(20, QSize(kWidth, kHeight), QRect(), uint32_t(n));
                map.HiddenObjects = ScatteredHiddenObjects(5, QSize(kWidth, kHeight), uint32_t(n));
                map.Exits = exits(column, row);
                WriteMap(folder, n, map);
                WriteFileBytes(MapFilePath(folder, n, MapFile::Picture), RunLengthPicture(n));
            }
        }
    }

    // An RLE8 picture in bands of four colours of its own, without the
    // bitmap's two-byte signature, as map picture files are stored.
    static QByteArray RunLengthPicture(int seed)
    {
        const auto put16 = [](QByteArray& bytes, int value) {
            bytes.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
        };
        const auto put32 = [&](QByteArray& bytes, int64_t value) {
            put16(bytes, int(value & 0xffff));
            put16(bytes, int((value >> 16) & 0xffff));
        };
        QByteArray pixels;
        for (int y = 0; y < kHeight; ++y) {
            int left = kWidth;
            int run = 0;
            while (left > 0) {
                const int count = std::min(left, 255);
                pixels.append(char(count)).append(char((y / 48 + run++ + seed) % 4));
                left -= count;
            }
            pixels.append('\0').append('\0');
        }
        pixels.append('\0').append('\1');
        constexpr int kColours = 4;
        constexpr int kOffset = 14 + 40 + 4 * kColours;
        QByteArray file;
        file.append("BM");
        put32(file, kOffset + pixels.size());
        put32(file, 0);
        put32(file, kOffset);
        put32(file, 40);
        put32(file, kWidth);
        put32(file, kHeight);
        put16(file, 1);
        put16(file, 8);
        put32(file, 1); // run-length, 8 bits
        put32(file, pixels.size());
        put32(file, 2835);
        put32(file, 2835);
        put32(file, kColours);
        put32(file, 0);
        for (int c = 0; c < kColours; ++c) {
            const int shade = (seed * 37 + c * 61) % 256;
            file.append(char(shade)).append(char((shade * 3 + 40) % 256)).append(char((255 - shade + c * 20) % 256));
            file.append('\0');
        }
        file.append(pixels);
        return file.sliced(2);
    }

private:
    // Roads to the four neighbours, arriving just inside the facing edge,
    // and six exits away from the edges, joining nothing: stairs, portals.
    QList<ExitEntry> exits(int column, int row) const
    {
        QList<ExitEntry> exits;
        const auto road = [&](int dc, int dr, int x, int y, int arrivalX, int arrivalY) {
            const int c = column + dc;
            const int r = row + dr;
            if (c >= 0 && c < columns_ && r >= 0 && r < rows_)
                exits.append({int16_t(x), int16_t(y), int16_t(arrivalX), int16_t(arrivalY), numberAt(c, r), 0, 0});
        };
        road(1, 0, kWidth - 4, 380, 8, 380);
        road(-1, 0, 2, 380, kWidth - 12, 380);
        road(0, -1, 500, 2, 500, kHeight - 12);
        road(0, 1, 500, kHeight - 4, 500, 8);
        QList<ExitEntry> scattered =
            ScatteredExits(10 - int(exits.size()), QSize(kWidth, kHeight), QRect(), uint32_t(numberAt(column, row)));
        for (ExitEntry& exit : scattered) {
            exit.X = int16_t(64 + exit.X % (kWidth - 128));
            exit.Y = int16_t(64 + exit.Y % (kHeight - 128));
            exit.TargetMap = int16_t(1 + (exit.TargetMap & 0x7fff) % (columns_ * rows_));
        }
        return exits + scattered;
    }

    int columns_;
    int rows_;
};

} // namespace mapview::bench
