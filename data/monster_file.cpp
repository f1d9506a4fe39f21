/*
 * Parses a monster file from its bytes: a count in the first word, then stats blocks at a fixed
 * stride, decoded by word index until the count is reached or a block is cut off.
 */
#include "data/monster_file.h"

#include "data/byte_reader.h"
#include "data/map_records.h"
#include "data/record_blocks.h"
#include "data/regular_file.h"

namespace mapview {

namespace {

// The words are dereferenced unchecked: ReadRecordBlocks calls this for a block whose 60 bytes are
// present, and word 18, the last one used, ends at byte 38.
MonsterEntry DecodeStatsBlock(const ByteReader& reader, qint64 block)
{
    const auto word = [&](int index) { return *reader.int16At(block + 2 * index); };
    MonsterEntry e;
    e.Kind = word(0);
    e.HP = word(2);
    e.X = word(3);
    e.Y = word(4);
    e.Attack = word(5);
    e.Defence = word(6);
    e.Resist = word(7);
    e.AttackRange = word(9);
    e.Experience = word(10);
    e.RarItem = word(16);
    e.Guard = word(18);
    return e;
}

} // namespace

MonsterFile ParseMonsterFile(QByteArrayView bytes)
{
    const ByteReader reader(bytes);
    MonsterFile result;
    result.RecordCount = reader.int16At(0).value_or(0);
    result.Entries = ReadRecordBlocks(reader, result.RecordCount, kMonsterFirstBlock, kMonsterRecordStride,
                                      kMonsterBlockSize, [&](qint64 block) { return DecodeStatsBlock(reader, block); });
    return result;
}

MonsterFile LoadMonsterFile(const QString& dataFolder, MapNumber n)
{
    QByteArray buffer;
    return ReadMonsters(OpenFolder(dataFolder), n, buffer).File;
}

} // namespace mapview
