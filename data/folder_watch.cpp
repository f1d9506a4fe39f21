#include "data/folder_watch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

namespace mapview {

namespace {

constexpr std::array<QLatin1StringView, 5> kMapFileSuffixes{QLatin1StringView(""), QLatin1StringView(".full"),
                                                            QLatin1StringView(".items.server"),
                                                            QLatin1StringView(".monsters.server"),
                                                            QLatin1StringView(".exits.client")};

// Written whole and closed, renamed into place, touched: what makes a file's
// contents or stamp differ. Plain writes (IN_MODIFY) would report every
// block of a file being written.
constexpr uint32_t kFileEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kFolderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr uint32_t kFolderWatch = kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Only the folder's own name matters in its parent; writes there are not
// asked for, so a busy parent (a home folder) costs little.
constexpr uint32_t kParentWatch = kEntryEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// No faster than this while the path names no folder.
constexpr int kRetryMs = 1000;

void NoteFile(QStringView name, bool entryChanged, FolderChanges& changes)
{
    // The list lists every picture file, whatever its number says.
    if (entryChanged && name.endsWith(QLatin1StringView(".full"), Qt::CaseInsensitive))
        changes.ListChanged = true;
    if (const std::optional<MapNumber> map = MapOfFile(name))
        changes.Maps.append(*map);
}

} // namespace

QList<InotifyRecord> ParseInotifyRecords(QByteArrayView buffer)
{
    QList<InotifyRecord> records;
    constexpr qsizetype kHeader = sizeof(inotify_event);
    qsizetype at = 0;
    while (buffer.size() - at >= kHeader) {
        // Copied out: a buffer from elsewhere (a test, a fuzzer) need not be
        // aligned for the header.
        inotify_event header;
        std::memcpy(&header, buffer.data() + at, kHeader);
        const qsizetype left = buffer.size() - at - kHeader;
        if (quint64(header.len) > quint64(left))
            break;
        const char* name = buffer.data() + at + kHeader;
        const char* nameEnd = std::find(name, name + header.len, '\0');
        records.append({header.wd, header.mask, QByteArray(name, nameEnd - name)});
        at += kHeader + qsizetype(header.len);
    }
    return records;
}

bool NoteInotifyRecords(const QList<InotifyRecord>& records, const WatchedPath& path, FolderChanges& changes)
{
    bool lookAgain = false;
    for (const InotifyRecord& record : records) {
        if (record.Mask & IN_Q_OVERFLOW) {
            // Anything may have happened, the folder's replacement included.
            changes.ListChanged = true;
            changes.Everything = true;
            lookAgain = true;
        } else if (record.Watch < 0) {
            continue;
        } else if (record.Watch == path.Folder) {
            if (record.Mask & kFolderGone) {
                // What it held is no longer where the list says.
                changes.ListChanged = true;
                changes.Everything = true;
                lookAgain = true;
            } else if (!record.Name.isEmpty() && !(record.Mask & IN_ISDIR)) {
                NoteFile(QFile::decodeName(record.Name), record.Mask & kEntryEvents, changes);
            }
        } else if (record.Watch == path.Parent) {
            if ((record.Mask & kFolderGone) || ((record.Mask & kEntryEvents) && !path.Name.isEmpty() && record.Name == path.Name))
                lookAgain = true;
        }
        // Other watches are ones let go whose last records still come.
    }
    return lookAgain;
}

std::optional<MapNumber> MapOfFile(QStringView fileName)
{
    const qsizetype stemEnd = fileName.indexOf(QLatin1StringView(".map"), 0, Qt::CaseInsensitive);
    if (stemEnd <= 0)
        return std::nullopt;
    const QStringView suffix = fileName.sliced(stemEnd + 4);
    const bool known = std::any_of(kMapFileSuffixes.begin(), kMapFileSuffixes.end(), [suffix](QLatin1StringView s) {
        return suffix.compare(s, Qt::CaseInsensitive) == 0;
    });
    if (!known)
        return std::nullopt;
    return MapNumberFromText(fileName.first(stemEnd));
}

FolderWatch::FolderWatch(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), retry_(new QTimer(this)), settle_(new QTimer(this)),
      deadline_(new QTimer(this))
{
    settle_->setSingleShot(true);
    deadline_->setSingleShot(true);
    setTiming(200, 800);
    connect(settle_, &QTimer::timeout, this, &FolderWatch::report);
    connect(deadline_, &QTimer::timeout, this, &FolderWatch::report);
    retry_->setInterval(kRetryMs);
    connect(retry_, &QTimer::timeout, this, &FolderWatch::lookAgain);

    // The path as given, symlinks unresolved: a switched link names another
    // folder.
    const QString full = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    fullPath_ = QFile::encodeName(full);
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0 && slash + 1 < full.size()) {
        parentPath_ = QFile::encodeName(slash == 0 ? QStringLiteral("/") : full.first(slash));
        path_.Name = QFile::encodeName(full.sliced(slash + 1));
    }

    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd_ >= 0) {
        path_.Folder = ::inotify_add_watch(inotifyFd_, fullPath_.constData(), kFolderWatch);
        if (path_.Folder < 0) {
            ::close(inotifyFd_);
            inotifyFd_ = -1;
        }
    }
    if (inotifyFd_ >= 0) {
        // Without it the watch still follows a folder deleted or moved, once
        // a second: the parent only makes it prompt.
        if (!parentPath_.isEmpty())
            path_.Parent = ::inotify_add_watch(inotifyFd_, parentPath_.constData(), kParentWatch);
        notifier_ = new QSocketNotifier(inotifyFd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::readEvents);
        return;
    }
    fallback_ = new QFileSystemWatcher(this);
    if (fallback_->addPath(folder)) {
        connect(fallback_, &QFileSystemWatcher::directoryChanged, this, [this] {
            pending_.ListChanged = true;
            pending_.Everything = true;
            arm();
        });
    }
}

FolderWatch::~FolderWatch()
{
    delete notifier_;
    if (inotifyFd_ >= 0)
        ::close(inotifyFd_);
}

bool FolderWatch::isWatching() const
{
    return inotifyFd_ >= 0 || (fallback_ && !fallback_->directories().isEmpty());
}

void FolderWatch::setTiming(int settleMs, int maxDelayMs)
{
    settle_->setInterval(settleMs);
    deadline_->setInterval(std::max(settleMs, maxDelayMs));
}

void FolderWatch::readEvents()
{
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    bool lookingAgain = false;
    for (;;) {
        const ssize_t length = ::read(inotifyFd_, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        const QList<InotifyRecord> records = ParseInotifyRecords(QByteArrayView(buffer.data(), length));
        lookingAgain = NoteInotifyRecords(records, path_, pending_) || lookingAgain;
        for (const InotifyRecord& record : records) {
            // The kernel dropped the watch itself: nothing to remove later.
            if (!(record.Mask & IN_IGNORED) || record.Watch < 0)
                continue;
            if (record.Watch == path_.Folder)
                path_.Folder = -1;
            else if (record.Watch == path_.Parent)
                path_.Parent = -1;
        }
    }
    // Once for all that was waiting, not per record: a swap by two renames
    // is then seen whole, not as a folder gone for a moment.
    if (lookingAgain)
        lookAgain();
    if (pending_.ListChanged || pending_.Everything || !pending_.Maps.isEmpty())
        arm();
}

void FolderWatch::lookAgain()
{
    if (!parentPath_.isEmpty()) {
        // The same folder gives the same watch back; a moved parent is let go.
        const int parent = ::inotify_add_watch(inotifyFd_, parentPath_.constData(), kParentWatch);
        if (parent != path_.Parent && path_.Parent >= 0)
            ::inotify_rm_watch(inotifyFd_, path_.Parent);
        path_.Parent = parent;
    }
    // Follows a symlink, as opening the folder does.
    const int folder = ::inotify_add_watch(inotifyFd_, fullPath_.constData(), kFolderWatch);
    if (folder != path_.Folder) {
        // The folder watched so far may live on elsewhere (moved away, or
        // a link's old target): its changes are no longer ours.
        if (path_.Folder >= 0)
            ::inotify_rm_watch(inotifyFd_, path_.Folder);
        path_.Folder = folder;
        pending_.ListChanged = true;
        pending_.Everything = true;
        arm();
    }
    if (path_.Folder >= 0)
        retry_->stop();
    else if (!retry_->isActive())
        retry_->start();
}

void FolderWatch::arm()
{
    settle_->start();
    if (!deadline_->isActive())
        deadline_->start();
}

void FolderWatch::report()
{
    settle_->stop();
    deadline_->stop();
    FolderChanges changes = std::exchange(pending_, FolderChanges());
    std::sort(changes.Maps.begin(), changes.Maps.end());
    changes.Maps.erase(std::unique(changes.Maps.begin(), changes.Maps.end()), changes.Maps.end());
    if (changes.ListChanged || changes.Everything || !changes.Maps.isEmpty())
        emit changed(changes);
}

} // namespace mapview
