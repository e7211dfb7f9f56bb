#pragma once
// A route or map picture as the server sends it: six header values, the raw byte block (the
// route picture of a traffic alternative, or a map view) and its named entries. Held through a
// SharedRef by the route results and the traffic alternatives.

#include <cstdint>
#include <vector>

#include "foundation/String.h"

namespace kelvor {

class ByteStream;
class TimeServices;

class RoutePackage {
public:
    // A block or a count that the answer cannot hold.
    static constexpr int32_t kErrBadCount = -1;
    static constexpr int32_t kHeaderValues = 6;
    // Bytes of the smallest named entry on the wire: a kind byte and an empty text.
    static constexpr int32_t kMinEntryBytes = 3;

    struct Entry {
        int8_t kind = 0;
        String text;
    };

    // time gives the second of the day at which a package is received; it must outlive the
    // package.
    explicit RoutePackage(TimeServices& time);
    virtual ~RoutePackage() = default;
    RoutePackage(const RoutePackage&) = delete;
    RoutePackage& operator=(const RoutePackage&) = delete;

    // Reads a package (option has no effect). With summaryOnly the named entries are emptied
    // and left unread. 0 and loaded, or the first error and not loaded; a byte or entry count
    // that the bytes left in the answer cannot hold is refused with kErrBadCount before
    // anything is allocated for it.
    [[nodiscard]] int32_t read(ByteStream& stream, int32_t option, bool summaryOnly);
    // Header values, byte block and entries emptied; not loaded.
    void clear();

    bool isLoaded() const { return loaded_ != 0; }
    int32_t receiveTime() const { return receiveTime_; }
    int32_t headerValue(int32_t index) const { return header_[index]; }
    int32_t value16() const { return value16_; }
    int32_t serverTime() const { return serverTime_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    TimeServices& time_;
    int32_t receiveTime_ = 0;
    uint8_t loaded_ = 0;
    int32_t header_[kHeaderValues] = {};
    int16_t value16_ = 0;
    int32_t serverTime_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<Entry> entries_;
};

}  // namespace kelvor
