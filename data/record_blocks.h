#pragma once

#include "data/byte_reader.h"

#include <QList>

#include <cstdint>
#include <type_traits>

namespace mapview {

// The records of a file that keeps their count in its first word, record i
// with its block at first + stride * i. The count may promise more records
// than the file holds, so reading stops at the first block not wholly there;
// decode gets the offset of a block that is.
template <typename Decode>
auto ReadRecordBlocks(const ByteReader& reader, int16_t count, qint64 first, qint64 stride, qint64 blockSize,
                      Decode decode)
{
    QList<std::invoke_result_t<Decode, qint64>> records;
    if (count > 0)
        records.reserve(count);
    for (int i = 0; i < count; ++i) {
        const qint64 block = first + stride * i;
        if (!reader.has(block, blockSize))
            break;
        records.append(decode(block));
    }
    return records;
}

} // namespace mapview
