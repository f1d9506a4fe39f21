#pragma once

#include "app/find_command.h"
#include "app/render_command.h"
#include "app/site_command.h"
#include "app/world_commands.h"
#include "app/world_graph_command.h"
#include "app/world_layout_command.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace mapview {

enum class Action {
    ShowWindow,
    Render,
    Route,
    Atlas,
    Find,
    WorldGraph,
    WorldLayout,
    WorldPicture,
    Site,
    PrintHelp,
    PrintVersion,
    Refuse
};

// What the command line asks for, every value checked.
struct CommandLine {
    Action Do = Action::ShowWindow;
    // FOLDER made absolute and cleaned, symlinks left as written, and known
    // to be a folder; nothing when it was not given.
    std::optional<QString> DataFolder;
    RenderRequest Render; // for Action::Render; and so on
    RouteRequest Route;
    AtlasRequest Atlas;
    FindRequest Find;
    WorldGraphRequest WorldGraph;
    WorldLayoutRequest WorldLayout;
    WorldPictureRequest WorldPicture;
    SiteRequest Site;
    // Qt's own options with their values as given ("-session", "1a2b"), for
    // the window: QApplication takes them from the same arguments. The
    // command-line modes refuse them.
    QStringList QtOptions;
    // The help or the version for standard output, or for Action::Refuse the
    // one-line reason for standard error (without its line break).
    QString Text;

    // Every request works on this folder.
    void setDataFolder(const QString& folder);
};

// Refusals both parsers give.
QString OneModeAtATime();
QString QtOptionWithoutWindow(const QString& option);

// arguments as main received them, the program's name first. Nothing is run
// and no window system is touched: help, version and refusals are answered
// from here, so they work without a display.
CommandLine ParseCommandLine(const QStringList& arguments, const QString& currentFolder);

} // namespace mapview
