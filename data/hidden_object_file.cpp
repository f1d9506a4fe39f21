#include "data/hidden_object_file.h"

#include "data/byte_reader.h"
#include "data/regular_file.h"

#include <limits>

namespace mapview {

HiddenObjectFile ParseHiddenObjectFile(QByteArrayView bytes)
{
    const ByteReader reader(bytes);
    HiddenObjectFile result;
    result.Count = reader.int16At(0).value_or(0);
    for (int i = 0; i < result.Count; ++i) {
        const qint64 at = kHiddenObjectFirstRecord + kHiddenObjectRecordSize * i;
        const auto x = reader.int16At(at);
        const auto y = reader.int16At(at + 2);
        if (!x || !y)
            break;
        result.Objects.append({*x, *y});
    }
    return result;
}

HiddenObjectFile LoadHiddenObjectFile(const QString& dataFolder, MapNumber n)
{
    // Only X and Y of the last possible record are read, not its padding.
    constexpr qint64 kMostBytesUsed =
        kHiddenObjectFirstRecord + kHiddenObjectRecordSize * (std::numeric_limits<int16_t>::max() - 1) + 4;
    return ParseHiddenObjectFile(ReadFileStart(MapFilePath(dataFolder, n, MapFile::HiddenObjects), kMostBytesUsed));
}

} // namespace mapview
