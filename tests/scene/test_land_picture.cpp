/*
 * Checks that a land's PNG has the same bytes however little memory the writer may use, and that a
 * refusing device and impossible sizes are reported. initTestCase writes the world and lays out
 * its first land once; the tests then share both and only read them. write() exports into memory
 * and gives empty bytes on an error, so a test has to rule that out before it compares two
 * results.
 */
#include "data/world_index.h"
#include "data/world_lands.h"
#include "scene/land_picture.h"
#include "scene/png_band_writer.h"
#include "tests/support/landscape_world.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace mapview;

namespace {

// A device that takes this many bytes and then refuses.
class ShortDevice : public QIODevice {
public:
    explicit ShortDevice(qint64 room) : room_(room) { open(QIODevice::WriteOnly); }

protected:
    // QIODevice requires this override even for a device opened only for writing.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override
    {
        // A block that does not fit is refused whole, with no partial write: with room for 100, a
        // block of 60 leaves 40, and a block of 50 then fails.
        if (length > room_) {
            setErrorString(QStringLiteral("no room left"));
            return -1;
        }
        room_ -= length;
        return length;
    }

private:
    qint64 room_;
};

} // namespace

class LandPictureTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bandsAndKeptRenderingsChangeNothing_data();
    void bandsAndKeptRenderingsChangeNothing();
    void deviceThatRefuses();
    void sizesPngCannotHold();

private:
    QByteArray write(const LandPictureOptions& options) const;

    TestWorld world_;
    Land land_;
};

void LandPictureTest::initTestCase()
{
    // The maps must be on disk before the index is built from them.
    WriteLandscapeWorld(world_);
    const std::optional<WorldIndex> index = BuildWorldIndex(world_.maps());
    QVERIFY(index);
    // value(0) gives an empty Land if there is none, which the count of maps below then reports.
    land_ = LayOutLands(*index).Lands.value(0);
    QCOMPARE(land_.Maps.size(), 5);
}

QByteArray LandPictureTest::write(const LandPictureOptions& options) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString error = WriteLandPicture(world_.maps(), land_, options, &buffer);
    // Logged here because the caller sees only empty bytes, not the reason.
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return error.isEmpty() ? bytes : QByteArray();
}

void LandPictureTest::bandsAndKeptRenderingsChangeNothing_data()
{
    QTest::addColumn<int>("reduction");
    QTest::addColumn<bool>("plain");
    for (int reduction : {1, 2, 4})
        for (bool plain : {true, false})
            QTest::addRow("1/%d%s", reduction, plain ? " plain" : "") << reduction << plain;
}

// Bands of one square of rows up to the whole land, renderings kept or drawn
// again for every band: the same bytes, and for the plain land at full size
// the landscape itself.
void LandPictureTest::bandsAndKeptRenderingsChangeNothing()
{
    QFETCH(int, reduction);
    QFETCH(bool, plain);
    const QByteArray whole = write({.Reduction = reduction, .Plain = plain});
    QVERIFY(!whole.isEmpty());
    // A full-size row of 300 pixels at 4 bytes is 1200 bytes, so the bands get 1 byte, less than a
    // row, then 8400 and 76800.
    const int64_t row = 300 * 4;
    for (int64_t bandBytes : {int64_t(1), row * 7, row * 64}) {
        for (int64_t kept : {int64_t(0), int64_t(1) << 30}) {
            const QByteArray banded =
                write({.Reduction = reduction, .Plain = plain, .BandBytes = bandBytes, .KeptBytes = kept});
            QVERIFY2(banded == whole, qPrintable(QStringLiteral("band %1, kept %2").arg(bandBytes).arg(kept)));
        }
    }
    // Converted first, since images of different formats do not compare equal.
    if (reduction == 1 && plain)
        QCOMPARE(QImage::fromData(whole, "PNG").convertToFormat(QImage::Format_ARGB32), ExpectedLandscape());
}

void LandPictureTest::deviceThatRefuses()
{
    ShortDevice device(100);
    // The device's own error string must come back unchanged. A hundred bytes can hold a PNG's
    // signature and header, 33 bytes, but not this land.
    QCOMPARE(WriteLandPicture(world_.maps(), land_, {}, &device), QStringLiteral("no room left"));
}

void LandPictureTest::sizesPngCannotHold()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PngBandWriter writer(&buffer);
    // One past the limit on either side is refused, while the limit itself is accepted below. Each
    // size gets a fresh writer, so one refusal cannot colour the next.
    QVERIFY(!writer.start(kMostPngSide + 1, 1));
    PngBandWriter tall(&buffer);
    QVERIFY(!tall.start(1, kMostPngSide + 1));
    PngBandWriter empty(&buffer);
    QVERIFY(!empty.start(0, 5));
    PngBandWriter widest(&buffer);
    QVERIFY(widest.start(kMostPngSide, 1));
}

QTEST_GUILESS_MAIN(LandPictureTest)
#include "test_land_picture.moc"
