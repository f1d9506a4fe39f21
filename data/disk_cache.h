#pragma once

#include "data/regular_file.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMutex>
#include <QString>

#include <optional>

namespace mapview {

// What a cache entry was made from: a file as it was (its path and stamp),
// and what was made of it (Kind: a few letters and digits, part of the entry's
// file name).
struct DiskCacheKey {
    QString Path;
    FileStamp Stamp;
    QByteArray Kind;
};

// Entries of bytes made from files, kept on disk between runs, one file each.
// An entry is found by path and kind, and used only when the stamp it was
// made under is the file's stamp now: a changed file rewrites its entries in
// place, so stale entries do not pile up.
//
// Each entry file carries its key, its length and checksums of its header
// and its bytes; a file that is short, damaged, or of another key reads as a
// miss, and the caller's next put rewrites it. Entries are written to a new
// file and renamed over the old, so two threads or two processes putting the
// same entry leave one of the two whole, and a reader never sees half of one.
//
// The total is bounded. The folder itself is the index: an entry's
// modification time is its last use (a hit sets it), and its size is its
// bytes. An index file would be one more thing two processes update at once
// and that can be damaged, while a scan of the folder (one fstatat per entry:
// milliseconds for ten thousand) is always right. It runs when the bytes this
// object put since its last scan could have taken the total past the limit,
// and drops the least recently used entries until the total is nine tenths
// of the limit, so that scans stay rare.
//
// Thread-safe.
class DiskCache {
public:
    static constexpr qint64 kDefaultLimitBytes = qint64(1) << 30;

    // folder is created on the first put.
    explicit DiskCache(QString folder = DefaultFolder(), qint64 limitBytes = kDefaultLimitBytes);
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    // Under the user's cache folder ($XDG_CACHE_HOME): mapviewer/pictures.
    static QString DefaultFolder();

    QString folder() const { return folder_; }
    qint64 limitBytes() const;
    // A smaller limit takes effect at once.
    void setLimitBytes(qint64 bytes);

    // The bytes put under key, or nothing when there are none for this stamp
    // of the file or the entry is damaged. Marks the entry as just used.
    std::optional<QByteArray> get(const DiskCacheKey& key);
    // False when the entry could not be written, or is larger than the limit.
    bool put(const DiskCacheKey& key, QByteArrayView bytes);

    // Where key's entry lives.
    QString entryPath(const DiskCacheKey& key) const;
    // The bytes of every entry in the folder now.
    qint64 totalBytes() const;

private:
    void trimLocked(qint64 target);

    const QString folder_;
    mutable QMutex mutex_;
    qint64 limit_;
    // Bytes put since the folder was last scanned, and what the scan found.
    qint64 putSinceScan_ = 0;
    qint64 scannedTotal_ = -1;
};

} // namespace mapview
