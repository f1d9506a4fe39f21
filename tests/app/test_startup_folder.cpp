/*
 * Checks by table which folder is opened at start-up, once for the window and once for the
 * command-line modes. Both functions under test learn about the disk through the two callbacks in
 * FolderFacts, so the tests answer from lists of names and need no real folders. The window's rule
 * takes an optional given folder, the program's folder and the last one; the command-line rule
 * starts from the current folder instead and also reports whether its choice holds maps.
 */
#include "app/startup_folder.h"

#include <QSet>
#include <QTest>

using namespace mapview;

class TestStartupFolder : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
    void commandLineRule_data();
    void commandLineRule();
};

void TestStartupFolder::rule_data()
{
    QTest::addColumn<QString>("given"); // empty: no FOLDER
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("withMaps");
    QTest::addColumn<QStringList>("folders"); // those that exist
    QTest::addColumn<QString>("expected");

    const QStringList all{"/prog", "/last", "/given"};
    QTest::newRow("FOLDER wins over maps beside the program") << "/given"
                                                              << "/last" << all << all << "/given";
    QTest::newRow("FOLDER without maps still wins") << "/given"
                                                    << "/last" << QStringList{"/prog"} << all << "/given";
    // The last folder holds maps here as well, so the row shows that the program's folder comes
    // first.
    QTest::newRow("drop-in: the program's folder holds maps")
        << ""
        << "/last" << QStringList{"/prog", "/last"} << all << "/prog";
    QTest::newRow("installed: the last folder") << ""
                                                << "/last" << QStringList{"/last"} << all << "/last";
    QTest::newRow("last folder without maps is still opened") << ""
                                                              << "/last" << QStringList() << all << "/last";
    // Only /prog exists, so the remembered /last is passed over and the program's folder is the
    // fallback although it holds no maps.
    QTest::newRow("last folder gone") << ""
                                      << "/last" << QStringList() << QStringList{"/prog"} << "/prog";
    // An empty name is not among the existing folders, so it ends in the same fallback.
    QTest::newRow("nothing remembered") << ""
                                        << "" << QStringList() << all << "/prog";
}

void TestStartupFolder::rule()
{
    QFETCH(QString, given);
    QFETCH(QString, last);
    QFETCH(QStringList, withMaps);
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);

    // Records every folder whose maps are asked for, in order. Listing a folder can be slow, so
    // the number of questions is part of what is checked.
    QStringList asked;
    const FolderFacts facts{.HoldsMaps =
                                [&](const QString& folder) {
                                    asked.append(folder);
                                    return withMaps.contains(folder);
                                },
                            .IsFolder = [&](const QString& folder) { return folders.contains(folder); }};
    // The table cannot hold a missing value, so an empty string stands for one and is turned into
    // nullopt here.
    const std::optional<QString> folder = given.isEmpty() ? std::nullopt : std::optional<QString>(given);
    // This call fills the record, so it must come before the check on it.
    QCOMPARE(StartupFolder(folder, QStringLiteral("/prog"), last, facts), expected);
    // A given FOLDER costs no listing; otherwise only the program's folder
    // is listed.
    QCOMPARE(asked, given.isEmpty() ? QStringList{"/prog"} : QStringList());
}

void TestStartupFolder::commandLineRule_data()
{
    QTest::addColumn<QStringList>("withMaps");
    QTest::addColumn<QString>("expected");
    // False tells the caller that the chosen folder is only the end of the search and has no maps.
    QTest::addColumn<bool>("holdsMaps");

    QTest::newRow("the current folder first") << QStringList{"/here", "/prog", "/last"} << "/here" << true;
    QTest::newRow("then the program's folder") << QStringList{"/prog", "/last"} << "/prog" << true;
    QTest::newRow("then the last folder") << QStringList{"/last"} << "/last" << true;
    // The window would open the last folder all the same; a command has
    // nothing to answer from in it.
    QTest::newRow("no folder holds maps") << QStringList() << "/last" << false;
}

void TestStartupFolder::commandLineRule()
{
    QFETCH(QStringList, withMaps);
    QFETCH(QString, expected);
    QFETCH(bool, holdsMaps);
    // Every folder exists here, so the choice depends on the maps alone.
    const FolderFacts facts{.HoldsMaps = [&](const QString& folder) { return withMaps.contains(folder); },
                            .IsFolder = [](const QString&) { return true; }};
    const CommandLineFolderChoice chosen =
        CommandLineFolder(QStringLiteral("/here"), QStringLiteral("/prog"), QStringLiteral("/last"), facts);
    QCOMPARE(chosen.Folder, expected);
    QCOMPARE(chosen.HoldsMaps, holdsMaps);
}

QTEST_GUILESS_MAIN(TestStartupFolder)
#include "test_startup_folder.moc"
