#pragma once
// A growable list of recently used segment ids with tests for an id among the last n.

#include <cstdint>
#include <vector>

#include "guidance/IdList.h"

namespace kelvor {

class IdHistory : public IdList {
public:
    IdHistory();

    // Grows the capacity to 150 % when full; never shrinks.
    void add(int32_t id) override;
    bool containsRecent(int32_t id, int32_t exact, int32_t n) const override;
    bool contains(int32_t id, int32_t exact) const override;
    // Entry 0 and the last entry; 0 when the history is empty (an emptied history keeps its
    // storage, and an old id must not read as a current one).
    int32_t first() const override;
    int32_t last() const override;
    int32_t size() const override { return count_; }
    // 0 outside the filled entries.
    int32_t at(int32_t i) const override;
    // Empties the list; the capacity stays.
    void clear() override { count_ = 0; }

    int32_t capacity() const { return static_cast<int32_t>(ids_.size()); }

private:
    std::vector<int32_t> ids_;  // size = capacity
    int32_t count_ = 0;
};

}  // namespace kelvor
