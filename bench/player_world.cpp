// Writes the folders that bench/player_bench shows in the real viewer.
//
//   mapview_player_world loads FOLDER COPIES
//       COPIES + 1 typical maps numbered 100.. and as many largest maps
//       numbered 200.., so File1 lists every typical map before every largest
//       one and Down walks them in turn. Prints the picture file of each kind,
//       one per line, typical first.
//   mapview_player_world catalogue FOLDER COUNT
//       COUNT maps with tiny pictures and titles, for start-up.

#include "bench/bench_world.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace mapview;
using namespace mapview::bench;

namespace {

constexpr MapNumber kFirstTypical = 100;
constexpr MapNumber kFirstLargest = 200;
// Three-digit numbers keep File1's text order the numeric order.
constexpr int kMostCopies = 99;

constexpr MapFile kEveryFile[] = {MapFile::Picture, MapFile::Title, MapFile::HiddenObjects, MapFile::Monsters,
                                  MapFile::Exits};

// The other maps of a kind are hard links to the first: the same bytes, in
// the page cache once, as they are for the floor that decodes that file.
bool LinkCopies(const QString& folder, MapNumber first, int copies)
{
    for (int i = 1; i <= copies; ++i) {
        const auto n = static_cast<MapNumber>(first + i);
        for (MapFile file : kEveryFile) {
            const QByteArray from = QFile::encodeName(MapFilePath(folder, first, file));
            const QByteArray to = QFile::encodeName(MapFilePath(folder, n, file));
            if (::link(from.constData(), to.constData()) != 0 &&
                !QFile::copy(MapFilePath(folder, first, file), MapFilePath(folder, n, file))) {
                std::fprintf(stderr, "mapview_player_world: cannot write %s: %s\n", to.constData(),
                             std::strerror(errno));
                return false;
            }
        }
    }
    return true;
}

bool WriteKind(const QString& folder, MapNumber first, int copies, const MapContents& map)
{
    WriteMap(folder, first, map);
    for (MapFile file : kEveryFile) {
        if (!QFile::exists(MapFilePath(folder, first, file))) {
            std::fprintf(stderr, "mapview_player_world: cannot write %s\n",
                         qPrintable(MapFilePath(folder, first, file)));
            return false;
        }
    }
    if (!LinkCopies(folder, first, copies))
        return false;
    std::printf("%s\n", qPrintable(MapFilePath(folder, first, MapFile::Picture)));
    return true;
}

int Usage()
{
    std::fputs("usage: mapview_player_world loads FOLDER COPIES\n"
               "       mapview_player_world catalogue FOLDER COUNT\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    // The pictures are QImages; no window is opened.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 4)
        return Usage();
    const QString folder = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    bool ok = false;
    const int count = QByteArray(argv[3]).toInt(&ok);
    if (!ok || !QDir().mkpath(folder))
        return Usage();

    if (std::strcmp(argv[1], "loads") == 0) {
        if (count < 1 || count > kMostCopies)
            return Usage();
        return WriteKind(folder, kFirstTypical, count, TypicalMap()) &&
                WriteKind(folder, kFirstLargest, count, LargestMap())
            ? 0
            : 1;
    }
    if (std::strcmp(argv[1], "catalogue") == 0) {
        if (count < 1 || count > 32767)
            return Usage();
        const QStringList titles = WriteCatalogueFolder(folder, count);
        return titles.size() == count && QFile::exists(titles.last()) ? 0 : 1;
    }
    return Usage();
}
