/*
 * Feeds arbitrary bytes to the title reader and checks its result against a direct decode of the
 * same slice, then against the cut at the first NUL.
 */
#include "data/map_title.h"
#include "data/windows1251.h"
#include "fuzz/fuzz_check.h"

using namespace mapview;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const std::optional<QString> field = TitleFieldFromBytes(bytes);
    FUZZ_CHECK(field.has_value() == (size >= size_t(kTitleFieldDistanceFromEnd)));
    if (field) {
        FUZZ_CHECK(field->size() == kTitleFieldLength);
        // The check above ties a field to size reaching this distance, so the unsigned subtraction
        // cannot wrap.
        const size_t start = size - kTitleFieldDistanceFromEnd;
        FUZZ_CHECK(*field == DecodeWindows1251(bytes.sliced(qsizetype(start), kTitleFieldLength)));
        const QString title = CutAtFirstNul(*field);
        FUZZ_CHECK(field->startsWith(title) && !title.contains(QChar(0)));
    }
    return 0;
}
