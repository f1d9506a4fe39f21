/*
 * Checks how FolderWatch turns changes in real temporary folders into FolderChanges reports, and
 * how the functions for file names and inotify records behave on their own. The folder tests share
 * one course: fill a folder, make the watch, set its timing, attach a spy, change something on
 * disk, then run the event loop until a report comes. The watch has to exist before the change,
 * and the spy before the loop runs, or the report is missed. The name and record tests touch no
 * folder and compare results for names, bytes and records made by hand.
 */
#include "data/folder_watch.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

using namespace mapview;

namespace {

constexpr int kSettleMs = 150;
// Far longer than a burst takes to write here, so that a burst is reported
// once however slowly the machine writes it.
constexpr int kMaxDelayMs = 20000;
// An upper bound: a wait ends as soon as its report is there, so the length costs time only when a
// test fails. It is shorter than kMaxDelayMs, so a report held back for that whole delay fails the
// wait.
constexpr int kWaitMs = 10000;

// Makes the file or replaces its contents in place. The destructor closes it, so the close after
// writing has happened by the time the caller goes on. Empty bytes succeed too, since 0 bytes
// written equals size 0.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// QSaveFile writes to a temporary file beside the target and commit() renames it over the path, so
// the folder sees a foreign name first and then a move onto the real one, not a write in place.
bool SaveAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

FolderChanges Changes(bool listChanged, QList<MapNumber> maps)
{
    return {.ListChanged = listChanged, .Everything = false, .Maps = std::move(maps)};
}

// Must agree with the file name written in ReportOfMarker. That file is a title, not a picture, so
// its report is expected with ListChanged false.
constexpr MapNumber kMarker = 999;

// The watch reports changes in the order they happened, so the report of a
// marker written now comes after every report of what was done before it:
// what that report holds, and what came before, shows what the watch made
// of the earlier changes without waiting to see that nothing comes.
std::optional<FolderChanges> ReportOfMarker(QSignalSpy& spy, const QString& folder)
{
    // Counted before the write, and no event loop runs in between, so index "before" is the first
    // report to arrive afterwards. If an earlier change was still unreported, it shows up there,
    // alone or together with the marker, and the caller's comparison with {999} fails.
    const qsizetype before = spy.size();
    if (!Write(folder + QStringLiteral("/999.map"), "marker"))
        return std::nullopt;
    // qWaitFor runs the event loop, which the watch needs to deliver anything. A timeout gives
    // nullopt, which equals no expected report, so the caller's QCOMPARE fails.
    if (!QTest::qWaitFor([&] { return spy.size() > before; }, kWaitMs))
        return std::nullopt;
    return spy.at(before).first().value<FolderChanges>();
}

// Each entry of the spy is the argument list of one emission, and the report is its first
// argument.
QList<FolderChanges> Reports(const QSignalSpy& spy)
{
    QList<FolderChanges> reports;
    for (const QList<QVariant>& report : spy)
        reports.append(report.first().value<FolderChanges>());
    return reports;
}

// Looks through all reports so far, because a change to the folder itself may be told in more than
// one. With no reports it is false, so it can be polled by QTRY_VERIFY_WITH_TIMEOUT.
bool AnyReport(const QSignalSpy& spy, const std::function<bool(const FolderChanges&)>& what)
{
    const QList<FolderChanges> reports = Reports(spy);
    return std::any_of(reports.begin(), reports.end(), what);
}

// Lays out one record as the kernel does: a 16-byte header, then len bytes that hold the name and
// its NUL padding. "1.map.full" with padding 6 gives len = 10 + 6 = 16 and a record of 32 bytes.
QByteArray Record(int watch, uint32_t mask, const QByteArray& name = {}, uint32_t padding = 0)
{
    inotify_event header{};
    header.wd = watch;
    header.mask = mask;
    header.len = uint32_t(name.size()) + padding;
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += name;
    bytes += QByteArray(qsizetype(padding), '\0');
    return bytes;
}

} // namespace

// Lets these types travel in a QVariant, as the test data columns and the spy's arguments require.
Q_DECLARE_METATYPE(mapview::FolderChanges)
Q_DECLARE_METATYPE(mapview::InotifyRecord)

class TestFolderWatch : public QObject {
    Q_OBJECT

private slots:
    void mapOfFile_data();
    void mapOfFile();
    void reportsWhatChanged_data();
    void reportsWhatChanged();
    void burstIsOneReport();
    void folderRemoved();
    void followsTheFolderByItsPath_data();
    void followsTheFolderByItsPath();
    void overflowRefreshesEverything();
    void parsesRecords_data();
    void parsesRecords();
    void recordsAboutThePath_data();
    void recordsAboutThePath();
};

void TestFolderWatch::mapOfFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("map"); // -100000: none

    QTest::newRow("picture") << "12.map.full" << 12;
    QTest::newRow("picture, leading zero, upper case") << "05.MAP.FULL" << 5;
    QTest::newRow("title") << "-3.map" << -3;
    QTest::newRow("hidden objects") << "7.map.items.server" << 7;
    QTest::newRow("monsters") << "7.map.monsters.server" << 7;
    QTest::newRow("exits") << "7.map.exits.client" << 7;
    QTest::newRow("a save's temporary file") << "7.map.exits.client.aBc123" << -100000;
    QTest::newRow("other suffix") << "7.map.bak" << -100000;
    QTest::newRow("no number") << "x.map.full" << -100000;
    // 40000 is above 32767, the largest signed 16-bit number. Wrapped, it would become map -25536,
    // so the name has to be refused instead.
    QTest::newRow("beyond 16 bits") << "40000.map.full" << -100000;
    QTest::newRow("no stem") << ".map.full" << -100000;
    QTest::newRow("unrelated") << "readme.txt" << -100000;
}

void TestFolderWatch::mapOfFile()
{
    QFETCH(QString, name);
    QFETCH(int, map);
    const std::optional<MapNumber> found = MapOfFile(name);
    // The missing number is folded into -100000, which no 16-bit map number can equal, so one int
    // column covers both outcomes.
    QCOMPARE(found ? int(*found) : -100000, map);
}

void TestFolderWatch::reportsWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<FolderChanges>("expected");

    // ListChanged is expected where a picture file appears or goes, even though map 1 keeps its
    // title and monsters in the "remove" row. A rename concerns both the old number and the new
    // one. Changes to the contents or time of existing files leave the list alone.
    QTest::newRow("map added") << "add" << true << Changes(true, {3});
    QTest::newRow("map removed") << "remove" << true << Changes(true, {1});
    QTest::newRow("map renamed") << "rename" << true << Changes(true, {1, 4});
    QTest::newRow("records written in place") << "write" << true << Changes(false, {1});
    QTest::newRow("title saved through a temporary file") << "save" << true << Changes(false, {1});
    QTest::newRow("picture touched") << "touch" << true << Changes(false, {1});
    QTest::newRow("unrelated file") << "unrelated" << false << FolderChanges();
}

void TestFolderWatch::reportsWhatChanged()
{
    QFETCH(QString, change);
    QFETCH(bool, reported);
    QFETCH(FolderChanges, expected);

    QTemporaryDir folder;
    const auto path = [&folder](const char* name) { return folder.filePath(QLatin1String(name)); };
    // Written before the watch is made, so that these files are its starting state and not changes
    // to report.
    QVERIFY(Write(path("1.map.full"), "picture"));
    QVERIFY(Write(path("1.map"), "title"));
    QVERIFY(Write(path("1.map.monsters.server"), "monsters"));

    FolderWatch watch(folder.path());
    QVERIFY(watch.isWatching());
    QVERIFY(watch.tellsFilesApart());
    watch.setTiming(kSettleMs, kMaxDelayMs);
    QSignalSpy spy(&watch, &FolderWatch::changed);

    if (change == QLatin1String("add")) {
        QVERIFY(Write(path("3.map.full"), "picture"));
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path("1.map.full")));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(path("1.map.full"), path("4.map.full")));
    } else if (change == QLatin1String("write")) {
        QVERIFY(Write(path("1.map.monsters.server"), "other monsters"));
    } else if (change == QLatin1String("save")) {
        QVERIFY(SaveAtomically(path("1.map"), "new title"));
    } else if (change == QLatin1String("touch")) {
        // ReadWrite keeps the contents, where WriteOnly alone would truncate the file. The time is
        // set a whole day ahead so that it surely differs from the one the file just got.
        QFile picture(path("1.map.full"));
        QVERIFY(picture.open(QIODevice::ReadWrite));
        QVERIFY(picture.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    } else {
        QVERIFY(Write(path("readme.txt"), "text"));
    }

    if (reported)
        QVERIFY(spy.wait(kWaitMs));
    // Whole in one report, or not at all: nothing else comes before the
    // marker.
    const qsizetype reports = spy.size();
    // In the unrelated row nothing was waited for. Had the text file been reported after all, its
    // report would come first and be compared here in the marker's place.
    QCOMPARE(ReportOfMarker(spy, folder.path()), std::optional(Changes(false, {kMarker})));
    QCOMPARE(reports, qsizetype(reported ? 1 : 0));
    if (reported)
        QCOMPARE(spy.first().first().value<FolderChanges>(), expected);
}

void TestFolderWatch::burstIsOneReport()
{
    QTemporaryDir folder;
    FolderWatch watch(folder.path());
    watch.setTiming(kSettleMs, kMaxDelayMs);
    QSignalSpy spy(&watch, &FolderWatch::changed);

    // As a patch does: every map's picture and title, written one after the
    // other, without the event loop running in between.
    QList<MapNumber> maps;
    // Two files for each of 2000 numbers, each made and then closed, put at least 8000 events in
    // the kernel's queue before the watch can read any. A count beyond the queue's limit would
    // overflow it, and the report would then say Everything instead of naming the maps.
    for (int n = 0; n < 2000; ++n) {
        QVERIFY(Write(folder.filePath(QStringLiteral("%1.map.full").arg(n)), "p"));
        QVERIFY(Write(folder.filePath(QStringLiteral("%1.map").arg(n)), "t"));
        maps.append(MapNumber(n));
    }
    QVERIFY(spy.wait(kWaitMs));
    QCOMPARE(ReportOfMarker(spy, folder.path()), std::optional(Changes(false, {kMarker})));
    // One report for the burst and one for the marker. Map 999 is in both: the first time as part
    // of the burst, then alone, when its title is written again.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.first().first().value<FolderChanges>(), Changes(true, maps));
}

void TestFolderWatch::folderRemoved()
{
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("maps"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(Write(folder + QStringLiteral("/1.map.full"), "p"));
    FolderWatch watch(folder);
    watch.setTiming(kSettleMs, kMaxDelayMs);
    QSignalSpy spy(&watch, &FolderWatch::changed);

    QVERIFY(QDir(folder).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty(), kWaitMs);
    // The file goes before the folder that holds it, so the last report is the one that must tell
    // of the folder's loss.
    const FolderChanges last = spy.last().first().value<FolderChanges>();
    QVERIFY(last.ListChanged);
    QVERIFY(last.Everything);
    QVERIFY(!watch.seesFolder());

    // Made again after the watch found none: it is watched from then on.
    spy.clear();
    QVERIFY(QDir().mkpath(folder));
    QTRY_VERIFY_WITH_TIMEOUT(watch.seesFolder(), kWaitMs);
    // Waiting for this report before writing 5.map keeps that write from being merged into it: a
    // report with Everything set need not name single maps.
    QTRY_VERIFY_WITH_TIMEOUT(AnyReport(spy, [](const FolderChanges& c) { return c.Everything; }), kWaitMs);
    QVERIFY(Write(folder + QStringLiteral("/5.map"), "title"));
    QTRY_VERIFY_WITH_TIMEOUT(AnyReport(spy, [](const FolderChanges& c) { return c.Maps.contains(5); }), kWaitMs);
}

void TestFolderWatch::followsTheFolderByItsPath_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("replaced by a rename") << "swap";
    QTest::newRow("renamed over") << "rename over";
    QTest::newRow("deleted and made again") << "remake";
    QTest::newRow("symlink switched") << "relink";
    QTest::newRow("symlink removed and made again") << "link again";
}

// The path the watch was given names another folder: whatever changes there
// is reported, the old folder's changes are not.
void TestFolderWatch::followsTheFolderByItsPath()
{
    QFETCH(QString, change);
    QTemporaryDir parent;
    const auto path = [&parent](const char* name) { return parent.filePath(QLatin1String(name)); };
    // True for "relink" and "link again". In those rows "maps" is a symlink to "a"; in the others
    // "a" itself is renamed to "maps".
    const bool linked = change.contains(QLatin1String("link"));
    QVERIFY(QDir().mkpath(path("a")));
    QVERIFY(QDir().mkpath(path("b")));
    QVERIFY(Write(path("a/1.map.full"), "picture"));
    QVERIFY(Write(path("b/2.map.full"), "picture"));
    if (linked)
        QVERIFY(QFile::link(path("a"), path("maps")));
    else
        QVERIFY(QFile::rename(path("a"), path("maps")));

    FolderWatch watch(path("maps"));
    QVERIFY(watch.tellsFilesApart());
    watch.setTiming(kSettleMs, kMaxDelayMs);
    QSignalSpy spy(&watch, &FolderWatch::changed);

    QString old; // where the old folder went, if it is still there
    // The old folder lives on as maps.old with its inode unchanged, so a watch that stayed with
    // the inode and not the path would still report from it.
    if (change == QLatin1String("swap")) {
        QVERIFY(QFile::rename(path("maps"), path("maps.old")));
        QVERIFY(QFile::rename(path("b"), path("maps")));
        old = path("maps.old");
    } else if (change == QLatin1String("rename over")) {
        // rename(2) replaces a folder only when it is empty.
        QVERIFY(QFile::remove(path("maps/1.map.full")));
        // QFile::rename refuses a target that exists, so the system call is used. The replaced
        // folder is gone afterwards, which is why "old" stays empty in this row.
        QVERIFY(::rename(QFile::encodeName(path("b")).constData(), QFile::encodeName(path("maps")).constData()) == 0);
    } else if (change == QLatin1String("remake")) {
        QVERIFY(QDir(path("maps")).removeRecursively());
        QVERIFY(QFile::rename(path("b"), path("maps")));
    } else if (change == QLatin1String("relink")) {
        // As ln -sfn does: a new link renamed over the old one.
        QVERIFY(QFile::link(path("b"), path("maps.new")));
        QVERIFY(::rename(QFile::encodeName(path("maps.new")).constData(),
                         QFile::encodeName(path("maps")).constData()) == 0);
        old = path("a");
    } else {
        QVERIFY(QFile::remove(path("maps")));
        QVERIFY(QFile::link(path("b"), path("maps")));
        old = path("a");
    }

    // This must come before the marker is written: it shows that the watch has noticed the new
    // folder. The marker's report can then be expected to hold the marker alone.
    QTRY_VERIFY_WITH_TIMEOUT(AnyReport(spy, [](const FolderChanges& c) { return c.Everything && c.ListChanged; }),
                             kWaitMs);
    QVERIFY(watch.seesFolder());
    // The old folder's change comes first: were it still watched, it would
    // be in the marker's report or before it.
    if (!old.isEmpty())
        QVERIFY(Write(old + QStringLiteral("/7.map"), "title"));
    const qsizetype before = spy.size();
    QCOMPARE(ReportOfMarker(spy, path("maps")), std::optional(Changes(false, {kMarker})));
    // Exactly one more report: the old folder's 7.map was neither merged into the marker's report
    // nor told in one of its own.
    QCOMPARE(spy.size(), before + 1);
}

// More changes than the kernel queues, made while the watch cannot read:
// the queue overflows and the watch, told so, refreshes everything.
void TestFolderWatch::overflowRefreshesEverything()
{
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    QVERIFY(limit.open(QIODevice::ReadOnly));
    const int queued = limit.readAll().trimmed().toInt();
    // An unreadable number turns into 0 and skips the test as well. With a limit of 16384, the
    // loop below makes 16384 / 2 + 100 = 8292 files, hence 16584 events, 200 more than fit. The
    // loop never returns to the event loop, so the watch cannot drain the queue meanwhile.
    if (queued <= 0 || queued > 200000)
        QSKIP("the kernel's queue is too long to fill here");

    QTemporaryDir folder;
    FolderWatch watch(folder.path());
    QVERIFY(watch.tellsFilesApart());
    watch.setTiming(kSettleMs, kMaxDelayMs);
    QSignalSpy spy(&watch, &FolderWatch::changed);
    // Each file is made and closed after writing: two events.
    for (int n = 0; n < queued / 2 + 100; ++n)
        QVERIFY(Write(folder.filePath(QStringLiteral("x%1").arg(n)), {}));
    QVERIFY(spy.wait(kWaitMs));
    // Names such as x12 belong to no map, so it is the overflow, not the files, that accounts for
    // this report.
    QVERIFY(spy.first().first().value<FolderChanges>().Everything);
    // And it goes on telling files apart.
    QCOMPARE(ReportOfMarker(spy, folder.path()), std::optional(Changes(false, {kMarker})));
}

void TestFolderWatch::parsesRecords_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QList<InotifyRecord>>("records");

    const QByteArray created = Record(1, IN_CREATE, "1.map.full", 6);
    const QByteArray overflow = Record(-1, IN_Q_OVERFLOW);
    QTest::newRow("nothing") << QByteArray() << QList<InotifyRecord>();
    QTest::newRow("name padded with NULs, then a record without name")
        << created + overflow << QList<InotifyRecord>{{1, IN_CREATE, "1.map.full"}, {-1, IN_Q_OVERFLOW, {}}};
    // A record without a name is just its 16-byte header, so 15 bytes are one short. The whole
    // record before it must still come out.
    QTest::newRow("header cut short") << created + overflow.first(15)
                                      << QList<InotifyRecord>{{1, IN_CREATE, "1.map.full"}};
    // The header still announces 16 bytes of name but 15 follow, so the record is dropped and not
    // returned with a shortened name.
    QTest::newRow("name cut short") << overflow + created.chopped(1) << QList<InotifyRecord>{{-1, IN_Q_OVERFLOW, {}}};
    QByteArray huge = Record(2, IN_DELETE, "x");
    // len is the last of four 4-byte header fields, at bytes 12 to 15. Added to the header size in
    // 32 bits, 16 + (2^32 - 1) would wrap to 15 and seem to fit the buffer.
    huge[12] = huge[13] = huge[14] = huge[15] = char(0xff); // len = 2^32 - 1
    QTest::newRow("length past every buffer") << overflow + huge << QList<InotifyRecord>{{-1, IN_Q_OVERFLOW, {}}};
    QTest::newRow("name all NULs") << Record(3, IN_ATTRIB, {}, 16) << QList<InotifyRecord>{{3, IN_ATTRIB, {}}};
    // The name fills len to its last byte, so its end has to come from len and not from a search
    // for a NUL beyond it.
    QTest::newRow("name with no NUL at the end")
        << Record(3, IN_CLOSE_WRITE, "2.map") << QList<InotifyRecord>{{3, IN_CLOSE_WRITE, "2.map"}};
}

void TestFolderWatch::parsesRecords()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QList<InotifyRecord>, records);
    QCOMPARE(ParseInotifyRecords(buffer), records);
    // Nothing depends on where the buffer starts.
    const QByteArray shifted = QByteArray(1, 'x') + buffer;
    // One byte further on, the headers lose whatever alignment they had, so they cannot be read by
    // casting the buffer's address to an inotify_event pointer.
    QCOMPARE(ParseInotifyRecords(QByteArrayView(shifted).sliced(1)), records);
}

void TestFolderWatch::recordsAboutThePath_data()
{
    QTest::addColumn<QList<InotifyRecord>>("records");
    QTest::addColumn<bool>("lookAgain");
    QTest::addColumn<FolderChanges>("changes");

    const FolderChanges everything{.ListChanged = true, .Everything = true, .Maps = {}};
    // The folder's watch is 1, its parent's 2, a watch let go 3.
    QTest::newRow("file in the folder") << QList<InotifyRecord>{{1, IN_CLOSE_WRITE, "4.map"}} << false
                                        << Changes(false, {4});
    // The kernel reports an overflow with watch -1, which is neither the folder nor its parent, so
    // the mask has to be looked at before the watch number is matched.
    QTest::newRow("overflow") << QList<InotifyRecord>{{-1, IN_Q_OVERFLOW, {}}} << true << everything;
    QTest::newRow("folder deleted") << QList<InotifyRecord>{{1, IN_DELETE_SELF, {}}, {1, IN_IGNORED, {}}} << true
                                    << everything;
    QTest::newRow("folder moved") << QList<InotifyRecord>{{1, IN_MOVE_SELF, {}}} << true << everything;
    // An event in the parent says that the path may now lead elsewhere, so it asks for another
    // look but notes no change by itself.
    QTest::newRow("name made in the parent") << QList<InotifyRecord>{{2, IN_CREATE | IN_ISDIR, "maps"}} << true
                                             << FolderChanges();
    QTest::newRow("link renamed onto the name") << QList<InotifyRecord>{{2, IN_MOVED_TO, "maps"}} << true
                                                << FolderChanges();
    QTest::newRow("parent moved") << QList<InotifyRecord>{{2, IN_MOVE_SELF, {}}} << true << FolderChanges();
    // The first record has another name; the second has the right one but tells of a close after
    // writing, which does not change what the path leads to.
    QTest::newRow("sibling in the parent")
        << QList<InotifyRecord>{{2, IN_CREATE, "maps.old"}, {2, IN_CLOSE_WRITE, "maps"}} << false << FolderChanges();
    // Events queued before a watch was removed can still be read afterwards, so a number that is
    // neither 1 nor 2 must be passed over.
    QTest::newRow("watch let go") << QList<InotifyRecord>{{3, IN_CREATE, "5.map.full"}, {3, IN_IGNORED, {}}} << false
                                  << FolderChanges();
    // The name would be map 6's picture, but IN_ISDIR marks it as a folder, so it counts for
    // nothing.
    QTest::newRow("subfolder") << QList<InotifyRecord>{{1, IN_CREATE | IN_ISDIR, "6.map.full"}} << false
                               << FolderChanges();
}

void TestFolderWatch::recordsAboutThePath()
{
    QFETCH(QList<InotifyRecord>, records);
    QFETCH(bool, lookAgain);
    QFETCH(FolderChanges, changes);
    FolderChanges noted;
    // The return value says whether to look the path up again, while the changes are gathered in
    // "noted". Both are checked, since either can be set without the other.
    QCOMPARE(NoteInotifyRecords(records, {.Folder = 1, .Parent = 2, .Name = "maps"}, noted), lookAgain);
    QCOMPARE(noted, changes);
}

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "test_folder_watch.moc"
