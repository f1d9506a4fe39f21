#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace mapview {

// The folder of the program as it was started, with symlinks left as they
// are, so that a symlink or a copy placed in a game folder names that folder:
// argv[0] with a slash names the started file itself (relative to the
// current folder); a bare name is looked up in PATH as the shell did (an
// empty entry is the current folder). Nothing when argv[0] names no
// executable regular file that way.
std::optional<QString> StartedProgramFolder(const QString& argv0, const QString& path, const QString& currentFolder);

// The current folder as the shell names it: PWD when it is an absolute,
// clean name of the current folder, as `pwd` does; otherwise the resolved
// name. `mapviewer .` in a symlinked maps folder then finds the items beside
// the symlink, not beside its target.
QString CurrentFolder(const QByteArray& pwd);

} // namespace mapview
