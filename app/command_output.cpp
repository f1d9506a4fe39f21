/*
 * Holds the output and lookup helpers that the command-line modes share. Messages and reading
 * progress go to standard error and only WriteResult writes to standard output, so a piped result
 * stays free of them. KnowsMap asks the index first and the files on disk last.
 */
#include "app/command_output.h"

#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace mapview {

void Message(const QString& text)
{
    std::fputs(("mapviewer: " + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
}

QString Quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool WriteResult(const QByteArray& bytes)
{
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
    // Output is buffered, so a full disk may show only at the flush. It runs even after a short
    // write.
    if (std::fflush(stdout) == 0 && written)
        return true;
    Message(CommandLineText::tr("the result could not be written to standard output"));
    return false;
}

std::optional<WorldIndex> ReadWorld(const QString& folder)
{
    WorldIndexHooks hooks;
    if (::isatty(STDERR_FILENO)) {
        hooks.Progress = [](int done, int total) {
            const QString line = CommandLineText::tr("reading maps %1/%2").arg(done).arg(total);
            // The carriage return redraws the same line; the line break comes only with the last
            // map, at 3/3 for three maps.
            std::fprintf(stderr, "\rmapviewer: %s", line.toUtf8().constData());
            if (done == total)
                std::fputc('\n', stderr);
        };
    }
    return BuildWorldIndex(folder, nullptr, hooks);
}

bool KnowsMap(const WorldIndex& index, const QString& dataFolder, MapNumber n)
{
    if (index.listed(n) || !index.exitsOf(n).isEmpty())
        return true;
    const auto leadsHere = [n](const QList<ExitEntry>& exits) {
        return std::any_of(exits.cbegin(), exits.cend(), [n](const ExitEntry& exit) { return exit.TargetMap == n; });
    };
    // Exits of other maps count too: a map that is only a target is known.
    for (const WorldMap& map : index.Maps) {
        if (leadsHere(map.Exits))
            return true;
    }
    for (const UnlistedMap& map : index.Unlisted) {
        if (map.Number == n || leadsHere(map.Exits))
            return true;
    }
    // A title or a monster file alone still makes a map of it.
    for (MapFile file : {MapFile::Picture, MapFile::Title, MapFile::HiddenObjects, MapFile::Monsters, MapFile::Exits}) {
        if (QFileInfo::exists(MapFilePath(dataFolder, n, file)))
            return true;
    }
    return false;
}

QString NoMapText(MapNumber n)
{
    return CommandLineText::tr("no map %1").arg(n);
}

} // namespace mapview
