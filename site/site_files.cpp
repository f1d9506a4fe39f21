#include "site/site_files.h"
#include "site/site_text.h"

#include "data/regular_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <functional>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapview {

namespace {

struct FolderEntry {
    QString Name;
    bool Folder = false; // a folder of its own, not a symlink to one
};

// A folder's entries as one pass of readdir names them, without a look at
// each: the kind comes with the name on the file systems sites live on. A
// listing through QDir looked at every one of the thousands of pages.
std::vector<FolderEntry> ListEntries(const QString& path)
{
    std::vector<FolderEntry> entries;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return entries;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        bool folder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat status { };
            folder =
                ::fstatat(::dirfd(dir), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
        }
        entries.push_back({QFile::decodeName(entry->d_name), folder});
    }
    ::closedir(dir);
    return entries;
}

} // namespace

SiteFolder::SiteFolder(QString root) : root_(QDir::cleanPath(std::move(root))) { }

std::optional<QString> SiteFolder::checkWritable() const
{
    const QFileInfo info(root_);
    if (info.exists() && !info.isDir())
        return SiteText::tr("not a folder: %1").arg(root_);
    if (!info.exists() && !QDir().mkpath(root_))
        return SiteText::tr("cannot make the folder %1").arg(root_);
    // A folder may look writable and still refuse (a read-only mount, an
    // ACL): only a file written there tells.
    QFile probe(pathOf(QStringLiteral(".site-write-check")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly) && !probe.open(QIODevice::WriteOnly))
        return SiteText::tr("cannot write to %1: %2").arg(root_, probe.errorString());
    probe.close();
    probe.remove();
    return std::nullopt;
}

void SiteFolder::note(const QString& relative)
{
    const QMutexLocker lock(&mutex_);
    made_.insert(relative);
}

bool SiteFolder::fail(const QString& reason)
{
    const QMutexLocker lock(&mutex_);
    if (error_.isEmpty())
        error_ = reason;
    return false;
}

QString SiteFolder::error() const
{
    const QMutexLocker lock(&mutex_);
    return error_;
}

bool SiteFolder::write(const QString& relative, const QByteArray& bytes)
{
    note(relative);
    const QString path = pathOf(relative);
    const QString folder = path.first(path.lastIndexOf(QLatin1Char('/')));
    bool known = false;
    bool fresh = false;
    {
        const QMutexLocker lock(&mutex_);
        known = folders_.contains(folder);
        fresh = fresh_.contains(folder);
    }
    if (!known) {
        fresh = !QFileInfo(folder).isDir();
        if (fresh && !QDir().mkpath(folder))
            return fail(SiteText::tr("cannot make the folder %1").arg(folder));
        const QMutexLocker lock(&mutex_);
        folders_.insert(folder);
        if (fresh)
            fresh_.insert(folder);
    }
    // Only a regular file of the same length is read to compare, and in a
    // folder this run made there is nothing to look for: a first run writes
    // a hundred thousand tiles.
    if (const FileStamp there = fresh ? FileStamp() : StampOfFile(path); there.isFile() && there.Size == bytes.size()) {
        if (ReadFileStart(path, bytes.size() + 1) == bytes) {
            ++unchanged_;
            return true;
        }
    }
    // Written beside its place and renamed over it, so that a reader sees the
    // old file or the new one, never a part. Not synced to the disk: a site
    // is made again from the game's files, and a sync per file would cost a
    // world of thousands of tiles minutes.
    const QString partName = path + QStringLiteral(".part");
    const QByteArray part = QFile::encodeName(partName);
    const auto failed = [&](const QString& name) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(part.constData());
        return fail(SiteText::tr("cannot write %1: %2").arg(name, reason));
    };
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return fail(SiteText::tr("cannot write %1: %2").arg(partName, QString::fromLocal8Bit(std::strerror(errno))));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        done += count;
    }
    if (done != bytes.size()) {
        if (errno == 0)
            errno = ENOSPC;
        const int error = errno;
        ::close(fd);
        errno = error;
        return failed(partName);
    }
    if (::close(fd) != 0)
        return failed(partName);
    if (::rename(part.constData(), QFile::encodeName(path).constData()) != 0)
        return failed(path);
    ++written_;
    return true;
}

void SiteFolder::keep(const QString& relative)
{
    note(relative);
}

bool SiteFolder::exists(const QString& relative) const
{
    // A folder's names are listed once, on the first question about it: a
    // look at each of thousands of pages and data files cost more than
    // everything else a run with one change does to them.
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : relative.first(slash);
    const QString name = relative.sliced(slash + 1);
    {
        const QMutexLocker lock(&mutex_);
        auto listing = listings_.find(folder);
        if (listing == listings_.end()) {
            // Files as they are; a folder (or a symlink, which readdir does
            // not tell from a file) as a look at what it leads to says.
            QSet<QString> names;
            for (const FolderEntry& entry : ListEntries(folder.isEmpty() ? root_ : pathOf(folder))) {
                if (!entry.Folder)
                    names.insert(entry.Name);
            }
            listing = listings_.insert(folder, names);
        }
        if (listing->contains(name))
            return true;
    }
    return QFileInfo::exists(pathOf(relative));
}

bool SiteFolder::remove(const QString& relative)
{
    QFile file(pathOf(relative));
    if (!file.exists())
        return true;
    if (!file.remove())
        return fail(SiteText::tr("cannot remove %1: %2").arg(file.fileName(), file.errorString()));
    ++removed_;
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    const QMutexLocker lock(&mutex_);
    if (const auto listing = listings_.find(slash < 0 ? QString() : relative.first(slash)); listing != listings_.end())
        listing->remove(relative.sliced(slash + 1));
    return true;
}

bool SiteFolder::removeUnlisted(const QStringList& folders)
{
    bool ok = true;
    // Depth first by relative path; every file this run did not make or
    // keep goes, and then every folder emptied by that (rmdir leaves one
    // that still holds something).
    std::function<void(const QString&)> walk = [&](const QString& relative) {
        for (const FolderEntry& entry : ListEntries(pathOf(relative))) {
            const QString path = relative + QLatin1Char('/') + entry.Name;
            if (entry.Folder) {
                walk(path);
                ::rmdir(QFile::encodeName(pathOf(path)).constData());
                continue;
            }
            bool made = false;
            {
                const QMutexLocker lock(&mutex_);
                made = made_.contains(path);
            }
            if (!made)
                ok = remove(path) && ok;
        }
    };
    for (const QString& folder : folders) {
        if (QFileInfo(pathOf(folder)).isDir())
            walk(folder);
    }
    const QMutexLocker lock(&mutex_);
    folders_.clear();
    fresh_.clear();
    return ok;
}

} // namespace mapview
