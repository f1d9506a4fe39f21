#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

namespace mapview {

// The site's folder as the writer fills it: every file written whole (a
// temporary renamed into place), a file whose bytes are already there left
// untouched so that it keeps its modification time, and what the writer made
// once but makes no longer removed at the end. Paths are relative to the
// folder, with '/' between parts. Safe to call from several threads.
class SiteFolder {
public:
    explicit SiteFolder(QString root);

    const QString& root() const { return root_; }
    QString pathOf(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }

    // Whether the folder can be made and written to, checked by writing and
    // removing a file of its own before anything else is changed. The reason
    // in one line, or nothing.
    std::optional<QString> checkWritable() const;

    // Writes bytes at relative unless the file holds them already; notes the
    // path as made by this run. False, with error() set, when it cannot.
    bool write(const QString& relative, const QByteArray& bytes);
    // Notes a file as made by this run without writing it: one left as it
    // was because nothing it comes from changed.
    void keep(const QString& relative);
    // Removes a file the writer made in an earlier run; a missing one is fine.
    bool remove(const QString& relative);
    bool exists(const QString& relative) const;

    // Removes every file under the given folders (relative) that this run
    // neither wrote nor kept, and the folders left empty there.
    bool removeUnlisted(const QStringList& folders);

    int written() const { return written_; }
    int unchanged() const { return unchanged_; }
    int removed() const { return removed_; }
    QString error() const;

private:
    void note(const QString& relative);
    bool fail(const QString& reason);

    QString root_;
    mutable QMutex mutex_;
    QSet<QString> made_;
    QSet<QString> folders_; // made or found by this run: writes into them need no look
    QSet<QString> fresh_;   // made by this run: what is written there was not there before
    // The regular files of folders exists() was asked about, by folder,
    // as listed then; less what the run removed since.
    mutable QHash<QString, QSet<QString>> listings_;

    QString error_;
    std::atomic<int> written_ = 0;
    std::atomic<int> unchanged_ = 0;
    std::atomic<int> removed_ = 0;
};

} // namespace mapview
