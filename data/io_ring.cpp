/*
 * Sets up an io_uring instance by raw system calls, maps the memory it shares with the kernel, and
 * sends batches of requests through it. queue() fills slots and moves only a private tail; run()
 * then publishes that tail, submits, and collects results until as many have come as were queued.
 * At most kIoRingBatch requests may be queued before each run(), with tags below that number. A
 * failed run() closes the descriptor, which leaves the ring unusable for good.
 */
#include "data/io_ring.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mapview {

IoRing::IoRing()
{
    io_uring_params params{};
    fd_ = int(::syscall(__NR_io_uring_setup, kIoRingBatch, &params));
    if (fd_ < 0)
        return;
    // The index array and the completion entries come last in their areas, so where they end gives
    // the length to map.
    sqBytes_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    cqBytes_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    sqesBytes_ = params.sq_entries * sizeof(io_uring_sqe);
    sq_ = ::mmap(nullptr, sqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQ_RING);
    cq_ = ::mmap(nullptr, cqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_CQ_RING);
    void* sqes = ::mmap(nullptr, sqesBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES);
    if (sqes != MAP_FAILED)
        sqes_ = static_cast<io_uring_sqe*>(sqes);
    if (sq_ == MAP_FAILED || cq_ == MAP_FAILED || !sqes_ || params.sq_entries < kIoRingBatch ||
        params.cq_entries < kIoRingBatch) {
        unmap();
        ::close(fd_);
        fd_ = -1;
        return;
    }
    char* sq = static_cast<char*>(sq_);
    char* cq = static_cast<char*>(cq_);
    sqTail_ = reinterpret_cast<unsigned*>(sq + params.sq_off.tail);
    sqMask_ = *reinterpret_cast<unsigned*>(sq + params.sq_off.ring_mask);
    cqHead_ = reinterpret_cast<unsigned*>(cq + params.cq_off.head);
    cqTail_ = reinterpret_cast<unsigned*>(cq + params.cq_off.tail);
    cqMask_ = *reinterpret_cast<unsigned*>(cq + params.cq_off.ring_mask);
    cqes_ = reinterpret_cast<io_uring_cqe*>(cq + params.cq_off.cqes);
    tail_ = *sqTail_;
    // Slot i of the ring always hands over request i.
    unsigned* array = reinterpret_cast<unsigned*>(sq + params.sq_off.array);
    for (unsigned i = 0; i < params.sq_entries; ++i)
        array[i] = i;
}

IoRing::~IoRing()
{
    // A constructor that gave up has already unmapped the areas; unmapping again here could hit
    // memory since mapped for something else.
    if (fd_ < 0)
        return;
    unmap();
    ::close(fd_);
}

void IoRing::unmap()
{
    if (sq_ != MAP_FAILED)
        ::munmap(sq_, sqBytes_);
    if (cq_ != MAP_FAILED)
        ::munmap(cq_, cqBytes_);
    if (sqes_)
        ::munmap(sqes_, sqesBytes_);
}

io_uring_sqe& IoRing::queue(unsigned tag)
{
    // The tail counts on past the ring's size and the mask picks the slot: with a mask of 63, tail
    // 130 gives slot 2.
    io_uring_sqe& request = sqes_[tail_ & sqMask_];
    std::memset(&request, 0, sizeof request);
    request.user_data = tag;
    ++tail_;
    ++queued_;
    return request;
}

bool IoRing::run(std::array<int, kIoRingBatch>& results)
{
    // Release order makes the filled requests visible to the kernel before the tail that announces
    // them.
    std::atomic_ref<unsigned>(*sqTail_).store(tail_, std::memory_order_release);
    unsigned unsubmitted = queued_;
    unsigned done = 0;
    while (done < queued_) {
        const long entered =
            ::syscall(__NR_io_uring_enter, fd_, unsubmitted, queued_ - done, IORING_ENTER_GETEVENTS, nullptr, 0);
        if (entered < 0 && errno != EINTR) {
            // Nothing more is handed over; what was may still finish.
            ::close(fd_);
            fd_ = -1;
            queued_ = 0;
            return false;
        }
        if (entered > 0)
            unsubmitted -= std::min(unsubmitted, unsigned(entered));
        unsigned head = *cqHead_;
        const unsigned tail = std::atomic_ref<unsigned>(*cqTail_).load(std::memory_order_acquire);
        for (; head != tail; ++head) {
            const io_uring_cqe& result = cqes_[head & cqMask_];
            // Completions may come in any order, so the tag, not the position, picks the result.
            if (result.user_data < kIoRingBatch)
                results[result.user_data] = result.res;
            ++done;
        }
        // Stored only after the results are copied, since the kernel may reuse the slots from then
        // on.
        std::atomic_ref<unsigned>(*cqHead_).store(head, std::memory_order_release);
    }
    queued_ = 0;
    return true;
}

IoRing* ThreadIoRing()
{
    thread_local IoRing ring;
    return ring.isUsable() ? &ring : nullptr;
}

} // namespace mapview
