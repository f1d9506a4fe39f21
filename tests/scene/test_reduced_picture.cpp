/*
 * Tests the reductions of map pictures against plain calculations on the full decode. BoxMean
 * works out block means pixel by pixel, and pyramids, single reductions and ReduceImage must equal
 * it exactly; thumbnails, which may be sampled, are held to the scaled full decode within set
 * bounds. The pictures are encoded in several bitmap variants and written to a temporary folder,
 * so the decoders start from files. Further tests pass in cut or altered files, a folder and a
 * raised stop flag, and expect empty results.
 */
#include "scene/map_picture.h"
#include "scene/reduced_picture.h"
#include "tools/bitmap_writer.h"
#include "tools/little_endian.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

using namespace mapview;

// Lets a QVariant hold the enumeration, which the data columns and QFETCH need. The macro
// specialises a Qt template, so it stands outside the namespaces and names the type in full.
Q_DECLARE_METATYPE(mapview::BitmapVariant)

namespace {

// Each block's mean straight from its definition, to check the reductions
// against: the blocks at the right and bottom edges hold fewer pixels.
QImage BoxMean(const QImage& decoded, int shift)
{
    const QImage picture = decoded.convertToFormat(QImage::Format_RGB32);
    const int side = 1 << shift;
    // Rounds up so that a partial block gets a pixel too: 17 pixels at shift 2 give (17 + 3) / 4 =
    // 5 blocks, the last one pixel wide.
    const int width = (picture.width() + side - 1) / side;
    const int height = (picture.height() + side - 1) / side;
    QImage out(width, height, QImage::Format_RGB32);
    for (int by = 0; by < height; ++by) {
        for (int bx = 0; bx < width; ++bx) {
            qint64 red = 0, green = 0, blue = 0, n = 0;
            for (int y = by * side; y < std::min((by + 1) * side, picture.height()); ++y) {
                for (int x = bx * side; x < std::min((bx + 1) * side, picture.width()); ++x) {
                    const QRgb p = picture.pixel(x, y);
                    red += qRed(p);
                    green += qGreen(p);
                    blue += qBlue(p);
                    ++n;
                }
            }
            // n counts the pixels really inside the block. Adding half of it rounds to the nearest
            // value, halves upwards: a sum of 5 over 2 pixels gives (5 + 1) / 2 = 3.
            out.setPixel(bx, by, qRgb(int((red + n / 2) / n), int((green + n / 2) / n), int((blue + n / 2) / n)));
        }
    }
    return out;
}

QImage Noise(int width, int height, quint32 seed)
{
    // The fixed seed repeats the same noise on every run. Neighbouring pixels are unrelated, so a
    // shifted or skipped one would almost surely change a block's mean.
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, 0xff000000u | (random.generate() & 0xffffffu));
    return image;
}

// What a map picture looks like to a thumbnail: broad areas and gradients,
// nothing a pixel wide.
QImage MapLike(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The blue squares measure 64 x 48, multiples of 8, so up to shift 3 a block lies within one
    // square and sampling cannot mix 40 with 200. Red and green rise slowly: across 1024 pixels
    // red gains about 2 per block of 8.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, ((x / 64 + y / 48) % 2) ? 200 : 40));
    return image;
}

// Walks the size of a, so b must be at least as large; the test compares sizes before calling.
// Alpha is left out.
int LargestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max(
                {largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

double MeanChannelDifference(const QImage& a, const QImage& b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Divides by three channels a pixel, so one channel off by 3 throughout gives 1. An empty
    // image would make the divisor zero.
    return double(sum) / (3.0 * a.width() * a.height());
}

} // namespace

class TestReducedPicture : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    int files_ = 0;

    QString write(const QByteArray& mapFile)
    {
        const QString path = dir_.filePath(QString("picture%1.bmp").arg(files_++));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(mapFile) != mapFile.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void reductionsAreBlockMeans_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<BitmapVariant>("variant");
        // Nine sizes by four variants make 36 rows. At 24 bits, 17 pixels take 51 bytes and are
        // padded to 52, while 64 pixels take 192 and need no padding.
        const QSize sizes[] = {{1, 1}, {2, 2}, {3, 5}, {7, 1}, {1, 9}, {17, 13}, {33, 2}, {255, 3}, {64, 48}};
        const std::pair<BitmapVariant, const char*> variants[] = {
            {BitmapVariant::Rgb24BottomUp, "24-bit bottom-up"},
            {BitmapVariant::Rgb24TopDown, "24-bit top-down"},
            {BitmapVariant::Paletted8, "8-bit paletted"},
            // Not decoded directly: through the general decoder.
            {BitmapVariant::Rgb32, "32-bit"},
        };
        for (const QSize size : sizes)
            for (const auto& [variant, name] : variants)
                QTest::addRow("%dx%d %s", size.width(), size.height(), name) << size << variant;
    }

    // Every level, from the file, equals the block means of the full decode:
    // odd sides give partial blocks, 24-bit rows of these widths are padded,
    // 8-bit rows of odd widths too.
    void reductionsAreBlockMeans()
    {
        QFETCH(QSize, size);
        QFETCH(BitmapVariant, variant);
        const QString path = write(EncodeMapPicture(Noise(size.width(), size.height(), 7), variant));
        // The reference is the decoded file rather than the noise, because an 8-bit palette cannot
        // hold the thousands of random colours of the 64 x 48 picture.
        const QImage full = DecodeMapPictureFile(path, QImage());
        QVERIFY(!full.isNull());

        const QList<QImage> pyramid = DecodePyramid(path);
        QCOMPARE(pyramid.size(), PyramidLevels(size));
        QVERIFY(std::max(pyramid.last().width(), pyramid.last().height()) <= kPyramidFloor);
        // Runs from the unreduced picture to one step past the pyramid's last level. The pyramid
        // leaves out the full picture, so a shift is found at index shift - 1, and the two outer
        // shifts are checked through the other functions alone.
        for (int shift = 0; shift <= pyramid.size() + 1; ++shift) {
            const QImage expected = BoxMean(full, shift);
            const QImage reduced = DecodeReducedPicture(path, shift);
            QCOMPARE(reduced.format(), QImage::Format_RGB32);
            QCOMPARE(reduced.size(), ReducedSize(size, shift));
            QCOMPARE(reduced, expected);
            QCOMPARE(ReduceImage(full, shift), expected);
            if (shift >= 1 && shift <= pyramid.size())
                QCOMPARE(pyramid[shift - 1], expected);
        }
    }

    // Sums carried down many levels stay exact: a level of 1/64 is the mean
    // of its 4096 pixels, not a mean of rounded means.
    void deepLevelsAreExact()
    {
        const QImage picture = Noise(300, 200, 11);
        const QString path = write(EncodeMapPicture(picture, BitmapVariant::Rgb24BottomUp));
        const QList<QImage> pyramid = DecodePyramid(path);
        QCOMPARE(pyramid.size(), 7); // 300 → 150 → … → 5 → 3
        // Rounding at each level would drift: of four 2 x 2 blocks, two holding 0, 0, 1, 1 round
        // to 1 and two are 0, and the mean of 1, 1, 0, 0 rounds to 1. The exact sum is 4 over 16
        // pixels, which rounds to 0.
        for (int shift = 1; shift <= pyramid.size(); ++shift)
            QCOMPARE(pyramid[shift - 1], BoxMean(picture, shift));
    }

    void thumbnailMatchesScaledFullDecode_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<BitmapVariant>("variant");
        // Fits the box as 120 x 82, so it is first reduced by 8 to 128 x 88 and then scaled the
        // short way down.
        QTest::newRow("large, sampled") << QSize(1024, 700) << QSize(120, 90) << BitmapVariant::Rgb24BottomUp;
        // A last column of samples alone in its block, a last row alone
        // read first (bottom-up) or last (top-down).
        QTest::newRow("sampled, odd sides") << QSize(514, 386) << QSize(120, 90) << BitmapVariant::Rgb24BottomUp;
        QTest::newRow("sampled, odd sides, top down")
            << QSize(514, 386) << QSize(120, 90) << BitmapVariant::Rgb24TopDown;
        QTest::newRow("large, sampled, paletted") << QSize(900, 1100) << QSize(120, 90) << BitmapVariant::Paletted8;
        QTest::newRow("reduced without sampling") << QSize(300, 200) << QSize(120, 90) << BitmapVariant::Rgb24TopDown;
        QTest::newRow("general decoder") << QSize(800, 600) << QSize(120, 90) << BitmapVariant::Rgb32;
        // Small pictures are enlarged to the box: this one becomes 120 x 48, the single pixel of
        // the next row 90 x 90.
        QTest::newRow("smaller than the box") << QSize(100, 40) << QSize(120, 90) << BitmapVariant::Rgb24BottomUp;
        QTest::newRow("one pixel") << QSize(1, 1) << QSize(120, 90) << BitmapVariant::Rgb24BottomUp;
    }

    void thumbnailMatchesScaledFullDecode()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, fit);
        QFETCH(BitmapVariant, variant);
        const QString path = write(EncodeMapPicture(MapLike(size.width(), size.height()), variant));
        const QImage full = DecodeMapPictureFile(path, QImage()).convertToFormat(QImage::Format_RGB32);
        const QImage expected = full.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QImage thumbnail = DecodeThumbnail(path, fit);
        QCOMPARE(thumbnail.size(), expected.size());
        // The toolkit's one-step scale weighs pixels a little differently
        // from a box reduction and a short scale, most at the pattern's sharp
        // edges: close on average.
        QVERIFY2(MeanChannelDifference(thumbnail, expected) <= 4.0,
                 qPrintable(QString::number(MeanChannelDifference(thumbnail, expected))));
        // Against the reduction of every pixel, finished the same way, all
        // that differs is the sampling: a map has little it could miss (a
        // paletted one the steps of its palette; a sample a block off would
        // differ by tens).
        const QImage unsampled = ReduceImage(full, ThumbnailShift(size, fit))
                                     .scaled(expected.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(LargestChannelDifference(thumbnail, unsampled) <= 6,
                 qPrintable(QString::number(LargestChannelDifference(thumbnail, unsampled))));
    }

    void thumbnailShift()
    {
        // 2048 → 128 ≥ 90, 64 < 90.
        QCOMPARE(ThumbnailShift(QSize(2048, 2048), QSize(120, 90)), 4);
        QCOMPARE(ThumbnailShift(QSize(120, 90), QSize(120, 90)), 0);
        QCOMPARE(ThumbnailShift(QSize(100, 40), QSize(120, 90)), 0);
        // Half of 240 is exactly the 120 needed, which is enough; another halving would leave 60
        // and call for enlarging.
        QCOMPARE(ThumbnailShift(QSize(240, 180), QSize(120, 90)), 1);
        // A thin picture fits by its width; its one row is never reduced away.
        QCOMPARE(ThumbnailShift(QSize(960, 1), QSize(120, 90)), 3);
    }

    void unusableFilesGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("mapFile");
        const QByteArray good = EncodeMapPicture(Noise(40, 30, 3), BitmapVariant::Rgb24BottomUp);
        const QByteArray paletted = EncodeMapPicture(Noise(40, 30, 3), BitmapVariant::Paletted8);
        // Offsets are those of a bitmap file, where 10 holds the start of the pixels, 18 the width
        // and 22 the height. A map file begins at the bitmap's third byte, hence the subtraction.
        // The file is taken by value, so good stays intact and calls can be nested.
        const auto withU32 = [](QByteArray file, int bitmapOffset, uint32_t value) {
            QByteArray field;
            PutU32(field, value);
            return file.replace(bitmapOffset - 2, 4, field);
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("header only") << good.first(52);
        QTest::newRow("last row cut") << good.chopped(10);
        QTest::newRow("half the rows") << good.first(good.size() / 2);
        QTest::newRow("paletted, rows cut") << paletted.chopped(1);
        QTest::newRow("palette cut") << paletted.first(60);
        // At three bytes a pixel this claims 10.8e9 bytes, and the single row of the next case
        // about 6.4e9; both overflow 32 bits.
        QTest::newRow("60000 x 60000") << withU32(withU32(good, 18, 60000), 22, 60000);
        QTest::newRow("one row claims a huge width") << withU32(withU32(good, 18, 0x7fffffff), 22, 1);
        // The field reads as -40 when signed and as 4294967256 when not.
        QTest::newRow("negative width") << withU32(good, 18, uint32_t(-40));
        QTest::newRow("pixels past the end") << withU32(good, 10, uint32_t(good.size() + 100));
    }

    void unusableFilesGiveNothing()
    {
        QFETCH(QByteArray, mapFile);
        const QString path = write(mapFile);
        QVERIFY(DecodeReducedPicture(path, 0).isNull());
        QVERIFY(DecodeReducedPicture(path, 2).isNull());
        QVERIFY(DecodePyramid(path).isEmpty());
        QVERIFY(DecodeThumbnail(path, QSize(120, 90)).isNull());
        // The 40 x 30 picture needs no reduction for the larger box but shift 3 for this one, so
        // thumbnails are tried with and without reducing.
        QVERIFY(DecodeThumbnail(path, QSize(4, 3)).isNull());
    }

    void notAFileGivesNothing()
    {
        QVERIFY(DecodePyramid(dir_.path()).isEmpty());
        QVERIFY(DecodePyramid(dir_.filePath("missing.bmp")).isEmpty());
        QVERIFY(DecodeThumbnail(dir_.path(), QSize(120, 90)).isNull());
    }

    void stopAbandonsTheDecode()
    {
        const QString path = write(EncodeMapPicture(Noise(64, 64, 5), BitmapVariant::Rgb24BottomUp));
        // Raised before the calls, so the outcome does not depend on timing.
        const std::atomic<bool> stop{true};
        QVERIFY(DecodePyramid(path, &stop).isEmpty());
        QVERIFY(DecodeReducedPicture(path, 3, &stop).isNull());
        const std::atomic<bool> go{false};
        FileStamp stamp;
        QCOMPARE(DecodePyramid(path, &go, &stamp).size(), PyramidLevels(QSize(64, 64)));
        // The stamp is filled in by the decode itself, so a caller that stores the result can tie
        // it to the file that was read.
        QCOMPARE(stamp, StampOfFile(path));
    }
};

QTEST_GUILESS_MAIN(TestReducedPicture)
#include "test_reduced_picture.moc"
