#pragma once
// Puts the names of roads on the map: at most 10 labels a frame, each a text in a small box with
// a pointer to its road. The map view fills it each frame with the route's own road (a route
// label) and with roads nearby (road labels), lets it lay them out in view pixels around a
// rectangle to keep free (the position marker's box), draws the boxes into the map surface
// through the rasterizer and the texts onto the screen.
//
// The records, the texts and the scratch shape are made once: a frame allocates nothing.
//
// Sizes from the display scale s (truncated): m = (s + 5) x 10 / 100 from the road, pointer
// height p = (6s + 50) / 100 and width q = (9s + 50) / 100, corner cut and edge margin
// e = 2 (s + 25) / 100, box margin unit c = (s + 50) / 100.
//
// "Below" is a larger y (screen rows grow downwards). The side flag, which only picks the side a
// pointer goes to when either would do, is the route's driving-sense value: RouteData::mode31For
// of a forward direction equal to 2 sets it.

#include <array>
#include <vector>
#include <cstdint>

#include "foundation/String.h"
#include "guidance/SegmentShape.h"
#include "navigation/session/CoveredAreas.h"

namespace kelvor {

class Font;
class Graphics;
class OffscreenRenderer;
class PolygonRasterizer;
class RouteData;

class RoadLabelPlacer {
public:
    static constexpr int32_t kMaxLabels = 10;
    // Flag bits; the low bits keep the side code of the offset.
    static constexpr int32_t kAbove = 0x10;
    static constexpr int32_t kBelow = 0x20;
    static constexpr int32_t kPointerLeft = 0x40;
    static constexpr int32_t kPointerRight = 0x80;
    static constexpr int32_t kRoute = 0x100;
    static constexpr int32_t kCentred = 0x200;
    // Label types.
    static constexpr int32_t kRouteLabel = 1;
    static constexpr int32_t kRoadLabel = 2;
    static constexpr int32_t kHalfOffset = 3;

    // How labels look: the font, the text colour, the box's fill, border and alpha, and the
    // marker's width and height (pixels).
    struct Style {
        Font* font = nullptr;
        uint32_t textColour = 0;
        uint32_t fill = 0;
        uint32_t border = 0;
        int32_t alpha = 255;
        int32_t markerWidth = 0;
        int32_t markerHeight = 0;
    };

    struct Label {
        int32_t segmentId = 0;
        int32_t anchorX = 0;  // map point
        int32_t anchorY = 0;
        int32_t dirX = 0;  // the road's direction there, about 100 long
        int32_t dirY = 0;
        int32_t flags = 0;
        int32_t x = 0;  // box position, view pixels
        int32_t y = 0;
        int32_t type = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t anchorViewX = 0;
        int32_t pointerHeight = 0;
        int32_t group = 0;
        int32_t nameIndex = -1;
    };

    RoadLabelPlacer(OffscreenRenderer& view, const RouteData* graph, PolygonRasterizer& rasterizer,
                    int32_t displayScale);
    RoadLabelPlacer(const RoadLabelPlacer&) = delete;
    RoadLabelPlacer& operator=(const RoadLabelPlacer&) = delete;
    virtual ~RoadLabelPlacer();

    // Forgets every label; takes the style when one is given.
    void clear(const Style* style);
    // The route's road at an offset into a segment (signed travel id).
    void addRouteLabel(int32_t segmentId, int32_t offset, int32_t type);
    // A road near the route, in a group (0 none) of roads offered together.
    void addRoadLabel(int32_t id, int32_t group, int32_t type);
    // What the screen draws over the picture, in view pixels. Kept until set again.
    void setCoveredAreas(const CoveredAreas& areas) { covered_ = areas; }
    // Lays the labels out around the rectangle to keep free (the marker's box). A label is
    // shown whole or not at all: one that would run past the view's left or right edge moves in
    // while its pointer still meets its box, and one that would run past the top or bottom or
    // meet the covered area is dropped.
    void layoutLabels(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The boxes with their cut corners and pointers, into the view's surface.
    void drawBackgrounds();
    void drawTexts(Graphics& graphics, int32_t dx, int32_t dy) const;
    // What drawTexts draws: each text at its place in view pixels, in the style's font and
    // colour (none without a style).
    struct PlacedText {
        String text;
        int32_t x = 0;
        int32_t y = 0;
    };
    void placedTexts(std::vector<PlacedText>& out) const;
    Font* textFont() const { return hasStyle_ ? style_.font : nullptr; }
    uint32_t textColour() const { return style_.textColour; }

    int32_t count() const { return count_; }
    const Label& label(int32_t i) const { return labels_[static_cast<size_t>(i)]; }
    const String& text(int32_t i) const { return texts_[static_cast<size_t>(i)]; }
    // Labels left after the layout (the dropped ones are reset).
    int32_t placedCount() const;
    int32_t currentRouteName() const { return routeName_; }
    bool sideFlag() const;

private:
    bool preferredName(int32_t& nameIndex);
    // Moves the label inside the view where it can; false when it cannot be shown whole there,
    // clear of the covered area and of the rectangle kept free.
    bool fitFreeArea(Label& l, int32_t left, int32_t top, int32_t right, int32_t bottom) const;
    // Whether the view draws roads at a row of the untilted plane (the tilted view draws none
    // beyond its far edge).
    bool roadShownAtRow(int32_t py) const;
    void drop(size_t i);
    static bool alive(const Label& l) { return l.segmentId != 0; }

    std::array<Label, kMaxLabels> labels_{};
    int32_t count_ = 0;
    std::array<String, kMaxLabels> texts_;
    int32_t routeName_ = -1;
    OffscreenRenderer& view_;
    const RouteData* graph_;
    PolygonRasterizer& rasterizer_;
    Style style_;
    bool hasStyle_ = false;
    CoveredAreas covered_;
    SegmentShape shape_;
    int32_t m_;
    int32_t p_;
    int32_t q_;
    int32_t e_;
    int32_t c_;
    int32_t t_;
    int32_t s_;
};

}  // namespace kelvor
