// Writes the seed corpus of every fuzz target: a handful of small, valid and
// slightly broken files per format, made with the game writers.
//   fuzz_seed_writer <folder>   (the committed corpus is fuzz/corpus)

#include "tools/bitmap_writer.h"
#include "tools/game_file_writer.h"
#include "tools/little_endian.h"

#include <QDir>
#include <QImage>

#include <cstdio>

#include <sys/inotify.h>

using namespace mapview;

namespace {

QString root;

void Seed(const char* target, const char* name, const QByteArray& bytes)
{
    const QString folder = root + QLatin1Char('/') + QLatin1String(target);
    QDir().mkpath(folder);
    if (!WriteFileBytes(folder + QLatin1Char('/') + QLatin1String(name), bytes))
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
}

// Offsets are those of the bitmap, whose signature a map file lacks.
QByteArray WithU32(QByteArray mapFile, int bitmapOffset, uint32_t value)
{
    PutU32(mapFile, bitmapOffset - 2, value);
    return mapFile;
}

QByteArray WithU16(QByteArray mapFile, int bitmapOffset, uint16_t value)
{
    PutU16(mapFile, bitmapOffset - 2, value);
    return mapFile;
}

QByteArray ItemNumber(int16_t n)
{
    QByteArray bytes(2, '\0');
    PutInt16(bytes, 0, n);
    return bytes;
}

QImage Sample(int width, int height, int colours)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = (x + 3 * y) % colours;
            image.setPixel(x, y, qRgb(37 * c, 255 - 23 * c, (97 * c) & 0xff));
        }
    return image;
}

// One record as the kernel writes it: the name padded with NULs to a
// multiple of the header's size.
QByteArray InotifyRecordBytes(int watch, uint32_t mask, const QByteArray& name = {})
{
    const qsizetype padded = name.isEmpty() ? 0 : (name.size() + 1 + 15) / 16 * 16;
    inotify_event header{};
    header.wd = watch;
    header.mask = mask;
    header.len = uint32_t(padded);
    QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
    return bytes + name + QByteArray(padded - name.size(), '\0');
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);

    Seed("title", "village", TitleFileBytes(EncodeWindows1251(QStringLiteral("Деревня"))));
    Seed("title", "exactly_60", TitleFileBytes("Old mill", 60));
    Seed("title", "no_nul", TitleFileBytes("abcdefghijklmnopqrstuvwxyz0123"));
    Seed("title", "59_bytes", TitleFileBytes("short", 60).first(59));

    Seed("hidden_objects", "two", HiddenObjectFileBytes({{10, 20}, {300, 40}}));
    Seed("hidden_objects", "count_minus_1", HiddenObjectFileBytes({}, -1));
    Seed("hidden_objects", "count_beyond_file", HiddenObjectFileBytes({{3, 3}}, 5));
    Seed("hidden_objects", "count_only", HiddenObjectFileBytes({}, 0));

    MonsterEntry guard;
    guard.Kind = 3;
    guard.X = 120;
    guard.Y = 45;
    guard.HP = 200;
    guard.Experience = 55;
    guard.Guard = 1;
    MonsterEntry odd = guard;
    odd.Kind = 25;
    odd.X = -5;
    odd.Guard = 2;
    Seed("monsters", "three", MonsterFileBytes({guard, odd, guard}));
    Seed("monsters", "count_beyond_file", MonsterFileBytes({guard}, 4));
    Seed("monsters", "count_negative", MonsterFileBytes({guard}, -7));
    Seed("monsters", "count_only", MonsterFileBytes({}, 0));

    const ExitEntry exitA{120, 45, 300, 210, 7, 0, 15};
    const ExitEntry exitB{-5, 3, 10, 10, -1, 2, 0};
    Seed("exits", "two", ExitFileBytes({exitA, exitB}));
    Seed("exits", "count_beyond_file", ExitFileBytes({exitA}, 600));
    Seed("exits", "count_negative", ExitFileBytes({exitB}, -2));
    Seed("exits", "count_only", ExitFileBytes({}, 0));

    const QByteArray items = ItemDatabaseBytes({{QStringLiteral("Ключ"), QStringLiteral("Открывает ворота"), 17},
                                                {QStringLiteral("Amulet"), QStringLiteral("Old"), 200}});
    Seed("item_record", "item_1", ItemNumber(1) + items);
    Seed("item_record", "item_2", ItemNumber(2) + items);
    Seed("item_record", "item_2_cut", ItemNumber(2) + items.first(1476 + 100));
    Seed("item_record", "item_minus_5", ItemNumber(-5) + items);

    // Small pictures in the writer's layouts, and the same bytes relabelled
    // as other depths, run lengths and header sizes for the fuzzer to repair.
    const QImage image = Sample(7, 5, 6);
    const QByteArray bottomUp = EncodeMapPicture(image, BitmapVariant::Rgb24BottomUp);
    const QByteArray paletted = EncodeMapPicture(image, BitmapVariant::Paletted8);
    Seed("picture", "rgb24_bottom_up", bottomUp);
    Seed("picture", "rgb24_top_down", EncodeMapPicture(image, BitmapVariant::Rgb24TopDown));
    Seed("picture", "rgb32", EncodeMapPicture(image, BitmapVariant::Rgb32));
    Seed("picture", "paletted8", paletted);
    Seed("picture", "paletted8_as_4_bits", WithU16(paletted, 28, 4));
    Seed("picture", "paletted8_as_1_bit", WithU32(WithU16(paletted, 28, 1), 46, 2));
    Seed("picture", "paletted8_as_rle8", WithU32(paletted, 30, 1));
    Seed("picture", "paletted8_as_rle4", WithU32(WithU16(paletted, 28, 4), 30, 2));
    Seed("picture", "rgb24_as_16_bits", WithU16(bottomUp, 28, 16));
    Seed("picture", "rgb24_pixel_data_short", bottomUp.chopped(5));
    // Run-length codes cut short inside a run's value, a jump and a literal
    // run: the decoder then reads bytes that are not there.
    const QByteArray codes = WithU32(paletted, 30, 1).first(paletted.size() - 8 * 5);
    Seed("picture", "rle8_cut_in_a_run", codes + QByteArray::fromHex("01020000fc"));
    Seed("picture", "rle8_cut_in_a_jump", codes + QByteArray::fromHex("0103000201"));
    Seed("picture", "rle4_cut_in_a_literal", WithU32(WithU16(codes, 28, 4), 30, 2) + QByteArray::fromHex("000512"));

    // The folder's watch is 1 and its parent's 2, as the fuzz target says.
    const QByteArray written = InotifyRecordBytes(1, IN_CREATE, "12.map.full") +
                               InotifyRecordBytes(1, IN_CLOSE_WRITE, "12.map.full") +
                               InotifyRecordBytes(1, IN_CLOSE_WRITE, "12.map");
    Seed("inotify_records", "files_written", written);
    Seed("inotify_records", "swapped_by_renames",
         InotifyRecordBytes(1, IN_MOVE_SELF) + InotifyRecordBytes(2, IN_MOVED_FROM | IN_ISDIR, "maps") +
             InotifyRecordBytes(2, IN_MOVED_TO | IN_ISDIR, "maps.old") +
             InotifyRecordBytes(2, IN_MOVED_TO | IN_ISDIR, "maps"));
    Seed("inotify_records", "deleted", InotifyRecordBytes(1, IN_DELETE_SELF) + InotifyRecordBytes(1, IN_IGNORED));
    Seed("inotify_records", "overflow", InotifyRecordBytes(-1, IN_Q_OVERFLOW) + written);
    Seed("inotify_records", "cut_in_a_name", written.chopped(7));
    return 0;
}
