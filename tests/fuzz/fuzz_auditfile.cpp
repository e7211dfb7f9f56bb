// Reads arbitrary bytes as a stored audit file ("data/session_audit_data" or
// "data/route_audit_data"), as the core does before it sends what was stored. A file that
// reads writes back to one that reads to the same kind, counters and texts, and that one
// writes to the same bytes again.
#include "foundation/ByteStream.h"
#include "net/AuditRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using kelvor::AuditRecord;
using kelvor::ByteStream;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool sameValues(const AuditRecord& a, const AuditRecord& b) {
    if (a.kind() != b.kind()) {
        return false;
    }
    for (int32_t n = AuditRecord::kFirstCounter; n <= AuditRecord::kLastCounter; ++n) {
        if (a.counter(n) != b.counter(n)) {
            return false;
        }
    }
    for (int32_t n = AuditRecord::kFirstSessionCounter; n <= AuditRecord::kLastSessionCounter;
         ++n) {
        if (a.sessionCounter(n) != b.sessionCounter(n)) {
            return false;
        }
    }
    for (int32_t n = 1; n <= AuditRecord::kSessionTextCount; ++n) {
        if (!a.sessionText(n).equals(b.sessionText(n))) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    ByteStream in(data, static_cast<int32_t>(size));
    AuditRecord stored;
    if (!stored.readFrom(in)) {
        return 0;
    }
    ByteStream out(64);
    // A text of malformed bytes may not encode again; such a record is not stored.
    if (stored.write(out) != ByteStream::kOk) {
        return 0;
    }
    const std::vector<uint8_t> written(out.readPointer(), out.readPointer() + out.available());
    AuditRecord again;
    check(again.readFrom(out));
    check(out.available() == 0);
    check(sameValues(stored, again));
    ByteStream rewritten(64);
    check(again.write(rewritten) == ByteStream::kOk);
    check(std::vector<uint8_t>(rewritten.readPointer(),
                               rewritten.readPointer() + rewritten.available()) == written);
    return 0;
}
