/*
 * Draws boxes and arrow heads from lines and points, and computes blends and gradients channel by
 * channel. paintBox works in two passes: one switch picks the outer frame's colour, a second adds
 * edges, corners or shadow, partly in the colour the first left set. It sets its own colours,
 * while the arrow heads draw in the colour already set on the Graphics. No box style fills its
 * interior; fillColor only colours lines.
 */
#include "ui/DrawingHelpers.h"

#include "platform/Graphics.h"
#include "ui/text/UiConfig.h"

#include <algorithm>

namespace kelvor {

namespace {

constexpr int32_t kWhite = 0xFFFFFF;

int32_t channel(int32_t colour, int32_t shift) { return (colour >> shift) & 0xFF; }

void point(Graphics& g, int32_t x, int32_t y) { g.drawLine(x, y, x, y); }

// The four lines of a frame whose corners are cut by two pixels, inset by `inset`.
void cutFrame(Graphics& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t inset) {
    // The line ends stay two pixels in whatever the inset: for a box from 0, 0 to 10, 10 the left
    // line runs from y 2 to 8 at inset 0 and at inset 1.
    g.drawLine(x1 + inset, y1 + 2, x1 + inset, y2 - 2);
    g.drawLine(x2 - inset, y1 + 2, x2 - inset, y2 - 2);
    g.drawLine(x1 + 2, y1 + inset, x2 - 2, y1 + inset);
    g.drawLine(x1 + 2, y2 - inset, x2 - 2, y2 - inset);
}

// The points just inside the cut corners.
void cornerPoints(Graphics& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    point(g, x1 + 1, y1 + 1);
    point(g, x2 - 1, y1 + 1);
    point(g, x1 + 1, y2 - 1);
    point(g, x2 - 1, y2 - 1);
}

}  // namespace

int32_t blendColor(int32_t weight, int32_t a, int32_t b) {
    if (weight <= 0) {
        return b;
    }
    weight = std::min(weight, 255);
    int32_t mixed = 0;
    for (const int32_t shift : {16, 8, 0}) {
        // The weights add up to 255 but the shift divides by 256, so two channels of 255 mix to
        // 254.
        mixed |= ((channel(a, shift) * weight + channel(b, shift) * (255 - weight)) >> 8) << shift;
    }
    return mixed;
}

void fillGradient(int32_t from, int32_t middle, int32_t to, int32_t split,
                  std::span<int32_t> buffer, int32_t count) {
    if (count < 1) {
        return;
    }
    if (buffer.size() < static_cast<size_t>(count)) {
        count = static_cast<int32_t>(buffer.size());
    }
    // The cap keeps the last entry for the second part: with count 10, split 4 gives parts of 4
    // and 6, split 20 gives 9 and 1.
    const int32_t first = split < 1 ? 0 : std::min(split, count - 1);
    const int32_t rest = count - first;
    // write ORs one channel at a time into an entry, so the entries must start at zero.
    std::fill(buffer.begin(), buffer.begin() + count, 0);
    // Channels in 1/1024 steps; 511 rounds each entry as it is written. A part without
    // entries computes no step.
    const auto write = [&](int32_t index, int64_t value, int32_t shift) {
        buffer[static_cast<size_t>(index)] |=
            static_cast<int32_t>(std::clamp<int64_t>((value + 511) >> 10, 0, 255)) << shift;
    };
    for (const int32_t shift : {16, 8, 0}) {
        int64_t value = int64_t{channel(from, shift)} * 1024;
        if (first > 0) {
            // From 200 to 100 over 4 entries the step is 25600, giving 200, 175, 150 and 125; the
            // 100 becomes the first entry of the second part.
            const int64_t step = (value - int64_t{channel(middle, shift)} * 1024) / first;
            for (int32_t k = 0; k < first; ++k) {
                write(k, value - k * step, shift);
            }
            value -= first * step;
        }
        // Dividing by rest, not rest - 1, puts the end colour one step past the last entry.
        const int64_t step = (value - int64_t{channel(to, shift)} * 1024) / rest;
        for (int32_t k = 0; k < rest; ++k) {
            write(first + k, value - k * step, shift);
        }
    }
}

void paintBox(Graphics& graphics, const UiConfig& config, int32_t x1, int32_t y1, int32_t x2,
              int32_t y2, int32_t style, int32_t highlight, int32_t fillColor, int32_t frameColor) {
    const bool lit = highlight > 0;
    const bool fillGiven = fillColor != UiConfig::kNoColour;
    const bool frameGiven = frameColor != UiConfig::kNoColour;
    // Style 2 takes the given colours for its frame and its shadow: the frame colour when
    // highlighted, the fill colour when not.
    const auto skinOrGiven = [&](int32_t litSkin, int32_t plainSkin) {
        if (lit) {
            return frameGiven ? frameColor : config.skinColour(litSkin);
        }
        return fillGiven ? fillColor : config.skinColour(plainSkin);
    };
    int32_t frame = UiConfig::kNoColour;
    switch (style) {
        case 0:
            frame = kBoxFrame;
            break;
        case 1:
            frame = config.skinColour(80);
            break;
        case 2:
            frame = skinOrGiven(70, 65);
            break;
        case 4:
            frame = config.skinColour(lit ? 76 : 69);
            break;
        default:
            break;
    }
    if (frame != UiConfig::kNoColour) {
        graphics.setColor(frame);
        cutFrame(graphics, x1, y1, x2, y2, 0);
    }
    switch (style) {
        case 0:
            // The frame colour is still set here, so the points match the frame; they must come
            // before the edge colour is chosen.
            cornerPoints(graphics, x1, y1, x2, y2);
            if (highlight > 0) {
                // Raised: light top and right edges inside the frame.
                graphics.setColor(kBoxEdge);
                graphics.drawLine(x1 + 2, y1 + 1, x2 - 2, y1 + 1);
                graphics.drawLine(x1 + 2, y1 + 2, x2 - 2, y1 + 2);
                graphics.drawLine(x2 - 1, y1 + 2, x2 - 1, y2 - 2);
                graphics.drawLine(x2 - 2, y1 + 2, x2 - 2, y2 - 2);
            } else if (highlight < 0) {
                // Sunken: top, bottom and left inner edges.
                graphics.setColor(kBoxEdge);
                graphics.drawLine(x1 + 2, y1 + 1, x2 - 2, y1 + 1);
                graphics.drawLine(x1 + 2, y2 - 1, x2 - 2, y2 - 1);
                graphics.drawLine(x1 + 1, y1 + 2, x1 + 1, y2 - 2);
            }
            break;
        case 2:
            graphics.setColor(skinOrGiven(76, 69));
            // Covers the frame's bottom line except for one pixel at each end, so it must follow
            // cutFrame.
            graphics.drawLine(x1 + 3, y2, x2 - 3, y2);
            point(graphics, x1 + 1, y2 - 1);
            point(graphics, x2 - 1, y2 - 1);
            break;
        case 3:
            // Works from the inside out: the outline three pixels in, white lines at the bottom
            // and right two in, then frames at insets 1 and 0.
            graphics.setColor(kBoxInnerOutline);
            graphics.drawRect(x1 + 3, y1 + 3, x2 - x1 - 6, y2 - y1 - 6);
            graphics.setColor(kWhite);
            graphics.drawLine(x1 + 2, y2 - 2, x2 - 2, y2 - 2);
            graphics.drawLine(x2 - 2, y1 + 2, x2 - 2, y2 - 2);
            // A highlight of 2 or more wins over a given fill colour and makes both frames the
            // same dark colour; a highlight of 1 changes nothing in this style.
            graphics.setColor(highlight >= 2 ? kBoxDarkEdge
                                             : (fillGiven ? fillColor : kBoxInnerFrame));
            cutFrame(graphics, x1, y1, x2, y2, 1);
            graphics.setColor(kBoxDarkEdge);
            cutFrame(graphics, x1, y1, x2, y2, 0);
            cornerPoints(graphics, x1, y1, x2, y2);
            break;
        case 4:
            cornerPoints(graphics, x1, y1, x2, y2);
            // The shadow is shorter than the frame's bottom line, which rounds its ends.
            graphics.drawLine(x1 + 3, y2 + 1, x2 - 3, y2 + 1);
            break;
        default:
            break;
    }
}

void paintArrowHead(Graphics& graphics, int32_t x, int32_t y, int32_t size, int32_t direction) {
    // Sizes 6 and 7 both give 3: four rows of 7, 5, 3 and 1 pixels, the widest centred on x, y.
    const int32_t h = size / 2;
    const int32_t sign = (direction & 1) != 0 ? -1 : 1;
    for (int32_t k = 0; k <= h; ++k) {
        const int32_t half = h - k;
        if (direction < 3) {
            graphics.drawLine(x - half, y + sign * k, x + half, y + sign * k);
        } else {
            graphics.drawLine(x + sign * k, y - half, x + sign * k, y + half);
        }
    }
}

void paintArrowHeadOutline(Graphics& graphics, int32_t x, int32_t y, int32_t size,
                           int32_t direction) {
    const int32_t h = size / 2;
    // The base line is drawn outside the loop, so a negative h must leave before it.
    if (h < 0) {
        return;
    }
    const int32_t sign = (direction & 1) != 0 ? -1 : 1;
    const bool vertical = direction < 3;
    if (vertical) {
        graphics.drawLine(x - h - 1, y - sign, x + h + 1, y - sign);
    } else {
        graphics.drawLine(x - sign, y - h - 1, x - sign, y + h + 1);
    }
    for (int32_t k = 0; k <= h; ++k) {
        // For size 7 the points close in from 4 pixels off the axis to 1 beside the tip; nothing
        // is drawn beyond the tip.
        const int32_t half = h - k + 1;
        if (vertical) {
            point(graphics, x - half, y + sign * k);
            point(graphics, x + half, y + sign * k);
        } else {
            point(graphics, x + sign * k, y - half);
            point(graphics, x + sign * k, y + half);
        }
    }
}

}  // namespace kelvor
