#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace mapview {

// Bounds-checked little-endian access to bytes read from a game file. Every
// reader goes through here, so no reader can look past the bytes it was given.
class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes) : bytes_(bytes) { }

    // Inline, as the next one: a parser calls them a dozen times per record
    // for tens of thousands of records, and inlined the checks fold into the
    // record's own.
    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= bytes_.size() && length <= bytes_.size() - offset;
    }
    std::optional<int16_t> int16At(qint64 offset) const
    {
        if (!has(offset, 2))
            return std::nullopt;
        const auto lo = static_cast<uint8_t>(bytes_.data()[offset]);
        const auto hi = static_cast<uint8_t>(bytes_.data()[offset + 1]);
        return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
    }
    std::optional<uint8_t> uint8At(qint64 offset) const;
    std::optional<uint32_t> uint32At(qint64 offset) const;
    std::optional<int32_t> int32At(qint64 offset) const;
    // The part of [offset, offset + length) that lies inside the bytes.
    QByteArrayView sliceAt(qint64 offset, qint64 length) const;

private:
    QByteArrayView bytes_;
};

} // namespace mapview
