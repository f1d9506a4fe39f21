#include "tools/map_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

// Adds to a world below ROOT (ROOT/maps, as worldgen writes it) two maps whose
// titles are markup, joined to map 1 by exits, so that a page that put a title
// into HTML would show it as markup or run it:
//   900 "<img src=x onerror=alert(1)>"  exits to 901 and to 1
//   901 "\"&'<b>ж</b>"                   an exit back to 900
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: site_hostile_maps ROOT\n", stderr);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("maps"));
    using namespace mapview;

    const auto picture = [](QSize size, QRgb colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const MonsterEntry monster{.Kind = 3, .HP = 40, .X = 60, .Y = 50, .Attack = 7, .Defence = 5, .Resist = 2,
                               .AttackRange = 1, .Experience = 12, .RarItem = 0, .Guard = 1};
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
    if (!WriteMap(folder, 900, hostile) || !WriteMap(folder, 901, quoted)) {
        std::fprintf(stderr, "site_hostile_maps: could not write below %s\n", qPrintable(folder));
        return 1;
    }
    return 0;
}
