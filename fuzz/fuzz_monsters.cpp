/*
 * Feeds arbitrary bytes to ParseMonsterFile and compares the count, the number of entries and five
 * fields of each entry with the raw words.
 */
#include "data/monster_file.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>

using namespace mapview;
using mapview::fuzz::CompleteBlocks;
using mapview::fuzz::WordAt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MonsterFile file = ParseMonsterFile(QByteArrayView(data, qsizetype(size)));
    FUZZ_CHECK(file.RecordCount == (size >= 2 ? WordAt(data, 0) : 0));
    // The last record needs only its block, not a whole stride, to be complete. A negative count
    // is raised to 0 and expects no entries.
    const int expected = CompleteBlocks(size, std::max<int>(file.RecordCount, 0), kMonsterFirstBlock,
                                        kMonsterRecordStride, kMonsterBlockSize);
    FUZZ_CHECK(file.Entries.size() == expected);
    for (int i = 0; i < expected; ++i) {
        const size_t block = kMonsterFirstBlock + kMonsterRecordStride * size_t(i);
        const MonsterEntry& m = file.Entries[i];
        FUZZ_CHECK(m.Kind == WordAt(data, block) && m.X == WordAt(data, block + 6) && m.Y == WordAt(data, block + 8));
        FUZZ_CHECK(m.Experience == WordAt(data, block + 20) && m.Guard == WordAt(data, block + 36));
    }
    return 0;
}
