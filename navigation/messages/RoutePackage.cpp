/*
 * Reads a package in wire order and sets loaded_ only at the very end. After a failed read the
 * header values, block or entries may therefore hold part of the new data, and isLoaded is what
 * tells whether they belong together. clear leaves the receive time as it was.
 */
#include "navigation/messages/RoutePackage.h"

#include "foundation/ByteStream.h"
#include "platform/TimeServices.h"

namespace kelvor {

RoutePackage::RoutePackage(TimeServices& time) : time_(time) {}

void RoutePackage::clear() {
    loaded_ = 0;
    for (int32_t& value : header_) value = 0;
    value16_ = 0;
    serverTime_ = 0;
    bytes_.clear();
    bytes_.shrink_to_fit();
    entries_.clear();
}

int32_t RoutePackage::read(ByteStream& stream, int32_t /*option*/, bool summaryOnly) {
    loaded_ = 0;
    int32_t s = ByteStream::kOk;
    for (int32_t& value : header_) {
        if (s == ByteStream::kOk) s = stream.readInt(value);
    }
    if (s == ByteStream::kOk) s = stream.readShort(value16_);
    int32_t count = 0;
    if (s == ByteStream::kOk) s = stream.readInt(count);
    bytes_.clear();
    bytes_.shrink_to_fit();
    if (s != ByteStream::kOk) return s;
    // A zero or negative count leaves the block empty, and reading goes on with the entries.
    if (count > 0) {
        // The count comes from the server: the block must already lie in the answer.
        if (count > stream.available()) return kErrBadCount;
        bytes_.resize(static_cast<size_t>(count));
        if (stream.read(bytes_.data(), count) != ByteStream::kOk) {
            bytes_.clear();
            return kErrBadCount;
        }
    }
    // A summary stops before the server time, so serverTime_ keeps its earlier value and the
    // stream is left standing there.
    if (summaryOnly) {
        entries_.clear();
    } else {
        s = stream.readInt(serverTime_);
        int16_t n = 0;
        if (s == ByteStream::kOk) s = stream.readShort(n);
        if (s != ByteStream::kOk) return s;
        const int32_t entryCount = n < 0 ? 0 : n;
        // With 29 bytes left at most 29 / 3 = 9 entries fit, so a count of 10 is refused.
        if (entryCount > stream.available() / kMinEntryBytes) return kErrBadCount;
        entries_.assign(static_cast<size_t>(entryCount), Entry());
        for (Entry& entry : entries_) {
            s = stream.readByte(entry.kind);
            if (s == ByteStream::kOk) s = stream.readString(entry.text);
            if (s != ByteStream::kOk) return s;
        }
    }
    loaded_ = 1;
    receiveTime_ = time_.GetLocalSecondsOfDay();
    return ByteStream::kOk;
}

}  // namespace kelvor
