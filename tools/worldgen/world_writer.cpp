#include "tools/worldgen/world_writer.h"

#include "data/map_files.h"
#include "tools/bitmap_writer.h"
#include "tools/game_file_writer.h"
#include "tools/worldgen/item_painter.h"

#include <QBuffer>

namespace mapview {

namespace {

const QString kMaps = QStringLiteral("maps/");
const QString kItems = QStringLiteral("tga/items/");

QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

QList<WorldFile> WorldFiles(const BuiltWorld& world)
{
    QList<WorldFile> files;
    for (const BuiltMap& map : world.Maps) {
        const MapNumber n = map.Design.Number;
        files.append({kMaps + MapFileName(n, MapFile::Picture), EncodeMapPicture(map.Picture, map.Design.Variant)});
        files.append({kMaps + MapFileName(n, MapFile::Title), TitleFileBytes(EncodeWindows1251(map.Design.Title))});
        if (map.Design.HiddenObjects)
            files.append({kMaps + MapFileName(n, MapFile::HiddenObjects), HiddenObjectFileBytes(map.HiddenObjects)});
        if (map.Design.Monsters)
            files.append({kMaps + MapFileName(n, MapFile::Monsters), MonsterFileBytes(map.Monsters)});
        if (map.Design.HasExitFile)
            files.append({kMaps + MapFileName(n, MapFile::Exits), ExitFileBytes(map.Exits)});
    }
    QList<ItemSpec> items;
    for (const ItemDesign& item : world.Plan.items()) {
        items.append({item.Name, item.InfoText, item.Picture});
        files.append({kItems + QString::number(item.Picture) + QStringLiteral(".bmp000.png"), PngBytes(PaintItem(item.Look))});
    }
    files.append({kItems + QStringLiteral("items.dat"), ItemDatabaseBytes(items)});
    return files;
}

bool WriteWorld(const QString& root)
{
    bool written = true;
    for (const WorldFile& file : WorldFiles(BuildWorld()))
        written = WriteFileBytes(root + QLatin1Char('/') + file.Path, file.Bytes) && written;
    return written;
}

} // namespace mapview
