#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace mapview {

struct FolderChanges;
class FolderWatch;
class MapSession;
class SessionWindows;

// The viewer as the player runs it: one session, for one folder, at a time,
// with its windows and a watch on its folder. Opening another folder makes a
// new session: every window of the old one makes way for the new one's, in
// the same places.
class Viewer : public QObject {
    Q_OBJECT
public:
    explicit Viewer(const QString& folder, QObject* parent = nullptr);
    ~Viewer() override;

    MapSession& session() const { return *session_; }
    SessionWindows& windows() const { return *windows_; }
    // Null when the folder cannot be watched at all.
    FolderWatch* watch() const { return watch_.get(); }

    // Shows the main window.
    void show();

public slots:
    // Replaces the session with one for folder and remembers it among the
    // recent folders. The old windows are let go once the new ones show.
    void openFolder(const QString& folder);

signals:
    // A new session's windows are made (not yet when the first is).
    void folderOpened(const QString& folder);

private:
    void start(const QString& folder);
    void follow(const FolderChanges& changes);

    struct Retired;

    // Destroyed in reverse: the watch and the windows, which observe the
    // session, before it.
    std::unique_ptr<MapSession> session_;
    std::unique_ptr<SessionWindows> windows_;
    std::unique_ptr<FolderWatch> watch_;
};

} // namespace mapview
