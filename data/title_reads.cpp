#include "data/title_reads.h"

#include "data/io_ring.h"
#include "data/map_title.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace mapview {

namespace {

// Files a batch, a ring's requests.
constexpr unsigned kBatch = kIoRingBatch;

// One batch's files, as far as the ring took them.
struct Batch {
    std::vector<EncodedFileName> names;
    std::array<int, kBatch> fds{};
    std::array<int, kBatch> results{};
    std::array<TitleFieldBytes, kBatch> fields{};
    // Bytes of the field read, -1 for a file without one.
    std::array<int, kBatch> lengths{};
    // Read one by one after all.
    std::array<bool, kBatch> redo{};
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
