#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace mapview {

// Memory for buffers of megabytes: a file buffer, a decoded picture, a
// rendering, a hit table. The first touch of each 4 KB page of fresh memory
// costs a page fault of 15-25 µs on the machines the viewer was measured on,
// which made the first load of a larger map several times slower than the
// next; with 2 MB pages a 16 MB buffer takes a dozen faults instead of four
// thousand. Blocks of at least kBigBlockThreshold bytes are mapped on a 2 MB
// boundary, rounded up to whole 2 MB pages and offered to the kernel's
// transparent huge pages; where those are off, or the advice is refused, the
// block is used with ordinary pages all the same.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;
inline constexpr std::size_t kBigBlockThreshold = std::size_t(1) << 20;

// What AllocateBig(bytes) maps: smaller blocks are rounded to 4 KB pages, big
// ones to 2 MB pages. Every byte of it may be used.
std::size_t BigBlockCapacity(std::size_t bytes);
// Memory for bytes bytes, page-aligned, and 2 MB-aligned from
// kBigBlockThreshold on; null when the memory cannot be had (and for 0 bytes).
// Its contents are unspecified: a kept block (below) holds what it held. Free
// it with FreeBig and the same byte count. Safe to call from any thread.
void* AllocateBig(std::size_t bytes);
void FreeBig(void* block, std::size_t bytes);

// Kept memory. On the machines the viewer was measured on, memory the process
// has not held before costs 1.3-3 ms a megabyte at its first touch even in
// huge pages (the host backs it afresh), while memory it kept costs nothing
// more: a larger map than any before took five times as long as the next. So
// big blocks given back are kept, up to a budget, and the next big blocks are
// cut from them; and memory can be touched ahead, off the thread a player
// waits on, to fill the budget. The budget is 0 until set: every big block
// then goes back to the kernel when freed.
//
// Sets how many bytes of given-back big blocks are kept (rounded up to whole
// 2 MB pages); a smaller budget gives the excess back at once.
void SetKeptBigMemory(std::size_t bytes);
std::size_t KeptBigMemoryBudget();
// Bytes kept now, ready for the next big blocks.
std::size_t KeptBigMemory();
// Maps and touches fresh memory until the budget is kept, in 2 MB steps, and
// answers how many bytes it touched. It takes as long as the memory costs
// (tens of milliseconds for tens of megabytes), so a caller runs it on a
// worker thread; stop, asked between steps, ends it early, giving back what
// it had not finished.
std::size_t FillKeptBigMemory(const std::function<bool()>& stop = {});

// The same for malloc's memory, which a largest map's lists (records,
// markers, marks sorted into tiles: a few megabytes) fault in 4 KB at a time.
// Three steps, so that the touching, which is what costs (17 ms for 6 MB),
// runs on a worker while the memory stays in the heap of the thread that
// will make the lists, since malloc gives each thread a heap of its own:
// - TakeOrdinaryMemory, on that thread, takes bytes from its heap without
//   touching them, and from then on blocks under 4 MB come from the heap and
//   a free heap top goes back to the kernel only above 64 MB (or twice bytes);
// - TouchOrdinaryMemory, on any thread, touches them; stop, asked between
//   pieces, ends it early;
// - GiveBackOrdinaryMemory, on the first thread, leaves them free in its heap
//   for the next allocations to be cut from.
// Where the C library is not glibc, nothing is taken.
std::vector<void*> TakeOrdinaryMemory(std::size_t bytes);
void TouchOrdinaryMemory(const std::vector<void*>& pieces, const std::function<bool()>& stop = {});
void GiveBackOrdinaryMemory(std::vector<void*>& pieces);

// Whether big blocks are offered for huge pages; true unless the environment
// variable MAPVIEW_HUGE_PAGES is 0 at the first allocation, or switched here.
// Blocks mapped before a switch, kept ones too, keep the advice they had.
bool HugePagesAdvised();
void SetHugePagesAdvised(bool advised);

// A byte buffer in big memory that grows and keeps its memory, like a vector
// that never fills: a buffer read into again and again touches its pages once.
class BigBuffer {
public:
    BigBuffer() = default;
    ~BigBuffer() { release(); }
    BigBuffer(BigBuffer&& other) noexcept;
    BigBuffer& operator=(BigBuffer&& other) noexcept;
    BigBuffer(const BigBuffer&) = delete;
    BigBuffer& operator=(const BigBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    qsizetype size() const { return size_; }
    qsizetype capacity() const { return qsizetype(capacity_); }
    bool isEmpty() const { return size_ == 0; }

    // Sets the size, keeping the first bytes; added bytes hold whatever the
    // memory held. A smaller size keeps the memory. False, with nothing
    // changed, when the memory cannot be had (or size is negative).
    [[nodiscard]] bool resize(qsizetype size);
    // Memory for at least capacity bytes, keeping the contents.
    [[nodiscard]] bool reserve(qsizetype capacity);
    // Size 0; the memory is kept.
    void clear() { size_ = 0; }
    // Gives the memory back.
    void release();

    QByteArrayView view() const { return QByteArrayView(data_, size_); }
    operator QByteArrayView() const { return view(); }

private:
    char* data_ = nullptr;
    qsizetype size_ = 0;
    std::size_t capacity_ = 0; // bytes asked of AllocateBig
};

// An array of plain values in a BigBuffer: resize() leaves new elements
// uninitialised, so a table that is filled before use is touched once.
template <typename T>
class BigArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    T* data() { return reinterpret_cast<T*>(bytes_.data()); }
    const T* data() const { return reinterpret_cast<const T*>(bytes_.data()); }
    qsizetype size() const { return bytes_.size() / qsizetype(sizeof(T)); }
    bool isEmpty() const { return bytes_.isEmpty(); }
    T& operator[](qsizetype i) { return data()[i]; }
    const T& operator[](qsizetype i) const { return data()[i]; }
    std::span<T> span() { return {data(), std::size_t(size())}; }
    std::span<const T> span() const { return {data(), std::size_t(size())}; }

    [[nodiscard]] bool resize(qsizetype count)
    {
        if (count < 0 || count > qsizetype(PTRDIFF_MAX / sizeof(T)))
            return false;
        return bytes_.resize(count * qsizetype(sizeof(T)));
    }
    void clear() { bytes_.clear(); }
    void release() { bytes_.release(); }

private:
    BigBuffer bytes_;
};

// An allocator for standard containers whose storage may be large, such as
// std::vector<T, BigAllocator<T>>. Note that a vector's resize() still
// writes every new element.
template <typename T>
struct BigAllocator {
    using value_type = T;

    BigAllocator() = default;
    template <typename U>
    BigAllocator(const BigAllocator<U>&) noexcept
    { }

    T* allocate(std::size_t n)
    {
        if (n > PTRDIFF_MAX / sizeof(T))
            throw std::bad_array_new_length();
        void* block = AllocateBig(n * sizeof(T));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t n) noexcept { FreeBig(block, n * sizeof(T)); }

    template <typename U>
    friend bool operator==(const BigAllocator&, const BigAllocator<U>&) noexcept
    {
        return true;
    }
};

} // namespace mapview
