// A box with an optional image and a word-wrapped text, like a button: the text elements of
// guidance screens, panels and application screens.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"
#include "ui/UiElement.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Font;

class TextElement : public UiElement {
public:
    // The image side that means the start side (the left with left-to-right text).
    static constexpr int32_t kImageAtStart = 1;
    static constexpr int32_t kImageAtEnd = 0;
    // Lines when none are given.
    static constexpr int32_t kDefaultMaxLines = 3;
    // Space around the text and the image.
    static constexpr int32_t kPadding = 6;
    // The text colour of an element without a background when not highlighted.
    static constexpr int32_t kTextColour = 0xFFFFFF;

    // Font 5 of the core, no image, centred text, image at the start. With lines of 1 or
    // more the height (and the minimum height) fits that many lines, which become the line
    // limit; else the limit is kDefaultMaxLines and the height 0. A positive width is taken.
    TextElement(NavigatorCore& owner, int32_t id, int32_t width, int32_t lines);
    // The same without lines, then setContent.
    TextElement(NavigatorCore& owner, int32_t width, int32_t maxHeight, int32_t id,
                const SharedRef<Image>& image, int32_t imageSide, const String& text,
                int32_t alignment);
    ~TextElement() override;

    void paint(Graphics& graphics, bool highlighted) override;

    // Width, height and minimum height.
    virtual void setSize(int32_t width, int32_t height);
    // Image, text and size at once: the size fits the wrapped text and the image, within
    // maxHeight when it is positive.
    virtual void setContent(int32_t width, int32_t maxHeight, const SharedRef<Image>& image,
                            int32_t imageSide, const String& text, int32_t alignment);
    // The image drawn without background; with fit the element takes the image's size.
    virtual void setImageFitted(const SharedRef<Image>& image, bool fit);
    // The image of the core's image cache; the side as given when absolute, else mirrored
    // with right-to-left text.
    virtual void setImageById(int32_t imageId, int32_t imageSide, bool absolute);
    // The side is mirrored with right-to-left text.
    virtual void setImage(const SharedRef<Image>& image, int32_t imageSide);
    // A negative width counts as 0; then setText.
    virtual void setWidthAndText(int32_t width, const String& text, int32_t alignment);
    // Wraps the text into the element; with width 0 the element first grows to hold the text
    // on one line. The alignment is mirrored with right-to-left text.
    virtual void setText(const String& text, int32_t alignment);
    virtual void setFont(Font* font);

    Font* font() const { return font_; }
    const WrappedText& wrappedText() const { return wrapped_; }
    const SharedRef<Image>& image() const { return image_; }
    int32_t minHeight() const { return minHeight_; }
    int32_t maxLines() const { return maxLines_; }
    int32_t alignment() const { return alignment_; }
    int32_t imageSide() const { return imageSide_; }

private:
    int32_t lineHeight() const;
    int32_t imageWidth() const { return image_ ? image_->getWidth() : 0; }
    // The side for the reading direction: start and end exchange with right-to-left text.
    int32_t sideForDirection(int32_t side) const;
    // Lays the held text out for the element's width, alignment and image.
    void wrap();

    Font* font_;
    WrappedText wrapped_;
    // The text as given, kept to wrap it again.
    String text_;
    SharedRef<Image> image_;
    int32_t minHeight_ = 0;
    int32_t maxLines_ = kDefaultMaxLines;
    int32_t alignment_ = kAlignCentre;
    int32_t imageSide_ = kImageAtStart;
};

}  // namespace kelvor
