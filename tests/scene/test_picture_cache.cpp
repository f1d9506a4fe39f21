/*
 * Tests that decoded map pictures are kept in a folder and reused until the picture or its entry
 * changes. Bitmaps are written to a temporary folder, asked for through a PictureCache and
 * compared with direct decodes. CountingCache wraps the two decode functions, so a count that
 * stays put shows that an answer came from the store. initTestCase has to come first, since it
 * points the cache folder into a temporary directory; newStore then hands out numbered folders
 * below it.
 */
#include "scene/picture_cache.h"
#include "scene/reduced_picture.h"
#include "tools/bitmap_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <vector>

using namespace mapview;

namespace {

QImage Pattern(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + seed * 31) & 0xff, (y * 5 + seed) & 0xff, (x * y + seed * 3) & 0xff));
    return image;
}

// Rewrites an existing file in place, so its inode stays. Failure ends the program through qFatal,
// because a QVERIFY here would return from the helper alone and let the test go on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

void SetModifiedNs(const QString& path, qint64 ns)
{
    // The first element is the access time, which UTIME_OMIT leaves as it is. The second is the
    // modification time, split into seconds and nanoseconds: 5000000001 becomes 5 s and 1 ns.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    if (utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qFatal("cannot set the time of %s", qPrintable(path));
}

// A cache whose decodes are counted.
struct CountingCache {
    // The counters stand before cache so that they exist before its callbacks can run and are
    // destroyed after it.
    std::atomic<int> pyramids{0};
    std::atomic<int> thumbnails{0};
    PictureCache cache;

    explicit CountingCache(std::shared_ptr<DiskCache> store)
        : cache(std::move(store),
                {[this](const QString& path, const std::atomic<bool>* stop, FileStamp* stamp) {
                     // Counted before the decode, so a failed attempt counts too.
                     ++pyramids;
                     return DecodePyramid(path, stop, stamp);
                 },
                 [this](const QString& path, QSize fit, const std::atomic<bool>* stop, FileStamp* stamp) {
                     ++thumbnails;
                     return DecodeThumbnail(path, fit, stop, stamp);
                 }})
    { }
};

} // namespace

class TestPictureCache : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    QTemporaryDir pictures_;
    int folders_ = 0;

    // A store of its own for each test, so none sees another's entries.
    std::shared_ptr<DiskCache> newStore(qint64 limit = DiskCache::kDefaultLimitBytes)
    {
        // The number is joined to the folder's own name, giving siblings such as pictures0 and
        // pictures1. Called before initTestCase, this could land in the user's own cache.
        return std::make_shared<DiskCache>(DiskCache::DefaultFolder() + QString::number(folders_++), limit);
    }

    QString picture(const QString& name, const QImage& image)
    {
        const QString path = pictures_.filePath(name);
        WriteFile(path, EncodeMapPicture(image, BitmapVariant::Rgb24BottomUp));
        return path;
    }

    static QString entryOf(DiskCache& store, const QString& path, const QByteArray& kind = "pyramid")
    {
        // The key holds the picture's stamp at the moment of this call, so it matches the stored
        // entry only while the picture is unchanged since it was cached.
        return store.entryPath({QFileInfo(path).absoluteFilePath(), StampOfFile(path), kind});
    }

private slots:
    void initTestCase()
    {
        // Before anything asks for the user's cache folder.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.path()));
        QCOMPARE(DiskCache::DefaultFolder(), home_.path() + "/mapviewer/pictures");
    }

    void reusedWhileUnchanged()
    {
        const auto store = newStore();
        CountingCache counting(store);
        const QString path = picture("same.bmp", Pattern(50, 37, 1));
        const QList<QImage> expected = DecodePyramid(path);
        QCOMPARE(counting.cache.pyramid(path), expected);
        QCOMPARE(counting.cache.pyramid(path), expected);
        // Another object over the same folder: the next run of the program.
        CountingCache sameFolder(std::make_shared<DiskCache>(store->folder()));
        QCOMPARE(sameFolder.cache.pyramid(path), expected);
        QCOMPARE(counting.pyramids.load(), 1);
        // This object has counters of its own; zero means its answer came from the entry the first
        // object wrote.
        QCOMPARE(sameFolder.pyramids.load(), 0);
        QVERIFY(QFileInfo(store->folder()).absolutePath().startsWith(home_.path() + "/mapviewer"));

        // Thumbnails are entries of their own, one per box.
        const QImage small = counting.cache.thumbnail(path, QSize(20, 20));
        QCOMPARE(small, DecodeThumbnail(path, QSize(20, 20)));
        QCOMPARE(counting.cache.thumbnail(path, QSize(20, 20)), small);
        // Proportions are kept: 10 * 37 / 50 = 7.4, giving 7 rows.
        QCOMPARE(counting.cache.thumbnail(path, QSize(10, 10)).size(), QSize(10, 7));
        // Three requests, two decodes: the second one for 20 x 20 was served from its entry. The
        // direct DecodeThumbnail is not counted.
        QCOMPARE(counting.thumbnails.load(), 2);
        QCOMPARE(counting.pyramids.load(), 1);
    }

    void rebuiltWhenThePictureChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("new pixels, same size") << "pixels";
        QTest::newRow("modification time only") << "time";
        QTest::newRow("replaced by a new file, same bytes and time") << "inode";
        QTest::newRow("size only") << "size";
    }

    void rebuiltWhenThePictureChanges()
    {
        QFETCH(QString, change);
        CountingCache counting(newStore());
        const QString path = picture("changing.bmp", Pattern(40, 30, 2));
        const QByteArray before = EncodeMapPicture(Pattern(40, 30, 2), BitmapVariant::Rgb24BottomUp);
        const FileStamp stamp = StampOfFile(path);
        QVERIFY(!counting.cache.pyramid(path).isEmpty());

        if (change == "pixels") {
            // A second later: within one tick of the file system's clock a
            // rewrite may keep the time, and nothing could tell it.
            WriteFile(path, EncodeMapPicture(Pattern(40, 30, 3), BitmapVariant::Rgb24BottomUp));
            SetModifiedNs(path, stamp.ModifiedNs + 1000000000);
        } else if (change == "time") {
            // A single nanosecond has to be noticed, so the temporary folder's file system must
            // keep times that fine.
            SetModifiedNs(path, stamp.ModifiedNs + 1);
        } else if (change == "inode") {
            // Both files exist at once, so their inodes differ, and the rename puts the new one in
            // place; rewriting the path would have kept the inode. Size and modification time end
            // up equal to the old ones.
            const QString other = pictures_.filePath("other.bmp");
            WriteFile(other, before);
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
            SetModifiedNs(path, stamp.ModifiedNs);
        } else {
            // Four bytes after the pixels change the length, and the old time is put back so that
            // it cannot reveal the change.
            WriteFile(path, before + QByteArray(4, '\0'));
            SetModifiedNs(path, stamp.ModifiedNs);
        }
        const FileStamp now = StampOfFile(path);
        // Checks the setup itself: with equal stamps the second decode expected below would have
        // no cause.
        QVERIFY(!(now == stamp));
        QCOMPARE(now.ModifiedNs == stamp.ModifiedNs, change == "inode" || change == "size");

        QCOMPARE(counting.cache.pyramid(path), DecodePyramid(path));
        QCOMPARE(counting.pyramids.load(), 2);
        // The changed picture's entry replaced the old one.
        QCOMPARE(counting.cache.pyramid(path), DecodePyramid(path));
        QCOMPARE(counting.pyramids.load(), 2);
        QCOMPARE(QDir(counting.cache.store().folder()).entryList(QDir::Files).size(), 1);
    }

    void rebuiltWhenTheEntryIsDamaged_data()
    {
        QTest::addColumn<int>("flipAt"); // -1: none
        // A keep of -2 drops just the last byte; the test resolves it, as the entry's length is
        // not known here.
        QTest::addColumn<int>("keep");   // bytes kept; -1: all
        QTest::addColumn<QByteArray>("appended");
        QTest::newRow("magic") << 0 << -1 << QByteArray();
        QTest::newRow("header") << 9 << -1 << QByteArray();
        QTest::newRow("first pixel") << -2 << -1 << QByteArray(); // -2: the middle
        QTest::newRow("last byte") << -3 << -1 << QByteArray();
        QTest::newRow("empty") << -1 << 0 << QByteArray();
        QTest::newRow("cut in the header") << -1 << 20 << QByteArray();
        QTest::newRow("last byte cut") << -1 << -2 << QByteArray();
        QTest::newRow("a byte more") << -1 << -1 << QByteArray("x");
    }

    void rebuiltWhenTheEntryIsDamaged()
    {
        QFETCH(int, flipAt);
        QFETCH(int, keep);
        QFETCH(QByteArray, appended);
        CountingCache counting(newStore());
        const QString path = picture("damaged.bmp", Pattern(33, 17, 4));
        const QList<QImage> expected = DecodePyramid(path);
        QCOMPARE(counting.cache.pyramid(path), expected);

        // The picture stays untouched, so its stamp still matches after the damage and the entry's
        // contents alone can give it away.
        const QString entry = entryOf(counting.cache.store(), path);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        if (flipAt == -2)
            flipAt = int(bytes.size() / 2);
        else if (flipAt == -3)
            flipAt = int(bytes.size() - 1);
        // Flipping one bit changes the byte whatever its value; a fixed replacement might equal
        // the old one.
        if (flipAt >= 0)
            bytes[flipAt] = char(bytes[flipAt] ^ 0x10);
        if (keep == -2)
            bytes.chop(1);
        else if (keep >= 0)
            bytes.truncate(keep);
        WriteFile(entry, bytes + appended);

        QCOMPARE(counting.cache.pyramid(path), expected);
        QCOMPARE(counting.pyramids.load(), 2);
        // Rewritten whole.
        QCOMPARE(counting.cache.pyramid(path), expected);
        QCOMPARE(counting.pyramids.load(), 2);
    }

    // Entries that could never be pictures are refused by their contents,
    // whatever their checksums say.
    void hostileEntryContents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QByteArray oneLevel;
        // The length is passed because the literal contains zero bytes and would otherwise end at
        // the first. As a little-endian 32-bit number these bytes say one level.
        oneLevel.append("\x01\0\0\0", 4);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("no levels") << QByteArray("\0\0\0\0", 4);
        QTest::newRow("level sizes missing") << oneLevel;
        // Both sides are 2147483647; at three bytes a pixel that makes about 1.4e19 bytes, more
        // than a signed 64-bit number holds.
        QTest::newRow("huge level") << oneLevel + QByteArray("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8);
        QTest::newRow("zero width") << oneLevel + QByteArray("\0\0\0\0\x01\0\0\0", 8);
        // 2 x 2 pixels of three bytes need 12 bytes and 11 follow. The next row is the opposite: 1
        // x 1 needs 3 and gets 4.
        QTest::newRow("pixels missing") << oneLevel + QByteArray("\x02\0\0\0\x02\0\0\0", 8) + QByteArray(11, 'a');
        QTest::newRow("pixels left over") << oneLevel + QByteArray("\x01\0\0\0\x01\0\0\0", 8) + QByteArray(4, 'a');
    }

    void hostileEntryContents()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!PictureCache::Decode(bytes));
    }

    void boundedDroppingLeastRecentlyUsed()
    {
        // One image and names of equal length, so the entries can be taken as equally large and
        // the limits reckoned in entries.
        const QImage image = Pattern(64, 48, 5);
        const auto store = newStore();
        CountingCache counting(store);
        QStringList paths;
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"})
            paths << picture(name, image);
        counting.cache.pyramid(paths[0]);
        const qint64 entryBytes = QFileInfo(entryOf(*store, paths[0])).size();
        // The size of a file that does not exist reads as 0, which would make the limits below
        // meaningless.
        QVERIFY(entryBytes > 3000);
        // Three and a half entries: a, b and c fit together, a fourth forces one out.
        store->setLimitBytes(entryBytes * 7 / 2);

        counting.cache.pyramid(paths[1]);
        counting.cache.pyramid(paths[2]);
        counting.cache.pyramid(paths[0]); // a is used again: b is now the oldest
        // Four requests, three decodes: the second one for a was a hit.
        QCOMPARE(counting.pyramids.load(), 3);
        counting.cache.pyramid(paths[3]);
        QCOMPARE(counting.pyramids.load(), 4);
        QVERIFY(store->totalBytes() <= store->limitBytes());
        QVERIFY(QFile::exists(entryOf(*store, paths[0])));
        // Dropping by time of writing would have removed a, the first stored; b goes because its
        // last use is older.
        QVERIFY(!QFile::exists(entryOf(*store, paths[1])));
        QVERIFY(QFile::exists(entryOf(*store, paths[2])));
        QVERIFY(QFile::exists(entryOf(*store, paths[3])));

        // A smaller limit drops at once, oldest first.
        store->setLimitBytes(entryBytes * 3 / 2);
        QVERIFY(store->totalBytes() <= store->limitBytes());
        QVERIFY(QFile::exists(entryOf(*store, paths[3])));
        QVERIFY(!QFile::exists(entryOf(*store, paths[2])));

        // An entry larger than the whole limit is not kept at all.
        store->setLimitBytes(entryBytes / 2);
        // b was dropped above and is decoded again; the answer is returned although its entry is
        // too large to keep.
        QVERIFY(!counting.cache.pyramid(paths[1]).isEmpty());
        QVERIFY(!QFile::exists(entryOf(*store, paths[1])));
    }

    void brokenPicturesLeaveNoEntry()
    {
        CountingCache counting(newStore());
        const QString path = pictures_.filePath("broken.bmp");
        WriteFile(path, QByteArray("not a picture"));
        QVERIFY(counting.cache.pyramid(path).isEmpty());
        QVERIFY(counting.cache.thumbnail(path, QSize(8, 8)).isNull());
        QVERIFY(counting.cache.pyramid(pictures_.filePath("missing.bmp")).isEmpty());
        QVERIFY(counting.cache.pyramid(pictures_.path()).isEmpty());
        // Failures are not stored either, so no empty answer can be served later from the folder.
        QVERIFY(QDir(counting.cache.store().folder()).entryList(QDir::Files).isEmpty());
    }

    // Threads asking for the same pictures at once, each through its own
    // cache object over one folder (as two processes would) or through one
    // shared object: every answer whole, the entries whole after.
    void sameEntriesFromManyThreads()
    {
        const auto store = newStore();
        const auto shared = std::make_shared<PictureCache>(store);
        QStringList paths;
        QList<QList<QImage>> expected;
        for (int i = 0; i < 3; ++i) {
            // Widths and seeds differ, so an answer taken from another picture's entry would be
            // noticed.
            paths << picture(QString("threads%1.bmp").arg(i), Pattern(70 + i, 50, 10 + i));
            expected << DecodePyramid(paths.last());
        }
        std::atomic<int> wrong{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < 4; ++t) {
            // t is captured by value because the loop goes on changing it while the thread runs.
            threads.emplace_back(QThread::create([&, t] {
                PictureCache own(std::make_shared<DiskCache>(store->folder()));
                for (int round = 0; round < 30; ++round) {
                    // Threads 0 and 3 begin with the same picture, 1 and 2 with the other two. In
                    // 30 rounds a thread asks for each picture ten times.
                    const int i = (round + t) % int(paths.size());
                    PictureCache& cache = t % 2 ? own : *shared;
                    if (cache.pyramid(paths[i]) != expected[i])
                        ++wrong;
                }
            }));
            threads.back()->start();
        }
        for (const auto& thread : threads)
            QVERIFY(thread->wait(60000));
        QCOMPARE(wrong.load(), 0);
        // Fresh counters over the folder the threads filled: an entry left incomplete would force
        // a decode and show in the count below.
        CountingCache after(store);
        for (int i = 0; i < paths.size(); ++i)
            QCOMPARE(after.cache.pyramid(paths[i]), expected[i]);
        QCOMPARE(after.pyramids.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestPictureCache)
#include "test_picture_cache.moc"
