/*
 * Keeps the seven texts in constructor order and reorders them only while writing, through a table
 * from tag to index.
 */
#include "foundation/DeviceIdentity.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

// Index into the constructor's texts for each tag 1..7.
constexpr int32_t kTextOfTag[DeviceIdentity::kTextCount] = {4, 5, 2, 3, 0, 1, 6};

String emptyIfNull(const String& text) { return text.isNull() ? String("") : text; }

}  // namespace

DeviceIdentity::DeviceIdentity(const String& t1, const String& t2, const String& t3,
                               const String& t4, const String& t5, const String& t6,
                               const String& t7)
    : texts_{emptyIfNull(t1), emptyIfNull(t2), emptyIfNull(t3), emptyIfNull(t4),
             emptyIfNull(t5), emptyIfNull(t6), emptyIfNull(t7)} {}

int32_t DeviceIdentity::writeTo(ByteStream& stream) const {
    int32_t result = stream.writeCount(kTextCount);
    // After a failure the loop still runs to its end, but both guards skip the writes, so the
    // first error code survives.
    for (int32_t tag = 1; tag <= kTextCount; ++tag) {
        if (result == ByteStream::kOk) result = stream.writeCount(tag);
        // Tags start at 1 and the table at 0: tag 1 takes entry 0, which holds 4, so the fifth
        // constructor text goes out first.
        if (result == ByteStream::kOk) result = stream.writeString(texts_[kTextOfTag[tag - 1]]);
    }
    return result;
}

}  // namespace kelvor
