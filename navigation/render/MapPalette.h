#pragma once
// The colours and sizes with which the views draw: the background and its tint (the stripes
// of a cleared surface), the position marker, the line and pen widths, the label sizes and four
// styles of line, each a colour, a second (outline) colour and a width. The Renderer keeps a
// day and a night palette for the maneuver picture; the map view's overlays start from one.
//
// Sizes follow the display scale S (dots per inch) as (a x S + b) / 100, truncated.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvor {

class MapPalette {
public:
    struct Style {
        uint32_t colour = 0;
        uint32_t second = 0;
        int16_t width = 0;
    };

    // A palette of a kind: line width 20, pen width (20 S + 50) / 100, label margin
    // (S + 5) / 10, day.
    MapPalette(int32_t kind, int32_t displayScale);
    // The Renderer's own palette (kind 0): line width 40, pen width (12 S + 50) / 100, filled
    // with the day or the night colours.
    static MapPalette forRenderer(bool day, int32_t displayScale);
    // The day or night colours and the style widths (12 S + 50) / 100.
    void fill(bool day);

    int32_t reserved = 0;
    uint32_t background = 0;
    uint32_t backgroundTint = 0;
    uint32_t markerColour = 0;
    uint32_t markerOutline = 0;
    int32_t lineWidth = 0;
    int32_t penWidth = 0;
    int32_t arrowSize = 0;
    std::array<int32_t, 2> labelSizes{};
    int16_t labelMargin = 0;
    uint8_t day = 1;
    int32_t kind = 0;
    int32_t displayScale = 0;
    // Styles 1..4 at indexes 0..3.
    std::array<Style, 4> styles{};

    const Style& style(int32_t n) const { return styles[static_cast<size_t>(n - 1)]; }
};

}  // namespace kelvor
