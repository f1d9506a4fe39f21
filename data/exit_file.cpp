/*
 * Turns the bytes of an exit file into its stored count and a list of exits, each decoded from one
 * block of 16-bit words.
 */
#include "data/exit_file.h"

#include "data/byte_reader.h"
#include "data/map_records.h"
#include "data/record_blocks.h"
#include "data/regular_file.h"

namespace mapview {

namespace {

ExitEntry DecodeExitBlock(const ByteReader& reader, qint64 block)
{
    // Dereferenced without a check, so all 16 bytes from block on must lie inside the reader's
    // bytes.
    const auto word = [&](int index) { return *reader.int16At(block + 2 * index); };
    // Word 6 means nothing to the viewer.
    return {word(0), word(1), word(2), word(3), word(4), word(5), word(7)};
}

} // namespace

ExitFile ParseExitFile(QByteArrayView bytes)
{
    const ByteReader reader(bytes);
    ExitFile result;
    // Fewer than two bytes count as zero exits.
    result.ExitCount = reader.int16At(0).value_or(0);
    result.Entries = ReadRecordBlocks(reader, result.ExitCount, kExitFirstBlock, kExitRecordStride, kExitBlockSize,
                                      [&](qint64 block) { return DecodeExitBlock(reader, block); });
    return result;
}

ExitFile LoadExitFile(const QString& dataFolder, MapNumber n)
{
    // The result holds only plain values, so it can outlive this buffer.
    QByteArray buffer;
    return ReadExits(OpenFolder(dataFolder), n, buffer).File;
}

} // namespace mapview
