/*
 * Builds map picture files in many bitmap layouts, sound and damaged, and checks how they are
 * inspected, decoded and read. A map picture is a bitmap stored without its first two bytes, so
 * offsets that count from the start of the complete bitmap are two larger than positions in the
 * stored bytes. Ordinary layouts come from EncodeMapPicture; RawMapPicture assembles the rest, and
 * WithU32 and WithU16 spoil single header fields. Inspection judges the header before any pixels
 * are decoded, so refused files are checked at both stages. Several tests also pass in an earlier
 * picture filled with a known value, to see that its memory is reused without its contents showing
 * through.
 */
#include "data/bitmap_layout.h"
#include "scene/map_picture.h"
#include "tools/bitmap_writer.h"
#include "tools/game_file_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

using namespace mapview;

namespace {

// The header fields of a bitmap layout the writer does not make (fewer bits,
// run lengths, other header sizes); the pixels are given as stored.
struct RawHeader {
    // 12 selects the short header with 16-bit sizes; any other value writes the 40-byte fields,
    // with zeros after them up to the given size.
    uint32_t HeaderSize = 40;
    int32_t Width = 0;
    // A negative height marks rows stored from the top down; a positive one means the bottom row
    // comes first.
    int32_t Height = 0;
    uint16_t Bits = 24;
    uint32_t Compression = 0;
    // Zero means as many colours as the bit depth allows, 256 for 8 bits, and not an absent
    // palette.
    uint32_t ColoursUsed = 0;
    std::optional<uint32_t> PixelOffset = std::nullopt; // right after the palette when unset
};

// The values of the format's compression field for run lengths of 8-bit and 4-bit pixels; 0 stands
// for plain rows.
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;

// Joins headers, palette and pixels without checking that they agree, so it can also build files
// whose header contradicts their contents.
QByteArray RawMapPicture(const RawHeader& h, const QByteArray& palette, const QByteArray& pixels)
{
    QByteArray info;
    PutU32(info, h.HeaderSize);
    // The short header has no compression, image size or colour count: 4 + 2 + 2 + 2 + 2 bytes
    // make its 12.
    if (h.HeaderSize == 12) {
        PutU16(info, uint16_t(h.Width));
        PutU16(info, uint16_t(h.Height));
        PutU16(info, 1);
        PutU16(info, h.Bits);
    } else {
        // The cast keeps the bit pattern of a negative size, so -2 comes out as the signed field
        // the format expects.
        PutU32(info, uint32_t(h.Width));
        PutU32(info, uint32_t(h.Height));
        PutU16(info, 1);
        PutU16(info, h.Bits);
        PutU32(info, h.Compression);
        PutU32(info, uint32_t(pixels.size()));
        PutU32(info, 2835);
        PutU32(info, 2835);
        PutU32(info, h.ColoursUsed);
        PutU32(info, 0);
        // The fields above fill exactly 40 bytes, so this adds nothing for a 40-byte header and 84
        // zeros for one of 124.
        info.append(QByteArray(h.HeaderSize - info.size(), '\0'));
    }
    // 14 is the file header of a complete bitmap, although just 12 of its bytes are written below.
    // With a 40-byte header and three palette colours the pixels start at 14 + 40 + 12 = 66.
    const uint32_t headersEnd = 14 + uint32_t(info.size() + palette.size());
    QByteArray out;
    PutU32(out, headersEnd + uint32_t(pixels.size()));
    PutU32(out, 0);
    PutU32(out, h.PixelOffset.value_or(headersEnd));
    return out + info + palette + pixels;
}

// Offsets count from the start of the complete bitmap, as the format does.
QByteArray WithU32(QByteArray mapFile, int bitmapOffset, uint32_t value)
{
    QByteArray field;
    PutU32(field, value);
    // The two missing bytes are taken off here: the width at offset 18 lies at index 16. Four
    // bytes replace four, so the length stays the same, and the caller's array is untouched
    // because the parameter is a copy.
    return mapFile.replace(bitmapOffset - 2, 4, field);
}

// Planes and bit depth are neighbouring 16-bit fields at 26 and 28; writing four bytes at 26 would
// overwrite the depth as well.
QByteArray WithU16(QByteArray mapFile, int bitmapOffset, uint16_t value)
{
    QByteArray field;
    PutU16(field, value);
    return mapFile.replace(bitmapOffset - 2, 2, field);
}

// Each is 14 plus the field's place in the 40-byte header, for example 14 + 4 = 18 for the width.
// From the width on they do not fit the 12-byte header, where the fields are narrower.
constexpr int kPixelOffset = 10;
constexpr int kWidth = 18;
constexpr int kHeight = 22;
constexpr int kPlanes = 26;
constexpr int kBits = 28;
constexpr int kCompression = 30;
constexpr int kColoursUsed = 46;

// Rows of distinct colours, odd width so that every row is padded.
QImage Sample()
{
    // Three pixels of three bytes make 9, padded to 12 for each row, so the 24-bit file stores 24
    // bytes of pixels. The six different colours give the paletted file six palette entries.
    QImage image(3, 2, QImage::Format_RGB32);
    // Red grows with x and green with y, so mirrored rows, swapped axes or swapped channels all
    // change the picture. Every channel stays within 30 to 220.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(40 + 70 * x, 30 + 150 * y, 220 - 50 * x - 20 * y));
    return image;
}

// The first inner list is the top row, while the stored streams begin with the bottom one. There
// must be at least one row, and each must be as long as the first.
QImage Rows(const std::vector<std::vector<QRgb>>& rows)
{
    QImage image(int(rows.front().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image;
}

// A pixel value depends on the palette in use: A is index 0 in kPaletteABC but index 1 in
// kPaletteDABC.
const QRgb A = qRgb(200, 10, 10);
const QRgb B = qRgb(10, 200, 10);
const QRgb C = qRgb(10, 10, 200);
const QRgb D = qRgb(1, 2, 3); // palette colour 0 of the run-length pictures

// Palette entries are blue, green, red and, in the 40-byte header, a zero.
const QByteArray kPaletteABC = QByteArray::fromHex("0a0ac800"
                                                   "0ac80a00"
                                                   "c80a0a00");
// With D at index 0, a pixel the stream skipped differs in colour from one it painted with A, B or
// C.
const QByteArray kPaletteDABC = QByteArray::fromHex("03020100") + kPaletteABC;

QByteArray StoredPixels(const QByteArray& mapFile)
{
    // 54 is the file header plus a 40-byte header with no palette, so this suits 24-bit files; a
    // paletted file would return its palette too.
    return mapFile.mid(54 - 2);
}

} // namespace

// The data slots supply files and expected pictures. The larger checks fall into four groups:
// exact pixels, refused headers, skipped run-length pixels, and reading from disk.
class MapPictureTest : public QObject {
    Q_OBJECT

private slots:
    void decodesExactPixels_data();
    void decodesExactPixels();
    void refusesDamagedPictures_data();
    void refusesDamagedPictures();
    void runLengthSkipsGivePaletteColourZero_data();
    void runLengthSkipsGivePaletteColourZero();
    void skippedPixelsNeverShowLeftoverMemory();
    void hugeHeadersAreJudgedBeforeDecoding_data();
    void hugeHeadersAreJudgedBeforeDecoding();
    void readsWholeFileWithinBound();
    void decodesFromTheFileAsFromMemory_data();
    void decodesFromTheFileAsFromMemory();
};

// Expected pictures are written top row first whatever the storage order, so each row also tests
// that the decoder puts the rows the right way up.
void MapPictureTest::decodesExactPixels_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QImage>("expected");

    const QImage sample = Sample();
    QTest::newRow("24-bit bottom-up") << EncodeMapPicture(sample, BitmapVariant::Rgb24BottomUp) << sample;
    QTest::newRow("24-bit top-down") << EncodeMapPicture(sample, BitmapVariant::Rgb24TopDown) << sample;
    QTest::newRow("8-bit paletted") << EncodeMapPicture(sample, BitmapVariant::Paletted8) << sample;
    QTest::newRow("32-bit") << EncodeMapPicture(sample, BitmapVariant::Rgb32) << sample;
    // The decoder reads on from the end of the palette when the offset points
    // back into the headers.
    QTest::newRow("pixel offset 0") << WithU32(EncodeMapPicture(sample, BitmapVariant::Paletted8), kPixelOffset, 0)
                                    << sample;

    // The rows are stored the same way whatever header precedes them, so one set of pixel bytes
    // serves both header sizes below.
    const QByteArray stored24 = StoredPixels(EncodeMapPicture(sample, BitmapVariant::Rgb24BottomUp));
    QTest::newRow("OS/2 12-byte header, 24-bit")
        << RawMapPicture({.HeaderSize = 12, .Width = 3, .Height = 2}, {}, stored24) << sample;
    // The 84 bytes beyond the first 40 are zero here, and the picture must decode as if they were
    // absent.
    QTest::newRow("124-byte header, 24-bit")
        << RawMapPicture({.HeaderSize = 124, .Width = 3, .Height = 2}, {}, stored24) << sample;

    // Bottom row stored first: C A B, then A B C.
    QTest::newRow("4-bit paletted") << RawMapPicture({.Width = 3, .Height = 2, .Bits = 4, .ColoursUsed = 3},
                                                     kPaletteABC,
                                                     QByteArray::fromHex("20100000"
                                                                         "01200000"))
                                    << Rows({{A, B, C}, {C, A, B}});
    // Bottom row B A A (bits 100), top row A B B (bits 011).
    const QImage oneBit = Rows({{A, B, B}, {B, A, A}});
    // The highest bit of a byte is the leftmost pixel. Three pixels need one byte, and padding
    // brings each row to four.
    const QByteArray oneBitPixels = QByteArray::fromHex("80000000"
                                                        "60000000");
    // Eight bytes are two palette entries of four bytes, A and B, matching ColoursUsed.
    QTest::newRow("1-bit paletted") << RawMapPicture({.Width = 3, .Height = 2, .Bits = 1, .ColoursUsed = 2},
                                                     kPaletteABC.first(8), oneBitPixels)
                                    << oneBit;
    // Palette entries after a 12-byte header have three bytes, without the zero. That header holds
    // no colour count either, so the two entries follow from the depth of one bit.
    QTest::newRow("OS/2 12-byte header, 1-bit") << RawMapPicture({.HeaderSize = 12, .Width = 3, .Height = 2, .Bits = 1},
                                                                 QByteArray::fromHex("0a0ac8"
                                                                                     "0ac80a"),
                                                                 oneBitPixels)
                                                << oneBit;
    // 5 bits a channel, red highest; the decoder scales by 8.
    QTest::newRow("16-bit 555") << RawMapPicture({.Width = 3, .Height = 2, .Bits = 16}, {},
                                                 QByteArray::fromHex("4304ff7f00000000"
                                                                     "007ce0031f000000"))
                                << Rows({{qRgb(248, 0, 0), qRgb(0, 248, 0), qRgb(0, 0, 248)},
                                         {qRgb(8, 16, 24), qRgb(248, 248, 248), qRgb(0, 0, 0)}});

    // Bottom row: runs of 2 A and 2 B, end of line. Middle row: C B A
    // literally, then a delta one row up. Top row: C at x = 3, end of bitmap.
    QTest::newRow("RLE8") << RawMapPicture({.Width = 4, .Height = 3, .Bits = 8, .Compression = kRle8, .ColoursUsed = 4},
                                           kPaletteDABC,
                                           QByteArray::fromHex("0201"
                                                               "0202"
                                                               "0000"
                                                               "0003030201"
                                                               "00"
                                                               "00020001"
                                                               "0103"
                                                               "0001"))
                          << Rows({{D, D, D, C}, {C, B, A, D}, {A, A, B, B}});
    // Bottom row literally A B B A, end of line; top row: delta two right,
    // a run of two B, end of bitmap.
    QTest::newRow("RLE4") << RawMapPicture({.Width = 4, .Height = 2, .Bits = 4, .Compression = kRle4, .ColoursUsed = 4},
                                           kPaletteDABC,
                                           QByteArray::fromHex("00041221"
                                                               "0000"
                                                               "00020200"
                                                               "0222"
                                                               "0001"))
                          << Rows({{D, D, B, B}, {A, B, B, A}});
}

// Decodes each file twice, first into new memory and then into a used picture, and expects the
// same pixels both times.
void MapPictureTest::decodesExactPixels()
{
    QFETCH(QByteArray, file);
    QFETCH(QImage, expected);

    const QImage decoded = DecodeMapPicture(file);
    QVERIFY(!decoded.isNull());
    // A paletted picture may come back indexed, and QImage equality compares formats, so both
    // sides are brought to RGB32.
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), expected);

    // Decoded into the memory of an earlier picture of the same size and
    // format, skipped pixels still show none of it.
    QImage earlier = decoded;
    // The copy shares its pixels with decoded until it is detached. It needs memory of its own,
    // because a picture held elsewhere is not to be decoded into.
    earlier.detach();
    earlier.fill(3);
    // Taken after the detach, which changes the address. constBits itself does not detach.
    const uchar* memory = earlier.constBits();
    const QImage again = DecodeMapPicture(file, std::move(earlier));
    // The equal address proves that the old memory was used; without it the pixel comparison below
    // would say nothing about leftovers.
    QCOMPARE(again.constBits(), memory);
    QCOMPARE(again.convertToFormat(QImage::Format_RGB32), expected);
}

// Nearly every row changes one thing in a file that would otherwise decode, so a refusal points at
// that one field or length.
void MapPictureTest::refusesDamagedPictures_data()
{
    QTest::addColumn<QByteArray>("file");

    const QByteArray good = EncodeMapPicture(Sample(), BitmapVariant::Rgb24BottomUp);
    const QByteArray paletted = EncodeMapPicture(Sample(), BitmapVariant::Paletted8);
    // The stored file has 52 header bytes and 24 pixel bytes, 76 in all, so the complete bitmap
    // counts 78.
    const qsizetype bitmapSize = good.size() + 2;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("1 byte") << good.first(1);
    QTest::newRow("header only") << good.first(52);
    QTest::newRow("pixel data one byte short") << good.chopped(1);
    // An offset equal to the size leaves no pixel bytes at all, the first value at which the start
    // lies outside the file.
    QTest::newRow("pixel offset at the end") << WithU32(good, kPixelOffset, uint32_t(bitmapSize));
    QTest::newRow("pixel offset past the end") << WithU32(good, kPixelOffset, uint32_t(bitmapSize) + 1000);
    // From 55 there are 78 - 55 = 23 bytes left, one fewer than the two padded rows need.
    QTest::newRow("pixel offset one byte late") << WithU32(good, kPixelOffset, 55);
    // Added in 32 bits, this offset plus 24 wraps round to 23 and would appear to fit the file.
    QTest::newRow("pixel offset 0xffffffff") << WithU32(good, kPixelOffset, 0xffffffffu);
    // One colour more than the six stored: the palette eats into the pixels,
    // which then end early although offset plus rows fit the file.
    QTest::newRow("palette runs into the pixels") << WithU32(paletted, kColoursUsed, 7);
    // An 8-bit pixel can address no more than 256 colours.
    QTest::newRow("palette over 256 colours") << WithU32(paletted, kColoursUsed, 257);
    QTest::newRow("width 0") << WithU32(good, kWidth, 0);
    QTest::newRow("width negative") << WithU32(good, kWidth, uint32_t(-3));
    QTest::newRow("height 0") << WithU32(good, kHeight, 0);
    // Three rows of 12 bytes would need 36, and the file holds 24.
    QTest::newRow("taller than stored") << WithU32(good, kHeight, 3);
    QTest::newRow("2 planes") << WithU16(good, kPlanes, 2);
    QTest::newRow("bit depth 7") << WithU16(good, kBits, 7);
    QTest::newRow("unknown compression") << WithU32(good, kCompression, 9);
    // Value 3 announces channel masks, which go with 16-bit and 32-bit pixels.
    QTest::newRow("colour masks on 24-bit") << WithU32(good, kCompression, 3);
    // The header size itself lies at offset 14. 56 is more than the required 40, yet it is not
    // among the accepted sizes.
    QTest::newRow("header size 56") << WithU32(good, 14, 56);
    // The short header stores 16 bits, so -3 becomes 65533 when read as unsigned, a width the 24
    // pixel bytes cannot fill.
    QTest::newRow("OS/2 header, width negative")
        << RawMapPicture({.HeaderSize = 12, .Width = -3, .Height = 2}, {}, StoredPixels(good));

    // A complete stream for a picture of 4 x 2, so the rows using it are refused for their headers
    // and not for the run lengths.
    const QByteArray rle = QByteArray::fromHex("0401"
                                               "0000"
                                               "0402"
                                               "0001");
    // The format allows run lengths in bottom-up pictures alone, so the negative height is what
    // spoils this one.
    QTest::newRow("RLE stored top-down")
        << RawMapPicture({.Width = 4, .Height = -2, .Bits = 8, .Compression = kRle8, .ColoursUsed = 4}, kPaletteDABC,
                         rle);
    // The whole bitmap has 14 + 40 + 16 + 8 = 78 bytes, far short of the offset 500.
    QTest::newRow("RLE pixel offset past the end") << RawMapPicture({.Width = 4,
                                                                     .Height = 2,
                                                                     .Bits = 8,
                                                                     .Compression = kRle8,
                                                                     .ColoursUsed = 4,
                                                                     .PixelOffset = 500},
                                                                    kPaletteDABC, rle);
    // With ColoursUsed left at 0, 8 bits call for 256 entries or 1024 bytes, and the palette
    // supplied has 16.
    QTest::newRow("RLE with palette cut short")
        << RawMapPicture({.Width = 4, .Height = 2, .Bits = 8, .Compression = kRle8}, kPaletteDABC, rle);
    QTest::newRow("RLE4 on 8 bits")
        << RawMapPicture({.Width = 4, .Height = 2, .Bits = 8, .Compression = kRle4, .ColoursUsed = 4}, kPaletteDABC,
                         rle);
}

void MapPictureTest::refusesDamagedPictures()
{
    QFETCH(QByteArray, file);

    // Inspection has to find the fault by itself, so that callers relying on the header's verdict
    // agree with the decoder.
    QCOMPARE(InspectMapPicture(file).PixelData, BitmapLayout::Pixels::Unusable);
    QVERIFY(DecodeMapPicture(file).isNull());
}

// All streams belong to a picture of 3 x 2 with D as colour 0. Unlike a plain file with missing
// pixels, a stream that stops early is accepted, and whatever it did not paint becomes D.
void MapPictureTest::runLengthSkipsGivePaletteColourZero_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QImage>("expected");

    QTest::newRow("end of bitmap at once") << QByteArray::fromHex("0001") << Rows({{D, D, D}, {D, D, D}});
    QTest::newRow("stream ends without a code") << QByteArray::fromHex("0201") << Rows({{D, D, D}, {A, A, D}});
    // Cut inside a code: the decoder would take the missing bytes from
    // whatever its stack held.
    QTest::newRow("cut after a run's length") << QByteArray::fromHex("0103"
                                                                     "0000"
                                                                     "03")
                                              << Rows({{D, D, D}, {C, D, D}});
    // The jump lacks its vertical step, so it is dropped whole; the A painted before it remains.
    QTest::newRow("cut inside a jump") << QByteArray::fromHex("0101"
                                                              "000201")
                                       << Rows({{D, D, D}, {A, D, D}});
    // Three literal pixels are announced and two are there. Those two are kept and the third stays
    // D.
    QTest::newRow("cut inside literal pixels") << QByteArray::fromHex("00030102") << Rows({{D, D, D}, {A, B, D}});
    QTest::newRow("end of line after one pixel") << QByteArray::fromHex("0102"
                                                                        "0000"
                                                                        "0103"
                                                                        "0001")
                                                 << Rows({{C, D, D}, {B, D, D}});
    // After one pixel the position is x = 1 in the bottom row. One right and one up leads to x = 2
    // in the top row, where C is painted.
    QTest::newRow("delta a row up") << QByteArray::fromHex("0101"
                                                           "00020101"
                                                           "0103"
                                                           "0001")
                                    << Rows({{D, D, C}, {A, D, D}});
}

void MapPictureTest::runLengthSkipsGivePaletteColourZero()
{
    QFETCH(QByteArray, stream);
    QFETCH(QImage, expected);

    const QByteArray file = RawMapPicture({.Width = 3, .Height = 2, .Bits = 8, .Compression = kRle8, .ColoursUsed = 4},
                                          kPaletteDABC, stream);
    // Run lengths are reported as a kind of their own, since their header cannot tell how many
    // pixels the stream will paint.
    QCOMPARE(InspectMapPicture(file).PixelData, BitmapLayout::Pixels::RunLength);
    const QImage decoded = DecodeMapPicture(file);
    QVERIFY(!decoded.isNull());
    QCOMPARE(decoded.convertToFormat(QImage::Format_RGB32), expected);

    // Decoded into the memory of an earlier picture of the same size and
    // format, skipped pixels still show none of it.
    QImage earlier = decoded;
    earlier.detach();
    // In an indexed picture this sets every pixel to index 3, which is C here. A skipped pixel
    // left as it was would therefore show C instead of D.
    earlier.fill(3);
    const uchar* memory = earlier.constBits();
    const QImage again = DecodeMapPicture(file, std::move(earlier));
    QCOMPARE(again.constBits(), memory);
    QCOMPARE(again.convertToFormat(QImage::Format_RGB32), expected);
}

void MapPictureTest::skippedPixelsNeverShowLeftoverMemory()
{
    // A picture whose pixels are all skipped, decoded right after blocks of
    // its size were filled with a pattern and freed: the allocator hands such
    // blocks out again, and a pixel left as it was would show the pattern.
    constexpr int kSide = 64;
    // The stream consists of the end-of-bitmap code alone, so every pixel depends on the decoder's
    // own filling.
    const QByteArray file =
        RawMapPicture({.Width = kSide, .Height = kSide, .Bits = 8, .Compression = kRle8, .ColoursUsed = 4},
                      kPaletteDABC, QByteArray::fromHex("0001"));
    // Which block an allocator hands out is not fixed, so 32 blocks in each of three rounds raise
    // the chance of meeting a used one.
    for (int round = 0; round < 3; ++round) {
        std::vector<void*> blocks;
        for (int i = 0; i < 32; ++i) {
            // One byte for each pixel; a width of 64 is a multiple of four, so the rows need no
            // padding.
            void* block = std::malloc(kSide * kSide);
            std::memset(block, 0xab, kSide * kSide);
            blocks.push_back(block);
        }
        for (void* block : blocks)
            std::free(block);

        // No earlier picture is passed in, so the memory has to come from the allocator.
        const QImage decoded = DecodeMapPicture(file);
        QCOMPARE(decoded.size(), QSize(kSide, kSide));
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                QCOMPARE(decoded.pixel(x, y), D);
    }
}

// The files have eight bytes of pixel data behind headers that promise enormous pictures. The
// sizes are chosen so that narrow or careless arithmetic would make some of them seem acceptable.
void MapPictureTest::hugeHeadersAreJudgedBeforeDecoding_data()
{
    QTest::addColumn<QByteArray>("file");

    const QByteArray tiny = QByteArray::fromHex("00000000"
                                                "00000000");
    // 60000 x 60000 x 3 is 10,800,000,000 bytes, which wraps in 32 bits.
    QTest::newRow("24-bit 60000 x 60000") << RawMapPicture({.Width = 60000, .Height = 60000}, {}, tiny);
    // The sign must be removed before the size is judged, or the product turns negative and passes
    // any upper limit.
    QTest::newRow("24-bit 60000 x -60000") << RawMapPicture({.Width = 60000, .Height = -60000}, {}, tiny);
    // 192,000,000 bytes fit easily in 32 bits, so no overflow helps here; the size has to be
    // weighed against the file.
    QTest::newRow("24-bit 8000 x 8000") << RawMapPicture({.Width = 8000, .Height = 8000}, {}, tiny);
    // Run lengths need no stored pixels, so only the pixel limit stands
    // between such a header and a picture filled before decoding.
    QTest::newRow("RLE8 60000 x 60000")
        << RawMapPicture({.Width = 60000, .Height = 60000, .Bits = 8, .Compression = kRle8, .ColoursUsed = 4},
                         kPaletteDABC, tiny);
    // Dividing, adding one and multiplying by 1024 again lands above the limit by at most 1024
    // pixels, whatever the limit is.
    QTest::newRow("RLE8 just over the pixel limit") << RawMapPicture({.Width = int32_t(kMaxPicturePixels / 1024) + 1,
                                                                      .Height = 1024,
                                                                      .Bits = 8,
                                                                      .Compression = kRle8,
                                                                      .ColoursUsed = 4},
                                                                     kPaletteDABC, tiny);
    // The pixel count is close to 2 to the 62nd; three bytes for each no longer fit a signed
    // 64-bit number.
    QTest::newRow("width 0x7fffffff") << RawMapPicture({.Width = 0x7fffffff, .Height = 0x7fffffff}, {}, tiny);
    // The positive counterpart of INT32_MIN does not fit in 32 bits, so simply negating the height
    // would overflow.
    QTest::newRow("height INT_MIN") << RawMapPicture({.Width = 1, .Height = INT32_MIN}, {}, tiny);
}

void MapPictureTest::hugeHeadersAreJudgedBeforeDecoding()
{
    QFETCH(QByteArray, file);

    // Refused by the header check, so the decoder never runs and nothing the
    // header's size is allocated.
    QCOMPARE(InspectMapPicture(file).PixelData, BitmapLayout::Pixels::Unusable);
    QVERIFY(DecodeMapPicture(file).isNull());
}

// Uses one path throughout: absent, small, exactly at the size limit, one byte over it, and small
// again.
void MapPictureTest::readsWholeFileWithinBound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("7.map.full"));
    // A missing file reads as empty, and the attempt must not create it, as the next check shows.
    QVERIFY(ReadMapPictureFile(path).isEmpty());
    QVERIFY(!QFile::exists(path));

    const QByteArray bytes = EncodeMapPicture(Sample(), BitmapVariant::Rgb24BottomUp);
    QVERIFY(WriteFileBytes(path, bytes));
    QCOMPARE(ReadMapPictureFile(path), bytes);

    // Sparse, so the test costs no disk; the reader must refuse it by its size.
    QFile file(path);
    // ReadWrite keeps the existing contents; the resize then extends the file to the limit.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.resize(kLargestMapPictureFile));
    file.close();
    // The limit is inclusive: a file of exactly this size is read whole, and one more byte makes
    // it refused.
    QCOMPARE(ReadMapPictureFile(path).size(), kLargestMapPictureFile);
    QVERIFY(QFile::resize(path, kLargestMapPictureFile + 1));
    QVERIFY(ReadMapPictureFile(path).isEmpty());

    // A buffer kept from a larger file holds this file's bytes alone.
    QByteArray buffer(1000, 'x');
    // Emptied first, so that nothing of the huge file remains behind the bytes written next.
    QVERIFY(QFile::resize(path, 0));
    QVERIFY(WriteFileBytes(path, bytes));
    // The buffer arrives with 1000 bytes and must end up at the file's 76, or old bytes would be
    // taken for pixel data.
    QVERIFY(ReadMapPictureFile(path, buffer));
    QCOMPARE(buffer, bytes);
    QVERIFY(!ReadMapPictureFile(dir.path(), buffer)); // a folder is no picture file
    // The buffer still held the previous file, so a failed read has to clear it and not just
    // return false.
    QVERIFY(buffer.isEmpty());
}

// Holds no expected pictures, since decoding from memory supplies them. Damaged files are included
// because both ways must refuse the same ones.
void MapPictureTest::decodesFromTheFileAsFromMemory_data()
{
    QTest::addColumn<QByteArray>("file");

    const QImage sample = Sample();
    QTest::newRow("24-bit bottom-up") << EncodeMapPicture(sample, BitmapVariant::Rgb24BottomUp);
    QTest::newRow("24-bit top-down") << EncodeMapPicture(sample, BitmapVariant::Rgb24TopDown);
    QTest::newRow("8-bit palette") << EncodeMapPicture(sample, BitmapVariant::Paletted8);
    QTest::newRow("32-bit") << EncodeMapPicture(sample, BitmapVariant::Rgb32);
    // Larger than one chunk of the file reader, so rows span chunks.
    QTest::newRow("several chunks") << EncodeMapPicture(QImage(700, 300, QImage::Format_RGB32),
                                                        BitmapVariant::Rgb24BottomUp);
    QTest::newRow("run-length with skips")
        << RawMapPicture({.Width = 3, .Height = 2, .Bits = 8, .Compression = kRle8, .ColoursUsed = 4}, kPaletteDABC,
                         QByteArray::fromHex("010200020101"));
    // The stream ends after a run's length, where the colour should follow. Reading in chunks must
    // notice the end just as reading from memory does.
    QTest::newRow("run-length cut inside a code")
        << RawMapPicture({.Width = 3, .Height = 2, .Bits = 8, .Compression = kRle8, .ColoursUsed = 4}, kPaletteDABC,
                         QByteArray::fromHex("0102000003"));
    QTest::newRow("pixels cut short") << EncodeMapPicture(sample, BitmapVariant::Rgb24BottomUp).chopped(7);
    QTest::newRow("header cut short") << EncodeMapPicture(sample, BitmapVariant::Rgb24BottomUp).first(30);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("junk") << QByteArray(5000, 'x');
}

void MapPictureTest::decodesFromTheFileAsFromMemory()
{
    QFETCH(QByteArray, file);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("1.map.full"));
    QFile out(path);
    // The write must be complete and the file closed before decoding, or buffered bytes might not
    // have reached the disk yet.
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
    out.close();

    const QImage fromMemory = DecodeMapPicture(file);
    // Size and format are taken from the expected result, so the picture qualifies for reuse. For
    // a refused file both are those of a null image, and the fill has no effect.
    QImage earlier(fromMemory.size(), fromMemory.format());
    earlier.fill(3);
    const QImage fromFile = DecodeMapPictureFile(path, std::move(earlier));
    QCOMPARE(fromFile.isNull(), fromMemory.isNull());
    // Compared without conversion, so both ways must also choose the same pixel format.
    QCOMPARE(fromFile, fromMemory);
    // A folder can be named like a picture; it has to give a null image too.
    QVERIFY(DecodeMapPictureFile(folder.path(), QImage()).isNull());
}

// QImage decoding needs no display, so a core application suffices.
QTEST_GUILESS_MAIN(MapPictureTest)
#include "test_map_picture.moc"
