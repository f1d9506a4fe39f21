#include "data/exit_file.h"

#include "data/byte_reader.h"
#include "data/regular_file.h"

#include <limits>

namespace mapview {

ExitFile ParseExitFile(QByteArrayView bytes)
{
    const ByteReader reader(bytes);
    ExitFile result;
    result.ExitCount = reader.int16At(0).value_or(0);
    if (result.ExitCount > 0)
        result.Entries.reserve(result.ExitCount);
    for (int i = 0; i < result.ExitCount; ++i) {
        const qint64 block = kExitFirstBlock + kExitRecordStride * i;
        if (!reader.has(block, kExitBlockSize))
            break;
        const auto word = [&](int index) { return *reader.int16At(block + 2 * index); };
        // Word 6 means nothing to the viewer.
        result.Entries.append({word(0), word(1), word(2), word(3), word(4), word(5), word(7)});
    }
    return result;
}

ExitFile LoadExitFile(const QString& dataFolder, MapNumber n)
{
    constexpr qint64 kMostBytesUsed =
        kExitFirstBlock + kExitRecordStride * (std::numeric_limits<int16_t>::max() - 1) + kExitBlockSize;
    return ParseExitFile(ReadFileStart(MapFilePath(dataFolder, n, MapFile::Exits), kMostBytesUsed));
}

} // namespace mapview
