#include "data/big_buffer.h"

#include <QFile>
#include <QTest>

#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace mapview;

namespace {

// Whether every page of [block, block + bytes) is mapped: mincore refuses a
// range with a hole.
bool Mapped(const void* block, std::size_t bytes)
{
    std::vector<unsigned char> pages((bytes + 4095) / 4096);
    return ::mincore(const_cast<void*>(block), bytes, pages.data()) == 0;
}

bool Unmapped(const void* block, std::size_t bytes)
{
    std::vector<unsigned char> pages((bytes + 4095) / 4096);
    for (std::size_t page = 0; page < pages.size(); ++page) {
        const auto* address = static_cast<const char*>(block) + page * 4096;
        if (::mincore(const_cast<char*>(address), 4096, pages.data()) == 0 || errno != ENOMEM)
            return false;
    }
    return true;
}

// The VmFlags of the mapping that holds address, from /proc/self/smaps.
QByteArray MappingFlags(const void* address)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        if (dash > 0 && space > dash && !line.left(space).endsWith(':')) {
            bool ok1 = false, ok2 = false;
            const auto from = line.left(dash).toULongLong(&ok1, 16);
            const auto to = line.mid(dash + 1, space - dash - 1).toULongLong(&ok2, 16);
            inside = ok1 && ok2 && from <= at && at < to;
        } else if (line.startsWith("VmFlags:") && inside) {
            return line.mid(8).trimmed();
        }
    }
    return {};
}

// Whether every page of the range is in memory now: touched ahead, not to be
// faulted in at the first use.
bool Resident(const void* block, std::size_t bytes)
{
    std::vector<unsigned char> pages((bytes + 4095) / 4096);
    if (::mincore(const_cast<void*>(block), bytes, pages.data()) != 0)
        return false;
    for (unsigned char page : pages) {
        if (!(page & 1))
            return false;
    }
    return true;
}

long MinorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Whether the kernel takes huge-page advice at all: asked of madvise itself,
// which refuses it where transparent huge pages are not built in. sysfs would
// say the same, but a container may not mount /sys while the kernel still
// applies the advice.
bool KernelHasHugePages()
{
#ifdef MADV_HUGEPAGE
    const std::size_t bytes = kHugePageSize;
    void* probe = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    const bool taken = ::madvise(probe, bytes, MADV_HUGEPAGE) == 0;
    ::munmap(probe, bytes);
    return taken;
#else
    return false;
#endif
}

} // namespace

class TestBigBuffer : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        SetHugePagesAdvised(true);
        SetKeptBigMemory(0);
    }
    void blocksAreAlignedAndWholeAndGoBack_data();
    void blocksAreAlignedAndWholeAndGoBack();
    void bufferGrowsKeepingBytesAndMemory();
    void bufferRefusesWhatItCannotHave();
    void containersMayUseTheAllocator();
    void keptMemoryIsTouchedAheadAndReused();
    void keptPiecesAreGatheredIntoOneBlock();
    void keptMemoryStaysWithinItsBudget();
    void keptMemoryIsFilledWhileBlocksComeAndGo();
    void ordinaryMemoryIsWarmedInTheHeap();
};

void TestBigBuffer::blocksAreAlignedAndWholeAndGoBack_data()
{
    QTest::addColumn<qulonglong>("bytes");
    QTest::addColumn<bool>("advised");
    QTest::addColumn<qulonglong>("alignment");
    QTest::addColumn<qulonglong>("capacity");
    constexpr qulonglong MB = 1 << 20;
    QTest::newRow("one byte") << 1ULL << true << 4096ULL << 4096ULL;
    QTest::newRow("just under the threshold") << MB - 1 << true << 4096ULL << MB;
    QTest::newRow("threshold: one huge page") << MB << true << 2 * MB << 2 * MB;
    QTest::newRow("a largest picture") << 16 * MB << true << 2 * MB << 16 * MB;
    QTest::newRow("a byte over whole pages") << 12 * MB + 1 << true << 2 * MB << 14 * MB;
    QTest::newRow("without huge pages: aligned all the same") << 12 * MB + 1 << false << 2 * MB << 14 * MB;
}

void TestBigBuffer::blocksAreAlignedAndWholeAndGoBack()
{
    QFETCH(qulonglong, bytes);
    QFETCH(bool, advised);
    QFETCH(qulonglong, alignment);
    QFETCH(qulonglong, capacity);
    SetHugePagesAdvised(advised);

    QCOMPARE(BigBlockCapacity(bytes), capacity);
    auto* block = static_cast<char*>(AllocateBig(bytes));
    QVERIFY(block);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(block) % alignment, 0U);
    QVERIFY(Mapped(block, capacity));
    // Every byte of the capacity is the caller's.
    block[0] = 1;
    block[capacity - 1] = 2;
    QCOMPARE(block[0] + block[capacity - 1], 3);

    const bool hugePageFlag = MappingFlags(block).split(' ').contains("hg");
    QCOMPARE(hugePageFlag, advised && bytes >= kBigBlockThreshold && KernelHasHugePages());

    FreeBig(block, bytes);
    QVERIFY(Unmapped(block, capacity));
}

void TestBigBuffer::bufferGrowsKeepingBytesAndMemory()
{
    BigBuffer buffer;
    QVERIFY(buffer.isEmpty());
    QVERIFY(buffer.view().isEmpty());
    QVERIFY(buffer.resize(10));
    std::memcpy(buffer.data(), "0123456789", 10);

    // Growing past the block moves the bytes into a new one.
    QVERIFY(buffer.resize(3 << 20));
    QCOMPARE(buffer.view().first(10), QByteArrayView("0123456789"));
    QCOMPARE(buffer.capacity(), qsizetype(4 << 20));
    const char* memory = buffer.data();

    // Smaller and larger again within the capacity: the same memory, the
    // kept bytes unchanged.
    QVERIFY(buffer.resize(4));
    QCOMPARE(buffer.view(), QByteArrayView("0123"));
    buffer.clear();
    QVERIFY(buffer.resize(4 << 20));
    QCOMPARE(buffer.data(), memory);
    QCOMPARE(buffer.view().first(10), QByteArrayView("0123456789"));

    BigBuffer moved(std::move(buffer));
    QCOMPARE(moved.data(), memory);
    QCOMPARE(buffer.data(), nullptr);
    QCOMPARE(buffer.capacity(), 0);
    buffer = std::move(moved);
    QCOMPARE(buffer.data(), memory);

    buffer.release();
    QCOMPARE(buffer.capacity(), 0);
    QVERIFY(Unmapped(memory, 4 << 20));
}

void TestBigBuffer::bufferRefusesWhatItCannotHave()
{
    BigBuffer buffer;
    QVERIFY(buffer.resize(5));
    std::memcpy(buffer.data(), "abcde", 5);
    // Neither a negative size nor more memory than the address space holds:
    // refused, and the buffer is as it was.
    QVERIFY(!buffer.resize(-1));
    QVERIFY(!buffer.resize(std::numeric_limits<qsizetype>::max()));
    QVERIFY(!buffer.reserve(qsizetype(1) << 62));
    QCOMPARE(buffer.view(), QByteArrayView("abcde"));

    BigArray<int32_t> table;
    QVERIFY(!table.resize(std::numeric_limits<qsizetype>::max() / 2));
    QVERIFY(table.isEmpty());
    QCOMPARE(AllocateBig(0), nullptr);
}

void TestBigBuffer::containersMayUseTheAllocator()
{
    std::vector<int16_t, BigAllocator<int16_t>> hits(3 << 20, int16_t(-1));
    QCOMPARE(reinterpret_cast<std::uintptr_t>(hits.data()) % kHugePageSize, 0U);
    hits.push_back(7); // a reallocation copies and frees the old block
    QCOMPARE(hits.front(), int16_t(-1));
    QCOMPARE(hits.back(), int16_t(7));

    BigArray<int16_t> table;
    QVERIFY(table.resize(1000));
    table[999] = 5;
    QCOMPARE(table.span().back(), int16_t(5));
    QCOMPARE(table.size(), 1000);
}

void TestBigBuffer::keptMemoryIsTouchedAheadAndReused()
{
    constexpr std::size_t MB = 1 << 20;
    SetKeptBigMemory(7 * MB);
    QCOMPARE(KeptBigMemoryBudget(), 8 * MB); // whole huge pages
    QCOMPARE(FillKeptBigMemory(), 8 * MB);
    QCOMPARE(KeptBigMemory(), 8 * MB);
    QCOMPARE(FillKeptBigMemory(), 0U); // nothing missing

    // A block cut from the kept memory: resident before its first use.
    auto* picture = static_cast<char*>(AllocateBig(3 * MB));
    QVERIFY(picture);
    QCOMPARE(reinterpret_cast<std::uintptr_t>(picture) % kHugePageSize, 0U);
    QVERIFY(Resident(picture, 4 * MB));
    QCOMPARE(KeptBigMemory(), 4 * MB);

    // Given back, it joins the rest again: the next block of all of it is
    // the same memory, as it was left.
    picture[0] = 42;
    FreeBig(picture, 3 * MB);
    QCOMPARE(KeptBigMemory(), 8 * MB);
    auto* again = static_cast<char*>(AllocateBig(8 * MB));
    QCOMPARE(again, picture);
    QCOMPARE(again[0], char(42));
    QCOMPARE(KeptBigMemory(), 0U);
    QVERIFY(Resident(again, 8 * MB));
    FreeBig(again, 8 * MB);

    // Small blocks are never kept: they are not worth a huge page.
    void* small = AllocateBig(4096);
    FreeBig(small, 4096);
    QVERIFY(Unmapped(small, 4096));
    QCOMPARE(KeptBigMemory(), 8 * MB);

    // A fill asked to stop keeps nothing it had not finished.
    SetKeptBigMemory(16 * MB);
    QCOMPARE(FillKeptBigMemory([] { return true; }), 0U);
    QCOMPARE(KeptBigMemory(), 8 * MB);
}

void TestBigBuffer::keptPiecesAreGatheredIntoOneBlock()
{
    constexpr std::size_t MB = 1 << 20;
    SetKeptBigMemory(12 * MB);
    QCOMPARE(FillKeptBigMemory(), 12 * MB);
    auto* first = static_cast<char*>(AllocateBig(4 * MB));
    auto* middle = static_cast<char*>(AllocateBig(4 * MB));
    auto* last = static_cast<char*>(AllocateBig(4 * MB));
    QVERIFY(first && middle && last);
    first[0] = 1;
    first[4 * MB - 1] = 2;
    last[0] = 3;
    // Two pieces of 4 MB with a block in use between them.
    FreeBig(first, 4 * MB);
    FreeBig(last, 4 * MB);
    QCOMPARE(KeptBigMemory(), 8 * MB);

    // 8 MB in one block: the pieces' pages moved there, not fresh ones.
    auto* gathered = static_cast<char*>(AllocateBig(8 * MB));
    QVERIFY(gathered);
    QCOMPARE(KeptBigMemory(), 0U);
    QVERIFY(Resident(gathered, 8 * MB));
    const QList<int> marks{gathered[0], gathered[4 * MB - 1], gathered[4 * MB]};
    const bool firstPieceFirst = marks == QList<int>{1, 2, 3};
    const bool lastPieceFirst = marks == QList<int>{3, 0, 1};
    QVERIFY2(firstPieceFirst || lastPieceFirst, qPrintable(QStringLiteral("%1 %2 %3").arg(marks[0]).arg(marks[1]).arg(marks[2])));
    // The pieces' old addresses hold nothing any more.
    QVERIFY(gathered != first && gathered != last);
    QVERIFY(Unmapped(first, 4 * MB));
    QVERIFY(Unmapped(last, 4 * MB));
    FreeBig(gathered, 8 * MB);
    FreeBig(middle, 4 * MB);
    QCOMPARE(KeptBigMemory(), 12 * MB);
}

void TestBigBuffer::keptMemoryStaysWithinItsBudget()
{
    constexpr std::size_t MB = 1 << 20;
    SetKeptBigMemory(4 * MB);
    auto* a = static_cast<char*>(AllocateBig(4 * MB));
    auto* b = static_cast<char*>(AllocateBig(4 * MB));
    QVERIFY(a && b);
    FreeBig(a, 4 * MB);
    // Over the budget: back to the kernel.
    FreeBig(b, 4 * MB);
    QVERIFY(Unmapped(b, 4 * MB));
    QCOMPARE(KeptBigMemory(), 4 * MB);
    QVERIFY(Mapped(a, 4 * MB));

    // A smaller budget gives back the excess at once; none gives back all.
    SetKeptBigMemory(2 * MB);
    QCOMPARE(KeptBigMemory(), 2 * MB);
    QVERIFY(Mapped(a, 2 * MB));
    QVERIFY(Unmapped(a + 2 * MB, 2 * MB));
    SetKeptBigMemory(0);
    QCOMPARE(KeptBigMemory(), 0U);
    QVERIFY(Unmapped(a, 2 * MB));
}

void TestBigBuffer::keptMemoryIsFilledWhileBlocksComeAndGo()
{
    // The viewer fills on a worker while its main thread loads maps.
    constexpr std::size_t MB = 1 << 20;
    SetKeptBigMemory(32 * MB);
    std::thread worker([] { FillKeptBigMemory(); });
    for (int i = 0; i < 50; ++i) {
        void* block = AllocateBig(std::size_t(1 + i % 6) * MB);
        QVERIFY(block);
        // Written whole, as pictures and buffers are.
        std::memset(block, i, std::size_t(1 + i % 6) * MB);
        FreeBig(block, std::size_t(1 + i % 6) * MB);
        QVERIFY(KeptBigMemory() <= 32 * MB);
    }
    worker.join();
    QVERIFY(KeptBigMemory() <= 32 * MB);
    FillKeptBigMemory();
    QCOMPARE(KeptBigMemory(), 32 * MB);
    auto* whole = static_cast<char*>(AllocateBig(32 * MB));
    QVERIFY(whole);
    QVERIFY(Resident(whole, 32 * MB));
    FreeBig(whole, 32 * MB);
}

void TestBigBuffer::ordinaryMemoryIsWarmedInTheHeap()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's allocator is not glibc's");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    QSKIP("a sanitizer's allocator is not glibc's");
#endif
#endif
#ifndef __GLIBC__
    QSKIP("glibc's heap only");
#endif
    constexpr std::size_t MB = 1 << 20;
    // Taken and given back on this thread, touched on another, as the
    // viewer does.
    std::vector<void*> pieces = TakeOrdinaryMemory(6 * MB);
    QVERIFY(!pieces.empty());
    std::thread([&pieces] { TouchOrdinaryMemory(pieces); }).join();
    GiveBackOrdinaryMemory(pieces);
    QVERIFY(pieces.empty());
    // Lists as a largest map's: a megabyte or so each, written whole, and
    // not one page fault among them.
    const long before = MinorFaults();
    std::vector<char*> lists;
    for (std::size_t bytes : {720 * 1024, 460 * 1024, 1300 * 1024, 400 * 1024}) {
        auto* list = static_cast<char*>(std::malloc(bytes));
        QVERIFY(list);
        for (std::size_t page = 0; page < bytes; page += 4096)
            static_cast<volatile char*>(list)[page] = 1;
        lists.push_back(list);
    }
    const long faults = MinorFaults() - before;
    for (char* list : lists)
        std::free(list);
    QCOMPARE(faults, 0L);
}

QTEST_GUILESS_MAIN(TestBigBuffer)
#include "test_big_buffer.moc"
