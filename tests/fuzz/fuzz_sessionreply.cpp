// Reads arbitrary bytes as the server's session reply (answer 11), as the session handler reads
// it before it applies anything. A reply that reads holds no more pairs, groups, items and
// server parameters than its bytes can carry, and reads only the bytes it takes: the same bytes
// cut by one are refused.
#include "core/SessionReply.h"
#include "foundation/ByteStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kelvor;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// The fewest bytes of a reply: the fixed fields with empty texts, then per pair a text and a
// byte, per group two bytes, two texts and the count, per item its id, four texts, the flags'
// count and the two halves of its value, and per server parameter its id and a text.
constexpr int64_t kFixedBytes = 47;
constexpr int64_t kPairBytes = 3;
constexpr int64_t kGroupBytes = 7;
constexpr int64_t kItemBytes = 24;
constexpr int64_t kParamBytes = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    const auto length = static_cast<int32_t>(size);
    ByteStream in(data, length);
    SessionReply reply;
    if (reply.read(in) != ByteStream::kOk) {
        return 0;
    }
    check(reply.pairs.size() <= 255 && reply.itemGroups.size() <= 255);
    int64_t items = 0;
    for (const auto& group : reply.itemGroups) {
        check(group != nullptr);
        check(group->count() == group->capacity() && group->capacity() <= 255);
        items += group->count();
    }
    const int64_t least = kFixedBytes + kPairBytes * static_cast<int64_t>(reply.pairs.size()) +
                          kGroupBytes * static_cast<int64_t>(reply.itemGroups.size()) +
                          kItemBytes * items +
                          kParamBytes * static_cast<int64_t>(reply.serverParams.size());
    const int32_t used = in.readPosition();
    check(least <= used && used <= length);
    ByteStream cut(data, used - 1);
    SessionReply shorter;
    check(shorter.read(cut) != ByteStream::kOk);
    return 0;
}
