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
    explicit ByteReader(QByteArrayView bytes) : bytes_(bytes) {}

    qsizetype size() const { return bytes_.size(); }
    bool has(qint64 offset, qint64 length) const;
    std::optional<int16_t> int16At(qint64 offset) const;
    std::optional<uint8_t> uint8At(qint64 offset) const;
    std::optional<uint32_t> uint32At(qint64 offset) const;
    std::optional<int32_t> int32At(qint64 offset) const;
    // The part of [offset, offset + length) that lies inside the bytes.
    QByteArrayView sliceAt(qint64 offset, qint64 length) const;

private:
    QByteArrayView bytes_;
};

} // namespace mapview
