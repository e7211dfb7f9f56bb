// The usage statistics for the server: the route audit (counters 1..13 about the route being
// driven) and the session audit (counters 100..104 and three texts). It is at once the
// message that carries either of them and the content of the audit files.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class AuditRecord final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 23;
    // Kinds: which audit the record writes and reads.
    static constexpr int32_t kSessionKind = 1;
    static constexpr int32_t kRouteKind = 2;
    static constexpr int32_t kFirstCounter = 1;
    static constexpr int32_t kLastCounter = 13;
    static constexpr int32_t kFirstSessionCounter = 100;
    static constexpr int32_t kLastSessionCounter = 104;
    static constexpr int32_t kSessionTextCount = 3;

    // Counters 0, session counter 102 at 1, texts empty.
    AuditRecord();

    // The entries of the kind: for kind 1 the session counters and texts, for any other
    // kind the route counters; each counter as decimal text.
    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return 0; }

    // Reads a record written by write: the kind and its entries, in order (the entry ids are
    // not checked: the position decides). False when a read fails (what was read stays) or
    // the entry count does not belong to the kind (nothing is read after it). A counter whose
    // text is not a decimal number keeps its value.
    [[nodiscard]] bool readFrom(ByteStream& stream);

    // Numbers outside 1..13 (route) or 100..104 (session) are ignored.
    void setCounter(int32_t n, int32_t value);
    void incrementCounter(int32_t n);
    void setSessionCounter(int32_t n, int32_t value);
    void incrementSessionCounter(int32_t n);
    // Route counters to 0.
    void resetRoute();
    // Session counters to 0 but 102 to 1, texts empty.
    void resetSession();
    // Session texts 1..3 (1 is the interface language); others are ignored.
    void setSessionText(int32_t n, const String& text);

    int32_t kind() const { return kind_; }
    void setKind(int32_t kind) { kind_ = kind; }
    // 0 for a number outside the ranges.
    int32_t counter(int32_t n) const;
    int32_t sessionCounter(int32_t n) const;
    // A null string for a number outside 1..3.
    String sessionText(int32_t n) const;

private:
    static constexpr int32_t kRouteCount = kLastCounter - kFirstCounter + 1;
    static constexpr int32_t kSessionCount = kLastSessionCounter - kFirstSessionCounter + 1;

    int32_t kind_ = 0;
    std::array<int32_t, kRouteCount> counters_{};
    std::array<int32_t, kSessionCount> sessionCounters_{};
    std::array<String, kSessionTextCount> sessionTexts_;
};

}  // namespace kelvor
