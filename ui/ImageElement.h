// An image centred in its bounds, framed like every element unless told otherwise.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "platform/Image.h"
#include "ui/UiElement.h"

namespace kelvor {

class ImageElement : public UiElement {
public:
    // At left, top, without background, sized by the image (setImage).
    ImageElement(NavigatorCore& owner, int32_t left, int32_t top, int32_t id,
                 const SharedRef<Image>& image);
    ~ImageElement() override;

    void paint(Graphics& graphics, bool highlighted) override;

    // The element takes the image's size + 1 each way; without an image it shrinks to its
    // left top point (width and height 0).
    virtual void setImage(const SharedRef<Image>& image);
    virtual void getImage(SharedRef<Image>& out) const { out = image_; }

    const SharedRef<Image>& image() const { return image_; }

private:
    SharedRef<Image> image_;
};

}  // namespace kelvor
