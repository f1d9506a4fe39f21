#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// A broken property is a finding like a crash: libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

namespace mapview::fuzz {

// The little-endian word at offset, read independently of the readers under
// test; the caller has checked that both bytes are there.
inline int16_t WordAt(const uint8_t* data, size_t offset)
{
    return static_cast<int16_t>(static_cast<uint16_t>(data[offset] | (data[offset + 1] << 8)));
}

// How many fixed-stride blocks of blockSize, the first at firstBlock, lie
// wholly within size bytes, counting no more than count.
inline int CompleteBlocks(size_t size, int count, size_t firstBlock, size_t stride, size_t blockSize)
{
    int complete = 0;
    while (complete < count && firstBlock + stride * size_t(complete) + blockSize <= size)
        ++complete;
    return complete;
}

} // namespace mapview::fuzz
