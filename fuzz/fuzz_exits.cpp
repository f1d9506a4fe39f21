/*
 * Feeds arbitrary bytes to ParseExitFile and checks the result against the raw words, read
 * separately through WordAt. The stored count, the number of entries that fit and four fields of
 * each entry must agree.
 */
#include "data/exit_file.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>

using namespace mapview;
using mapview::fuzz::CompleteBlocks;
using mapview::fuzz::WordAt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ExitFile file = ParseExitFile(QByteArrayView(data, qsizetype(size)));
    FUZZ_CHECK(file.ExitCount == (size >= 2 ? WordAt(data, 0) : 0));
    // A negative stored count, such as -1, is raised to 0, so no entries are expected.
    const int expected =
        CompleteBlocks(size, std::max<int>(file.ExitCount, 0), kExitFirstBlock, kExitRecordStride, kExitBlockSize);
    FUZZ_CHECK(file.Entries.size() == expected);
    for (int i = 0; i < expected; ++i) {
        const size_t block = kExitFirstBlock + kExitRecordStride * size_t(i);
        const ExitEntry& e = file.Entries[i];
        FUZZ_CHECK(e.X == WordAt(data, block) && e.TargetMap == WordAt(data, block + 8));
        FUZZ_CHECK(e.RequiredItem == WordAt(data, block + 10) && e.LevelLimit == WordAt(data, block + 14));
    }
    return 0;
}
