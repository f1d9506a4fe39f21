#include "data/title_reads.h"

#include "data/map_title.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mapview {

namespace {

// Files a batch; a ring holds as many requests.
constexpr unsigned kBatch = 64;

// The part of the kernel's io_uring that batched reading needs: requests
// queued, handed over together and waited for in one system call.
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
    bool run(std::array<int, kBatch>& results);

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

IoRing::IoRing()
{
    io_uring_params params {};
    fd_ = int(::syscall(__NR_io_uring_setup, kBatch, &params));
    if (fd_ < 0)
        return;
    sqBytes_ = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    cqBytes_ = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
    sqesBytes_ = params.sq_entries * sizeof(io_uring_sqe);
    sq_ = ::mmap(nullptr, sqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQ_RING);
    cq_ = ::mmap(nullptr, cqBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_CQ_RING);
    void* sqes = ::mmap(nullptr, sqesBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES);
    if (sqes != MAP_FAILED)
        sqes_ = static_cast<io_uring_sqe*>(sqes);
    if (sq_ == MAP_FAILED || cq_ == MAP_FAILED || !sqes_ || params.sq_entries < kBatch ||
        params.cq_entries < kBatch) {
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
    io_uring_sqe& request = sqes_[tail_ & sqMask_];
    std::memset(&request, 0, sizeof request);
    request.user_data = tag;
    ++tail_;
    ++queued_;
    return request;
}

bool IoRing::run(std::array<int, kBatch>& results)
{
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
            if (result.user_data < kBatch)
                results[result.user_data] = result.res;
            ++done;
        }
        std::atomic_ref<unsigned>(*cqHead_).store(head, std::memory_order_release);
    }
    queued_ = 0;
    return true;
}

// One batch's files, as far as the ring took them.
struct Batch {
    std::vector<EncodedFileName> names;
    std::array<int, kBatch> fds {};
    std::array<int, kBatch> results {};
    std::array<TitleFieldBytes, kBatch> fields {};
    // Bytes of the field read, -1 for a file without one.
    std::array<int, kBatch> lengths {};
    // Read one by one after all.
    std::array<bool, kBatch> redo {};
};

// Reads files [first, first + count) of the batch into batch; false when the
// ring failed, and then batch may still be written to by the kernel.
bool ReadBatch(IoRing& ring, const OpenFolder& folder, qsizetype first, unsigned count,
               const std::function<QStringView(qsizetype)>& fileName, Batch& batch, ClosingRun& closing)
{
    batch.names.clear();
    for (unsigned i = 0; i < count; ++i) {
        batch.names.emplace_back(fileName(first + i));
        io_uring_sqe& open = ring.queue(i);
        open.opcode = IORING_OP_OPENAT;
        open.fd = folder.descriptor();
        open.addr = reinterpret_cast<quint64>(batch.names[i].data());
        open.open_flags = kGameFileOpenFlags;
    }
    if (!ring.run(batch.results))
        return false;

    unsigned reads = 0;
    for (unsigned i = 0; i < count; ++i) {
        const int result = batch.results[i];
        batch.fds[i] = result;
        batch.lengths[i] = -1;
        // A missing file is missing either way; any other failure, one by one
        // may do better.
        batch.redo[i] = result < 0 && result != -ENOENT && result != -ENOTDIR;
        struct stat status { };
        if (result < 0 || ::fstat(result, &status) != 0 || !S_ISREG(status.st_mode) ||
            status.st_size < kTitleFieldDistanceFromEnd)
            continue;
        io_uring_sqe& read = ring.queue(i);
        read.opcode = IORING_OP_READ;
        read.fd = result;
        read.addr = reinterpret_cast<quint64>(batch.fields[i].data());
        read.len = kTitleFieldLength;
        read.off = quint64(status.st_size - kTitleFieldDistanceFromEnd);
        batch.results[i] = 0;
        batch.lengths[i] = 0;
        ++reads;
    }
    if (reads > 0 && !ring.run(batch.results)) {
        // The files are ours to close: a read under way holds its own.
        for (unsigned i = 0; i < count; ++i) {
            if (batch.fds[i] >= 0)
                closing.add(batch.fds[i]);
        }
        return false;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (batch.lengths[i] == 0) {
            // A short read, or a refusal: for a file opened O_NONBLOCK, some
            // kernels' io_uring gives -EAGAIN rather than wait for bytes not
            // in memory yet.
            if (batch.results[i] == kTitleFieldLength)
                batch.lengths[i] = int(CutAtFirstNul(QByteArrayView(batch.fields[i].data(), kTitleFieldLength)).size());
            else
                batch.redo[i] = true;
        }
        if (batch.fds[i] >= 0)
            closing.add(batch.fds[i]);
    }
    return true;
}

void ReadOneByOne(const OpenFolder& folder, qsizetype first, qsizetype end,
                  const std::function<QStringView(qsizetype)>& fileName,
                  const std::function<void(qsizetype, QByteArrayView)>& take, ClosingRun& closing)
{
    TitleFieldBytes field;
    for (qsizetype i = first; i < end; ++i)
        take(i, ReadTitleBytes(folder, fileName(i), field, &closing));
}

} // namespace

qsizetype ReadTitles(const OpenFolder& folder, qsizetype count, const std::function<QStringView(qsizetype)>& fileName,
                     const std::function<void(qsizetype, QByteArrayView)>& take, TitleReading way)
{
    ClosingRun closing;
    std::optional<IoRing> ring;
    if (folder.descriptor() >= 0 && way == TitleReading::Batched && count > 0)
        ring.emplace();
    if (!ring || !ring->isUsable()) {
        ReadOneByOne(folder, 0, count, fileName, take, closing);
        return 0;
    }

    auto batch = std::make_unique<Batch>();
    batch->names.reserve(kBatch);
    qsizetype batched = 0;
    qsizetype first = 0;
    TitleFieldBytes field;
    while (first < count) {
        const unsigned size = unsigned(std::min<qsizetype>(kBatch, count - first));
        if (!ReadBatch(*ring, folder, first, size, fileName, *batch, closing)) {
            // The kernel may still write into the batch, and open files whose
            // descriptors never came back: its memory stays where it is.
            (void)batch.release();
            ReadOneByOne(folder, first, count, fileName, take, closing);
            return batched;
        }
        for (unsigned i = 0; i < size; ++i) {
            if (batch->redo[i]) {
                take(first + i, ReadTitleBytes(folder, fileName(first + i), field, &closing));
                continue;
            }
            const int length = batch->lengths[i];
            take(first + i, length < 0 ? QByteArrayView() : QByteArrayView(batch->fields[i].data(), length));
            ++batched;
        }
        first += size;
    }
    return batched;
}

} // namespace mapview
