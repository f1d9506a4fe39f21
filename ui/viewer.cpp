#include "ui/viewer.h"

#include "data/folder_watch.h"
#include "data/map_files.h"
#include "data/world_index_builder.h"
#include "ui/form1.h"
#include "ui/map_session.h"
#include "ui/memory_warmup.h"
#include "ui/session_windows.h"
#include "ui/viewer_settings.h"

#include <QFileInfo>

namespace mapview {

// A session left, deleted with deleteLater: Qt runs that only once control
// is back in the loop the call came from, never inside the context menu's or
// the dialog's loop running in the old windows that chose the new folder.
struct Viewer::Retired : QObject {
    using QObject::QObject;
    // Destroyed in reverse: the watch and the windows, which observe the
    // session, before it.
    std::unique_ptr<MapSession> session;
    std::unique_ptr<SessionWindows> windows;
    std::unique_ptr<FolderWatch> watch;
};

Viewer::Viewer(const QString& folder, QObject* parent) : QObject(parent)
{
    start(folder);
}

Viewer::~Viewer() = default;

void Viewer::show()
{
    windows_->main().show();
}

void Viewer::start(const QString& folder)
{
    session_ = std::make_unique<MapSession>(folder);
    // It goes with the session, stopping its worker first.
    new MemoryWarmup(*session_, session_.get());
    windows_ = std::make_unique<SessionWindows>(*session_);
    connect(windows_.get(), &SessionWindows::folderChosen, this, &Viewer::openFolder);
    // Made after the session has read the folder, so that reading it reports
    // nothing; inotify costs nothing until the folder changes.
    watch_ = std::make_unique<FolderWatch>(folder);
    if (!watch_->isWatching())
        watch_.reset();
    else
        connect(watch_.get(), &FolderWatch::changed, this, &Viewer::follow);
}

void Viewer::openFolder(const QString& folder)
{
    if (!QFileInfo(folder).isDir())
        return;
    ViewerSettings().noteFolderOpened(folder);

    // A child, so that one still waiting goes with the viewer.
    auto* old = new Retired(this);
    old->session = std::move(session_);
    old->windows = std::move(windows_);
    old->watch = std::move(watch_);
    // Its index build would go on reading the old folder for nobody; the
    // cancel does not wait for it.
    if (old->session->hasWorldIndex())
        old->session->worldIndex().cancel();
    if (old->watch)
        old->watch->disconnect(this);
    old->windows->disconnect(this);

    start(folder);
    Form1& was = old->windows->main();
    Form1& now = windows_->main();
    const bool shown = was.isVisible();
    if (shown) {
        now.resize(was.size());
        now.move(was.pos());
    }
    windows_->openAsIn(*old->windows);
    if (shown) {
        now.show();
        // Where the old main window had the keys, the new one takes them, so
        // that Ctrl+O works again at once.
        if (was.isActiveWindow())
            now.activateWindow();
    }
    // The new main window shows before the old one closes, so the program
    // never lacks a window and does not quit.
    old->windows->main().close();
    old->deleteLater();
    emit folderOpened(folder);
}

void Viewer::follow(const FolderChanges& changes)
{
    MapSession& session = *session_;
    if (changes.ListChanged || changes.Everything)
        session.refreshCatalogue();
    if (const std::optional<MapNumber> shown = session.shownNumber()) {
        // A removed map keeps showing until another is chosen: there is
        // nothing to read it from.
        const bool touched = changes.Everything || changes.Maps.contains(*shown);
        if (touched && QFileInfo(MapFilePath(session.dataFolder(), *shown, MapFile::Picture)).isFile())
            session.reloadShownMap();
    }
    // Only an index someone asked for is kept up to date; a new build keeps
    // the maps whose files are unchanged.
    if (session.hasWorldIndex() && session.worldIndex().hasIndex())
        session.worldIndex().start();
}

} // namespace mapview
