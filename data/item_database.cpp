#include "data/item_database.h"

#include "data/byte_reader.h"
#include "data/regular_file.h"
#include "data/windows1251.h"

#include <QDir>

namespace mapview {

namespace {

constexpr qint64 kUsedRecordBytes = kItemPictureNumberOffset + 1;

} // namespace

std::optional<QString> ItemRoot(const QString& dataFolder)
{
    const QString folder = QDir::cleanPath(dataFolder);
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (folder.isEmpty() || slash < 0 || folder == QLatin1String("/"))
        return std::nullopt;
    return folder.first(slash + 1);
}

QString ItemDatabasePath(const QString& itemRoot)
{
    return itemRoot + QLatin1StringView("tga/items/items.dat");
}

QString ItemPicturePath(const QString& itemRoot, uint8_t pictureNumber)
{
    return itemRoot + QLatin1StringView("tga/items/") + QString::number(pictureNumber) +
        QLatin1StringView(".bmp000.png");
}

int32_t ItemRecordOffset(int16_t itemNumber)
{
    return itemNumber >= 1 ? static_cast<int32_t>(kItemRecordSize * itemNumber) : 0;
}

ItemRecord ItemRecordFromBytes(QByteArrayView recordBytes)
{
    const ByteReader reader(recordBytes);
    ItemRecord record;
    record.Name = DecodeWindows1251(reader.sliceAt(0, kItemNameLength));
    record.InfoText = DecodeWindows1251(reader.sliceAt(kItemInfoTextOffset, kItemInfoTextLength));
    record.PictureNumber = reader.uint8At(kItemPictureNumberOffset).value_or(0);
    return record;
}

ItemRecord ParseItemRecord(QByteArrayView database, int16_t itemNumber)
{
    return ItemRecordFromBytes(ByteReader(database).sliceAt(ItemRecordOffset(itemNumber), kUsedRecordBytes));
}

ItemRecord ReadItemRecord(const QString& databasePath, int16_t itemNumber)
{
    return ItemRecordFromBytes(ReadFileRange(databasePath, ItemRecordOffset(itemNumber), kUsedRecordBytes));
}

std::optional<ItemRecord> FindItemRecord(const QString& databasePath, int16_t itemNumber)
{
    const QByteArray bytes = ReadFileRange(databasePath, ItemRecordOffset(itemNumber), kUsedRecordBytes);
    if (bytes.size() < kUsedRecordBytes)
        return std::nullopt;
    return ItemRecordFromBytes(bytes);
}

} // namespace mapview
