#include "app/command_line.h"
#include "app/command_output.h"
#include "app/find_command.h"
#include "app/program_folder.h"
#include "app/quit_on_signals.h"
#include "app/render_command.h"
#include "app/site_command.h"
#include "app/startup_folder.h"
#include "app/world_commands.h"
#include "app/world_graph_command.h"
#include "app/world_layout_command.h"
#include "data/world_index_builder.h"
#include "translations/language.h"
#include "ui/app_icon.h"
#include "ui/viewer.h"
#include "ui/viewer_settings.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace {

// Asked only once an application object exists: the last resort, the
// resolved executable's folder, comes from Qt.
QString DefaultDataFolder(const QString& argv0, const QString& currentFolder)
{
    return mapview::StartedProgramFolder(argv0, qEnvironmentVariable("PATH"), currentFolder)
        .value_or(QCoreApplication::applicationDirPath());
}

} // namespace

int main(int argc, char* argv[])
{
    using mapview::Action;
    QCoreApplication::setApplicationName(QStringLiteral("mapviewer"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MAPVIEWER_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString currentFolder = mapview::CurrentFolder(qgetenv("PWD"));

    // Everything but the window is answered before any window system is
    // touched, so it works without a display. The command line speaks the
    // desktop's language from the start: its translators, and Qt's for the
    // parser's own messages, need an application object.
    std::optional<QCoreApplication> commandLineApp(std::in_place, argc, argv);
    mapview::InstallDesktopTranslations(*commandLineApp, mapview::Audience::CommandLine);
    mapview::CommandLine command = mapview::ParseCommandLine(arguments, currentFolder);
    switch (command.Do) {
    case Action::PrintHelp:
    case Action::PrintVersion:
        std::fputs(command.Text.toLocal8Bit().constData(), stdout);
        return 0;
    case Action::Refuse:
        std::fputs((command.Text + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 2;
    case Action::ShowWindow: {
        // One application object at a time; the window's speaks the
        // window's language.
        commandLineApp.reset();
        QApplication app(argc, argv);
        mapview::InstallDesktopTranslations(app, mapview::Audience::Window);
        // Before any window: a signal from now on ends the program as
        // closing it would.
        const mapview::QuitOnSignals quitOnSignals;
        QGuiApplication::setDesktopFileName(QStringLiteral(MAPVIEWER_APP_ID));
        QApplication::setWindowIcon(mapview::ApplicationIcon());
        mapview::ViewerSettings settings;
        const QString folder =
            mapview::StartupFolder(command.DataFolder, DefaultDataFolder(arguments.value(0), currentFolder),
                                   settings.lastFolder(), mapview::FolderFactsOnDisk());
        if (command.DataFolder)
            settings.noteFolderOpened(folder);
        int status = 0;
        {
            mapview::Viewer viewer(folder);
            viewer.show();
            status = app.exec();
        }
        // The builds the viewer cancelled stop before their next map.
        mapview::WorldIndexBuilder::joinCancelledBuilds();
        return status;
    }
    case Action::Render:
    case Action::Route:
    case Action::Atlas:
    case Action::Find:
    case Action::WorldGraph:
    case Action::WorldLayout:
    case Action::WorldPicture:
    case Action::Site:
        break;
    }
    if (!command.DataFolder) {
        const mapview::CommandLineFolderChoice chosen =
            mapview::CommandLineFolder(currentFolder, DefaultDataFolder(arguments.value(0), currentFolder),
                                       mapview::ViewerSettings().lastFolder(), mapview::FolderFactsOnDisk());
        if (!chosen.HoldsMaps) {
            mapview::Message(mapview::CommandLineText::tr("no maps in '%1' (give the map folder: mapviewer FOLDER ...)")
                                 .arg(chosen.Folder));
            return 2;
        }
        command.setDataFolder(chosen.Folder);
    }
    if (command.Do == Action::Render)
        return mapview::RunRender(command.Render);
    if (command.Do == Action::Route)
        return mapview::RunRoute(command.Route);
    if (command.Do == Action::Find)
        return mapview::RunFind(command.Find);
    if (command.Do == Action::WorldGraph)
        return mapview::RunWorldGraph(command.WorldGraph);
    if (command.Do == Action::WorldLayout)
        return mapview::RunWorldLayout(command.WorldLayout);
    if (command.Do == Action::WorldPicture)
        return mapview::RunWorldPicture(command.WorldPicture);
    if (command.Do == Action::Site)
        return mapview::RunSite(command.Site);
    return mapview::RunAtlas(command.Atlas);
}
