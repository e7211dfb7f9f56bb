/*
 * Decodes a session reply from a byte stream. The fields carry no tags, so they must be read in
 * exactly the order they were sent, and one failed read stops everything after it. Repeated parts
 * are preceded by a count; item groups go through readGroup, which calls readItem for each of its
 * items. The lists are appended to without being cleared, so each reply needs a fresh object.
 */
#include "core/SessionReply.h"

#include "foundation/ByteStream.h"
#include "guidance/SessionItem.h"

namespace kelvor {

namespace {

constexpr int32_t kOk = 0;

// The id and texts are read straight into the item, but flags and value are set only once every
// read has succeeded. On failure the item is therefore half filled and the caller drops it.
int32_t readItem(ByteStream& stream, SessionItem& item) {
    int32_t status = stream.readInt(item.id);
    for (String& text : item.texts) {
        if (status == kOk) {
            status = stream.readString(text);
        }
    }
    int32_t bits = 0;
    if (status == kOk) {
        status = stream.readCount(bits);
    }
    int32_t high = 0;
    int32_t low = 0;
    if (status == kOk) {
        status = stream.readInt(high);
    }
    if (status == kOk) {
        status = stream.readInt(low);
    }
    if (status != kOk) {
        return status;
    }
    const int32_t bitValues[] = {1, 2, 4, 8, 16};
    for (size_t i = 0; i < 5; ++i) {
        item.flags[i] = (bits & bitValues[i]) != 0 ? 1 : 0;
    }
    // The sixth flag is not sent but derived from two others: bits = 18 (2 + 16) gives the flags
    // 0, 1, 0, 0, 1, 1.
    item.flags[5] = (bits & 2) != 0 && (bits & 16) != 0 ? 1 : 0;
    // Both halves pass through uint32_t so that a negative low half does not spread its sign over
    // the high one: high 1 and low -1 give 8589934591.
    item.value = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                      static_cast<uint32_t>(low));
    return kOk;
}

int32_t readGroup(ByteStream& stream, std::unique_ptr<SessionItemGroup>& group) {
    uint8_t a = 0;
    uint8_t b = 0;
    String first;
    String second;
    uint8_t count = 0;
    int32_t status = stream.readByte(a);
    if (status == kOk) status = stream.readByte(b);
    if (status == kOk) status = stream.readString(first);
    if (status == kOk) status = stream.readString(second);
    if (status == kOk) status = stream.readByte(count);
    if (status != kOk) {
        return status;
    }
    // The group can be made only now, since its size comes from the count just read. If an item
    // fails later, the partly filled group stays in the caller's pointer, and read does not add it
    // to the reply.
    group = std::make_unique<SessionItemGroup>(a, b, first, second, count);
    for (int32_t i = 0; i < count; ++i) {
        auto item = std::make_unique<SessionItem>();
        status = readItem(stream, *item);
        if (status != kOk) {
            return status;
        }
        (void)group->add(std::move(item));  // the group was made for count items
    }
    return kOk;
}

}  // namespace

int32_t SessionReply::read(ByteStream& stream) {
    int32_t status = kOk;
    // Each step runs only while every earlier read succeeded.
    auto then = [&status](auto&& step) {
        if (status == kOk) {
            status = step();
        }
    };
    then([&] { return stream.readByte(action); });
    then([&] { return stream.readString(sessionId); });
    then([&] { return stream.readInt(identityHigh); });
    then([&] { return stream.readInt(identityLow); });
    then([&] { return stream.readInt(flags); });
    then([&] { return stream.readString(transactionId); });
    // The member needs this-> because the local status, which carries the read result, hides it.
    then([&] { return stream.readByte(this->status); });
    // The eight texts come in two runs, five here and three after keptByte, with other fields
    // between them.
    for (int32_t i = 0; i < 5; ++i) {
        then([&] { return stream.readString(texts[i]); });
    }
    then([&] { return stream.readByte(secondAction); });
    then([&] { return stream.readString(url); });
    then([&] { return stream.readByte(keptByte); });
    for (int32_t i = 5; i < 8; ++i) {
        then([&] { return stream.readString(texts[i]); });
    }
    uint8_t pairCount = 0;
    then([&] { return stream.readByte(pairCount); });
    for (int32_t i = 0; i < pairCount && status == kOk; ++i) {
        String text;
        uint8_t value = 0;
        then([&] { return stream.readString(text); });
        then([&] { return stream.readByte(value); });
        // A pair is added only when both halves were read, so the list holds no half-read entry.
        if (status == kOk) {
            pairs.emplace_back(text, value);
        }
    }
    then([&] { return stream.readByte(sessionByte); });
    then([&] { return stream.readString(sessionTexts[0]); });
    then([&] { return stream.readString(sessionTexts[1]); });
    uint8_t groupCount = 0;
    then([&] { return stream.readByte(groupCount); });
    for (int32_t i = 0; i < groupCount && status == kOk; ++i) {
        std::unique_ptr<SessionItemGroup> group;
        then([&] { return readGroup(stream, group); });
        if (status == kOk) {
            itemGroups.push_back(std::move(group));
        }
    }
    // This count is 16 bits wide, unlike the one-byte counts above, so up to 65535 parameters can
    // follow.
    uint16_t paramCount = 0;
    then([&] { return stream.readShort(paramCount); });
    for (int32_t i = 0; i < paramCount && status == kOk; ++i) {
        int16_t id = 0;
        String value;
        then([&] { return stream.readShort(id); });
        then([&] { return stream.readString(value); });
        if (status == kOk) {
            serverParams.emplace_back(id, value);
        }
    }
    return status;
}

}  // namespace kelvor
