// Small painting routines that many screens share: colour blending, gradients for list and bar
// backgrounds, the framed box of buttons, rows and panels in five styles, and the arrow heads
// of scroll indicators and pickers. All draw through Graphics.
#pragma once

#include <cstdint>
#include <span>

namespace kelvor {

class Graphics;
class UiConfig;

// Frame colour of box style 0 and the colours of its edges and of style 3.
inline constexpr int32_t kBoxFrame = 0x2B3B41;
inline constexpr int32_t kBoxEdge = 0x8F9697;
inline constexpr int32_t kBoxInnerOutline = 0xDEE6E9;
inline constexpr int32_t kBoxInnerFrame = 0xB5BABC;
inline constexpr int32_t kBoxDarkEdge = 0x8C8F8F;

// Each channel (a x weight + b x (255 - weight)) >> 8; a weight of 0 or less gives b, one
// above 255 counts as 255.
int32_t blendColor(int32_t weight, int32_t a, int32_t b);

// Fills count 0x00RRGGBB colours (at most as many as buffer holds): the first
// min(split, count - 1) run from `from` towards middle, the rest on towards `to`. A count
// below 1 writes nothing.
void fillGradient(int32_t from, int32_t middle, int32_t to, int32_t split,
                  std::span<int32_t> buffer, int32_t count);

// A framed box from x1, y1 to x2, y2 with corners cut by two pixels, in style 0 (plain frame
// with raised or sunken edges by highlight above or below 0), 1 (skin frame), 2 (skin frame
// with a bottom shadow), 3 (inset panel) or 4 (skin frame with a drop shadow). The colours
// fillColor and frameColor replace the style's own where it takes them (UiConfig::kNoColour:
// none given); skin colours 65, 69, 70, 76 and 80 come from the configuration.
void paintBox(Graphics& graphics, const UiConfig& config, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2, int32_t style, int32_t highlight, int32_t fillColor, int32_t frameColor);

// A filled arrow head of rows (or columns) of half-width size / 2 down to 0 from x, y:
// direction 1 points up, 2 down, 3 left, 4 right (below 3 vertical; odd towards smaller
// coordinates).
void paintArrowHead(Graphics& graphics, int32_t x, int32_t y, int32_t size, int32_t direction);
// The outline of the same head: a base line one pixel behind the widest row and the two end
// points of each row, one pixel outside the filled head.
void paintArrowHeadOutline(Graphics& graphics, int32_t x, int32_t y, int32_t size,
                           int32_t direction);

}  // namespace kelvor
