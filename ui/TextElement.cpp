/*
 * Lays out and paints a framed box with an image beside wrapped text. The setters store the font,
 * image and alignment, wrap() breaks the text to the room these leave, and paint() draws the lines
 * held from the last wrap. Image and font therefore have to be in place before the text is set, as
 * setContent does for the image. Start and end are exchanged for right-to-left text when a value
 * is stored, so paint() works with plain left and right. setText turns the background on and
 * setImageFitted turns it off.
 */
#include "ui/TextElement.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/DrawingHelpers.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

int32_t heightOf(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

}  // namespace

TextElement::TextElement(NavigatorCore& owner, int32_t id, int32_t width, int32_t lines)
    : UiElement(owner, id), font_(owner.uiConfig().font(kCaptionFont)) {
    if (lines >= 1) {
        maxLines_ = lines;
        // With a font 12 high a line takes 13, so two lines give 2 * 13 + 6 = 32. That height
        // stays as the floor below which setContent does not shrink the element unless maxHeight
        // is smaller.
        setHeight(lineHeight() * lines + kPadding);
        minHeight_ = height_;
    }
    if (width > 0) {
        setWidth(width);
    }
}

TextElement::TextElement(NavigatorCore& owner, int32_t width, int32_t maxHeight, int32_t id,
                         const SharedRef<Image>& image, int32_t imageSide, const String& text,
                         int32_t alignment)
    : TextElement(owner, id, 0, 0) {
    setContent(width, maxHeight, image, imageSide, text, alignment);
}

TextElement::~TextElement() = default;

int32_t TextElement::lineHeight() const { return heightOf(font_) + 1; }

int32_t TextElement::sideForDirection(int32_t side) const {
    if (owner_.uiConfig().uiLeftToRight()) {
        return side;
    }
    return side == kImageAtStart ? kImageAtEnd : kImageAtStart;
}

void TextElement::setSize(int32_t width, int32_t height) {
    setWidth(width);
    setHeight(height);
    minHeight_ = height;
}

// Lines already wrapped keep their breaks, which were measured with the previous font, until the
// next wrap. The element does not delete the font.
void TextElement::setFont(Font* font) { font_ = font; }

void TextElement::setImage(const SharedRef<Image>& image, int32_t imageSide) {
    image_ = image;
    imageSide_ = sideForDirection(imageSide);
}

void TextElement::setImageById(int32_t imageId, int32_t imageSide, bool absolute) {
    owner_.getImageDefault(image_, imageId);
    imageSide_ = absolute ? imageSide : sideForDirection(imageSide);
}

void TextElement::setImageFitted(const SharedRef<Image>& image, bool fit) {
    image_ = image;
    setFlag(kNoBackground, true);
    wrap();
    if (fit) {
        setWidth(image_ ? image_->getWidth() : 0);
        setHeight(image_ ? image_->getHeight() : 0);
    }
}

void TextElement::setWidthAndText(int32_t width, const String& text, int32_t alignment) {
    setWidth(std::max(width, 0));
    setText(text, alignment);
}

void TextElement::setText(const String& text, int32_t alignment) {
    setFlag(kNoBackground, false);
    // Only the start and end values are exchanged; the centre value and a pixel offset pass
    // through unchanged.
    if (!owner_.uiConfig().uiLeftToRight()) {
        if (alignment == kAlignStart) {
            alignment = kAlignEnd;
        } else if (alignment == kAlignEnd) {
            alignment = kAlignStart;
        }
    }
    alignment_ = alignment;
    text_ = text;
    wrap();
}

// textArea starts as a negative allowance and becomes the usable width once width_ is added. With
// an image 20 wide and an alignment of 0 or less it is -12 - 26 = -38. At width 0 a text 50 wide
// sets the width to 88, which leaves 50 for the text. A positive alignment counts as the text's
// left offset, so it replaces the left padding and the image's share.
void TextElement::wrap() {
    // What the padding (and the image beside the text) take of the element's width.
    int32_t textArea = alignment_ > 0 ? -kPadding - alignment_ : -2 * kPadding;
    if (alignment_ <= 0 && image_) {
        textArea -= kPadding + imageWidth();
    }
    if (width_ == 0 && !text_.isNull()) {
        // Wide enough for the text on one line.
        setWidth(textWidth(font_, text_) - textArea);
    }
    if (width_ > 0) {
        textArea += width_;
    }
    wrapped_.setText(text_);
    (void)owner_.textFormatter().wrapText(wrapped_, font_, maxLines_, textArea + 2, true);
}

void TextElement::setContent(int32_t width, int32_t maxHeight, const SharedRef<Image>& image,
                             int32_t imageSide, const String& text, int32_t alignment) {
    const int32_t line = lineHeight();
    // The image is stored before the text because wrap() takes its width off the text area.
    imageSide_ = sideForDirection(imageSide);
    image_ = image;
    setWidthAndText(width, text, alignment);
    int32_t height = wrapped_.lineCount() * line;
    if (image_) {
        // The width is still 0 here when the text is null, as wrap() grows the element only for a
        // text that is not null.
        if (width_ < 1) {
            width_ = imageWidth() + kPadding;
        }
        height = std::max(height, image_->getHeight());
    } else if (height < 1) {
        height = line;
    }
    height += kPadding;
    if (minHeight_ > 0 && minHeight_ > height) {
        height = minHeight_;
    }
    // Applied last, so a positive maxHeight wins over the minimum height: a content height of 56
    // with a minimum of 60 and a maxHeight of 40 ends at 40.
    if (maxHeight > 0 && maxHeight < height) {
        height = maxHeight;
    }
    setWidth(width_);
    setHeight(height);
}

void TextElement::paint(Graphics& graphics, bool highlighted) {
    const UiConfig& config = owner_.uiConfig();
    const bool background = !hasFlag(kNoBackground);
    if (background) {
        graphics.setColor(config.colour(UiConfig::Colour::kFocus));
        graphics.fillRect(left_ + 1, top_ + 1, right_ - left_ - 1, bottom_ - top_ - 1);
    }
    // Pressed in: a highlighted element with a background moves one pixel right and down.
    const int32_t shift = highlighted && background ? 1 : 0;
    const int32_t x = left_ + shift;
    const int32_t y = top_ + shift;
    const int32_t padding = background ? kPadding : 0;
    int32_t areaStart = x + padding;
    int32_t areaEnd = x + width_ - padding;
    if (image_) {
        const int32_t imageWidth = image_->getWidth();
        const int32_t imageHeight = image_->getHeight();
        // An image as wide as the element or wider gives up the padding, so it starts at the
        // element's edge.
        if (imageWidth >= width_) {
            areaStart = x;
            areaEnd = x + width_;
        }
        const int32_t imageTop = imageHeight < height_ ? y + (height_ - imageHeight + 1) / 2 : y;
        if (imageSide_ == kImageAtStart) {
            graphics.drawImage(image_.get(), areaStart, imageTop, 0);
            areaStart += imageWidth + padding;
        } else {
            graphics.drawImage(image_.get(), areaEnd - imageWidth, imageTop, 0);
            areaEnd -= imageWidth + padding;
        }
    }
    if (wrapped_.rewind()) {
        graphics.setFont(font_);
        // On its own fill (the focus colour) the text takes the focus text colour pressed or
        // not: white on that light fill could not be read. Without a fill the element sits on
        // the dark bar and keeps white until pressed.
        graphics.setColor(highlighted || background ? config.colour(UiConfig::Colour::kFocusText)
                                                    : kTextColour);
        const int32_t line = lineHeight();
        int32_t lineX = areaStart;
        int32_t anchor = Graphics::kLeft | Graphics::kTop;
        if (alignment_ == kAlignEnd) {
            lineX = areaEnd;
            anchor = Graphics::kRight | Graphics::kTop;
        } else if (alignment_ == kAlignCentre) {
            lineX = (areaStart + areaEnd + 1) / 2;
            anchor = Graphics::kHCenter | Graphics::kTop;
        } else if (alignment_ > 0) {
            lineX = x + alignment_;
        }
        // Centres the block of lines: height 40 with two lines of 13 starts (40 - 26 + 1) / 2 = 7
        // below y. More lines than fit make the offset negative, so the block overhangs at top and
        // bottom.
        int32_t lineTop = y + (height_ - wrapped_.lineCount() * line + 1) / 2;
        while (wrapped_.drawNextLine(graphics, lineX, lineTop, anchor) != -1) {
            lineTop += line;
        }
    }
    if (!hasFlag(kNoFrame)) {
        // The flag inverts the frame's state. The frame uses the unshifted edges, so only the
        // content moves when pressed.
        const bool frameHighlight = highlighted != hasFlag(kInvertedHighlight);
        paintBox(graphics, config, left_, top_, right_, bottom_, kFrameStyle,
                 frameHighlight ? 1 : 0, UiConfig::kNoColour, UiConfig::kNoColour);
    }
}

}  // namespace kelvor
