/*
 * Looks up an arbitrary item number in arbitrary database bytes and checks the record's offset,
 * text lengths and picture number.
 */
#include "data/item_database.h"
#include "fuzz/fuzz_check.h"

using namespace mapview;
using mapview::fuzz::WordAt;

// The first two bytes are the item number, the rest is the database.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int16_t item = WordAt(data, 0);
    const uint8_t* database = data + 2;
    const size_t databaseSize = size - 2;

    const ItemRecord record = ParseItemRecord(QByteArrayView(database, qsizetype(databaseSize)), item);
    FUZZ_CHECK(record.Name.size() <= kItemNameLength && record.InfoText.size() <= kItemInfoTextLength);
    const int64_t offset = ItemRecordOffset(item);
    // Numbers below 1 all map to offset 0, while item 3 starts at three record sizes.
    FUZZ_CHECK(offset == (item >= 1 ? int64_t(item) * kItemRecordSize : 0));
    // The picture byte decides: if it lies inside the database, both texts must have full length;
    // otherwise the picture number must be 0.
    if (offset + kItemPictureNumberOffset < int64_t(databaseSize)) {
        FUZZ_CHECK(record.Name.size() == kItemNameLength && record.InfoText.size() == kItemInfoTextLength);
        FUZZ_CHECK(record.PictureNumber == database[offset + kItemPictureNumberOffset]);
    } else {
        FUZZ_CHECK(record.PictureNumber == 0);
    }
    return 0;
}
