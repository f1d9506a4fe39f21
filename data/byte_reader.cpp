/*
 * Fixed-width reads check their whole range first and give nothing when part of it is missing,
 * while a slice is cut short at the end instead.
 */
#include "data/byte_reader.h"

#include <algorithm>

namespace mapview {

std::optional<uint8_t> ByteReader::uint8At(qint64 offset) const
{
    if (!has(offset, 1))
        return std::nullopt;
    return static_cast<uint8_t>(bytes_[offset]);
}

std::optional<uint32_t> ByteReader::uint32At(qint64 offset) const
{
    if (!has(offset, 4))
        return std::nullopt;
    uint32_t value = 0;
    // Starts at the highest byte, so 2A 01 00 00 gives 0x12A.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes_[offset + i]);
    return value;
}

std::optional<int32_t> ByteReader::int32At(qint64 offset) const
{
    const auto value = uint32At(offset);
    if (!value)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

QByteArrayView ByteReader::sliceAt(qint64 offset, qint64 length) const
{
    if (offset < 0 || length <= 0 || offset >= bytes_.size())
        return {};
    // Of 10 bytes, offset 8 with length 5 gives the last 2.
    return bytes_.sliced(offset, std::min<qint64>(length, bytes_.size() - offset));
}

} // namespace mapview
