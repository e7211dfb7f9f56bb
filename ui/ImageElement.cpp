/*
 * Shows one image as a UI element: setImage takes the image and sizes the element by it, and paint
 * centres the image in the current bounds before the base class paints over it.
 */
#include "ui/ImageElement.h"

#include "platform/Graphics.h"

namespace kelvor {

ImageElement::ImageElement(NavigatorCore& owner, int32_t left, int32_t top, int32_t id,
                           const SharedRef<Image>& image)
    : UiElement(owner, left, top, left, top, id) {
    flags_ = kNoBackground;
    setImage(image);
}

ImageElement::~ImageElement() = default;

void ImageElement::setImage(const SharedRef<Image>& image) {
    image_ = image;
    if (!image_) {
        width_ = 0;
        height_ = 0;
        right_ = left_;
        bottom_ = top_;
        return;
    }
    setWidth(image_->getWidth() + 1);
    setHeight(image_->getHeight() + 1);
}

void ImageElement::paint(Graphics& graphics, bool highlighted) {
    if (image_) {
        // The spare pixels are halved and rounded down, so a width one above the image's gives 1 /
        // 2 = 0 and the image starts at left_.
        const int32_t x = width_ > 0 ? left_ + (width_ - image_->getWidth()) / 2 : left_;
        const int32_t y = height_ > 0 ? top_ + (height_ - image_->getHeight()) / 2 : top_;
        graphics.drawImage(image_.get(), x, y, 0);
    }
    UiElement::paint(graphics, highlighted);
}

}  // namespace kelvor
