#include "tools/map_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

// Adds to a world below ROOT (ROOT/maps, as worldgen writes it) the maps the
// site's browser test needs beyond the sample world:
//   900 "<img src=x onerror=alert(1)>"  exits to 901 and to 1
//   901 "\"&'<b>ж</b>"                   an exit back to 900
// titles that a page putting them into HTML would show as markup or run; and
//   902 (1,000 monsters) -> 904, 903 (700 monsters) -> 902, 904 (5) -> 903, 900
// so that the search's records fill more than one chunk and the nearest
// ones from 904 lie in the last.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: site_extra_maps ROOT\n", stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("maps"));
    using namespace mapview;

    const auto picture = [](QSize size, QRgb colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const MonsterEntry monster{.Kind = 3,
                               .HP = 40,
                               .X = 60,
                               .Y = 50,
                               .Attack = 7,
                               .Defence = 5,
                               .Resist = 2,
                               .AttackRange = 1,
                               .Experience = 12,
                               .RarItem = 0,
                               .Guard = 1};
    const MapContents hostile{
        .Picture = picture({160, 120}, qRgb(90, 120, 80)),
        .Title = QStringLiteral("<img src=x onerror=alert(1)>"),
        .HiddenObjects = QList<HiddenObject>{{30, 30}},
        .Monsters = QList<MonsterEntry>{monster},
        .Exits = QList<ExitEntry>{{.X = 120, .Y = 40, .ArrivalX = 20, .ArrivalY = 25, .TargetMap = 901},
                                  {.X = 20, .Y = 100, .ArrivalX = 100, .ArrivalY = 100, .TargetMap = 1}},
    };
    const MapContents quoted{
        .Picture = picture({140, 100}, qRgb(120, 100, 70)),
        .Title = QStringLiteral("\"&'<b>ж</b>"),
        .Exits = QList<ExitEntry>{{.X = 70, .Y = 70, .ArrivalX = 115, .ArrivalY = 45, .TargetMap = 900}},
    };
    // Crowded maps: figures spread over the picture and over the ranges the
    // search filters by (kinds -2 to 21, some guards).
    const auto crowd = [&](int count, int seed, QList<ExitEntry> exits) {
        QList<MonsterEntry> monsters;
        for (int i = 0; i < count; ++i) {
            const int k = i * 7919 + seed * 104729;
            monsters.append({.Kind = int16_t(k % 24 - 2),
                             .HP = int16_t(10 + k % 397),
                             .X = int16_t(8 + (i * 37) % 380),
                             .Y = int16_t(16 + (i * 53) % 270),
                             .Attack = int16_t(k % 50),
                             .Defence = int16_t(k % 31),
                             .Resist = int16_t(k % 13),
                             .AttackRange = int16_t(1 + k % 6),
                             .Experience = int16_t(k % 211),
                             .RarItem = 0,
                             .Guard = int16_t(i % 9 == 0 ? 1 : 0)});
        }
        return MapContents{.Picture = picture({400, 300}, qRgb(70 + seed * 20, 90, 110)),
                           .Title = QStringLiteral("Толпа %1").arg(seed),
                           .HiddenObjects = QList<HiddenObject>{{int16_t(40 + seed), 40}},
                           .Monsters = monsters,
                           .Exits = exits};
    };
    const bool written = WriteMap(folder, 900, hostile) && WriteMap(folder, 901, quoted) &&
        WriteMap(folder, 902,
                 crowd(1000, 2, {{.X = 390, .Y = 150, .ArrivalX = 200, .ArrivalY = 150, .TargetMap = 904}})) &&
        WriteMap(folder, 903,
                 crowd(700, 3, {{.X = 10, .Y = 150, .ArrivalX = 200, .ArrivalY = 150, .TargetMap = 902}})) &&
        WriteMap(folder, 904,
                 crowd(5, 4,
                       {{.X = 10, .Y = 10, .ArrivalX = 200, .ArrivalY = 150, .TargetMap = 903},
                        {.X = 390, .Y = 290, .ArrivalX = 80, .ArrivalY = 60, .TargetMap = 900, .LevelLimit = 30}}));
    if (!written) {
        std::fprintf(stderr, "site_extra_maps: could not write below %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
