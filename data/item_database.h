#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace mapview {

struct ItemRecord {
    QString Name;     // 40 characters when the record is whole, NUL filler kept
    QString InfoText; // 127 characters likewise
    uint8_t PictureNumber = 0;
    friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};

inline constexpr qint64 kItemRecordSize = 738;
inline constexpr qint64 kItemNameLength = 40;
inline constexpr qint64 kItemInfoTextOffset = 80;
inline constexpr qint64 kItemInfoTextLength = 127;
inline constexpr qint64 kItemPictureNumberOffset = 598;

// The parent folder of the data folder, with a trailing separator: the game
// keeps its maps in <game>/maps and its items in <game>/tga/items. Nothing
// when the data folder has no parent.
std::optional<QString> ItemRoot(const QString& dataFolder);
QString ItemDatabasePath(const QString& itemRoot);
QString ItemPicturePath(const QString& itemRoot, uint8_t pictureNumber);

int32_t ItemRecordOffset(int16_t itemNumber);

// The three used fields from the bytes that start at a record's offset; any
// field the bytes do not wholly hold gives what is there.
ItemRecord ItemRecordFromBytes(QByteArrayView recordBytes);
// Item n of a whole database held in memory.
ItemRecord ParseItemRecord(QByteArrayView database, int16_t itemNumber);
// Item n read from the database file, touching only the bytes up to its
// picture number.
ItemRecord ReadItemRecord(const QString& databasePath, int16_t itemNumber);
// What a lookup found of an item. A database that ends inside the record
// still names the item and describes it as far as it goes; only a missing
// picture number byte leaves the item without a picture, since picture 0 is
// another item's.
struct FoundItem {
    // A record read whole, as test readers hand it over.
    FoundItem(ItemRecord record = {}, bool hasPicture = true) : Record(std::move(record)), HasPicture(hasPicture) { }
    ItemRecord Record;
    bool HasPicture = true;
};
// Item n read from the database file, each field as far as the file holds
// it; nothing when the database is missing, unreadable, or ends before the
// record begins.
std::optional<FoundItem> FindItemRecord(const QString& databasePath, int16_t itemNumber);

// The numbers of the items, from 1 up, whose name (without its NUL filler)
// holds fragment in any case. Reads the names alone, a block of records at a
// time, up to the last record a 16-bit item number reaches or the file's end.
// Nothing for an empty fragment or a missing database.
QList<int16_t> FindItemsByName(const QString& databasePath, const QString& fragment);

} // namespace mapview
