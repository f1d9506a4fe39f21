/*
 * Keeps the recent folders and the windows' places in one QSettings file. ViewerSettings has no
 * state of its own: each call opens the store afresh, and the two writing calls sync it before
 * they return. WindowPlaceKeeper sits on a window as an event filter; moves and resizes restart a
 * timer, whose end writes the place through ViewerSettings, and hiding the window writes at once
 * what is still pending.
 */
#include "ui/viewer_settings.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

namespace mapview {

namespace {

const QString kRecent = QStringLiteral("folders/recent");
const QString kLast = QStringLiteral("folders/last");

// The same file for every instance and whatever the application object is
// called: organisation and application both "mapviewer".
QSettings Store()
{
    // QSettings cannot be copied; returning it works because the object is built directly in the
    // caller's place, so keep it a single return expression.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("mapviewer"),
                     QStringLiteral("mapviewer"));
}

// Gives one spelling to a folder, so that equal paths compare equal as text: "/games/a/../b/"
// becomes "/games/b". Symbolic links are not resolved, so a folder reached through one counts as
// another.
QString Clean(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

bool IsFolder(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

// For the key "main" and "position" this gives "windows/main/position". Changing the form loses
// the places already saved.
QString WindowKey(const QString& key, const char* what)
{
    return QStringLiteral("windows/") + key + QLatin1Char('/') + QLatin1String(what);
}

} // namespace

QString ViewerSettings::filePath()
{
    return Store().fileName();
}

// Filters while reading and leaves the stored list as it is; folders that are gone leave the file
// at the next noteFolderOpened().
QStringList ViewerSettings::recentFolders() const
{
    QStringList folders;
    for (const QString& folder : Store().value(kRecent).toStringList()) {
        if (IsFolder(folder) && !folders.contains(folder))
            folders.append(folder);
        if (folders.size() == kMaxRecentFolders)
            break;
    }
    return folders;
}

QString ViewerSettings::lastFolder() const
{
    const QString folder = Store().value(kLast).toString();
    return IsFolder(folder) ? folder : QString();
}

// Puts the folder in front and appends the others in their order: with A, B, C stored, opening B
// stores B, A, C. With eight live folders stored, a ninth pushes out the oldest.
void ViewerSettings::noteFolderOpened(const QString& folder)
{
    const QString opened = Clean(folder);
    QStringList folders{opened};
    for (const QString& earlier : recentFolders()) {
        if (earlier != opened && folders.size() < kMaxRecentFolders)
            folders.append(earlier);
    }
    QSettings store = Store();
    store.setValue(kRecent, folders);
    store.setValue(kLast, opened);
    store.sync();
}

std::optional<QPoint> ViewerSettings::windowPosition(const QString& key) const
{
    const QVariant value = Store().value(WindowKey(key, "position"));
    // No check on the coordinates: negative ones are normal on a screen left of or above the main
    // one.
    return value.canConvert<QPoint>() && value.isValid() ? std::optional(value.toPoint()) : std::nullopt;
}

std::optional<QSize> ViewerSettings::windowSize(const QString& key) const
{
    const QSize size = Store().value(WindowKey(key, "size")).toSize();
    // A missing entry reads as an invalid size. A size of 0 by 0 is valid to Qt, hence the second
    // test.
    return size.isValid() && !size.isEmpty() ? std::optional(size) : std::nullopt;
}

void ViewerSettings::setWindowPlace(const QString& key, const QPoint& position, const std::optional<QSize>& size)
{
    QSettings store = Store();
    store.setValue(WindowKey(key, "position"), position);
    // Without a size, one stored earlier under the key stays untouched.
    if (size)
        store.setValue(WindowKey(key, "size"), *size);
    store.sync();
}

// The window owns the keeper as its child, so callers must not delete it. The filter goes in after
// restore(), so that the keeper does not see the moves it makes itself.
WindowPlaceKeeper* WindowPlaceKeeper::install(QWidget* window, const QString& key, Keep keep)
{
    auto* keeper = new WindowPlaceKeeper(window, key, keep);
    keeper->restore();
    window->installEventFilter(keeper);
    return keeper;
}

WindowPlaceKeeper::WindowPlaceKeeper(QWidget* window, const QString& key, Keep keep)
    : QObject(window), window_(window), key_(key), keep_(keep), delay_(new QTimer(this))
{
    // Long enough to take a drag's moves as one, short enough that a window
    // moved and then killed is remembered.
    delay_->setSingleShot(true);
    delay_->setInterval(250);
    connect(delay_, &QTimer::timeout, this, &WindowPlaceKeeper::save);
}

void WindowPlaceKeeper::flush()
{
    if (delay_->isActive()) {
        delay_->stop();
        save();
    }
}

bool WindowPlaceKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Each event starts the 250 ms again: moves at 0, 100 and 200 ms give one write at 450
            // ms. Events before the window shows are its setting up, not a place to remember.
            if (window_->isVisible())
                delay_->start();
            break;
        case QEvent::Hide:
            flush();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlaceKeeper::restore()
{
    const ViewerSettings settings;
    const std::optional<QSize> size = keep_ == Keep::PositionAndSize ? settings.windowSize(key_) : std::nullopt;
    // The size goes first, because the title bar tested below takes its width from the window.
    if (size)
        window_->resize(*size);
    const std::optional<QPoint> position = settings.windowPosition(key_);
    if (!position)
        return;
    // A window put where no screen is (a monitor unplugged since) could not
    // be reached: its title bar, at least, must be on a screen.
    const QRect titleBar(*position, QSize(std::max(window_->width(), 1), 24));
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Touching a screen is enough: at x 1900 and 800 wide, a window on a screen with 1920
        // available pixels is put back with 20 of them showing. When no screen matches, the window
        // keeps its restored size and its position is left alone.
        if (screen->availableGeometry().intersects(titleBar)) {
            window_->move(*position);
            return;
        }
    }
}

void WindowPlaceKeeper::save()
{
    // A maximised or full-screen window's place is the screen's; keep the
    // place it goes back to instead.
    if (window_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    // pos() counts the window's frame and size() does not, just as move() and resize() in
    // restore() take them, so the window does not creep from run to run.
    ViewerSettings().setWindowPlace(key_, window_->pos(),
                                    keep_ == Keep::PositionAndSize ? std::optional(window_->size()) : std::nullopt);
}

} // namespace mapview
