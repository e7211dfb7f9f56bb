// Draws and hit-tests the zoom scale that the map browse screen opens over the map: a vertical
// bar of 13 zoom levels with a "+" area above and a "-" area below, the current level filled,
// a selection frame with a pointer, and the captions "Street", "City" and "Country" beside
// levels 1, 5 and 11.
#pragma once

#include <array>
#include <cstdint>

#include "foundation/SharedString.h"

namespace kelvor {

class Graphics;
class NavigatorCore;
class ZoomLevelModel;

class PopupListPainter {
public:
    static constexpr int32_t kLevelCount = 13;
    static constexpr int32_t kCaptionFont = 5;
    static constexpr std::array<int32_t, 3> kCaptionTexts{352, 353, 354};
    static constexpr std::array<int32_t, 3> kCaptionLevels{1, 5, 11};
    // The scale's left edge inside the given area.
    static constexpr int32_t kLeft = 5;

    // Closed, nothing selected; the captions are read at layout.
    PopupListPainter(NavigatorCore& owner, const ZoomLevelModel& model);

    PopupListPainter(const PopupListPainter&) = delete;
    PopupListPainter& operator=(const PopupListPainter&) = delete;

    // Opens on the model's current level.
    void syncSelection();
    void close();
    // One level up or down, kept within 0..12; whether it moved.
    bool moveSelection(bool up);
    // The geometry for an area of the given height; x is kept for the screen.
    void layout(int32_t x, int32_t height) { layout(x, 0, height); }
    // The same for an area whose top is at y: the scale is centred in it.
    void layout(int32_t x, int32_t y, int32_t height);
    // Selects the level under the point (bar, "+" and "-" areas, captions); false for none.
    bool rowAt(int32_t x, int32_t y);
    // Only while open.
    void paint(Graphics& graphics);

    bool isOpen() const { return open_; }
    int32_t selectedLevel() const { return selected_; }
    int32_t firstLevel() const { return first_; }
    int32_t listTop() const { return listTop_; }
    int32_t barWidth() const { return barWidth_; }
    int32_t scrollAreaHeight() const { return scrollArea_; }
    int32_t scaleHeight() const { return scaleHeight_; }
    int32_t rowHeight() const { return rowHeight_; }
    int32_t captionWidth() const { return captionWidth_; }
    int32_t captionLineHeight() const { return captionLine_; }
    int32_t totalWidth() const { return totalWidth_; }
    int32_t x() const { return x_; }

private:
    int32_t captionTop(int32_t level) const;

    NavigatorCore& owner_;
    const ZoomLevelModel& model_;
    int32_t listTop_ = 0;
    int32_t barWidth_ = 0;
    int32_t scrollArea_ = 0;
    int32_t scaleHeight_ = 0;
    int32_t rowHeight_ = 1;
    int32_t x_ = 0;
    int32_t captionWidth_ = 0;
    int32_t captionLine_ = 0;
    int32_t totalWidth_ = 0;
    int32_t height_ = 0;
    int32_t selected_ = -1;
    int32_t first_ = -1;
    bool open_ = false;
    std::array<SharedString, 3> captions_;
};

}  // namespace kelvor
