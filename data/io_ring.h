#pragma once

#include <linux/io_uring.h>
#include <sys/mman.h>

#include <array>
#include <cstddef>

namespace mapview {

// Requests a batch; a ring holds as many.
inline constexpr unsigned kIoRingBatch = 64;

// The part of the kernel's io_uring that batched reading needs: requests
// queued, handed over together and waited for in one system call. On
// virtual machines a system call's way in and out costs more than reading
// a few kilobytes the page cache holds, so many small reads go faster so.
class IoRing {
public:
    IoRing();
    ~IoRing();
    IoRing(const IoRing&) = delete;
    IoRing& operator=(const IoRing&) = delete;

    // False where the kernel offers none or a sandbox refuses it.
    bool isUsable() const { return fd_ >= 0; }
    // A cleared request whose result will be results[tag] after run().
    io_uring_sqe& queue(unsigned tag);
    // Hands every queued request over and waits for all their results. False
    // when the ring failed; requests may then still be under way, so memory
    // they name must stay as it is.
    bool run(std::array<int, kIoRingBatch>& results);

private:
    void unmap();

    int fd_ = -1;
    void* sq_ = MAP_FAILED;
    size_t sqBytes_ = 0;
    void* cq_ = MAP_FAILED;
    size_t cqBytes_ = 0;
    io_uring_sqe* sqes_ = nullptr;
    size_t sqesBytes_ = 0;
    unsigned* sqTail_ = nullptr;
    unsigned sqMask_ = 0;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned cqMask_ = 0;
    io_uring_cqe* cqes_ = nullptr;
    unsigned tail_ = 0;
    unsigned queued_ = 0;
};

// This thread's ring, made on first use and kept while the thread lives;
// null where the kernel offers none.
IoRing* ThreadIoRing();

} // namespace mapview
