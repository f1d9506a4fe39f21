#pragma once

#include "data/big_buffer.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <functional>
#include <span>
#include <vector>

#include <fcntl.h>

struct stat;

namespace mapview {

// What a file looked like when it was read; a file whose stamp is unchanged
// need not be read again. Size -1: missing, or not a regular file (a folder or
// a pipe is never read).
struct FileStamp {
    qint64 Size = -1;
    qint64 ModifiedNs = 0;
    quint64 Inode = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
    bool isFile() const { return Size >= 0; }
};

FileStamp StampOfFile(const QString& path);
// The stamp stat gave: a file's, or a missing one for anything else.
FileStamp StampFromStatus(const struct stat& status);

// The stamps of a folder's entries by their names' bytes, as one listing
// found them: looking them up costs no system call.
class FolderStamps {
public:
    void reserve(qsizetype count) { entries_.reserve(size_t(count)); }
    // Cheapest in the order of the names' bytes, as a sorted listing gives
    // them. Of a name added twice, the first is found.
    void add(const QByteArray& name, const FileStamp& stamp);
    // What was listed under name; a missing file's stamp when nothing was.
    FileStamp find(QByteArrayView name) const;
    bool isEmpty() const { return entries_.empty(); }

private:
    std::vector<std::pair<QByteArray, FileStamp>> entries_; // by name
};

// A folder held open so that its files are opened relative to it: reading
// thousands of files of one folder resolves the folder's path once, not once
// per file.
class OpenFolder {
public:
    explicit OpenFolder(const QString& path);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // The stamp of one of its files, looked at without opening it.
    FileStamp stampOf(const QString& fileName) const;
    // -1 when the folder could not be opened; for readers that open its files
    // by other means than RegularFile.
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

// A file name as the file system takes it: the bytes QFile::encodeName
// gives, NUL-terminated, held on the stack when short. Start-up opens
// thousands of files, and a heap string for each name costs it more than the
// encoding does.
class EncodedFileName {
public:
    explicit EncodedFileName(QStringView name);
    const char* data() const { return bytes_.constData(); }

private:
    QVarLengthArray<char, 256> bytes_;
};

// How every game file is opened. Without O_NONBLOCK, opening a FIFO waits for
// a writer, for ever.
inline constexpr int kGameFileOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Files closed a run at a time. A file read just for its title costs four
// system calls (open, fstat, pread, close), and on virtual machines a system
// call's way in and out costs about what its work does; start-up reads
// thousands. The descriptors of files opened one after another follow each
// other, and a run of them held here goes in one close_range call. One
// thread's; what is held is closed when the run is destroyed.
class ClosingRun {
public:
    ClosingRun() = default;
    ~ClosingRun();
    ClosingRun(const ClosingRun&) = delete;
    ClosingRun& operator=(const ClosingRun&) = delete;

    // Takes the descriptor over, closing it now or with the run.
    void add(int fd);
    // Closes what is held.
    void closeAll();
    bool isEmpty() const { return count_ == 0; }

private:
    int first_ = -1;
    int count_ = 0;
};

// A game file, open only when it is a regular file. A game folder on a share
// or a half-copied patch may hold a FIFO, a socket, a folder or a device under
// a game file's name: the open never waits for a writer, and anything but a
// regular file counts as a missing file. Reads never reach past the length the
// file had when it was opened, and go by offset, so no file position matters.
class RegularFile {
public:
    explicit RegularFile(const QString& path);
    // Closed into closing, when given, which must outlive the file.
    RegularFile(const OpenFolder& folder, QStringView fileName, ClosingRun* closing = nullptr);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    // The length when opened; 0 when not open.
    qint64 size() const { return isOpen() ? stamp_.Size : 0; }
    // Of the bytes this file holds, as it was when opened.
    const FileStamp& stamp() const { return stamp_; }
    // Reads the part of [offset, offset + length) that lies inside the file
    // into data and returns how many bytes that was: fewer when the file ends
    // sooner or shrank since it was opened, 0 when not open.
    qint64 readAt(qint64 offset, char* data, qint64 length) const;
    // The same into a new array of just the bytes read.
    QByteArray readBytes(qint64 offset, qint64 length) const;

    // One of many reads: Got receives what readAt would return.
    struct Place {
        qint64 Offset = 0;
        char* Data = nullptr;
        qint64 Length = 0;
        qint64 Got = 0;
    };
    // The reads of places, handed to the kernel together where it offers
    // io_uring (a batch costs about what one pread does), else one by one.
    // False only when the kernel's ring failed while reads were under way:
    // the memory they name may then still be written, and must be left
    // allocated for good.
    bool readPlaces(std::span<Place> places) const;

private:
    void adopt(int fd);

    int fd_ = -1;
    FileStamp stamp_;
    ClosingRun* closing_ = nullptr;
};

// Up to maxBytes from the start of a file; empty when it is missing or not a
// regular file. Readers pass the most their format can ever use, so a huge
// file costs no more than a full one.
QByteArray ReadFileStart(const QString& path, qint64 maxBytes);
// The same into a buffer whose memory is reused, as ReadWholeFile reuses it;
// false, with an empty buffer, when the file is missing or not a regular file.
bool ReadFileStart(const QString& path, qint64 maxBytes, QByteArray& buffer);
// The part of [offset, offset + length) that the file holds.
QByteArray ReadFileRange(const QString& path, qint64 offset, qint64 length);
// The whole file into buffer, whose memory is reused when it is large enough
// and not shared: a program that reads big files again and again keeps one
// buffer, since fresh memory costs a page fault per page on every read. False,
// with an empty buffer, when the file is missing, not a regular file or longer
// than maxBytes (then nothing is read).
bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray& buffer);
// The same two into big memory, also false (with an empty buffer) when the
// memory for the file cannot be had.
bool ReadFileStart(const QString& path, qint64 maxBytes, BigBuffer& buffer);
bool ReadWholeFile(const QString& path, qint64 maxBytes, BigBuffer& buffer);

// The names in a folder ending in suffix (in any case) of what a listing of
// files, hidden ones included, shows: regular files, and symlinks that lead
// to anything but a folder. No folders, FIFOs, sockets, devices or broken
// symlinks. Only symlinks are looked up beyond the folder's own entries, so
// a folder of thousands of maps costs its directory reads alone. In the
// folder's order; empty when it cannot be read. stop, when given, is asked
// before each entry: a folder of a hundred thousand files on a slow share
// takes long to list, and whoever waits for it may give up.
QStringList FileNamesEndingIn(const QString& folder, QLatin1StringView suffix, const std::function<bool()>& stop = {});

} // namespace mapview
