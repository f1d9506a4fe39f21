#include "data/folder_watch.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace mapview;

namespace {

constexpr int kSettleMs = 150;
// Far longer than a burst takes to write here, so that a burst is reported
// once however slowly the machine writes it.
constexpr int kMaxDelayMs = 20000;
constexpr int kWaitMs = 10000;

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool SaveAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

FolderChanges Changes(bool listChanged, QList<MapNumber> maps)
{
    return {.ListChanged = listChanged, .Everything = false, .Maps = std::move(maps)};
}

} // namespace

Q_DECLARE_METATYPE(mapview::FolderChanges)

class TestFolderWatch : public QObject {
    Q_OBJECT

private slots:
    void mapOfFile_data();
    void mapOfFile();
    void reportsWhatChanged_data();
    void reportsWhatChanged();
    void burstIsOneReport();
    void folderRemoved();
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
    QTest::newRow("beyond 16 bits") << "40000.map.full" << -100000;
    QTest::newRow("no stem") << ".map.full" << -100000;
    QTest::newRow("unrelated") << "readme.txt" << -100000;
}

void TestFolderWatch::mapOfFile()
{
    QFETCH(QString, name);
    QFETCH(int, map);
    const std::optional<MapNumber> found = MapOfFile(name);
    QCOMPARE(found ? int(*found) : -100000, map);
}

void TestFolderWatch::reportsWhatChanged_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<FolderChanges>("expected");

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
        QFile picture(path("1.map.full"));
        QVERIFY(picture.open(QIODevice::ReadWrite));
        QVERIFY(picture.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    } else {
        QVERIFY(Write(path("readme.txt"), "text"));
    }

    if (!reported) {
        QVERIFY(!spy.wait(kSettleMs * 4));
        return;
    }
    QVERIFY(spy.wait(kWaitMs));
    QCOMPARE(spy.first().first().value<FolderChanges>(), expected);
    // The burst was reported whole: nothing comes after it.
    QVERIFY(!spy.wait(kSettleMs * 3));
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
    for (int n = 0; n < 2000; ++n) {
        QVERIFY(Write(folder.filePath(QStringLiteral("%1.map.full").arg(n)), "p"));
        QVERIFY(Write(folder.filePath(QStringLiteral("%1.map").arg(n)), "t"));
        maps.append(MapNumber(n));
    }
    QVERIFY(spy.wait(kWaitMs));
    QVERIFY(!spy.wait(kSettleMs * 3));
    QCOMPARE(spy.size(), 1);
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
    const FolderChanges last = spy.last().first().value<FolderChanges>();
    QVERIFY(last.ListChanged);
    QVERIFY(last.Everything);
}

QTEST_GUILESS_MAIN(TestFolderWatch)
#include "test_folder_watch.moc"
