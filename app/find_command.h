#pragma once

#include "data/map_files.h"
#include "data/world_search.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mapview {

struct CommandLine;

// mapviewer [FOLDER] --find monsters|exits|hidden [filters]
//           [--from N [--no-items] [--no-level-limits]] [--json]
struct FindRequest {
    QString DataFolder; // absolute and cleaned
    SearchQuery Query;
    std::optional<SearchStart> Start; // from --from
    bool Json = false;
};

// Whether the arguments ask for --find (in any of the forms the parser takes),
// before a "--" that ends the options.
bool AsksToFind(const QStringList& arguments);
// The command line of a search: the search's own options are taken here and
// the rest (FOLDER, --help, --version, anything unknown) goes through
// ParseCommandLine, so a folder is checked and a refusal worded as for every
// other command.
CommandLine ParseFindCommandLine(const QStringList& arguments, const QString& currentFolder);

// Prints one result per line, tab-separated, or a JSON array; progress and
// messages on standard error. Returns 0 with results, 1 with none, 2 for a
// --from map the world does not hold or a failure.
int RunFind(const FindRequest& request);

} // namespace mapview
