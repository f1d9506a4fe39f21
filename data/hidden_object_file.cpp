#include "data/hidden_object_file.h"

#include "data/byte_reader.h"
#include "data/map_records.h"
#include "data/record_blocks.h"
#include "data/regular_file.h"

namespace mapview {

HiddenObjectFile ParseHiddenObjectFile(QByteArrayView bytes)
{
    const ByteReader reader(bytes);
    HiddenObjectFile result;
    result.Count = reader.int16At(0).value_or(0);
    // Only X and Y of a record are read; the rest of it is padding.
    const auto decode = [&](qint64 at) { return HiddenObject{*reader.int16At(at), *reader.int16At(at + 2)}; };
    result.Objects =
        ReadRecordBlocks(reader, result.Count, kHiddenObjectFirstRecord, kHiddenObjectRecordSize, 4, decode);
    return result;
}

HiddenObjectFile LoadHiddenObjectFile(const QString& dataFolder, MapNumber n)
{
    QByteArray buffer;
    return ReadHiddenObjects(OpenFolder(dataFolder), n, buffer).File;
}

} // namespace mapview
