/*
 * Chooses the data folder by fixed precedence, with the disk questions passed in as functions. The
 * command-line rule tries the current folder and then falls back on the window's rule.
 */
#include "app/startup_folder.h"

#include "data/regular_file.h"

#include <QFileInfo>

namespace mapview {

FolderFacts FolderFactsOnDisk()
{
    return {.HoldsMaps =
                [](const QString& folder) { return !FileNamesEndingIn(folder, QLatin1StringView(".full")).isEmpty(); },
            .IsFolder = [](const QString& folder) { return QFileInfo(folder).isDir(); }};
}

QString StartupFolder(const std::optional<QString>& given, const QString& programFolder, const QString& lastFolder,
                      const FolderFacts& facts)
{
    if (given)
        return *given;
    if (facts.HoldsMaps(programFolder))
        return programFolder;
    if (!lastFolder.isEmpty() && facts.IsFolder(lastFolder))
        return lastFolder;
    // Returned even without maps, so callers can't take the result as proof of any.
    return programFolder;
}

CommandLineFolderChoice CommandLineFolder(const QString& currentFolder, const QString& programFolder,
                                          const QString& lastFolder, const FolderFacts& facts)
{
    if (facts.HoldsMaps(currentFolder))
        return {currentFolder, true};
    const QString folder = StartupFolder(std::nullopt, programFolder, lastFolder, facts);
    // Asked of the chosen folder because the last folder is accepted for merely existing, and the
    // program's folder may be empty of maps.
    return {folder, facts.HoldsMaps(folder)};
}

} // namespace mapview
