// One "datarecord" element of a content reply: the place that the server binds to an item id
// of the page. The content store links the records of one item id in a chain.
#pragma once

#include <memory>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class DataRecord {
public:
    DataRecord() = default;
    // Unlinks the records after it one by one, so that a long chain never recurses deeply.
    ~DataRecord();

    DataRecord(const DataRecord&) = delete;
    DataRecord& operator=(const DataRecord&) = delete;

    String itemId;
    // The place of its "location" child (a rich place); empty when it had none.
    SharedRef<Location> location;

    DataRecord* next() const { return next_.get(); }
    DataRecord* previous() const { return previous_; }
    // Appends record after this one, which must be the last of its chain.
    void append(std::unique_ptr<DataRecord> record);

private:
    std::unique_ptr<DataRecord> next_;
    DataRecord* previous_ = nullptr;
};

}  // namespace kelvor
