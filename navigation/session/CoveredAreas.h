#pragma once
// What a screen draws over the map picture, in the picture's pixels: a few rectangles, right
// and bottom exclusive (the distance box, the status images, the traffic box). Road labels
// keep clear of each. The set is small and fixed so that a frame allocates nothing and a
// label's check stays a handful of comparisons.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvor {

class CoveredAreas {
public:
    static constexpr int32_t kMax = 8;

    struct Rect {
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        bool operator==(const Rect&) const = default;
    };

    // Takes a rectangle; an empty one covers nothing and is not kept, nor is one past kMax.
    // False when it was not kept for lack of room.
    bool add(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void clear() { count_ = 0; }
    int32_t count() const { return count_; }
    const Rect& rect(int32_t i) const { return rects_[static_cast<size_t>(i)]; }
    // Whether a label's drawing meets any rectangle: columns left..right inclusive, rows
    // top..bottom exclusive.
    bool meets(int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    bool operator==(const CoveredAreas& other) const;

private:
    std::array<Rect, kMax> rects_{};
    int32_t count_ = 0;
};

}  // namespace kelvor
