/*
 * Keeps two sets of counters and some texts, and turns one set at a time into a stream: the kind,
 * an entry count, then pairs of id and text. The kind chooses the set when writing and again when
 * reading. The setters and getters turn a counter's number into an array slot by subtracting the
 * first number of its range, and check the range first. Reading goes by position, so write and
 * readFrom must keep the same order and the same counts.
 */
#include "net/AuditRecord.h"

#include "foundation/ByteStream.h"

namespace kelvor {

namespace {

constexpr int32_t kStartedSessionCounter = 102;
// Entry counts of the two forms.
constexpr int32_t kSessionEntries = 8;
// The 8 is the five session counters plus the three texts, and 13 is the route counters 1 to 13.
// The loops in write run over the array sizes, so a changed range needs a changed count here, or
// the announced number no longer matches the entries.
constexpr int32_t kRouteEntries = 13;
// Ids of the session texts' entries: 105, 106, 107.
constexpr int32_t kFirstSessionTextId = 105;

bool inRange(int32_t n, int32_t first, int32_t last) { return n >= first && n <= last; }

int32_t writeEntry(ByteStream& stream, int32_t id, const String& text) {
    const int32_t status = stream.writeInt(id);
    return status != ByteStream::kOk ? status : stream.writeString(text);
}

// Reads one entry's text; the id before it is read and not used.
int32_t readEntry(ByteStream& stream, String& text) {
    int32_t id = 0;
    const int32_t status = stream.readInt(id);
    if (status != ByteStream::kOk) {
        return status;
    }
    return stream.readString(text);
}

// Parsing goes through a local so that a failed parse cannot disturb the counter.
void parseInto(const String& text, int32_t& counter) {
    int32_t value = 0;
    if (text.parseInt(value, 10)) {
        counter = value;
    }
}

}  // namespace

AuditRecord::AuditRecord() { resetSession(); }

void AuditRecord::setCounter(int32_t n, int32_t value) {
    if (inRange(n, kFirstCounter, kLastCounter)) {
        counters_[static_cast<size_t>(n - kFirstCounter)] = value;
    }
}

void AuditRecord::incrementCounter(int32_t n) {
    if (inRange(n, kFirstCounter, kLastCounter)) {
        int32_t& counter = counters_[static_cast<size_t>(n - kFirstCounter)];
        // Added as unsigned so that a counter at 2147483647 wraps to the lowest negative value; a
        // signed overflow would be undefined behaviour.
        counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    }
}

void AuditRecord::setSessionCounter(int32_t n, int32_t value) {
    if (inRange(n, kFirstSessionCounter, kLastSessionCounter)) {
        sessionCounters_[static_cast<size_t>(n - kFirstSessionCounter)] = value;
    }
}

void AuditRecord::incrementSessionCounter(int32_t n) {
    if (inRange(n, kFirstSessionCounter, kLastSessionCounter)) {
        int32_t& counter = sessionCounters_[static_cast<size_t>(n - kFirstSessionCounter)];
        counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
    }
}

void AuditRecord::resetRoute() { counters_.fill(0); }

void AuditRecord::resetSession() {
    sessionCounters_.fill(0);
    // Must follow the fill, which would clear it again; 102 lands in slot 2.
    setSessionCounter(kStartedSessionCounter, 1);
    sessionTexts_.fill(String(""));
}

void AuditRecord::setSessionText(int32_t n, const String& text) {
    if (inRange(n, 1, kSessionTextCount)) {
        sessionTexts_[static_cast<size_t>(n - 1)] = text;
    }
}

int32_t AuditRecord::counter(int32_t n) const {
    return inRange(n, kFirstCounter, kLastCounter)
               ? counters_[static_cast<size_t>(n - kFirstCounter)]
               : 0;
}

int32_t AuditRecord::sessionCounter(int32_t n) const {
    return inRange(n, kFirstSessionCounter, kLastSessionCounter)
               ? sessionCounters_[static_cast<size_t>(n - kFirstSessionCounter)]
               : 0;
}

String AuditRecord::sessionText(int32_t n) const {
    return inRange(n, 1, kSessionTextCount) ? sessionTexts_[static_cast<size_t>(n - 1)] : String();
}

// The first failed status is carried through the remaining steps, each of which is skipped once it
// is set, so the caller gets the first error and the stream may hold a partial record. For a
// session the ids run 100 to 104 for the counters and then 105 to 107 for the texts.
int32_t AuditRecord::write(ByteStream& stream) const {
    int32_t result = stream.writeInt(kind_);
    if (kind_ == kSessionKind) {
        if (result == ByteStream::kOk) result = stream.writeInt(kSessionEntries);
        for (int32_t i = 0; i < kSessionCount; ++i) {
            if (result == ByteStream::kOk)
                result = writeEntry(stream, kFirstSessionCounter + i,
                                    String::valueOf(sessionCounters_[static_cast<size_t>(i)]));
        }
        for (int32_t i = 0; i < kSessionTextCount; ++i) {
            if (result == ByteStream::kOk)
                result = writeEntry(stream, kFirstSessionTextId + i,
                                    sessionTexts_[static_cast<size_t>(i)]);
        }
        return result;
    }
    if (result == ByteStream::kOk) result = stream.writeInt(kRouteEntries);
    for (int32_t i = 0; i < kRouteCount; ++i) {
        if (result == ByteStream::kOk)
            result = writeEntry(stream, kFirstCounter + i,
                                String::valueOf(counters_[static_cast<size_t>(i)]));
    }
    return result;
}

bool AuditRecord::readFrom(ByteStream& stream) {
    int32_t kind = 0;
    int32_t count = 0;
    if (stream.readInt(kind) != ByteStream::kOk || stream.readInt(count) != ByteStream::kOk) {
        return false;
    }
    // Taken before the count is checked, so a record refused for its count has already changed
    // kind while its counters and texts are untouched.
    kind_ = kind;
    String text;
    if (kind == kSessionKind) {
        if (count != kSessionEntries) {
            return false;
        }
        // Values are stored as they are read: if the third entry fails, the first two counters are
        // already replaced and the rest keep what they held.
        for (int32_t& counter : sessionCounters_) {
            if (readEntry(stream, text) != ByteStream::kOk) {
                return false;
            }
            parseInto(text, counter);
        }
        for (String& sessionText : sessionTexts_) {
            if (readEntry(stream, text) != ByteStream::kOk) {
                return false;
            }
            // A stored empty text reads back null; the record keeps its texts empty.
            sessionText = text.isNull() ? String("") : text;
        }
        return true;
    }
    if (count != kRouteEntries) {
        return false;
    }
    for (int32_t& counter : counters_) {
        if (readEntry(stream, text) != ByteStream::kOk) {
            return false;
        }
        parseInto(text, counter);
    }
    return true;
}

}  // namespace kelvor
