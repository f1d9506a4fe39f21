/*
 * Splits integers into bytes by shifting, lowest byte first, so the result does not depend on the
 * byte order of the machine that runs it.
 */
#include "tools/little_endian.h"

namespace mapview {

void PutU16(QByteArray& out, uint16_t value)
{
    out.append(char(value & 0xff));
    out.append(char(value >> 8));
}

void PutU32(QByteArray& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}

void PutU16(QByteArray& bytes, qsizetype offset, uint16_t value)
{
    bytes[offset] = char(value & 0xff);
    bytes[offset + 1] = char(value >> 8);
}

void PutU32(QByteArray& bytes, qsizetype offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xff);
}

void PutInt16(QByteArray& bytes, qsizetype offset, int16_t value)
{
    // The cast keeps the bit pattern: -2 becomes 0xfffe and is stored as fe ff.
    PutU16(bytes, offset, uint16_t(value));
}

} // namespace mapview
