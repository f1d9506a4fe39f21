#pragma once

#include "data/map_files.h"

#include <QByteArrayView>
#include <QList>

namespace mapview {

struct ExitEntry {
    int16_t X = 0;
    int16_t Y = 0;
    int16_t ArrivalX = 0;
    int16_t ArrivalY = 0;
    int16_t TargetMap = 0;
    int16_t RequiredItem = 0;
    int16_t LevelLimit = 0;
    friend bool operator==(const ExitEntry&, const ExitEntry&) = default;
};

// ExitCount is the stored count as it stands; Entries are the exits whose
// 16-byte field block is wholly in the file.
struct ExitFile {
    int16_t ExitCount = 0;
    QList<ExitEntry> Entries;
};

inline constexpr qint64 kExitFirstBlock = 42;
inline constexpr qint64 kExitRecordStride = 56;
inline constexpr qint64 kExitBlockSize = 16;
// The most bytes a reader ever uses: up to the last block a 16-bit count can
// reach.
inline constexpr qint64 kExitFileMostBytes = kExitFirstBlock + kExitRecordStride * (INT16_MAX - 1) + kExitBlockSize;

ExitFile ParseExitFile(QByteArrayView bytes);
ExitFile LoadExitFile(const QString& dataFolder, MapNumber n);

} // namespace mapview
