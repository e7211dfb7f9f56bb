/*
 * Keeps the data of one content reply: chains of records under lower-cased item ids, beside maps
 * of shared parameters and images. addRecord appends to the chain of the id in constant time once
 * the chain is found, and locationsForItem and allLocations walk the chains to collect places.
 * locatedRecords_ counts records that had a place when they were added, so a place must be set
 * before addRecord; clear resets the count together with the records.
 */
#include "cdeck/CdeckContentStore.h"

#include <utility>

namespace kelvor {

CdeckContentStore::CdeckContentStore() = default;

CdeckContentStore::~CdeckContentStore() = default;

void CdeckContentStore::addRecord(std::unique_ptr<DataRecord> record) {
    if (!record) {
        return;
    }
    if (record->location) {
        ++locatedRecords_;
    }
    const String key = record->itemId.toLowerCase();
    SharedRef<Chain>* found = records_.find(key);
    if (found == nullptr || found->isEmpty()) {
        auto chain = std::make_unique<Chain>();
        chain->last = record.get();
        chain->first = std::move(record);
        chain->number = 1;
        records_.put(key, SharedRef<Chain>(std::move(chain)));
        return;
    }
    Chain& chain = **found;
    // The raw pointer is taken before the move, because the chain owns the record afterwards and
    // last must point at it.
    DataRecord* added = record.get();
    chain.last->append(std::move(record));
    chain.last = added;
    ++chain.number;
}

CdeckContentStore::Places CdeckContentStore::locationsForItem(const String& itemId) const {
    Places places;
    const SharedRef<Chain>* found = records_.find(itemId.toLowerCase());
    if (found == nullptr || found->isEmpty() || (*found)->number <= 0) {
        return places;
    }
    places.reserve(static_cast<size_t>((*found)->number));
    for (const DataRecord* record = (*found)->first.get(); record != nullptr;
         record = record->next()) {
        places.push_back(record->location);
    }
    return places;
}

CdeckContentStore::Places CdeckContentStore::allLocations() const {
    Places places;
    places.reserve(static_cast<size_t>(locatedRecords_));
    records_.forEach([&places, this](const String& /*itemId*/, const SharedRef<Chain>& chain) {
        for (const DataRecord* record = chain ? chain->first.get() : nullptr; record != nullptr;
             record = record->next()) {
            // The return ends the walk of this chain only; forEach goes on, and the chains that
            // follow stop at this same test on their first record.
            if (static_cast<int32_t>(places.size()) >= locatedRecords_) {
                return;
            }
            if (record->location) {
                places.push_back(record->location);
            }
        }
    });
    return places;
}

void CdeckContentStore::copyParameters(StringRefMap<ScreenParameter>& target) const {
    parameters_.forEach([&target](const String& name, const SharedRef<ScreenParameter>& value) {
        target.put(name, value);
    });
}

void CdeckContentStore::clear() {
    records_.clear();
    parameters_.clear();
    images_.clear();
    locatedRecords_ = 0;
}

}  // namespace kelvor
