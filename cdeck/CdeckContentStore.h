// What the last content reply gave the server-driven screens: data records by item id,
// screen parameters by name and images by name. The controller owns it and rebuilds it for
// every reply; screens read parameters and places from it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cdeck/DataRecord.h"
#include "cdeck/ScreenParameter.h"
#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/StringRefMap.h"
#include "platform/Image.h"

namespace kelvor {

class CdeckContentStore {
public:
    using Places = std::vector<SharedRef<Location>>;

    CdeckContentStore();
    ~CdeckContentStore();

    CdeckContentStore(const CdeckContentStore&) = delete;
    CdeckContentStore& operator=(const CdeckContentStore&) = delete;

    // Appends the record to the chain of its lower-cased item id; a record with a place
    // counts in locatedRecords.
    void addRecord(std::unique_ptr<DataRecord> record);
    // The places of the item id's records (looked up lower-cased), first to last, one entry
    // per record (empty for a record without place); empty when the id has no records.
    Places locationsForItem(const String& itemId) const;
    // The places that are set, in map order and chain order, at most locatedRecords of them.
    Places allLocations() const;
    // Puts every parameter of the store into target under its name (sharing it).
    void copyParameters(StringRefMap<ScreenParameter>& target) const;
    // Deletes all records, parameters and images.
    void clear();

    int32_t locatedRecords() const { return locatedRecords_; }
    StringRefMap<ScreenParameter>& parameters() { return parameters_; }
    const StringRefMap<ScreenParameter>& parameters() const { return parameters_; }
    StringRefMap<Image>& images() { return images_; }
    const StringRefMap<Image>& images() const { return images_; }

private:
    // The records of one item id, in the order they came.
    struct Chain {
        std::unique_ptr<DataRecord> first;
        DataRecord* last = nullptr;
        int32_t number = 0;
    };

    StringRefMap<Chain> records_;
    StringRefMap<ScreenParameter> parameters_;
    StringRefMap<Image> images_;
    int32_t locatedRecords_ = 0;
};

}  // namespace kelvor
