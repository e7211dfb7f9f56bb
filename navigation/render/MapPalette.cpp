/*
 * Builds palettes from the display scale and fills in the day or night colours; forRenderer
 * constructs one, replaces two of its widths and then calls fill.
 */
#include "navigation/render/MapPalette.h"

namespace kelvor {

// The initialisers read the parameter displayScale, not the member of that name, which is set
// last.
MapPalette::MapPalette(int32_t kind, int32_t displayScale)
    : lineWidth(20),
      penWidth((20 * displayScale + 50) / 100),
      labelMargin(static_cast<int16_t>((displayScale + 5) / 10)),
      day(1),
      kind(kind),
      displayScale(displayScale) {}

MapPalette MapPalette::forRenderer(bool day, int32_t displayScale) {
    MapPalette palette(0, displayScale);
    palette.lineWidth = 40;
    palette.penWidth = (12 * displayScale + 50) / 100;
    palette.fill(day);
    return palette;
}

void MapPalette::fill(bool isDay) {
    day = isDay ? 1 : 0;
    if (isDay) {
        background = 0xF9F5EF;
        backgroundTint = 0x000000;
        markerColour = 0x00F0FF;
        markerOutline = 0x000000;
        styles[0] = {0x58617D, 0xBECDEF, 0};
        styles[1] = {0x587DD5, 0xBECDEF, 0};
        styles[2] = {0x888888, 0xFF3131, 0};
        styles[3] = {0xFFDD00, 0xFF7700, 0};
    } else {
        background = 0x003261;
        backgroundTint = 0xFFFFFF;
        markerColour = 0x44EE44;
        markerOutline = 0x000000;
        styles[0] = {0xF49A13, 0xBECDEF, 0};
        styles[1] = {0x2B77BB, 0x004E98, 0};
        styles[2] = {0x999999, 0xA109A1, 0};
        styles[3] = {0xFFDD00, 0xFF8800, 0};
    }
    // The assignments above replace whole styles and leave their width 0, so this must follow
    // them. S = 160 gives (1920 + 50) / 100 = 19.
    const auto width = static_cast<int16_t>((12 * displayScale + 50) / 100);
    for (Style& s : styles) {
        s.width = width;
    }
}

}  // namespace kelvor
