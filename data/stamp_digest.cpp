/*
 * Feeds what stat and folder listings tell into one running SHA-1 hash. The three folder methods
 * share add(), which hashes the folder's own stamp, then its entries' names in sorted order, each
 * followed by its stamp unless only names are wanted. For a tree it then calls itself for each
 * real subfolder. Large folders are looked at on two threads, but the hash is fed by the calling
 * thread alone, so thread timing cannot change the result.
 */
#include "data/stamp_digest.h"

#include <QFile>

#include <algorithm>
#include <thread>
#include <cerrno>
#include <cstdint>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mapview {

namespace {

// Fewer entries are looked at on one thread: a second one costs more to
// start than it saves.
constexpr size_t kEntriesForTwoThreads = 4096;

// Fields in a fixed layout, so that no padding byte reaches the hash.
struct Stamp {
    int64_t Kind = -1; // -1: missing
    int64_t Size = 0;
    int64_t Inode = 0;
    int64_t Device = 0;
    int64_t Modified[2] = {};
    int64_t Changed[2] = {};
};

Stamp StampOfStatus(const struct stat& status)
{
    Stamp stamp;
    // Only the file type bits go in; a change of permissions shows through the change time
    // instead.
    stamp.Kind = int64_t(status.st_mode & S_IFMT);
    stamp.Size = status.st_size;
    stamp.Inode = int64_t(status.st_ino);
    stamp.Device = int64_t(status.st_dev);
    stamp.Modified[0] = status.st_mtim.tv_sec;
    stamp.Modified[1] = status.st_mtim.tv_nsec;
    stamp.Changed[0] = status.st_ctim.tv_sec;
    stamp.Changed[1] = status.st_ctim.tv_nsec;
    return stamp;
}

QByteArrayView BytesOf(const Stamp& stamp)
{
    // A view of the struct itself, so the stamp must outlive its use; a temporary passed straight
    // to addData does.
    return QByteArrayView(reinterpret_cast<const char*>(&stamp), sizeof stamp);
}

} // namespace

StampDigest::StampDigest() : hash_(QCryptographicHash::Sha1) { }

void StampDigest::addBytes(QByteArrayView bytes)
{
    // The length goes in first so that neighbouring pieces cannot run together: "ab" then "c"
    // would otherwise hash the same as "a" then "bc".
    const int64_t size = bytes.size();
    hash_.addData(QByteArrayView(reinterpret_cast<const char*>(&size), sizeof size));
    hash_.addData(bytes);
}

void StampDigest::addStamp(const QString& path)
{
    struct stat status { };
    addBytes(QFile::encodeName(path));
    // Whatever makes stat fail, the default stamp with Kind -1 is hashed, so a path that appears
    // later changes the digest.
    hash_.addData(BytesOf(::stat(QFile::encodeName(path).constData(), &status) == 0 ? StampOfStatus(status) : Stamp()));
}

void StampDigest::addNames(const QString& folder)
{
    add(folder, Depth::Names);
}

void StampDigest::addFolder(const QString& folder, FolderStamps* stamps)
{
    add(folder, Depth::Stamps, stamps);
}

void StampDigest::addTree(const QString& folder)
{
    add(folder, Depth::Tree);
}

void StampDigest::add(const QString& folder, Depth depth, FolderStamps* stamps)
{
    // Hashed before the folder is opened: one that is missing or cannot be listed still leaves its
    // mark.
    addStamp(folder);
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // From here the DIR owns the descriptor and closedir closes it; only when fdopendir fails must
    // it be closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (name != "." && name != "..")
            names.emplace_back(name.toByteArray());
    }
    // readdir promises no order; without sorting, an unchanged folder could give another digest.
    std::sort(names.begin(), names.end());
    if (stamps)
        stamps->reserve(qsizetype(names.size()));
    // The entries are looked at first, on two threads for a large folder:
    // a game folder's fifty thousand files take a tenth of a second on one.
    struct Look {
        bool There = false;
        bool Folder = false;
        Stamp Digested;
        FileStamp File;
    };
    // Sized before the threads start and never resized, with each index written by one thread, so
    // no lock is needed. For names alone it is empty and look runs over nothing.
    std::vector<Look> looks(depth == Depth::Names ? 0 : names.size());
    const auto look = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            struct stat status { };
            Look& l = looks[i];
            // Flags of 0 follow symlinks: a link to a folder counts as a folder here, and a broken
            // link as missing.
            l.There = ::fstatat(::dirfd(dir), names[i].constData(), &status, 0) == 0;
            if (!l.There)
                continue;
            l.Digested = StampOfStatus(status);
            l.File = StampFromStatus(status);
            l.Folder = S_ISDIR(status.st_mode);
        }
    };
    if (looks.size() >= kEntriesForTwoThreads) {
        // Of 5000 entries the second thread takes 2500 to 4999 and this one the rest. The jthread
        // joins at the end of this block, before the looks are read.
        std::jthread second(look, looks.size() / 2, looks.size());
        look(0, looks.size() / 2);
    } else {
        look(0, looks.size());
    }
    std::vector<QByteArray> folders;
    for (size_t i = 0; i < names.size(); ++i) {
        const QByteArray& name = names[i];
        addBytes(name);
        if (depth == Depth::Names)
            continue;
        const Look& l = looks[i];
        hash_.addData(BytesOf(l.There ? l.Digested : Stamp()));
        if (stamps)
            stamps->add(name, l.There ? l.File : FileStamp());
        // Only real folders are entered: a symlink back up the tree would
        // never end.
        struct stat own { };
        if (depth == Depth::Tree && l.Folder &&
            ::fstatat(::dirfd(dir), name.constData(), &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(own.st_mode))
            folders.push_back(name);
    }
    ::closedir(dir);
    // Entered only after this folder is closed, so a deep tree does not hold one descriptor open
    // per level.
    for (const QByteArray& name : folders)
        add(folder + QLatin1Char('/') + QFile::decodeName(name), Depth::Tree);
}

QByteArray StampDigest::result() const
{
    return hash_.result().toHex();
}

} // namespace mapview
