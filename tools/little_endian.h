#pragma once

#include <QByteArray>

#include <cstdint>

namespace mapview {

// The game's files keep their numbers little-endian. The two-argument forms
// append a field to a file being written; the others write it over the bytes
// from offset on, which must already be there.
void PutU16(QByteArray& out, uint16_t value);
void PutU32(QByteArray& out, uint32_t value);
void PutU16(QByteArray& bytes, qsizetype offset, uint16_t value);
void PutU32(QByteArray& bytes, qsizetype offset, uint32_t value);
void PutInt16(QByteArray& bytes, qsizetype offset, int16_t value);

} // namespace mapview
