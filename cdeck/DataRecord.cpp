/*
 * Links records into a chain in which each one owns the next and points back without owning.
 */
#include "cdeck/DataRecord.h"

#include <utility>

namespace kelvor {

DataRecord::~DataRecord() {
    std::unique_ptr<DataRecord> rest = std::move(next_);
    while (rest) {
        rest = std::move(rest->next_);
    }
}

void DataRecord::append(std::unique_ptr<DataRecord> record) {
    record->previous_ = this;
    next_ = std::move(record);
}

}  // namespace kelvor
