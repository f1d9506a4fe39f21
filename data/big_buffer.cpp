#include "data/big_buffer.h"

#include <sys/mman.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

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

namespace {

// A block of capacity bytes, a whole number of huge pages, on a 2 MB boundary
// and offered for huge pages; null when the memory cannot be had.
void* MapHugePageBlock(std::size_t capacity)
{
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

// Big blocks given back, by address, with neighbours joined, so that a block
// as large as all of them together can still be cut from them. Every start
// and size is a whole number of huge pages, and so is every piece cut.
class KeptBlocks {
public:
    // Never destroyed: pictures freed while the program exits still come here.
    static KeptBlocks& instance()
    {
        static auto* kept = new KeptBlocks;
        return *kept;
    }

    // capacity bytes of kept memory in one block: the smallest kept block
    // that holds them, cut to size, or else kept blocks moved side by side;
    // null when less is kept.
    void* take(std::size_t capacity)
    {
        const std::lock_guard lock(mutex_);
        if (kept_ < capacity)
            return nullptr;
        auto best = blocks_.end();
        for (auto block = blocks_.begin(); block != blocks_.end(); ++block) {
            if (block->second >= capacity && (best == blocks_.end() || block->second < best->second))
                best = block;
        }
        if (best == blocks_.end())
            return gather(capacity);
        const auto [start, bytes] = *best;
        blocks_.erase(best);
        if (bytes > capacity)
            blocks_.emplace(start + capacity, bytes - capacity);
        kept_ -= capacity;
        return reinterpret_cast<void*>(start);
    }

    // Keeps as much of the block, from its start, as the budget allows, and
    // answers how much; the caller gives back the rest.
    std::size_t keep(std::uintptr_t start, std::size_t bytes)
    {
        const std::lock_guard lock(mutex_);
        const std::size_t taken = std::min(bytes, budget_ - std::min(budget_, kept_));
        if (taken == 0)
            return 0;
        kept_ += taken;
        std::size_t joined = taken;
        auto next = blocks_.lower_bound(start);
        if (next != blocks_.end() && start + taken == next->first) {
            joined += next->second;
            next = blocks_.erase(next);
        }
        if (next != blocks_.begin()) {
            auto previous = std::prev(next);
            if (previous->first + previous->second == start) {
                previous->second += joined;
                return taken;
            }
        }
        blocks_.emplace_hint(next, start, joined);
        return taken;
    }

    void setBudget(std::size_t bytes)
    {
        const std::lock_guard lock(mutex_);
        budget_ = RoundUp(bytes, kHugePageSize);
        // The excess goes from the highest addresses down.
        while (kept_ > budget_) {
            auto last = std::prev(blocks_.end());
            const std::size_t cut = std::min(last->second, kept_ - budget_);
            last->second -= cut;
            ::munmap(reinterpret_cast<void*>(last->first + last->second), cut);
            if (last->second == 0)
                blocks_.erase(last);
            kept_ -= cut;
        }
    }

    std::size_t budget()
    {
        const std::lock_guard lock(mutex_);
        return budget_;
    }
    std::size_t kept()
    {
        const std::lock_guard lock(mutex_);
        return kept_;
    }

private:
    KeptBlocks() = default;

    // Loads of smaller maps leave the kept memory in pieces. mremap moves a
    // piece's pages, huge ones whole, to another address without touching
    // them, so pieces are gathered into one block of fresh addresses; a piece
    // that cannot be moved leaves fresh memory in its place, which the
    // caller touches as it would any.
    void* gather(std::size_t capacity)
    {
        auto* target = static_cast<char*>(MapHugePageBlock(capacity));
        if (!target)
            return nullptr;
        std::size_t filled = 0;
        while (filled < capacity) {
            // The largest pieces first: fewest moves.
            const auto piece = std::max_element(blocks_.begin(), blocks_.end(),
                                                [](const auto& a, const auto& b) { return a.second < b.second; });
            const std::uintptr_t start = piece->first;
            const std::size_t moved = std::min(piece->second, capacity - filled);
            if (moved < piece->second)
                blocks_.emplace(start + moved, piece->second - moved);
            blocks_.erase(piece);
            kept_ -= moved;
            void* from = reinterpret_cast<void*>(start);
            if (::mremap(from, moved, moved, MREMAP_MAYMOVE | MREMAP_FIXED, target + filled) == MAP_FAILED)
                ::munmap(from, moved);
            filled += moved;
        }
        return target;
    }

    std::mutex mutex_;
    std::map<std::uintptr_t, std::size_t> blocks_;
    std::size_t kept_ = 0;
    std::size_t budget_ = 0;
};

} // namespace

void* AllocateBig(std::size_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX / 2)
        return nullptr;
    const std::size_t capacity = BigBlockCapacity(bytes);
    if (bytes < kBigBlockThreshold) {
        void* block = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    }
    if (void* kept = KeptBlocks::instance().take(capacity))
        return kept;
    return MapHugePageBlock(capacity);
}

void FreeBig(void* block, std::size_t bytes)
{
    if (!block)
        return;
    const std::size_t capacity = BigBlockCapacity(bytes);
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::size_t kept = bytes < kBigBlockThreshold ? 0 : KeptBlocks::instance().keep(start, capacity);
    if (kept < capacity)
        ::munmap(reinterpret_cast<void*>(start + kept), capacity - kept);
}

void SetKeptBigMemory(std::size_t bytes)
{
    KeptBlocks::instance().setBudget(std::min(bytes, SIZE_MAX / 2));
}

std::size_t KeptBigMemoryBudget()
{
    return KeptBlocks::instance().budget();
}

std::size_t KeptBigMemory()
{
    return KeptBlocks::instance().kept();
}

std::size_t FillKeptBigMemory(const std::function<bool()>& stop)
{
    KeptBlocks& kept = KeptBlocks::instance();
    const std::size_t budget = kept.budget();
    const std::size_t missing = budget - std::min(budget, kept.kept());
    if (missing == 0)
        return 0;
    // One block, so that a picture as large as the whole budget can be cut
    // from it.
    auto* block = static_cast<char*>(MapHugePageBlock(missing));
    if (!block)
        return 0;
    std::size_t touched = 0;
    while (touched < missing && !(stop && stop())) {
        // A write a 4 KB page: one fault a huge page where the kernel gives
        // those, one a page where it does not.
        for (std::size_t page = 0; page < kHugePageSize; page += kPageSize)
            static_cast<volatile char*>(block)[touched + page] = 0;
        touched += kHugePageSize;
    }
    const std::size_t keptBytes = kept.keep(reinterpret_cast<std::uintptr_t>(block), touched);
    if (keptBytes < missing)
        ::munmap(block + keptBytes, missing - keptBytes);
    return keptBytes;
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

namespace {

constexpr std::size_t kHeapPiece = std::size_t(256) << 10;

} // namespace

std::vector<void*> TakeOrdinaryMemory(std::size_t bytes)
{
    std::vector<void*> pieces;
#ifdef __GLIBC__
    constexpr std::size_t kMostFromHeap = std::size_t(4) << 20;
    constexpr std::size_t kLeastKeptTop = std::size_t(64) << 20;
    bytes = std::min(bytes, std::size_t(1) << 30);
    // Fixed thresholds: glibc's own start at 128 KB, so a list of 32,767
    // records would be mapped afresh and its pages unmapped when freed, and
    // the heap's free top is trimmed above twice that.
    ::mallopt(M_MMAP_THRESHOLD, int(kMostFromHeap));
    ::mallopt(M_TRIM_THRESHOLD, int(std::max(kLeastKeptTop, 2 * bytes)));
    pieces.reserve(bytes / kHeapPiece + 1);
    for (std::size_t done = 0; done < bytes; done += kHeapPiece) {
        void* piece = std::malloc(kHeapPiece);
        if (!piece)
            break;
        pieces.push_back(piece);
    }
#else
    (void)bytes;
#endif
    return pieces;
}

void TouchOrdinaryMemory(const std::vector<void*>& pieces, const std::function<bool()>& stop)
{
    for (void* piece : pieces) {
        if (stop && stop())
            return;
        // A write a page, through volatile: a memset of zeros may be made
        // part of the malloc, as a calloc, which leaves memory fresh from
        // the kernel untouched.
        for (std::size_t page = 0; page < kHeapPiece; page += kPageSize)
            static_cast<volatile char*>(piece)[page] = 0;
    }
}

void GiveBackOrdinaryMemory(std::vector<void*>& pieces)
{
    // In the order taken, so that they join into one free stretch.
    for (void* piece : pieces)
        std::free(piece);
    pieces.clear();
}

} // namespace mapview
