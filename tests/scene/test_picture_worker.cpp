#include "scene/picture_worker.h"
#include "scene/reduced_picture.h"
#include "tools/bitmap_writer.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mapview;

namespace {

QImage Pattern(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 3 + seed) & 0xff, (y * 11 + seed) & 0xff, (x + y + seed * 7) & 0xff));
    return image;
}

// Threads of this process now; the test's own (QtTest's watchdog among
// them) stay the same from start to end.
int ThreadsNow()
{
    return int(QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

} // namespace

class TestPictureWorker : public QObject {
    Q_OBJECT

private:
    QTemporaryDir home_;
    QTemporaryDir pictures_;
    QStringList paths_;
    QString broken_;
    int folders_ = 0;

    std::shared_ptr<PictureCache> newCache()
    {
        return std::make_shared<PictureCache>(
            std::make_shared<DiskCache>(home_.filePath(QString("cache%1").arg(folders_++))));
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home_.path()));
        // The toolkit converts and scales large images on its shared pool;
        // its idle threads end at once, so that a count of threads shows
        // the worker's alone.
        QThreadPool::globalInstance()->setExpiryTimeout(0);
        for (int i = 0; i < 40; ++i) {
            paths_ << pictures_.filePath(QString("map%1.bmp").arg(i));
            QFile file(paths_.last());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(EncodeMapPicture(Pattern(60 + i, 45 + i % 7, i),
                                        i % 2 ? BitmapVariant::Rgb24TopDown : BitmapVariant::Paletted8));
        }
        broken_ = pictures_.filePath("broken.bmp");
        QFile broken(broken_);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(100, 'x'));
    }

    void deliversEveryRequestOnce()
    {
        PictureWorker worker(newCache());
        QVERIFY(worker.threadCount() >= 1);
        QSignalSpy pyramids(&worker, &PictureWorker::pyramidReady);
        QSignalSpy thumbnails(&worker, &PictureWorker::thumbnailReady);
        QSignalSpy done(&worker, &PictureWorker::allDelivered);
        worker.requestPyramids(paths_ + QStringList{broken_});
        worker.requestThumbnails(paths_.first(5), QSize(12, 9));
        QCOMPARE(worker.pending(), paths_.size() + 6);
        QVERIFY(done.wait(60000));
        QCOMPARE(worker.pending(), 0);
        QCOMPARE(done.size(), 1);

        QCOMPARE(pyramids.size(), paths_.size() + 1);
        QSet<QString> seen;
        for (const QList<QVariant>& delivered : pyramids) {
            const QString path = delivered[0].toString();
            QVERIFY(!seen.contains(path));
            seen.insert(path);
            const auto levels = delivered[1].value<QList<QImage>>();
            if (path == broken_)
                QVERIFY(levels.isEmpty());
            else
                QCOMPARE(levels, DecodePyramid(path));
        }
        QCOMPARE(thumbnails.size(), 5);
        for (const QList<QVariant>& delivered : thumbnails)
            QCOMPARE(delivered[1].value<QImage>(), DecodeThumbnail(delivered[0].toString(), QSize(12, 9)));
    }

    // Nothing of a cancelled request arrives, not even what was running or
    // already posted when it was cancelled; requests after it arrive whole.
    void cancelledRequestsNeverArrive()
    {
        PictureWorker worker(newCache());
        QSignalSpy pyramids(&worker, &PictureWorker::pyramidReady);
        QSignalSpy done(&worker, &PictureWorker::allDelivered);
        worker.requestPyramids(paths_);
        // Let some finish and post their results before the cancel.
        QVERIFY(worker.waitForDone(60000));
        worker.requestPyramids(paths_);
        worker.cancel();
        QCOMPARE(worker.pending(), 0);
        QVERIFY(worker.waitForDone(60000));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(pyramids.size(), 0);
        QCOMPARE(done.size(), 0);

        worker.requestPyramids(paths_.first(3));
        QVERIFY(done.wait(60000));
        QCOMPARE(pyramids.size(), 3);
    }

    void destructionLeavesNoThreadNorDelivery()
    {
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        const int before = ThreadsNow();
        int delivered = 0;
        {
            auto worker = std::make_unique<PictureWorker>(newCache());
            connect(worker.get(), &PictureWorker::pyramidReady, this, [&] { ++delivered; });
            worker->requestPyramids(paths_);
            worker->requestThumbnails(paths_, QSize(30, 30));
            // No check that the pool's threads are still there: with an
            // expiry of 0 they may all have ended once the work ran out.
            QTRY_VERIFY_WITH_TIMEOUT(delivered > 0, 60000);
        }
        const int atDestruction = delivered;
        QCoreApplication::sendPostedEvents();
        QCOMPARE(delivered, atDestruction);
        QTRY_VERIFY_WITH_TIMEOUT(ThreadsNow() <= before, 10000);
    }
};

QTEST_GUILESS_MAIN(TestPictureWorker)
#include "test_picture_worker.moc"
