/*
 * Finds the item database and item pictures beside the data folder and decodes fixed-size records
 * holding Windows-1251 text. An item number becomes a byte offset through ItemRecordOffset,
 * whether the record comes from memory or from disk, and ItemRecordFromBytes turns the bytes into
 * fields. The name search reads whole blocks instead and decodes just the names.
 */
#include "data/item_database.h"

#include "data/byte_reader.h"
#include "data/regular_file.h"
#include "data/windows1251.h"

#include <QDir>

#include <algorithm>

namespace mapview {

namespace {

// The picture number is the last field used, so 599 of a record's 738 bytes are enough.
constexpr qint64 kUsedRecordBytes = kItemPictureNumberOffset + 1;

} // namespace

std::optional<QString> ItemRoot(const QString& dataFolder)
{
    // Cleaning drops a trailing slash, so "/game/maps/" gives "/game/"; left in, that slash would
    // be the last one found and the data folder itself would come back.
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
    // Item 1 starts at 738; numbers below 1 fall back to the record's worth of bytes before it.
    // The highest number, 32767, gives 24,182,046, well within 32 bits.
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

std::optional<FoundItem> FindItemRecord(const QString& databasePath, int16_t itemNumber)
{
    const QByteArray bytes = ReadFileRange(databasePath, ItemRecordOffset(itemNumber), kUsedRecordBytes);
    if (bytes.isEmpty())
        return std::nullopt;
    // Needs all 599 bytes: with 598, the record's PictureNumber is 0 merely by default.
    return FoundItem(ItemRecordFromBytes(bytes), bytes.size() > kItemPictureNumberOffset);
}

QList<int16_t> FindItemsByName(const QString& databasePath, const QString& fragment)
{
    QList<int16_t> found;
    const QString wanted = fragment.toCaseFolded();
    if (wanted.isEmpty())
        return found;
    const RegularFile file(databasePath);
    // A few hundred records per read: a whole database of 32,767 items is
    // 24 MB, and only 40 bytes of each 738 are wanted.
    constexpr int kBlockRecords = 256;
    QByteArray block(kBlockRecords * kItemRecordSize, Qt::Uninitialized);
    for (int first = 1; first <= INT16_MAX; first += kBlockRecords) {
        // The last block starts at item 32513 and is cut to 255 records, so first + i stays within
        // int16_t.
        const int count = std::min(kBlockRecords, INT16_MAX + 1 - first);
        const qint64 offset = ItemRecordOffset(int16_t(first));
        const qint64 read = file.readAt(offset, block.data(), count * kItemRecordSize);
        const ByteReader reader(QByteArrayView(block.constData(), read));
        // A record the file cuts short still takes part with what it has of its name.
        for (int i = 0; i < count && i * kItemRecordSize < read; ++i) {
            const QString name = DecodeWindows1251(reader.sliceAt(i * kItemRecordSize, kItemNameLength));
            if (name.toCaseFolded().remove(QChar(0)).contains(wanted))
                found.append(int16_t(first + i));
        }
        if (read < count * kItemRecordSize)
            break;
    }
    return found;
}

} // namespace mapview
