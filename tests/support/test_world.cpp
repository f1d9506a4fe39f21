#include "tests/support/test_world.h"

#include <QDir>

namespace mapview {

TestWorld::TestWorld()
{
    QDir(root_.path()).mkpath(QStringLiteral("maps"));
}

void TestWorld::addMap(MapNumber n, const TestMap& map) const
{
    const auto write = [&](MapFile file, const QByteArray& bytes) { WriteFileBytes(MapFilePath(maps(), n, file), bytes); };
    if (map.Picture)
        write(MapFile::Picture, EncodeMapPicture(*map.Picture, map.Variant));
    if (map.Title)
        write(MapFile::Title, TitleFileBytes(EncodeWindows1251(*map.Title)));
    if (map.HiddenObjects)
        write(MapFile::HiddenObjects, HiddenObjectFileBytes(*map.HiddenObjects));
    if (map.Monsters)
        write(MapFile::Monsters, MonsterFileBytes(*map.Monsters));
    if (map.Exits)
        write(MapFile::Exits, ExitFileBytes(*map.Exits));
}

void TestWorld::writeItems(const QList<ItemSpec>& items) const
{
    WriteFileBytes(itemFolder() + QStringLiteral("/items.dat"), ItemDatabaseBytes(items));
}

void TestWorld::writeItemPicture(uint8_t pictureNumber, const QImage& picture) const
{
    QDir().mkpath(itemFolder());
    picture.save(itemFolder() + QLatin1Char('/') + QString::number(pictureNumber) + QStringLiteral(".bmp000.png"), "PNG");
}

QImage GradientPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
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
    return {x, y, arrivalX, arrivalY, targetMap, requiredItem, levelLimit};
}

} // namespace mapview
