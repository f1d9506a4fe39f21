#include "ui/session_windows.h"

#include "ui/atlas_window.h"
#include "ui/form1.h"
#include "ui/map_session.h"
#include "ui/search_window.h"
#include "ui/viewer_settings.h"
#include "ui/whole_map_window.h"
#include "ui/world_map_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>

namespace mapview {

namespace {

// The property that marks the actions a window's context menu lists.
constexpr char kSessionMenuProperty[] = "mapviewSessionMenu";

// The platform's keys for a standard action, with the ones the viewer has
// always answered to.
QList<QKeySequence> StandardKeys(QKeySequence::StandardKey standard, const QKeySequence& always)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    if (!keys.contains(always))
        keys.prepend(always);
    return keys;
}

// A row of the table for a window class T made on the session, with what
// else it needs wired once made.
template <typename T>
SessionWindows::View ViewOf(QString title, QList<QKeySequence> keys, QString placeKey, WindowPlaceKeeper::Keep keep,
                            std::function<void(T&, SessionWindows&)> wire = {})
{
    return {.Title = std::move(title),
            .Keys = std::move(keys),
            .PlaceKey = std::move(placeKey),
            .Keep = keep,
            .Type = &T::staticMetaObject,
            .Make =
                [wire](SessionWindows& windows) {
                    auto window = std::make_unique<T>(windows.session());
                    if (wire)
                        wire(*window, windows);
                    return std::unique_ptr<QWidget>(std::move(window));
                },
            .Open = [](QWidget& window) { static_cast<T&>(window).open(); }};
}

} // namespace

SessionWindows::SessionWindows(MapSession& session, QObject* parent) : QObject(parent), session_(session)
{
    using Keep = WindowPlaceKeeper::Keep;
    // The views, in the order of their actions in every menu.
    views_ = {
        // Its size follows its map each time it opens; only its place is kept.
        ViewOf<WholeMapWindow>(tr("Вся карта"), {QKeySequence(Qt::CTRL | Qt::Key_M)}, QStringLiteral("wholeMap"),
                               Keep::PositionOnly),
        ViewOf<AtlasWindow>(tr("Атлас мира"), StandardKeys(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)),
                            QStringLiteral("atlas"), Keep::PositionAndSize),
        ViewOf<SearchWindow>(tr("Поиск по миру"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
                             QStringLiteral("search"), Keep::PositionAndSize,
                             [](SearchWindow& search, SessionWindows& windows) {
                                 connect(&search, &SearchWindow::wholeMapRequested, &windows,
                                         &SessionWindows::showWholeMap);
                             }),
        ViewOf<WorldMapWindow>(tr("Карта мира"), {QKeySequence(Qt::CTRL | Qt::Key_G)}, QStringLiteral("worldMap"),
                               Keep::PositionAndSize),
    };
    byView_.assign(views_.size(), nullptr);

    for (std::size_t row = 0; row < views_.size(); ++row)
        addAction(views_[row].Title, views_[row].Keys, [this, row] { showView(row); });
    const auto separator = [this] {
        auto* line = new QAction(this);
        line->setSeparator(true);
        line->setProperty(kSessionMenuProperty, true);
        menuActions_.append(line);
        actions_.append(line);
    };
    separator();
    back_ = addAction(tr("Назад"), QKeySequence::keyBindings(QKeySequence::Back), [this] { session_.goBack(); });
    forward_ =
        addAction(tr("Вперёд"), QKeySequence::keyBindings(QKeySequence::Forward), [this] { session_.goForward(); });
    const auto followHistory = [this] {
        back_->setEnabled(session_.canGoBack());
        forward_->setEnabled(session_.canGoForward());
    };
    followHistory();
    connect(&session_, &MapSession::historyChanged, this, followHistory);
    separator();
    QAction* openFolder =
        addAction(tr("Открыть папку…"), QKeySequence::keyBindings(QKeySequence::Open), [this] { chooseFolder(); });
    chooseFolder_ = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, tr("Открыть папку с картами"), start);
    };

    auto main = std::make_unique<Form1>(session_);
    main_ = main.get();
    windows_.push_back(std::move(main));
    WindowPlaceKeeper::install(main_, QStringLiteral("main"), WindowPlaceKeeper::Keep::PositionAndSize);
    // Owned by the main window; asked for the settings' folders as it opens,
    // so that it lists what another window or run opened since.
    recentFolders_ = new QMenu(tr("Недавние папки"), main_);
    connect(recentFolders_, &QMenu::aboutToShow, this, [this] {
        recentFolders_->clear();
        const QStringList folders = ViewerSettings().recentFolders();
        for (const QString& folder : folders) {
            QAction* recent = recentFolders_->addAction(QDir::toNativeSeparators(folder));
            connect(recent, &QAction::triggered, this, [this, folder] { emit folderChosen(folder); });
        }
        if (folders.isEmpty())
            recentFolders_->addAction(tr("Нет недавних папок"))->setEnabled(false);
    });
    recentFolders_->menuAction()->setProperty(kSessionMenuProperty, true);
    menuActions_.append(recentFolders_->menuAction());
    connect(main_, &Form1::openFolderAsked, openFolder, &QAction::trigger);
    main_->addCanvasActions(menuActions_);
    adopt(*main_);
    // The mouse's back and forward buttons reach whatever widget lies under
    // the pointer, which seldom passes them on to its window; the main
    // window's closing comes this way too.
    qApp->installEventFilter(this);
}

SessionWindows::~SessionWindows()
{
    // The later windows may observe what the earlier ones made (the main
    // window's menu); the main window, made first, goes last.
    while (!windows_.empty())
        windows_.pop_back();
}

QAction* SessionWindows::addAction(const QString& text, const QList<QKeySequence>& keys,
                                   std::function<void()> triggered)
{
    auto* action = new QAction(text, this);
    action->setShortcuts(keys);
    action->setProperty(kSessionMenuProperty, true);
    connect(action, &QAction::triggered, this, std::move(triggered));
    actions_.append(action);
    menuActions_.append(action);
    return action;
}

void SessionWindows::adopt(QWidget& window)
{
    window.addActions(actions_);
}

QList<QAction*> SessionWindows::menuActionsOf(const QWidget& window)
{
    QList<QAction*> listed;
    for (QAction* action : window.actions()) {
        if (action->property(kSessionMenuProperty).toBool())
            listed.append(action);
    }
    return listed;
}

QWidget* SessionWindows::made(const QMetaObject* type) const
{
    for (std::size_t row = 0; row < views_.size(); ++row) {
        if (views_[row].Type == type)
            return byView_[row];
    }
    return nullptr;
}

void SessionWindows::showView(const QMetaObject* type)
{
    for (std::size_t row = 0; row < views_.size(); ++row) {
        if (views_[row].Type == type)
            return showView(row);
    }
}

void SessionWindows::showView(std::size_t row)
{
    const View& view = views_[row];
    if (!byView_[row]) {
        std::unique_ptr<QWidget> window = view.Make(*this);
        WindowPlaceKeeper::install(window.get(), view.PlaceKey, view.Keep);
        adopt(*window);
        byView_[row] = window.get();
        windows_.push_back(std::move(window));
    }
    view.Open(*byView_[row]);
}

WholeMapWindow* SessionWindows::wholeMap() const
{
    return window<WholeMapWindow>();
}

AtlasWindow* SessionWindows::atlas() const
{
    return window<AtlasWindow>();
}

SearchWindow* SessionWindows::search() const
{
    return window<SearchWindow>();
}

WorldMapWindow* SessionWindows::worldMap() const
{
    return window<WorldMapWindow>();
}

void SessionWindows::showWholeMap()
{
    show<WholeMapWindow>();
}

void SessionWindows::showAtlas()
{
    show<AtlasWindow>();
}

void SessionWindows::showSearch()
{
    show<SearchWindow>();
}

void SessionWindows::showWorldMap()
{
    show<WorldMapWindow>();
}

void SessionWindows::openAsIn(const SessionWindows& other)
{
    // In the order the other session opened them, so that the one opened
    // last lies on top again.
    for (const std::unique_ptr<QWidget>& window : other.windows_) {
        if (window.get() == other.main_ || !window->isVisible())
            continue;
        showView(window->metaObject());
    }
}

void SessionWindows::chooseFolder()
{
    // The dialog starts beside the folder shown: a game's folders are usually
    // siblings.
    const QString folder = chooseFolder_(main_, QFileInfo(session_.dataFolder()).absolutePath());
    if (!folder.isEmpty())
        emit folderChosen(folder);
}

bool SessionWindows::isOurs(const QWidget* window) const
{
    return std::any_of(windows_.begin(), windows_.end(),
                       [window](const std::unique_ptr<QWidget>& ours) { return ours.get() == window; });
}

bool SessionWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if ((button == Qt::BackButton || button == Qt::ForwardButton) &&
            isOurs(static_cast<QWidget*>(watched)->window())) {
            if (button == Qt::BackButton)
                session_.goBack();
            else
                session_.goForward();
            return true;
        }
    }
    // Left open, another window would keep the program running, and the
    // atlas's index reading, after the main window is gone.
    if (watched == main_ && event->type() == QEvent::Close) {
        for (const std::unique_ptr<QWidget>& window : windows_) {
            if (window.get() != main_)
                window->close();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mapview
