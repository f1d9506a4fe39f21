#include "data/big_buffer.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace mapview {

namespace {

constexpr std::size_t kPageSize = 4096;

std::size_t RoundUp(std::size_t bytes, std::size_t unit)
{
    // Sizes this large are refused anyway; they must not wrap to small ones.
    if (bytes > SIZE_MAX / 2)
        return bytes;
    return (bytes + unit - 1) / unit * unit;
}

// -1 until the first allocation reads the environment.
std::atomic<int> hugePagesAdvised{-1};

} // namespace

bool HugePagesAdvised()
{
    int advised = hugePagesAdvised.load(std::memory_order_relaxed);
    if (advised < 0) {
        const char* setting = std::getenv("MAPVIEW_HUGE_PAGES");
        advised = setting && std::strcmp(setting, "0") == 0 ? 0 : 1;
        int unset = -1;
        if (!hugePagesAdvised.compare_exchange_strong(unset, advised, std::memory_order_relaxed))
            advised = unset;
    }
    return advised == 1;
}

void SetHugePagesAdvised(bool advised)
{
    hugePagesAdvised.store(advised ? 1 : 0, std::memory_order_relaxed);
}

std::size_t BigBlockCapacity(std::size_t bytes)
{
    // A block of 1-2 MB still gains from one huge page: it costs at most the
    // rounding, and saves hundreds of faults.
    return RoundUp(bytes, bytes >= kBigBlockThreshold ? kHugePageSize : kPageSize);
}

void* AllocateBig(std::size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return nullptr;
    const std::size_t capacity = BigBlockCapacity(bytes);
    if (bytes < kBigBlockThreshold) {
        void* block = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    // The kernel places a mapping on a 4 KB boundary only: map a huge page
    // more and give back what lies before the first 2 MB boundary and after
    // the block.
    const std::size_t mapped = capacity + kHugePageSize;
    void* start = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED)
        return nullptr;
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t aligned = RoundUp(address, kHugePageSize);
    if (aligned > address)
        ::munmap(start, aligned - address);
    const std::uintptr_t end = address + mapped;
    if (end > aligned + capacity)
        ::munmap(reinterpret_cast<void*>(aligned + capacity), end - (aligned + capacity));
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    // Refused where the kernel has no transparent huge pages: the block is
    // then an ordinary one, which is all a caller relies on.
    if (HugePagesAdvised())
        ::madvise(block, capacity, MADV_HUGEPAGE);
#endif
    return block;
}

void FreeBig(void* block, std::size_t bytes)
{
    if (block)
        ::munmap(block, BigBlockCapacity(bytes));
}

BigBuffer::BigBuffer(BigBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{ }

BigBuffer& BigBuffer::operator=(BigBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

bool BigBuffer::reserve(qsizetype capacity)
{
    if (capacity < 0)
        return false;
    if (std::size_t(capacity) <= capacity_)
        return true;
    // Whatever the rounding gave is capacity too: a slightly larger file
    // next time fits without a new block.
    const std::size_t bytes = BigBlockCapacity(std::size_t(capacity));
    void* block = AllocateBig(bytes);
    if (!block)
        return false;
    if (size_ > 0)
        std::memcpy(block, data_, std::size_t(size_));
    FreeBig(data_, capacity_);
    data_ = static_cast<char*>(block);
    capacity_ = bytes;
    return true;
}

bool BigBuffer::resize(qsizetype size)
{
    if (!reserve(size))
        return false;
    size_ = size;
    return true;
}

void BigBuffer::release()
{
    FreeBig(data_, capacity_);
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

} // namespace mapview
