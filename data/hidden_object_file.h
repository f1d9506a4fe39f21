#pragma once

#include "data/map_files.h"

#include <QByteArrayView>
#include <QList>

namespace mapview {

struct HiddenObject {
    int16_t X = 0;
    int16_t Y = 0;
    friend bool operator==(const HiddenObject&, const HiddenObject&) = default;
};

// Count is the stored count, also when it is negative or promises more records
// than the file holds; Objects are the records whose bytes are all present.
struct HiddenObjectFile {
    int16_t Count = 0;
    QList<HiddenObject> Objects;
};

inline constexpr qint64 kHiddenObjectFirstRecord = 2;
inline constexpr qint64 kHiddenObjectRecordSize = 124;
// The most bytes a reader ever uses: X and Y of the last record a 16-bit count
// can reach, not its padding.
inline constexpr qint64 kHiddenObjectFileMostBytes =
    kHiddenObjectFirstRecord + kHiddenObjectRecordSize * (INT16_MAX - 1) + 4;

HiddenObjectFile ParseHiddenObjectFile(QByteArrayView bytes);
HiddenObjectFile LoadHiddenObjectFile(const QString& dataFolder, MapNumber n);

} // namespace mapview
