#pragma once

#include "data/map_files.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace mapview {

// What changed in a map folder over one settled burst of changes.
struct FolderChanges {
    // A picture file (what the map list lists) was added, removed or renamed,
    // or the folder itself went: read the list again.
    bool ListChanged = false;
    // Changes were lost (the kernel's queue overflowed, or the watch fell
    // back to one that cannot tell files apart): treat every map as changed.
    bool Everything = false;
    // The maps any of whose files (picture, title, records) were written,
    // added, removed, renamed or touched; ascending, each once.
    QList<MapNumber> Maps;

    friend bool operator==(const FolderChanges&, const FolderChanges&) = default;
};

// The map a file of a map folder belongs to: "12.map.full", "12.map",
// "12.map.monsters.server" and so on give 12; any other name (a save's
// temporary file, "readme.txt") gives nothing.
std::optional<MapNumber> MapOfFile(QStringView fileName);

// Watches one map folder and reports its changes, a burst at a time. Linux
// inotify tells created, removed, renamed, written (on close) and touched
// files by name, at the cost of one watch and no polling; the report comes
// once the folder has been quiet for settleMs, or maxDelayMs after the
// burst's first change, whichever is sooner, so a patch writing thousands
// of files costs a few reports, not thousands. Where inotify cannot be had
// (the per-user limits are used up) it falls back to QFileSystemWatcher,
// which sees the folder's entries change but not which: those reports have
// Everything set.
class FolderWatch : public QObject {
    Q_OBJECT

public:
    explicit FolderWatch(const QString& folder, QObject* parent = nullptr);
    ~FolderWatch() override;

    QString folder() const { return folder_; }
    // False when the folder could not be watched at all.
    bool isWatching() const;
    // Whether it watches through inotify, telling files apart.
    bool tellsFilesApart() const { return inotifyFd_ >= 0; }
    void setTiming(int settleMs, int maxDelayMs);

signals:
    void changed(const mapview::FolderChanges& changes);

private:
    void readEvents();
    void noteFile(QStringView name, bool entryChanged);
    void arm();
    void report();

    QString folder_;
    int inotifyFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* fallback_ = nullptr;
    QTimer* settle_ = nullptr;
    QTimer* deadline_ = nullptr;
    FolderChanges pending_;
};

} // namespace mapview
