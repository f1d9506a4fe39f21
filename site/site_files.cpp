#include "site/site_files.h"
#include "site/site_text.h"

#include "data/regular_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace mapview {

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
            QSet<QString> names;
            const QDir dir(folder.isEmpty() ? root_ : pathOf(folder));
            // Regular files as they are; anything else (a symlink, say) as
            // a look at what it leads to says.
            for (const QString& file :
                 dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Unsorted))
                names.insert(file);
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
    const QDir root(root_);
    bool ok = true;
    for (const QString& folder : folders) {
        const QString top = pathOf(folder);
        if (!QFileInfo(top).isDir())
            continue;
        QStringList emptied;
        QDirIterator it(top, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir() && !info.isSymLink()) {
                emptied.append(info.filePath());
                continue;
            }
            const QString relative = root.relativeFilePath(info.filePath());
            bool made = false;
            {
                const QMutexLocker lock(&mutex_);
                made = made_.contains(relative);
            }
            if (!made)
                ok = remove(relative) && ok;
        }
        // Deepest first, so that a folder emptied of folders goes too; rmdir
        // leaves any folder that still holds something.
        std::sort(emptied.begin(), emptied.end(), [](const QString& a, const QString& b) { return a > b; });
        for (const QString& path : emptied)
            QDir().rmdir(path);
        const QMutexLocker lock(&mutex_);
        folders_.clear();
        fresh_.clear();
    }
    return ok;
}

} // namespace mapview
