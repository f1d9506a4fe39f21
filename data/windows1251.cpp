/*
 * Decodes Windows-1251 bytes to UTF-16 one for one: ASCII as it stands, 0x80 to 0xBF through a
 * table, the rest by a fixed offset.
 */
#include "data/windows1251.h"

#include <array>

namespace mapview {

namespace {

// Indexed by the byte less 0x80.
constexpr std::array<char16_t, 64> kHighControlBlock = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char16_t DecodeByte(uint8_t byte)
{
    if (byte < 0x80)
        return byte;
    if (byte < 0xC0)
        return kHighControlBlock[byte - 0x80];
    // 0xE0 gives 0x0410 + 0x20 = 0x0430, the small а; 0xFF gives 0x044F, я.
    return static_cast<char16_t>(0x0410 + (byte - 0xC0)); // А..я in order
}

void DecodeInto(QChar* out, QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = QChar(DecodeByte(static_cast<uint8_t>(bytes[i])));
}

} // namespace

QString DecodeWindows1251(QByteArrayView bytes)
{
    // May stay uninitialized because DecodeInto writes exactly one character for each byte.
    QString text(bytes.size(), Qt::Uninitialized);
    DecodeInto(text.data(), bytes);
    return text;
}

void AppendWindows1251(QString& text, QByteArrayView bytes)
{
    const qsizetype start = text.size();
    text.resize(start + bytes.size());
    // data() is asked for after the resize, which may have moved the text.
    DecodeInto(text.data() + start, bytes);
}

} // namespace mapview
