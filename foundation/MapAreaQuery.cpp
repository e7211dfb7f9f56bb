#include "foundation/MapAreaQuery.h"

#include <cstdint>
#include <utility>

namespace kelvor {

MapAreaQuery::MapAreaQuery() : m_ids(kKeptResultCapacity), m_flags(kKeptResultCapacity) {}

void MapAreaQuery::setRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void MapAreaQuery::setKind(int32_t kind, int32_t level)
{
    m_kind = kind;
    m_level = level;
    clearResults();
}

bool MapAreaQuery::isValid() const
{
    return m_left <= m_right && m_top <= m_bottom && m_kind != 0;
}

void MapAreaQuery::clearResults()
{
    m_count = 0;
    if (m_ids.count() > kShrinkAboveCapacity) {
        m_ids = IntArray(kKeptResultCapacity);
        m_flags = IntArray(kKeptResultCapacity);
    }
}

void MapAreaQuery::reserveResults(int32_t n)
{
    if (n <= m_ids.count()) {
        return;
    }
    IntArray ids(n);
    IntArray flags(n);
    for (int32_t i = 0; i < m_count; ++i) {
        ids[i] = m_ids[i];
        flags[i] = m_flags[i];
    }
    m_ids = std::move(ids);
    m_flags = std::move(flags);
}

void MapAreaQuery::appendResult(int32_t id, int32_t flags)
{
    if (m_count >= m_ids.count()) {
        reserveResults(m_count < kKeptResultCapacity ? kKeptResultCapacity : m_count * 2);
    }
    m_ids[m_count] = id;
    m_flags[m_count] = flags;
    ++m_count;
}

int32_t MapAreaQuery::findId(int32_t id) const
{
    // The magnitude in 64 bits: -INT32_MIN has no 32-bit value.
    const int64_t wanted = id < 0 ? -static_cast<int64_t>(id) : id;
    if (wanted == 0) {
        return -1;
    }
    int32_t low = 0;
    int32_t high = m_count - 1;
    while (low <= high) {
        const int32_t mid = low + (high - low) / 2;
        const int64_t value = m_ids[mid];
        if (value == wanted) {
            return mid;
        }
        if (value < wanted) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

bool MapAreaQuery::isUnusedOfKind(int32_t i, int32_t kind) const
{
    const int32_t flags = m_flags[i];
    return (flags & kKindMask) == kind && (flags & kUsedFlag) == 0;
}

int32_t MapAreaQuery::findIdOfKind(int32_t id, int32_t kind) const
{
    const int32_t i = findId(id);
    return i >= 0 && isUnusedOfKind(i, kind) ? i : -1;
}

int32_t MapAreaQuery::nextOfKind(int32_t start, int32_t kind) const
{
    for (int32_t i = start < 0 ? 0 : start; i < m_count; ++i) {
        if (isUnusedOfKind(i, kind)) {
            return i;
        }
    }
    return -1;
}

void MapAreaQuery::setFlags(int32_t i, int32_t bits)
{
    if (inRange(i)) {
        m_flags[i] |= bits;
    }
}

bool MapAreaQuery::testFlags(int32_t i, int32_t bits) const
{
    return inRange(i) && (m_flags[i] & bits) != 0;
}

int32_t MapAreaQuery::idAt(int32_t i) const
{
    return inRange(i) ? m_ids[i] : 0;
}

int32_t MapAreaQuery::flagsAt(int32_t i) const
{
    return inRange(i) ? m_flags[i] : 0;
}

} // namespace kelvor
