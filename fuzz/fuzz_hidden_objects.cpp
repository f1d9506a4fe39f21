/*
 * Feeds arbitrary bytes to ParseHiddenObjectFile and compares the count, the number of objects and
 * each position with the raw words.
 */
#include "data/hidden_object_file.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>

using namespace mapview;
using mapview::fuzz::CompleteBlocks;
using mapview::fuzz::WordAt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const HiddenObjectFile file = ParseHiddenObjectFile(QByteArrayView(data, qsizetype(size)));
    // The count comes back as stored, even when negative or larger than the data can hold; only
    // the object list is cut to what fits.
    FUZZ_CHECK(file.Count == (size >= 2 ? WordAt(data, 0) : 0));
    // Only X and Y of a record are read, so a record needs just those 4 bytes.
    const int expected =
        CompleteBlocks(size, std::max<int>(file.Count, 0), kHiddenObjectFirstRecord, kHiddenObjectRecordSize, 4);
    FUZZ_CHECK(file.Objects.size() == expected);
    for (int i = 0; i < expected; ++i) {
        const size_t at = kHiddenObjectFirstRecord + kHiddenObjectRecordSize * size_t(i);
        FUZZ_CHECK(file.Objects[i].X == WordAt(data, at) && file.Objects[i].Y == WordAt(data, at + 2));
    }
    return 0;
}
