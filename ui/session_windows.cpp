#include "ui/session_windows.h"

#include "ui/atlas_window.h"
#include "ui/form1.h"
#include "ui/map_session.h"
#include "ui/search_window.h"
#include "ui/viewer_settings.h"
#include "ui/whole_map_window.h"
#include "ui/world_map_window.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>

namespace mapview {

namespace {

// The platform's keys for a standard action, with the ones the viewer has
// always answered to.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey standard, const QKeySequence& always)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    if (!keys.contains(always))
        keys.prepend(always);
    return keys;
}

} // namespace

SessionWindows::SessionWindows(MapSession& session, QObject* parent) : QObject(parent), session_(session)
{
    QAction* wholeMap =
        addAction(QStringLiteral("Вся карта"), {QKeySequence(Qt::CTRL | Qt::Key_M)}, &SessionWindows::showWholeMap);
    addAction(QStringLiteral("Атлас мира"), StandardKeys(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)),
              &SessionWindows::showAtlas);
    addAction(QStringLiteral("Поиск по миру"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
              &SessionWindows::showSearch);
    addAction(QStringLiteral("Карта мира"), {QKeySequence(Qt::CTRL | Qt::Key_G)}, &SessionWindows::showWorldMap);
    QAction* openFolder = addAction(QStringLiteral("Открыть папку…"), QKeySequence::keyBindings(QKeySequence::Open),
                                    &SessionWindows::chooseFolder);
    chooseFolder_ = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QStringLiteral("Открыть папку с картами"), start);
    };

    main_ = std::make_unique<Form1>(session_);
    WindowPlaceKeeper::install(main_.get(), QStringLiteral("main"), WindowPlaceKeeper::Keep::PositionAndSize);
    // Owned by the main window; asked for the settings' folders as it opens,
    // so that it lists what another window or run opened since.
    recentFolders_ = new QMenu(QStringLiteral("Недавние папки"), main_.get());
    connect(recentFolders_, &QMenu::aboutToShow, this, [this] {
        recentFolders_->clear();
        const QStringList folders = ViewerSettings().recentFolders();
        for (const QString& folder : folders) {
            QAction* recent = recentFolders_->addAction(QDir::toNativeSeparators(folder));
            connect(recent, &QAction::triggered, this, [this, folder] { emit folderChosen(folder); });
        }
        if (folders.isEmpty())
            recentFolders_->addAction(QStringLiteral("Нет недавних папок"))->setEnabled(false);
    });
    connect(main_.get(), &Form1::openFolderAsked, openFolder, &QAction::trigger);
    main_->addCanvasActions({wholeMap, openFolder, recentFolders_->menuAction()});
    main_->installEventFilter(this);
    adopt(*main_);
}

SessionWindows::~SessionWindows()
{
    // The other windows observe the main window's session too; they go first.
    search_.reset();
    worldMap_.reset();
    atlas_.reset();
    wholeMap_.reset();
    main_.reset();
}

QAction* SessionWindows::addAction(const QString& text, const QList<QKeySequence>& keys, void (SessionWindows::*show)())
{
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    connect(action, &QAction::triggered, this, show);
    actions_.append(action);
    return action;
}

void SessionWindows::adopt(QWidget& window)
{
    window.addActions(actions_);
}

void SessionWindows::showWholeMap()
{
    if (!wholeMap_) {
        wholeMap_ = std::make_unique<WholeMapWindow>(session_);
        // Its size follows its map each time it opens; only its place is kept.
        WindowPlaceKeeper::install(wholeMap_.get(), QStringLiteral("wholeMap"), WindowPlaceKeeper::Keep::PositionOnly);
        adopt(*wholeMap_);
    }
    wholeMap_->open();
}

void SessionWindows::showAtlas()
{
    if (!atlas_) {
        atlas_ = std::make_unique<AtlasWindow>(session_);
        WindowPlaceKeeper::install(atlas_.get(), QStringLiteral("atlas"), WindowPlaceKeeper::Keep::PositionAndSize);
        adopt(*atlas_);
    }
    atlas_->open();
}

void SessionWindows::showSearch()
{
    if (!search_) {
        search_ = std::make_unique<SearchWindow>(session_);
        WindowPlaceKeeper::install(search_.get(), QStringLiteral("search"), WindowPlaceKeeper::Keep::PositionAndSize);
        adopt(*search_);
        connect(search_.get(), &SearchWindow::wholeMapRequested, this, &SessionWindows::showWholeMap);
    }
    search_->open();
}

void SessionWindows::showWorldMap()
{
    if (!worldMap_) {
        worldMap_ = std::make_unique<WorldMapWindow>(session_);
        WindowPlaceKeeper::install(worldMap_.get(), QStringLiteral("worldMap"),
                                   WindowPlaceKeeper::Keep::PositionAndSize);
        adopt(*worldMap_);
    }
    worldMap_->open();
}

void SessionWindows::openAsIn(const SessionWindows& other)
{
    if (other.wholeMap_ && other.wholeMap_->isVisible())
        showWholeMap();
    if (other.atlas_ && other.atlas_->isVisible())
        showAtlas();
    if (other.worldMap_ && other.worldMap_->isVisible())
        showWorldMap();
    if (other.search_ && other.search_->isVisible())
        showSearch();
}

void SessionWindows::chooseFolder()
{
    // The dialog starts beside the folder shown: a game's folders are usually
    // siblings.
    const QString folder = chooseFolder_(main_.get(), QFileInfo(session_.dataFolder()).absolutePath());
    if (!folder.isEmpty())
        emit folderChosen(folder);
}

bool SessionWindows::eventFilter(QObject* watched, QEvent* event)
{
    // Left open, another window would keep the program running, and the
    // atlas's index reading, after the main window is gone.
    if (watched == main_.get() && event->type() == QEvent::Close) {
        if (wholeMap_)
            wholeMap_->close();
        if (atlas_)
            atlas_->close();
        if (search_)
            search_->close();
        if (worldMap_)
            worldMap_->close();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mapview
