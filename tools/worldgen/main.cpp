#include "tools/worldgen/world_writer.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Writes the sample world below the folder given: <root>/maps and
// <root>/tga/items. The same bytes every run.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: worldgen <root folder>\n");
        return 2;
    }
    const QString root = QDir(args[1]).absolutePath();
    if (!mapview::WriteWorld(root)) {
        std::fprintf(stderr, "worldgen: could not write the world below %s\n", qPrintable(root));
        return 1;
    }
    std::printf("worldgen: sample world written below %s\n", qPrintable(root));
    return 0;
}
