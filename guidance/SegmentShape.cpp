/*
 * Manages a road segment's reusable points and name elements. pointCount and elementCount say how
 * much of the possibly larger arrays is in use, and copyTo makes room in its target before it
 * writes. Elements are held through owning pointers and a slot may be empty, so the searches check
 * each slot and return pointers that the shape still owns.
 */
#include "guidance/SegmentShape.h"

#include <algorithm>

namespace kelvor {

namespace {
constexpr size_t kInitialPoints = 5;
}  // namespace

SegmentShape::SegmentShape() : xs(kInitialPoints, 0), ys(kInitialPoints, 0), zs(kInitialPoints, 0) {
    reset();
}

SegmentShape::~SegmentShape() = default;

void SegmentShape::reset() {
    id = 0;
    pointCount = 0;
    elementCount = 0;
    roadClass = -1;
    roadType = -1;
    wantHeights = 0;
    isPrimary = 0;
    graph = nullptr;
    for (const std::unique_ptr<NameElement>& element : elements) {
        if (element) {
            element->reset();
        }
    }
}

void SegmentShape::ensurePointCapacity(int32_t n) {
    if (n > 0 && xs.size() < static_cast<size_t>(n)) {
        xs.resize(static_cast<size_t>(n), 0);
        ys.resize(static_cast<size_t>(n), 0);
        zs.resize(static_cast<size_t>(n), 0);
    }
}

void SegmentShape::ensureElementCapacity(int32_t n) {
    if (n > 0 && elements.size() < static_cast<size_t>(n)) {
        // Clearing first destroys the existing elements instead of moving them over, so pointers
        // from findElement or preferredNameElement dangle after growth, and each slot is empty
        // until refilled.
        elements.clear();
        elements.resize(static_cast<size_t>(n));
    }
}

void SegmentShape::makeElements(int32_t n) {
    // Growth empties the slots, so the loop starts at 0 and fills those without an element.
    ensureElementCapacity(n);
    for (int32_t k = 0; k < n; ++k) {
        std::unique_ptr<NameElement>& slot = elements[static_cast<size_t>(k)];
        if (!slot) {
            slot = std::make_unique<NameElement>(this);
        }
    }
}

NameElement* SegmentShape::findElement(int32_t kind) const {
    const auto count =
        std::min(static_cast<size_t>(std::max<int16_t>(elementCount, 0)), elements.size());
    for (size_t i = 0; i < count; ++i) {
        if (elements[i] && elements[i]->kind == kind) {
            return elements[i].get();
        }
    }
    return nullptr;
}

NameElement* SegmentShape::preferredNameElement() const {
    // A class of -1, as reset leaves it, also counts as major because it is below 3.
    const int32_t wanted = isMajorRoad(roadClass) ? 1 : 0;
    NameElement* fallback = nullptr;
    const auto count =
        std::min(static_cast<size_t>(std::max<int16_t>(elementCount, 0)), elements.size());
    for (size_t i = 0; i < count; ++i) {
        NameElement* element = elements[i].get();
        if (element == nullptr || element->namePosition < 0 || element->kind == -1) {
            continue;
        }
        if (element->kind == wanted) {
            return element;
        }
        // Overwritten on each pass: with kinds 0, 5 and 7 on a major road, the element of kind 7
        // is returned.
        fallback = element;
    }
    return fallback;
}

void SegmentShape::copyTo(SegmentShape& other) const {
    if (&other == this) {
        return;
    }
    other.id = id;
    other.roadClass = roadClass;
    other.roadType = roadType;
    other.wantHeights = wantHeights;
    other.ensurePointCapacity(pointCount);
    const auto points = static_cast<std::ptrdiff_t>(
        std::min(static_cast<size_t>(std::max(pointCount, 0)), xs.size()));
    std::copy_n(xs.begin(), points, other.xs.begin());
    std::copy_n(ys.begin(), points, other.ys.begin());
    std::copy_n(zs.begin(), points, other.zs.begin());
    other.pointCount = static_cast<int32_t>(points);
    other.nameListIndex = nameListIndex;
    const auto count =
        std::min(static_cast<size_t>(std::max<int16_t>(elementCount, 0)), elements.size());
    other.ensureElementCapacity(static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i) {
        if (!other.elements[i]) {
            // The new element is given the target, not this shape, as makeElements does for its
            // own.
            other.elements[i] = std::make_unique<NameElement>(&other);
        }
        if (elements[i]) {
            elements[i]->copyTo(*other.elements[i]);
        } else {
            // An empty source slot still lies within the target's elementCount, so an old name
            // there must go.
            other.elements[i]->reset();
        }
    }
    other.elementCount = static_cast<int16_t>(count);
    // Spans copy only the view: both shapes then refer to the same bytes.
    other.nameBytes = nameBytes;
    other.extraBytes = extraBytes;
}

}  // namespace kelvor
