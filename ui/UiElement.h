// A small rectangular widget that screens place freely (guidance screens, panels, application
// screens): bounds placed by anchor codes, flags, a hit test, a frame and a caption above it.
// TextElement and ImageElement add a text and an image.
#pragma once

#include <cstdint>

namespace kelvor {

class Graphics;
class NavigatorCore;
class String;

class UiElement {
public:
    // Flag bits. kNoFocus is the widget screens' own: the element cannot take the focus.
    static constexpr int32_t kNoFocus = 1;
    static constexpr int32_t kNoFrame = 2;
    static constexpr int32_t kNoBackground = 4;       // text elements
    static constexpr int32_t kInvertedHighlight = 8;  // text elements' frame
    // Placement codes of setPosition.
    static constexpr int32_t kLeftEdge = 0;
    static constexpr int32_t kHorizontalCentre = -1;
    static constexpr int32_t kRightEdge = -2;
    static constexpr int32_t kTopEdge = 10;
    static constexpr int32_t kVerticalCentre = -11;
    static constexpr int32_t kBottomEdge = -12;
    // Alignment codes of texts and captions; a positive value is an offset from the left edge.
    static constexpr int32_t kAlignStart = 0;
    static constexpr int32_t kAlignCentre = -1;
    static constexpr int32_t kAlignEnd = -2;
    // The core's font and the colour of captions.
    static constexpr int32_t kCaptionFont = 5;
    static constexpr int32_t kCaptionColour = 0x2B3B41;
    // The box style of the element's frame.
    static constexpr int32_t kFrameStyle = 4;

    // Zero bounds.
    UiElement(NavigatorCore& owner, int32_t id);
    // Inclusive bounds: width = right - left + 1, height = bottom - top + 1.
    UiElement(NavigatorCore& owner, int32_t left, int32_t top, int32_t right, int32_t bottom,
              int32_t id);
    virtual ~UiElement() = default;

    UiElement(const UiElement&) = delete;
    UiElement& operator=(const UiElement&) = delete;

    // Places one edge on value by a placement code; the opposite edge follows from the width
    // or height. Other codes change nothing.
    virtual void setPosition(int32_t value, int32_t code);
    virtual void setFlag(int32_t bits, bool on);
    // Whether the point lies inside the bounds (edges included).
    virtual bool contains(int32_t x, int32_t y) const;
    // The frame (unless kNoFrame), highlighted or not.
    virtual void paint(Graphics& graphics, bool highlighted);
    // Text above the element, its baseline two pixels above the top, placed by alignment.
    virtual void drawCaption(Graphics& graphics, const String& text, int32_t alignment);

    // The size with the left and top edges kept.
    void setWidth(int32_t width);
    void setHeight(int32_t height);

    NavigatorCore& owner() const { return owner_; }
    int32_t id() const { return id_; }
    int32_t flags() const { return flags_; }
    bool hasFlag(int32_t bits) const { return (flags_ & bits) != 0; }
    int32_t left() const { return left_; }
    int32_t top() const { return top_; }
    int32_t right() const { return right_; }
    int32_t bottom() const { return bottom_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    // Set by the owners: a hidden element is neither painted nor hit; a disabled one is
    // painted but neither hit nor focused; an unpainted one is hit but left out of the
    // screen's widget painting.
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isDisabled() const { return disabled_; }
    void setDisabled(bool disabled) { disabled_ = disabled; }
    bool isUnpainted() const { return unpainted_; }
    void setUnpainted(bool unpainted) { unpainted_ = unpainted; }

protected:
    NavigatorCore& owner_;
    int32_t id_;
    int32_t flags_ = 0;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool hidden_ = false;
    bool disabled_ = false;
    bool unpainted_ = false;
};

}  // namespace kelvor
