/*
 * Builds small game folders for tests and the pictures, monsters and exits that go into them. The
 * constructor makes the maps folder first, and the add and write methods then fill the tree, each
 * ending the run through qFatal when a file cannot be written.
 */
#include "tests/support/test_world.h"

#include <QDir>

namespace mapview {

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    if (!WriteFileBytes(path, bytes))
        qFatal("test world: cannot write %s", qPrintable(path));
}

} // namespace

TestWorld::TestWorld()
{
    if (!root_.isValid() || !QDir(root_.path()).mkpath(QStringLiteral("maps")))
        qFatal("test world: cannot make a folder in %s: %s", qPrintable(root_.path()), qPrintable(root_.errorString()));
}

void TestWorld::addMap(MapNumber n, const TestMap& map) const
{
    // One file per encoded part, all named after the same map number.
    for (const EncodedMapFile& file : EncodeMap(map))
        Write(MapFilePath(maps(), n, file.File), file.Bytes);
}

void TestWorld::writeItems(const QList<ItemSpec>& items) const
{
    Write(itemFolder() + QStringLiteral("/items.dat"), ItemDatabaseBytes(items));
}

void TestWorld::writeItemPicture(uint8_t pictureNumber, const QImage& picture) const
{
    const QString path =
        itemFolder() + QLatin1Char('/') + QString::number(pictureNumber) + QStringLiteral(".bmp000.png");
    // The constructor makes only the maps folder, so the item folder is made here.
    if (!QDir().mkpath(itemFolder()) || !picture.save(path, "PNG"))
        qFatal("test world: cannot write %s", qPrintable(path));
}

QImage GradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Colours wrap at 256: x = 300 gives red 44.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x & 0xff, y & 0xff, 100));
    return image;
}

MonsterEntry Monster(int16_t kind, int16_t x, int16_t y, int16_t experience, int16_t guard)
{
    MonsterEntry m;
    m.Kind = kind;
    m.X = x;
    m.Y = y;
    m.Experience = experience;
    m.Guard = guard;
    m.HP = 100;
    return m;
}

ExitEntry Exit(int16_t x, int16_t y, int16_t targetMap, int16_t arrivalX, int16_t arrivalY, int16_t requiredItem,
               int16_t levelLimit)
{
    // The entry holds the arrival point before the target map, unlike this function's parameters.
    return {x, y, arrivalX, arrivalY, targetMap, requiredItem, levelLimit};
}

} // namespace mapview
