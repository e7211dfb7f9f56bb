#pragma once
// A query over the map data in a rectangle and its result: the ids of the elements found, in
// ascending order, each with a flag word whose bits 0-3 hold the element's kind.

#include <cstdint>

#include "foundation/CountedArray.h"

namespace kelvor {

class MapAreaQuery {
public:
    static constexpr int32_t kKindMask = 0xF;
    static constexpr int32_t kUsedFlag = 0x1000000;
    // Storage the result keeps when it is cleared after a large query.
    static constexpr int32_t kKeptResultCapacity = 50;
    static constexpr int32_t kShrinkAboveCapacity = 100;

    MapAreaQuery();
    virtual ~MapAreaQuery() = default;
    MapAreaQuery(const MapAreaQuery&) = delete;
    MapAreaQuery& operator=(const MapAreaQuery&) = delete;
    MapAreaQuery(MapAreaQuery&&) = default;
    MapAreaQuery& operator=(MapAreaQuery&&) = default;

    void setRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Sets the query's kind and level and clears the result.
    void setKind(int32_t kind, int32_t level);
    // A non-empty rectangle (edges may touch) and a kind other than 0.
    [[nodiscard]] bool isValid() const;

    // Empties the result; storage grown past 100 entries shrinks back to 50 zeroed entries.
    void clearResults();
    // Grows the result arrays to at least n entries, keeping the entries held.
    void reserveResults(int32_t n);
    // Appends an id and its flag word at the result count. Fillers append in ascending id
    // order, so that the result stays sorted for findId.
    void appendResult(int32_t id, int32_t flags);

    // Index of the entry whose id is |id| (by binary search), or -1 (also for id 0).
    [[nodiscard]] int32_t findId(int32_t id) const;
    // findId's index when that entry is of the kind and not yet used, else -1.
    [[nodiscard]] int32_t findIdOfKind(int32_t id, int32_t kind) const;
    // First index at or after start whose entry is of the kind and not yet used, else -1.
    [[nodiscard]] int32_t nextOfKind(int32_t start, int32_t kind) const;
    // OR bits into entry i's flag word; an index outside [0, count) is ignored.
    void setFlags(int32_t i, int32_t bits);
    // True when any of the bits is set in entry i's flag word; false outside [0, count).
    [[nodiscard]] bool testFlags(int32_t i, int32_t bits) const;

    [[nodiscard]] int32_t left() const { return left_; }
    [[nodiscard]] int32_t top() const { return top_; }
    [[nodiscard]] int32_t right() const { return right_; }
    [[nodiscard]] int32_t bottom() const { return bottom_; }
    [[nodiscard]] int32_t kind() const { return kind_; }
    [[nodiscard]] int32_t level() const { return level_; }
    [[nodiscard]] int32_t count() const { return count_; }
    [[nodiscard]] int32_t resultCapacity() const { return ids_.count(); }
    // Entry i's id and flag word; 0 outside [0, count).
    [[nodiscard]] int32_t idAt(int32_t i) const;
    [[nodiscard]] int32_t flagsAt(int32_t i) const;

private:
    [[nodiscard]] bool inRange(int32_t i) const { return i >= 0 && i < count_; }
    [[nodiscard]] bool isUnusedOfKind(int32_t i, int32_t kind) const;

    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
    int32_t kind_ = 0;
    int32_t level_ = 0;
    IntArray ids_;
    IntArray flags_;
    int32_t count_ = 0;
};

}  // namespace kelvor
