/*
 * Turns the built world into a list of relative paths with their bytes, then writes that list
 * under a root folder. Maps are encoded first, then each item adds a picture and a record, and the
 * records become one database after the loop.
 */
#include "tools/worldgen/world_writer.h"

#include "data/map_files.h"
#include "tools/game_file_writer.h"
#include "tools/map_writer.h"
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
        MapContents contents{.Picture = map.Picture, .Variant = map.Design.Variant, .Title = map.Design.Title};
        // Tests whether the design holds a count, not whether the count is above zero: a design
        // with 0 still hands over its empty list, while nullopt leaves the contents unset.
        if (map.Design.HiddenObjects)
            contents.HiddenObjects = map.HiddenObjects;
        if (map.Design.Monsters)
            contents.Monsters = map.Monsters;
        if (map.Design.HasExitFile)
            contents.Exits = map.Exits;
        for (const EncodedMapFile& file : EncodeMap(contents))
            files.append({kMaps + MapFileName(map.Design.Number, file.File), file.Bytes});
    }
    QList<ItemSpec> items;
    for (const ItemDesign& item : world.Plan.items()) {
        items.append({item.Name, item.InfoText, item.Picture});
        files.append(
            {kItems + QString::number(item.Picture) + QStringLiteral(".bmp000.png"), PngBytes(PaintItem(item.Look))});
    }
    files.append({kItems + QStringLiteral("items.dat"), ItemDatabaseBytes(items)});
    return files;
}

bool WriteWorld(const QString& root)
{
    bool written = true;
    // The write stands before && so that it runs even after a failure: one file that fails makes
    // the result false but does not stop the rest.
    for (const WorldFile& file : WorldFiles(BuildWorld()))
        written = WriteFileBytes(root + QLatin1Char('/') + file.Path, file.Bytes) && written;
    return written;
}

} // namespace mapview
