#include "data/folder_watch.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cstring>

using namespace mapview;

namespace {

// The header as the kernel lays it out, read independently of the parser:
// wd, mask, cookie, len, then len bytes of name.
constexpr size_t kHeader = 16;

uint32_t U32At(const uint8_t* data, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, data + offset, sizeof value);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QList<InotifyRecord> records =
        ParseInotifyRecords(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));

    size_t at = 0;
    bool overflow = false;
    for (const InotifyRecord& record : records) {
        FUZZ_CHECK(size - at >= kHeader);
        const uint32_t length = U32At(data, at + 12);
        FUZZ_CHECK(length <= size - at - kHeader);
        FUZZ_CHECK(record.Watch == int(U32At(data, at)));
        FUZZ_CHECK(record.Mask == U32At(data, at + 4));
        const uint8_t* name = data + at + kHeader;
        FUZZ_CHECK(size_t(record.Name.size()) <= length);
        FUZZ_CHECK(std::memcmp(record.Name.constData(), name, size_t(record.Name.size())) == 0);
        FUZZ_CHECK(!record.Name.contains('\0'));
        FUZZ_CHECK(size_t(record.Name.size()) == length || name[record.Name.size()] == 0);
        overflow = overflow || (record.Mask & 0x4000); // IN_Q_OVERFLOW
        at += kHeader + length;
    }
    // Stopped only where no whole record is left.
    FUZZ_CHECK(size - at < kHeader || U32At(data, at + 12) > size - at - kHeader);

    FolderChanges changes;
    const bool lookAgain = NoteInotifyRecords(records, {.Folder = 1, .Parent = 2, .Name = "maps"}, changes);
    FUZZ_CHECK(!overflow || (changes.Everything && changes.ListChanged && lookAgain));
    // Nothing but the folder itself going, or lost events, means everything.
    FUZZ_CHECK(!changes.Everything || lookAgain);
    FUZZ_CHECK(std::all_of(changes.Maps.begin(), changes.Maps.end(), [&](MapNumber n) {
        return std::any_of(records.begin(), records.end(), [n](const InotifyRecord& r) {
            return r.Watch == 1 && r.Name.contains(QByteArray::number(int(n)).replace('-', ""));
        });
    }));
    return 0;
}
