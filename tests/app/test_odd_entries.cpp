/*
 * Swaps one file of a complete map world for a FIFO and checks that a child program still gets
 * through its work and exits with status 0. Each data row names one file by its path below the
 * world's root. The test builds a fresh world, puts the pipe in that file's place and starts the
 * child on map 1 with a time limit. The work runs in a process of its own because a read that
 * blocks can then be ended from outside.
 */
#include "tests/support/test_world.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <sys/stat.h>

using namespace mapview;

namespace {

// One map with every kind of file, its exit needing item 1, whose picture is
// number 5.
void WriteWholeWorld(const TestWorld& world)
{
    TestMap map;
    map.Picture = GradientPicture(40, 30);
    map.Title = QStringLiteral("Деревня");
    map.HiddenObjects = QList<HiddenObject>{{5, 5}};
    map.Monsters = QList<MonsterEntry>{Monster(1, 10, 10, 7)};
    map.Exits = QList<ExitEntry>{Exit(20, 20, 1, 3, 3, 1)};
    world.addMap(1, map);
    world.writeItems({{QStringLiteral("Ключ"), QStringLiteral("Открывает ворота"), 5}});
    world.writeItemPicture(5, GradientPicture(8, 8));
}

} // namespace

class OddEntriesTest : public QObject {
    Q_OBJECT

private slots:
    void startUpAndLoadsFinish_data();
    void startUpAndLoadsFinish();
};

void OddEntriesTest::startUpAndLoadsFinish_data()
{
    QTest::addColumn<QString>("file"); // relative to the world's root

    QTest::newRow("title") << "maps/1.map";
    QTest::newRow("picture") << "maps/1.map.full";
    QTest::newRow("hidden objects") << "maps/1.map.items.server";
    QTest::newRow("monsters") << "maps/1.map.monsters.server";
    QTest::newRow("exits") << "maps/1.map.exits.client";
    QTest::newRow("item database") << "tga/items/items.dat";
    QTest::newRow("item picture") << "tga/items/5.bmp000.png";
}

void OddEntriesTest::startUpAndLoadsFinish()
{
    QFETCH(QString, file);

    const TestWorld world;
    WriteWholeWorld(world);
    const QString path = world.root() + QLatin1Char('/') + file;
    // The name must be free first, since mkfifo() fails on an existing path. A failed removal also
    // shows that the row names a file the world never wrote.
    QVERIFY(QFile::remove(path));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(LOAD_MAPS_CHILD), {world.maps(), QStringLiteral("1")});
    QVERIFY(child.waitForStarted(10000));
    // A few tenths of a second normally; a reader blocked on the FIFO would
    // wait for a writer for ever.
    if (!child.waitForFinished(20000)) {
        // The second wait lets the killed child be reaped before QFAIL returns and destroys the
        // QProcess.
        child.kill();
        child.waitForFinished(5000);
        QFAIL("start-up, the load or the item lookup did not finish within 20 s");
    }
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

QTEST_GUILESS_MAIN(OddEntriesTest)
#include "test_odd_entries.moc"
