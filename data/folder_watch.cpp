#include "data/folder_watch.h"

#include <QFile>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cerrno>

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

} // namespace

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
    : QObject(parent), folder_(folder), settle_(new QTimer(this)), deadline_(new QTimer(this))
{
    settle_->setSingleShot(true);
    deadline_->setSingleShot(true);
    setTiming(200, 800);
    connect(settle_, &QTimer::timeout, this, &FolderWatch::report);
    connect(deadline_, &QTimer::timeout, this, &FolderWatch::report);

    inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd_ >= 0 &&
        ::inotify_add_watch(inotifyFd_, QFile::encodeName(folder).constData(),
                            kFileEvents | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
        ::close(inotifyFd_);
        inotifyFd_ = -1;
    }
    if (inotifyFd_ >= 0) {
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
    for (;;) {
        const ssize_t length = ::read(inotifyFd_, buffer.data(), buffer.size());
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            at += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                pending_.ListChanged = true;
                pending_.Everything = true;
            } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // The folder is gone or moved: what it held is no longer
                // where the list says.
                pending_.ListChanged = true;
                pending_.Everything = true;
            } else if (event->len > 0 && !(event->mask & IN_ISDIR)) {
                const QString name = QFile::decodeName(QByteArray(event->name, qstrnlen(event->name, event->len)));
                noteFile(name, event->mask & kEntryEvents);
            }
        }
    }
    if (pending_.ListChanged || pending_.Everything || !pending_.Maps.isEmpty())
        arm();
}

void FolderWatch::noteFile(QStringView name, bool entryChanged)
{
    // The list lists every picture file, whatever its number says.
    if (entryChanged && name.endsWith(QLatin1StringView(".full"), Qt::CaseInsensitive))
        pending_.ListChanged = true;
    if (const std::optional<MapNumber> map = MapOfFile(name))
        pending_.Maps.append(*map);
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
