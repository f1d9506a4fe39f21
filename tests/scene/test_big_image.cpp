/*
 * Checks the memory blocks behind big images: they are shared as QImage shares its data, given
 * back with the last share, and written over by a new decode when nobody else holds them. The
 * tests follow a block by its constBits() address, which can be read without detaching, and by
 * IsBigImage and LiveBigImages. Decoded pictures are compared with what Qt's own BMP reader makes
 * of the same pixels.
 */
#include "scene/big_image.h"
#include "scene/map_picture.h"
#include "tools/bitmap_writer.h"

#include <QImageReader>
#include <QPainter>
#include <QTest>

#include <optional>

using namespace mapview;

namespace {

// Neighbours differ along both axes, so shifted or swapped rows and columns show up. Pixel 3,2 has
// red 21, green 10 and blue (3 ^ 2) % 8 * 32 = 32.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 8 * 32));
    }
    return image;
}

} // namespace

class TestBigImage : public QObject {
    Q_OBJECT
private slots:
    void pixelsGoBackOnceWithTheLastShare();
    void onlyAWriteWhileSharedCopies();
    void refusesWhatItCannotMake_data();
    void refusesWhatItCannotMake();
    void decodesKeepTheirMemory_data();
    void decodesKeepTheirMemory();
};

void TestBigImage::pixelsGoBackOnceWithTheLastShare()
{
    // Counts are compared with this starting value, so blocks alive elsewhere do not matter.
    const qsizetype before = LiveBigImages();
    {
        QImage image = MakeBigImage(QSize(1024, 1024), QImage::Format_RGB32);
        QVERIFY(IsBigImage(image));
        QCOMPARE(image.bytesPerLine(), 4096);
        QCOMPARE(LiveBigImages(), before + 1);
        // The block has two holders, then one: the share is dropped, and the move hands the other
        // on without adding to the count.
        std::optional<QImage> share = image;
        QImage moved = std::move(image);
        share.reset();
        QCOMPARE(LiveBigImages(), before + 1);
        // A copy is ordinary memory of its own and leaves the block alone.
        QImage copy = moved.copy();
        QVERIFY(!IsBigImage(copy));
        moved = QImage();
        QCOMPARE(LiveBigImages(), before);
        QCOMPARE(copy.size(), QSize(1024, 1024));
    }
    // With all the handles destroyed the count has not fallen further: the block was given back
    // once, not twice.
    QCOMPARE(LiveBigImages(), before);
}

void TestBigImage::onlyAWriteWhileSharedCopies()
{
    QImage image = MakeBigImage(QSize(700, 500), QImage::Format_RGB32);
    const uchar* memory = image.constBits();

    // Alone: bits(), fill() and a painter write in place.
    image.fill(Qt::red);
    // The temporary painter ends with this statement, so the image is no longer being painted on
    // when bits() is called.
    QPainter(&image).fillRect(0, 0, 10, 10, Qt::blue);
    // bits() would detach if the data were shared, so the same address also shows that image is
    // its only holder.
    QCOMPARE(image.bits(), memory);

    // Shared: reading leaves both on the block; the writer detaches into a
    // copy, which is why the views keep their pictures to themselves.
    const QImage view = image;
    QCOMPARE(view.constBits(), memory);
    QCOMPARE(image.constBits(), memory);
    image.setPixel(0, 0, qRgb(1, 2, 3));
    QVERIFY(image.constBits() != memory);
    QVERIFY(!IsBigImage(image));
    QCOMPARE(view.constBits(), memory);
    // Blue from the painted corner: the view still has what was there before the write.
    QCOMPARE(view.pixel(0, 0), qRgb(0, 0, 255));
}

void TestBigImage::refusesWhatItCannotMake_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("empty") << QSize(0, 10) << QImage::Format_RGB32;
    QTest::newRow("negative") << QSize(-5, 10) << QImage::Format_RGB32;
    QTest::newRow("no format") << QSize(10, 10) << QImage::Format_Invalid;
    // 2147483647 pixels of 4 bytes make a row of 8589934588 bytes, more than an int can count.
    QTest::newRow("rows too long") << QSize(std::numeric_limits<int>::max(), 1) << QImage::Format_RGB32;
    // Here a row of 2^30 bytes still fits an int; it is the total of 2^60 bytes that must be
    // refused.
    QTest::newRow("more than memory") << QSize(1 << 30, 1 << 30) << QImage::Format_Indexed8;
}

void TestBigImage::refusesWhatItCannotMake()
{
    QFETCH(QSize, size);
    QFETCH(QImage::Format, format);
    const qsizetype before = LiveBigImages();
    QVERIFY(MakeBigImage(size, format).isNull());
    QCOMPARE(LiveBigImages(), before);
}

void TestBigImage::decodesKeepTheirMemory_data()
{
    QTest::addColumn<BitmapVariant>("variant");
    QTest::addColumn<QSize>("size");
    QTest::newRow("24-bit bottom-up") << BitmapVariant::Rgb24BottomUp << QSize(1024, 768);
    QTest::newRow("24-bit top-down") << BitmapVariant::Rgb24TopDown << QSize(1024, 768);
    // BMP rows are padded to a multiple of four bytes, so 1023 one-byte pixels take 1024.
    QTest::newRow("8-bit palette, odd width") << BitmapVariant::Paletted8 << QSize(1023, 1100);
    QTest::newRow("32-bit, small") << BitmapVariant::Rgb32 << QSize(33, 17);
}

void TestBigImage::decodesKeepTheirMemory()
{
    QFETCH(BitmapVariant, variant);
    QFETCH(QSize, size);
    const QImage source = Pattern(size.width(), size.height());
    const QByteArray file = EncodeMapPicture(source, variant);
    // Read back from a BMP rather than taken from the source, as a palette of 256 cannot hold all
    // of Pattern's colours.
    const QImage expected = QImage::fromData(EncodeBitmap(source, variant), "BMP");
    QVERIFY(!expected.isNull());

    // A fresh decode lands in big memory, and decoding into it again writes
    // over the same pixels, palette pictures included.
    QImage picture = DecodeMapPicture(file);
    QCOMPARE(picture, expected);
    QVERIFY(IsBigImage(picture));
    const uchar* memory = picture.constBits();
    // Wiped first, so that equal pixels afterwards prove they were written again.
    picture.fill(0);
    // Moved in, so the decoder gets the only share and can write in place.
    picture = DecodeMapPicture(file, std::move(picture));
    QCOMPARE(picture.constBits(), memory);
    QCOMPARE(picture, expected);

    // A picture still shown elsewhere is never written over: a new block.
    const QImage shown = picture;
    const QImage again = DecodeMapPicture(file, picture);
    QVERIFY(again.constBits() != memory);
    QVERIFY(IsBigImage(again));
    QCOMPARE(shown.constBits(), memory);
    QCOMPARE(again, expected);
}

QTEST_GUILESS_MAIN(TestBigImage)
#include "test_big_image.moc"
