#pragma once
// The list of segment ids that the navigation session keeps as its recent history; an
// interface so that a caller can be tested against a list of its own.

#include <cstdint>

namespace kelvor {

class IdList {
public:
    virtual ~IdList() = default;
    virtual void add(int32_t id) = 0;
    // True when id is among the last min(n, size) entries, or, when exact is 0, its negative is.
    virtual bool containsRecent(int32_t id, int32_t exact, int32_t n) const = 0;
    virtual bool contains(int32_t id, int32_t exact) const = 0;
    virtual int32_t first() const = 0;
    virtual int32_t last() const = 0;
    virtual int32_t size() const = 0;
    virtual int32_t at(int32_t i) const = 0;
    virtual void clear() = 0;
};

}  // namespace kelvor
