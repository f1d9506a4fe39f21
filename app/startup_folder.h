#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace mapview {

// What the start-up rule asks of the disk; tests answer for it.
struct FolderFacts {
    std::function<bool(const QString&)> HoldsMaps;
    std::function<bool(const QString&)> IsFolder;
};

// Looks at the disk: a folder holds maps when it lists a picture file, as
// the map list would show it.
FolderFacts FolderFactsOnDisk();

// The folder the window opens on: FOLDER when given; the program's folder
// (as it was started: see StartedProgramFolder) when it holds maps, the
// drop-in use; the folder opened last, while it is still a folder; and
// failing all, the program's folder. The disk is asked only what the answer
// needs, so a given FOLDER costs nothing.
QString StartupFolder(const std::optional<QString>& given, const QString& programFolder, const QString& lastFolder,
                      const FolderFacts& facts);

// The folder the command-line modes work on without FOLDER: the current
// folder when it holds maps, as in `cd maps && mapviewer --atlas`; then the
// window's rule. Whether the folder chosen holds maps comes with it: an empty
// answer read from the wrong folder would pass for a world without maps.
struct CommandLineFolderChoice {
    QString Folder;
    bool HoldsMaps = false;
};
CommandLineFolderChoice CommandLineFolder(const QString& currentFolder, const QString& programFolder,
                                          const QString& lastFolder, const FolderFacts& facts);

} // namespace mapview
