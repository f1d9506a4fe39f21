#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QTimer;
class QWidget;

namespace mapview {

// The viewer's own settings, in $XDG_CONFIG_HOME/mapviewer/mapviewer.conf
// (~/.config when it is not set), never in a game folder. Every change is
// on disk when the call returns, so a run ended by a signal or a crash still
// remembers it. Instances share the file: any number may exist.
class ViewerSettings {
public:
    static constexpr int kMaxRecentFolders = 8;

    // The file the settings live in.
    static QString filePath();

    // Newest first, at most eight, only folders that are still folders.
    QStringList recentFolders() const;
    // The folder opened last, or empty when none was or it is gone.
    QString lastFolder() const;
    // A folder opened (by FOLDER or the dialog): first in the recent
    // folders, once, and the last folder. Folders no longer there leave the
    // list, so that they do not crowd out the live ones.
    void noteFolderOpened(const QString& folder);

    // A window's place under its key; nothing when never saved.
    std::optional<QPoint> windowPosition(const QString& key) const;
    std::optional<QSize> windowSize(const QString& key) const;
    void setWindowPlace(const QString& key, const QPoint& position, const std::optional<QSize>& size);
};

// Keeps a top-level window's place in ViewerSettings under key: put back at
// once (call before the first show), and written soon after every move or
// resize, a drag's many moves coalesced into one write. A saved place that
// no screen shows any more is not put back. Size is kept only with
// PositionAndSize: the whole-map window sizes itself to its map.
class WindowPlaceKeeper : public QObject {
    Q_OBJECT

public:
    enum class Keep { PositionAndSize, PositionOnly };

    static WindowPlaceKeeper* install(QWidget* window, const QString& key, Keep keep);

    // Writes a pending change now; the keeper does so itself when the window
    // is hidden (closed).
    void flush();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowPlaceKeeper(QWidget* window, const QString& key, Keep keep);
    void restore();
    void save();

    QWidget* window_;
    QString key_;
    Keep keep_;
    QTimer* delay_;
};

} // namespace mapview
