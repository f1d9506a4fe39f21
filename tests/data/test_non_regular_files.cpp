/*
 * Checks that the game file readers treat a FIFO, socket, folder or device in a data file's place
 * as a missing file, and do not block on it. MakeEntry plants the odd entry at the path PathRead
 * names, and ReadAndDescribe turns a reader's result into text, which is compared with the text
 * given when nothing was there. A BlockGuard armed before a FIFO may be read ends the process if a
 * reader hangs. The remaining tests cover reads bounded by the size at opening, batched reads,
 * buffer reuse and the closing of descriptors.
 */
#include "data/exit_file.h"
#include "data/hidden_object_file.h"
#include "data/item_database.h"
#include "data/map_catalogue.h"
#include "data/map_title.h"
#include "data/monster_file.h"
#include "data/regular_file.h"
#include "data/title_reads.h"
#include "data/windows1251.h"
#include "tests/data/data_test_support.h"
#include "tools/game_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace mapview;
using namespace mapview::testing;

namespace {

// What can stand at a data file's path instead of a plain file. A read-only open of a FIFO
// normally waits for a writer, and a read of the device never reaches an end.
enum class Entry { Fifo, SymlinkToFifo, Socket, Folder, Device };
enum class Reader { Title, HiddenObjects, Monsters, Exits, ItemDatabase, FileStart, WholeFile };

// Returns whether the entry was made, so a test can stop there instead of passing against an empty
// folder. Nothing may exist at path yet, since each of these calls fails on a name that is taken.
bool MakeEntry(const QString& path, Entry entry)
{
    const QByteArray name = QFile::encodeName(path);
    switch (entry) {
    case Entry::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Entry::SymlinkToFifo:
        return ::mkfifo((name + ".fifo").constData(), 0600) == 0 && QFile::link(path + ".fifo", path);
    case Entry::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The name must leave room for the zero byte that ends it: of the 108 bytes on Linux, 107
        // can be used. The address was zeroed above, so the copy below needs no terminator of its
        // own.
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd); // the socket's name stays in the folder
        return bound;
    }
    case Entry::Folder:
        return QDir().mkdir(path);
    case Entry::Device:
        // Reading /dev/zero gives zero bytes without end, so a reader that took it for a file
        // would return data instead of nothing.
        return QFile::link(QStringLiteral("/dev/zero"), path);
    }
    return false;
}

// readsAsMissing plants the odd entry at this path, while the record loaders called by
// ReadAndDescribe build theirs from the folder and map number 1. The number here must match
// theirs, or the entry would never be met.
QString PathRead(Reader reader, const QString& folder)
{
    switch (reader) {
    case Reader::Title:
        return MapFilePath(folder, 1, MapFile::Title);
    case Reader::HiddenObjects:
        return MapFilePath(folder, 1, MapFile::HiddenObjects);
    case Reader::Monsters:
        return MapFilePath(folder, 1, MapFile::Monsters);
    case Reader::Exits:
        return MapFilePath(folder, 1, MapFile::Exits);
    case Reader::ItemDatabase:
    case Reader::FileStart:
    case Reader::WholeFile:
        return folder + QStringLiteral("/items.dat");
    }
    return {};
}

// What a reader gives, as text, so that results of every reader compare the
// same way.
QString ReadAndDescribe(Reader reader, const QString& folder)
{
    const QString path = PathRead(reader, folder);
    switch (reader) {
    case Reader::Title:
        return ReadTitleField(path).value_or(QStringLiteral("no title field"));
    case Reader::HiddenObjects: {
        const HiddenObjectFile file = LoadHiddenObjectFile(folder, 1);
        return QStringLiteral("count %1, %2 read").arg(file.Count).arg(file.Objects.size());
    }
    case Reader::Monsters: {
        const MonsterFile file = LoadMonsterFile(folder, 1);
        return QStringLiteral("count %1, %2 read").arg(file.RecordCount).arg(file.Entries.size());
    }
    case Reader::Exits: {
        const ExitFile file = LoadExitFile(folder, 1);
        return QStringLiteral("count %1, %2 read").arg(file.ExitCount).arg(file.Entries.size());
    }
    case Reader::ItemDatabase:
        return Describe(ReadItemRecord(path, 1));
    case Reader::FileStart:
        return QString::number(ReadFileStart(path, 1 << 20).size()) + QStringLiteral(" bytes");
    case Reader::WholeFile: {
        QByteArray buffer;
        const bool read = ReadWholeFile(path, 1 << 20, buffer);
        return QStringLiteral("%1, %2 bytes").arg(read ? "read" : "not read").arg(buffer.size());
    }
    }
    return {};
}

// A blocking open cannot be cancelled; a reader that blocks ends the whole
// test with the name of the case instead of hanging it.
char g_currentCase[256];

// Runs as a signal handler, so it is limited to async-signal-safe calls: write instead of stdio,
// and _exit, which skips exit handlers and destructors. The case name must already be in
// g_currentCase.
extern "C" void ReportBlockedReader(int)
{
    static const char prefix[] = "FAIL!  : blocked reading ";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, prefix, sizeof prefix - 1);
    written = ::write(STDERR_FILENO, g_currentCase, std::strlen(g_currentCase));
    written = ::write(STDERR_FILENO, "\n", 1);
    ::_exit(1);
}

// Gives the code in its scope ten seconds. A process has one alarm timer, so guards must not be
// nested: the end of the inner one would cancel the limit of the outer one.
class BlockGuard {
public:
    explicit BlockGuard(const char* name)
    {
        // Copies at most 255 bytes, so the last byte of the zeroed global stays zero and strlen
        // finds an end. strncpy also fills the rest with zeros, which removes the tail of a longer
        // earlier name.
        std::strncpy(g_currentCase, name, sizeof g_currentCase - 1);
        std::signal(SIGALRM, ReportBlockedReader);
        ::alarm(10);
    }
    ~BlockGuard() { ::alarm(0); }
};

} // namespace

class NonRegularFilesTest : public QObject {
    Q_OBJECT

private slots:
    void readsAsMissing_data();
    void readsAsMissing();
    void catalogueListsNoOddEntry();
    void readsNoFurtherThanTheLengthAtOpening();
    void placesReadAsReadAtDoes();
    void wholeFileBufferIsReused();
    void closingRunClosesItsOwnOnly();
    void titlesReadEitherWay_data();
    void titlesReadEitherWay();
    void catalogueLeavesNoFileOpen();
};

void NonRegularFilesTest::readsAsMissing_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<Entry>("entry");

    const std::pair<const char*, Reader> readers[] = {
        {"title", Reader::Title},          {"hidden objects", Reader::HiddenObjects}, {"monsters", Reader::Monsters},
        {"exits", Reader::Exits},          {"item database", Reader::ItemDatabase},   {"file start", Reader::FileStart},
        {"whole file", Reader::WholeFile},
    };
    const std::pair<const char*, Entry> entries[] = {
        {"FIFO", Entry::Fifo},     {"symlink to a FIFO", Entry::SymlinkToFifo},
        {"socket", Entry::Socket}, {"folder", Entry::Folder},
        {"device", Entry::Device},
    };
    for (const auto& [readerName, reader] : readers) {
        for (const auto& [entryName, entry] : entries)
            QTest::addRow("%s is a %s", readerName, entryName) << reader << entry;
    }
}

void NonRegularFilesTest::readsAsMissing()
{
    QFETCH(Reader, reader);
    QFETCH(Entry, entry);

    // A short folder name: a socket's path must fit in 108 bytes.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/odd-XXXXXX"));
    QVERIFY(folder.isValid());
    // Read while the folder is still empty, so the expected text is whatever this reader gives for
    // a missing file and need not be spelled out for each reader.
    const QString missing = ReadAndDescribe(reader, folder.path());
    QVERIFY(MakeEntry(PathRead(reader, folder.path()), entry));

    const BlockGuard guard(QTest::currentDataTag());
    QCOMPARE(ReadAndDescribe(reader, folder.path()), missing);
}

void NonRegularFilesTest::catalogueListsNoOddEntry()
{
    // The title of a listed map may be odd too, and a symlink to a FIFO is
    // listed: it must read as a map without files.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/odd-XXXXXX"));
    QVERIFY(folder.isValid());
    const QString maps = folder.path();
    QVERIFY(WriteFileBytes(MapFilePath(maps, 1, MapFile::Picture), QByteArray(100, 'x')));
    QVERIFY(MakeEntry(MapFilePath(maps, 1, MapFile::Title), Entry::Fifo));
    QVERIFY(MakeEntry(MapFilePath(maps, 2, MapFile::Picture), Entry::Fifo));
    QVERIFY(MakeEntry(MapFilePath(maps, 3, MapFile::Picture), Entry::SymlinkToFifo));
    QVERIFY(MakeEntry(MapFilePath(maps, 3, MapFile::Title), Entry::SymlinkToFifo));
    QVERIFY(MakeEntry(MapFilePath(maps, 4, MapFile::Picture), Entry::Socket));
    QVERIFY(MakeEntry(MapFilePath(maps, 5, MapFile::Picture), Entry::Folder));
    QVERIFY(MakeEntry(MapFilePath(maps, 6, MapFile::Picture), Entry::Device));

    const BlockGuard guard("the catalogue");
    const MapCatalogue catalogue = BuildMapCatalogue(maps);
    // The FIFO, the socket and the folder are left out; the plain picture and the two symlinks, 3
    // and 6, are listed. No title can be read for them, so each entry is just the number in
    // brackets.
    QCOMPARE(catalogue.Files, QStringList({"1.map.full", "3.map.full", "6.map.full"}));
    QCOMPARE(catalogue.Entries, QStringList({"(1)", "(3)", "(6)"}));
}

void NonRegularFilesTest::readsNoFurtherThanTheLengthAtOpening()
{
    // A game that appends to a file while it is read must not make the read
    // run on with it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("growing"));
    QVERIFY(WriteFileBytes(path, QByteArray(10, 'a')));
    const RegularFile file(path);
    QVERIFY(file.isOpen());
    QFile appender(path);
    QVERIFY(appender.open(QIODevice::Append));
    QCOMPARE(appender.write(QByteArray(10, 'b')), 10);
    // Closing flushes QFile's buffer, so the added bytes are in the file before the reads below.
    appender.close();

    char bytes[32];
    QCOMPARE(file.size(), 10);
    QCOMPARE(file.readAt(0, bytes, sizeof bytes), 10);
    QCOMPARE(file.readAt(8, bytes, sizeof bytes), 2);
    QCOMPARE(file.readAt(10, bytes, sizeof bytes), 0);
    // This call takes the path and opens the file anew, so it sees 20 bytes: asked for 10 from
    // offset 15, it gets the last 5. That also proves the append took effect.
    QCOMPARE(ReadFileRange(path, 15, 10), QByteArray(5, 'b'));
    std::array<RegularFile::Place, 2> places{{{0, bytes, 32, -1}, {8, bytes + 16, 16, -1}}};
    QVERIFY(file.readPlaces(places));
    QCOMPARE(places[0].Got, 10);
    QCOMPARE(places[1].Got, 2);
}

void NonRegularFilesTest::placesReadAsReadAtDoes()
{
    // More places than a batch of the kernel's ring holds, in and out of the
    // file, in any order, each as readAt reads it.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("rows"));
    QByteArray contents(200000, Qt::Uninitialized);
    // A pattern repeating every 256 bytes would hide some reads from a wrong offset, so i / 251
    // shifts it: byte 0 is 0, while byte 256 is (1792 + 1) & 0xff = 1.
    for (qsizetype i = 0; i < contents.size(); ++i)
        contents[i] = char((i * 7 + i / 251) & 0xff);
    QVERIFY(WriteFileBytes(path, contents));
    const RegularFile file(path);
    QVERIFY(file.isOpen());
    std::vector<RegularFile::Place> places;
    std::vector<QByteArray> memory;
    const std::pair<qint64, qint64> edges[] = {{0, 0},       {-5, 10},     {199990, 100},
                                               {200000, 10}, {300000, 10}, {0, 200000}};
    for (const auto& [offset, length] : edges)
        places.push_back({offset, nullptr, length, -1});
    // Adds 144 scattered places to the six above. Some cross the end: i = 25 gives offset 197975
    // and length 3276, of which 2025 bytes exist.
    for (int i = 0; places.size() < 150; ++i)
        places.push_back({(i * 7919) % 199000, nullptr, 1 + (i * 131) % 6000, -1});
    memory.reserve(places.size());
    for (RegularFile::Place& place : places) {
        // At least one byte, so that the place of length 0 points to real memory too. These arrays
        // own what Data points to and must outlive the reads.
        memory.emplace_back(std::max<qint64>(place.Length, 1), '\0');
        place.Data = memory.back().data();
    }
    QVERIFY(file.readPlaces(places));
    for (const RegularFile::Place& place : places) {
        QByteArray expected(std::max<qint64>(place.Length, 1), '\0');
        QCOMPARE(place.Got, file.readAt(place.Offset, expected.data(), place.Length));
        QCOMPARE(QByteArrayView(place.Data, place.Got), QByteArrayView(expected.constData(), place.Got));
    }
    const RegularFile missing(folder.filePath(QStringLiteral("none")));
    // A file that could not be opened gives a successful read of nothing, and Got must be
    // overwritten with 0 in places still holding the earlier results.
    QVERIFY(missing.readPlaces(places));
    QVERIFY(std::all_of(places.begin(), places.end(), [](const auto& place) { return place.Got == 0; }));
}

void NonRegularFilesTest::wholeFileBufferIsReused()
{
    QTemporaryDir folder;
    const QString large = folder.filePath(QStringLiteral("large"));
    const QString small = folder.filePath(QStringLiteral("small"));
    QVERIFY(WriteFileBytes(large, QByteArray(1 << 20, 'L')));
    QVERIFY(WriteFileBytes(small, QByteArray(1000, 's')));

    QByteArray buffer;
    QVERIFY(ReadWholeFile(large, 1 << 20, buffer));
    QCOMPARE(buffer, QByteArray(1 << 20, 'L'));
    // Only the address is kept. A copy of the buffer would share its memory, and Qt's copy on
    // write would then move the next read to a new block.
    const char* memory = buffer.constData();
    QVERIFY(ReadWholeFile(small, 1 << 20, buffer));
    QCOMPARE(buffer, QByteArray(1000, 's'));
    QCOMPARE(buffer.constData(), memory);
    // Refused, and refused unread: too long, or not there.
    QVERIFY(!ReadWholeFile(large, (1 << 20) - 1, buffer));
    QVERIFY(buffer.isEmpty());
    QVERIFY(!ReadWholeFile(folder.filePath(QStringLiteral("none")), 1 << 20, buffer));
    QVERIFY(buffer.isEmpty());
    QVERIFY(ReadWholeFile(large, 1 << 20, buffer));
    QCOMPARE(buffer.constData(), memory);
    QCOMPARE(buffer.size(), 1 << 20);
}

namespace {

bool IsOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

// QDir::System adds links that lead to devices, pipes and sockets. Links to folders are not
// counted, the one for this listing included, so only the difference between two counts is of use.
int OpenDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

void NonRegularFilesTest::closingRunClosesItsOwnOnly()
{
    // Files are closed a run of descriptors at a time; one the run does not
    // hold, in the middle of its range, is another part's and stays open.
    std::vector<int> fds;
    for (int i = 0; i < 40; ++i) {
        fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        QVERIFY(fds.back() >= 0);
    }
    const int kept = fds[3];
    {
        ClosingRun run;
        for (int i = 0; i < 40; ++i) {
            if (fds[i] != kept)
                run.add(fds[i]);
        }
        // Fewer than all are held at once.
        QVERIFY(!IsOpen(fds[0]));
        QVERIFY(IsOpen(kept));
    }
    // The run has gone out of scope and closed what it still held. Nothing may open a descriptor
    // before this check: the kernel reuses the lowest free number, and a closed one would look
    // open.
    for (int fd : fds)
        QCOMPARE(IsOpen(fd), fd == kept);
    ::close(kept);
}

void NonRegularFilesTest::catalogueLeavesNoFileOpen()
{
    QTemporaryDir maps;
    for (int i = 1; i <= 100; ++i) {
        QVERIFY(WriteFileBytes(maps.filePath(QStringLiteral("%1.map.full").arg(i)), "picture"));
        if (i % 7 != 0) // some without a title file, one a folder
            QVERIFY(WriteFileBytes(maps.filePath(QStringLiteral("%1.map").arg(i)), QByteArray(60, 'T')));
    }
    QVERIFY(QDir(maps.path()).mkdir(QStringLiteral("7.map")));
    const int before = OpenDescriptors();
    const MapCatalogue catalogue = BuildMapCatalogue(maps.path());
    QCOMPARE(catalogue.Entries.size(), 100);
    QCOMPARE(catalogue.Entries.first(), QString(30, QLatin1Char('T')) + "(1)");
    QCOMPARE(OpenDescriptors(), before);
}

void NonRegularFilesTest::titlesReadEitherWay_data()
{
    QTest::addColumn<TitleReading>("way");
    QTest::newRow("batched") << TitleReading::Batched;
    QTest::newRow("one by one") << TitleReading::OneByOne;
}

void NonRegularFilesTest::titlesReadEitherWay()
{
    QFETCH(TitleReading, way);

    // Enough files for several batches, with odd entries in the first and the
    // last, and titles whose bytes are not in memory: a batch's read of those
    // is refused rather than waited for.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/odd-XXXXXX"));
    QVERIFY(folder.isValid());
    constexpr int kFiles = 150;
    // The name callback returns views into these strings, so the list must stay unchanged until
    // ReadTitles is done.
    QStringList names;
    QStringList expected;
    for (int n = 1; n <= kFiles; ++n) {
        const QString path = MapFilePath(folder.path(), n, MapFile::Title);
        names.append(QFileInfo(path).fileName());
        // These numbers must not be multiples of 13: such files get a plain open further down,
        // which would wait on a FIFO, and the guard is not yet set there.
        const std::pair<int, Entry> odd[] = {{7, Entry::Fifo},    {8, Entry::Socket},         {9, Entry::Folder},
                                             {10, Entry::Device}, {11, Entry::SymlinkToFifo}, {149, Entry::Fifo}};
        const auto isOdd = std::find_if(std::begin(odd), std::end(odd), [n](const auto& o) { return o.first == n; });
        if (isOdd != std::end(odd)) {
            QVERIFY(MakeEntry(path, isOdd->second));
            expected.append(QString());
        } else if (n == 5 || n == 140) {
            expected.append(QString()); // missing
        } else if (n == 6) {
            QVERIFY(WriteFileBytes(path, QByteArray(kTitleFieldDistanceFromEnd - 1, 'A')));
            expected.append(QString());
        } else {
            const QString title = n % 3 == 0 ? QStringLiteral("Деревня %1").arg(n) : QStringLiteral("Map %1").arg(n);
            QVERIFY(WriteFileBytes(path, TitleFileBytes(EncodeWindows1251(title), 200 + n)));
            expected.append(title);
        }
        // Eleven files, 13 to 143, are to leave the page cache. fdatasync comes first because
        // POSIX_FADV_DONTNEED does not drop pages that are still to be written.
        if (n % 13 == 0) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
            QVERIFY(fd >= 0);
            QCOMPARE(::fdatasync(fd), 0);
            QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
            ::close(fd);
        }
    }

    const int before = OpenDescriptors();
    const BlockGuard guard(QTest::currentDataTag());
    QStringList titles;
    const OpenFolder open(folder.path());
    const qsizetype batched = ReadTitles(
        open, kFiles, [&](qsizetype i) { return QStringView(names[i]); },
        [&](qsizetype i, QByteArrayView title) {
            // Titles must arrive in order, one for each index, empty ones included: i is 0 for map
            // 1 and equals the number already taken.
            QCOMPARE(i, titles.size());
            titles.append(DecodeWindows1251(title));
        },
        way);
    QCOMPARE(titles, expected);
    QCOMPARE(OpenDescriptors(), before);

    // Where the kernel gives no ring of a batch's size, every title is read
    // one by one.
    io_uring_params params{};
    // Asks the kernel directly, since it may lack io_uring or refuse it to this process. Only
    // whether a ring is given matters, so it is closed at once.
    const int ring = int(::syscall(__NR_io_uring_setup, 64, &params));
    if (ring >= 0)
        ::close(ring);
    // The count need not reach 150, as 2 titles are missing, 6 are odd entries and 11 were dropped
    // from memory. Without a ring, or when reading one by one, it must be 0.
    if (way == TitleReading::Batched && ring >= 0)
        QVERIFY(batched > 100);
    else
        QCOMPARE(batched, 0);
}

QTEST_GUILESS_MAIN(NonRegularFilesTest)
#include "test_non_regular_files.moc"
