#pragma once

#include "data/map_files.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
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

// One record of what an inotify descriptor hands out.
struct InotifyRecord {
    int Watch = -1;
    uint32_t Mask = 0;
    // Up to its first NUL: the kernel pads names with NULs.
    QByteArray Name;

    friend bool operator==(const InotifyRecord&, const InotifyRecord&) = default;
};

// The records of a buffer read from an inotify descriptor, in order. Reading
// stops at a record whose header or name would run past the buffer's end:
// the kernel hands out whole records only, so anything else is damage and is
// read as nothing.
QList<InotifyRecord> ParseInotifyRecords(QByteArrayView buffer);

// Which watches stand for a folder watched by its path: the folder's own, and
// its parent's, which sees the folder's name come and go.
struct WatchedPath {
    int Folder = -1;
    int Parent = -1;
    QByteArray Name;
};

// Adds what records say about a folder watched as path describes to changes.
// True when the path must be looked up again: the folder or its parent went,
// something was made or moved in under the folder's name (a replacement, a
// switched symlink), or events were lost.
bool NoteInotifyRecords(const QList<InotifyRecord>& records, const WatchedPath& path, FolderChanges& changes);

// Watches one map folder and reports its changes, a burst at a time. Linux
// inotify tells created, removed, renamed, written (on close) and touched
// files by name, at the cost of one watch and no polling; the report comes
// once the folder has been quiet for settleMs, or maxDelayMs after the
// burst's first change, whichever is sooner, so a patch writing thousands
// of files costs a few reports, not thousands. Where inotify cannot be had
// (the per-user limits are used up) it falls back to QFileSystemWatcher,
// which sees the folder's entries change but not which: those reports have
// Everything set.
//
// The folder is followed by its path, not by what was there when the watch
// began: when it is deleted, moved away or replaced (a patcher swapping in a
// new folder by renaming, a symlink switched to another folder), the watch
// goes to whatever folder that path now names and reports Everything. While
// there is none, it looks again when the parent sees the name come back, and
// once a second besides.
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
    // Whether a folder is there at the path and watched (inotify only).
    bool seesFolder() const { return path_.Folder >= 0; }
    void setTiming(int settleMs, int maxDelayMs);

signals:
    void changed(const mapview::FolderChanges& changes);

private:
    void readEvents();
    void lookAgain();
    void arm();
    void report();

    QString folder_;
    QByteArray parentPath_;
    QByteArray fullPath_;
    WatchedPath path_;
    int inotifyFd_ = -1;
    QTimer* retry_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    QFileSystemWatcher* fallback_ = nullptr;
    QTimer* settle_ = nullptr;
    QTimer* deadline_ = nullptr;
    FolderChanges pending_;
};

} // namespace mapview
