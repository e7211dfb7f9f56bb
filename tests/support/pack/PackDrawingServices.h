// The phone layer's drawing over the image pack the build laid: a WinGraphics back buffer, the
// platform's fonts, images decoded by its PNG decoder, and catalogue images loaded from
// <root>/res/i/ by the image catalogue's paths (the splash and background in their screen-size
// variants first, as the phone does). Every catalogue id that did not load is noted, so a
// test can tell that a screen asked for a picture the pack does not hold.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>

#include "platform/DrawingServices.h"
#include "ui/images/ImageCatalog.h"

namespace kelvor {

class WinGraphics;

class PackDrawingServices final : public DrawingServices {
public:
    // Images from root (KELVOR_RUNTIME_ROOT for the build's pack); a back buffer of
    // width x height.
    PackDrawingServices(std::string root, int32_t width, int32_t height);
    ~PackDrawingServices() override;

    WinGraphics& backBuffer() { return *backBuffer_; }
    // Writes the back buffer as a PNG; false when it cannot.
    [[nodiscard]] bool writeBackBuffer(const std::string& path) const;
    // Catalogue ids asked of LoadSplashImage that gave no image.
    const std::set<int32_t>& missing() const { return missing_; }
    // Every catalogue id asked of LoadSplashImage.
    const std::set<int32_t>& asked() const { return asked_; }

    String GetImageResourcePath() override { return String("res/i/"); }
    Graphics* GetBackBuffer() override;
    void RepaintAll() override {}
    void RepaintRect(int32_t, int32_t, int32_t, int32_t) override {}
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override;
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override;
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override;
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override;
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override;
    std::unique_ptr<Image> LoadImage(int32_t id) override;

private:
    std::unique_ptr<Image> loadFile(const std::string& relative) const;

    std::string root_;
    int32_t width_;
    int32_t height_;
    std::unique_ptr<WinGraphics> backBuffer_;
    ImageCatalog catalog_{String("res/i/"), String(".png")};
    std::set<int32_t> missing_;
    std::set<int32_t> asked_;
};

}  // namespace kelvor
