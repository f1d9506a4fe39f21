#include "ui/session_windows.h"

#include "ui/atlas_window.h"
#include "ui/form1.h"
#include "ui/map_session.h"
#include "ui/search_window.h"
#include "ui/whole_map_window.h"
#include "ui/world_map_window.h"

#include <QAction>
#include <QEvent>
#include <QKeySequence>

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

    main_ = std::make_unique<Form1>(session_);
    main_->addCanvasActions({wholeMap});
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
        adopt(*wholeMap_);
    }
    wholeMap_->open();
}

void SessionWindows::showAtlas()
{
    if (!atlas_) {
        atlas_ = std::make_unique<AtlasWindow>(session_);
        adopt(*atlas_);
    }
    atlas_->open();
}

void SessionWindows::showSearch()
{
    if (!search_) {
        search_ = std::make_unique<SearchWindow>(session_);
        adopt(*search_);
        connect(search_.get(), &SearchWindow::wholeMapRequested, this, &SessionWindows::showWholeMap);
    }
    search_->open();
}

void SessionWindows::showWorldMap()
{
    if (!worldMap_) {
        worldMap_ = std::make_unique<WorldMapWindow>(session_);
        adopt(*worldMap_);
    }
    worldMap_->open();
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
