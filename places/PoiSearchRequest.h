// The point-of-interest search request (type 3, answered with answer 7): the window of results
// asked for, the category and the region to search in, the centre of the search and the name
// the places must carry. One request serves every page of a search.
#pragma once

#include <cstdint>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class ByteStream;

class PoiSearchRequest final : public ServerMessage {
public:
    static constexpr int32_t kTypeId = 3;
    static constexpr int32_t kReplyType = 4;
    // The answer that carries a page of found places.
    static constexpr int32_t kAnswerType = 7;
    static constexpr int32_t kReserved = -1;

    // The body: first and last index, category id, region code, whether a centre follows, the
    // centre in its plain location form, the category name, the reserved value and a zero
    // byte; texts as 16-bit byte length and UTF-8, null texts as empty ones.
    [[nodiscard]] int32_t write(ByteStream& stream) const override;
    int32_t typeId() const override { return kTypeId; }
    int32_t replyType() const override { return kReplyType; }

    int32_t firstIndex = 0;
    int32_t lastIndex = 0;
    int32_t categoryId = 0;
    String regionCode;
    // Empty: no centre goes out. The placeholder of no chosen centre (kind -1) does go out.
    SharedRef<Location> centre;
    String categoryName;
    int32_t reserved = kReserved;
    int32_t flag = 0;
};

}  // namespace kelvor
