// One place that reached the user by message and waits in the inbox (handler 702): a location
// text message of this program, a place the server delivered, or an address text message.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class Location;
class RichLocationContext;

class InboxMessage {
public:
    // Kinds.
    static constexpr int32_t kLocationSms = 0;
    static constexpr int32_t kFromServer = 1;
    static constexpr int32_t kAddressSms = 2;

    InboxMessage() = default;
    // Copies share the place.
    InboxMessage(const InboxMessage&) = default;
    InboxMessage& operator=(const InboxMessage&) = default;

    // The record of "data/inbox": kind, sender, text2, text, read byte, then the place's
    // stored form (which begins with its kind byte). A stream status.
    [[nodiscard]] int32_t write(ByteStream& stream) const;
    // Reads that record; the place is made by its kind byte. A stream status.
    [[nodiscard]] int32_t read(ByteStream& stream, RichLocationContext& places);

    int32_t kind = kLocationSms;
    int32_t id = 0;
    // The user has opened it.
    bool readFlag = false;
    String sender;
    SharedRef<Location> location;
    String text2;
    // The row label.
    String text;
    // The details title of an address text message.
    String title;
};

}  // namespace kelvor
