#include "tools/worldgen/world_writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <cstdio>

// Writes the sample world below the folder given: <root>/maps and
// <root>/tga/items. The same bytes every run.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("worldgen"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes the sample world below ROOT: ROOT/maps and ROOT/tga/items, the same bytes every run."));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("ROOT"), QStringLiteral("the folder to write the world below"));
    // An option is never taken for the folder: "--help" once wrote a world
    // into a folder of that name.
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "worldgen: %s\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() != 1) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    const QString root = QDir(folders.first()).absolutePath();
    if (!mapview::WriteWorld(root)) {
        std::fprintf(stderr, "worldgen: could not write the world below %s\n", qPrintable(root));
        return 1;
    }
    std::printf("worldgen: sample world written below %s\n", qPrintable(root));
    return 0;
}
