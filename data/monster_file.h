#pragma once

#include "data/map_files.h"

#include <QByteArrayView>
#include <QList>

namespace mapview {

struct MonsterEntry {
    int16_t Kind = 0;
    int16_t HP = 0;
    int16_t X = 0;
    int16_t Y = 0;
    int16_t Attack = 0;
    int16_t Defence = 0;
    int16_t Resist = 0;
    int16_t AttackRange = 0;
    int16_t Experience = 0;
    int16_t RarItem = 0;
    int16_t Guard = 0;
    friend bool operator==(const MonsterEntry&, const MonsterEntry&) = default;
};

// RecordCount is the stored count as it stands; Entries are the records whose
// 60-byte stats block is wholly in the file.
struct MonsterFile {
    int16_t RecordCount = 0;
    QList<MonsterEntry> Entries;
};

inline constexpr qint64 kMonsterFirstBlock = 62;
inline constexpr qint64 kMonsterRecordStride = 180;
inline constexpr qint64 kMonsterBlockSize = 60;
// The most bytes a reader ever uses: up to the last block a 16-bit count can
// reach.
inline constexpr qint64 kMonsterFileMostBytes =
    kMonsterFirstBlock + kMonsterRecordStride * (INT16_MAX - 1) + kMonsterBlockSize;

MonsterFile ParseMonsterFile(QByteArrayView bytes);
MonsterFile LoadMonsterFile(const QString& dataFolder, MapNumber n);

} // namespace mapview
