// The platform's drawing: the window's back buffer and its repainting, fonts, and images made,
// decoded or loaded from the image folder. The screens, the painter and whatever shows a flag,
// a sign or a logo reach the screen through it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "foundation/String.h"

namespace kelvor {

class Font;
class Graphics;
class Image;

class DrawingServices {
public:
    virtual ~DrawingServices() = default;

    // The folder of the image files ("res/i/").
    virtual String GetImageResourcePath() = 0;

    // The window's back buffer, which the painter draws into.
    virtual Graphics* GetBackBuffer() = 0;
    virtual void RepaintAll() = 0;
    virtual void RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // Style bits and size codes as in Font.
    virtual std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) = 0;
    virtual std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) = 0;
    // The splash (kind 5) or background (kind 1) for the screen size, other kinds by the
    // image catalogue; null when nothing loads.
    virtual std::unique_ptr<Image> LoadSplashImage(int32_t kind) = 0;
    // Decodes PNG or BMP bytes; null when they do not decode. The caller, who knows its
    // buffer, cuts the encoded bytes out of it.
    virtual std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) = 0;
    // An image of width x height ARGB pixels (0xAARRGGBB; the alpha byte counts when hasAlpha);
    // null when pixels holds fewer than width x height or a side is not positive.
    virtual std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                         int32_t width, int32_t height,
                                                         bool hasAlpha) = 0;
    // A branded logo by number; null when it does not load.
    virtual std::unique_ptr<Image> LoadImage(int32_t id) = 0;
};

}  // namespace kelvor
