#include "data/stamp_digest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace mapview;

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class StampDigestTest : public QObject {
    Q_OBJECT

private slots:
    void changesThatShow_data();
    void changesThatShow();
    void treeStopsAtSymlinks();
    void largeFolderKeepsEveryStamp();
};

using Change = std::function<void(const QDir&)>;
using Look = std::function<void(StampDigest&, const QDir&)>;
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Look)

void StampDigestTest::changesThatShow_data()
{
    // Names alone see files come and go, not what is written into them;
    // stamps see both.
    QTest::addColumn<Look>("look");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("shows");
    const Look names = [](StampDigest& d, const QDir& dir) { d.addNames(dir.path()); };
    const Look stamps = [](StampDigest& d, const QDir& dir) { d.addFolder(dir.path()); };
    const Look tree = [](StampDigest& d, const QDir& dir) { d.addTree(dir.path()); };
    const Change nothing = [](const QDir&) {};
    const Change removed = [](const QDir& dir) { QVERIFY(QFile::remove(dir.filePath("a"))); };
    const Change renamed = [](const QDir& dir) { QVERIFY(QFile::rename(dir.filePath("a"), dir.filePath("c"))); };
    // Another size: within one tick of the file system's clock, bytes of the
    // same length written in place leave every stamp as it was.
    const Change rewritten = [](const QDir& dir) { Write(dir.filePath("a"), "AA"); };
    const Change deepWrite = [](const QDir& dir) { Write(dir.filePath("sub/deep"), "deeper"); };
    QTest::newRow("names, nothing") << names << nothing << false;
    QTest::newRow("names, removed") << names << removed << true;
    QTest::newRow("names, renamed") << names << renamed << true;
    QTest::newRow("names, written in place") << names << rewritten << false;
    QTest::newRow("stamps, nothing") << stamps << nothing << false;
    QTest::newRow("stamps, written in place") << stamps << rewritten << true;
    QTest::newRow("stamps, a subfolder's file") << stamps << deepWrite << false;
    QTest::newRow("tree, a subfolder's file") << tree << deepWrite << true;
}

void StampDigestTest::changesThatShow()
{
    QFETCH(Look, look);
    QFETCH(Change, change);
    QFETCH(bool, shows);
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    Write(dir.filePath("a"), "a");
    Write(dir.filePath("b"), "b");
    QVERIFY(dir.mkdir("sub"));
    Write(dir.filePath("sub/deep"), "deep");
    StampDigest before;
    look(before, dir);
    // A second look sees the same, whatever order the folder lists in.
    StampDigest again;
    look(again, dir);
    QCOMPARE(again.result(), before.result());
    change(dir);
    StampDigest after;
    look(after, dir);
    QCOMPARE(after.result() != before.result(), shows);
}

void StampDigestTest::treeStopsAtSymlinks()
{
    QTemporaryDir temporary;
    const QDir dir(temporary.path());
    QVERIFY(dir.mkdir("sub"));
    QVERIFY(QFile::link(temporary.path(), dir.filePath("sub/up")));
    StampDigest digest;
    digest.addTree(dir.path());
    QCOMPARE(digest.result().size(), 40);
}

QTEST_GUILESS_MAIN(StampDigestTest)
void StampDigestTest::largeFolderKeepsEveryStamp()
{
    // Large enough to be looked at on two threads: every entry's stamp is
    // kept under its own name, and a change to the last one still shows.
    const QTemporaryDir folder;
    const QDir dir(folder.path());
    constexpr int kFiles = 5000;
    for (int i = 0; i < kFiles; ++i)
        Write(dir.filePath(QStringLiteral("%1.map").arg(i)), QByteArray(i % 7, 'x'));
    QVERIFY(dir.mkdir(QStringLiteral("sub")));
    const auto digest = [&](FolderStamps* stamps) {
        StampDigest d;
        d.addFolder(folder.path(), stamps);
        return d.result();
    };
    FolderStamps stamps;
    const QByteArray before = digest(&stamps);
    QCOMPARE(digest(nullptr), before);
    for (int i = 0; i < kFiles; i += 97) {
        const QString name = QStringLiteral("%1.map").arg(i);
        QVERIFY2(stamps.find(QFile::encodeName(name)) == StampOfFile(dir.filePath(name)), qPrintable(name));
    }
    QVERIFY(!stamps.find("sub").isFile());
    QVERIFY(!stamps.find("missing.map").isFile());
    Write(dir.filePath(QStringLiteral("999.map")), QByteArray(40, 'y'));
    QVERIFY(digest(nullptr) != before);

    // Added out of order, or twice, the first of a name is found.
    FolderStamps unordered;
    for (const auto& [name, size] : {std::pair{"b", 2}, {"a", 1}, {"c", 3}, {"a", 9}, {"c", 8}})
        unordered.add(name, FileStamp{size, 0, 0});
    for (const auto& [name, size] : {std::pair{"a", 1}, {"b", 2}, {"c", 3}, {"d", -1}})
        QCOMPARE(unordered.find(name).Size, qint64(size));
}

#include "test_stamp_digest.moc"
