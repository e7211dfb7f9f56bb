// The platform's drawing for tests: fonts of fixed width, fake images made or decoded as the
// test says, scripted image loads by catalogue id and logo number, and records of what was
// asked. There is no back buffer, and repainting does nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <vector>

#include "foundation/String.h"
#include "platform/DrawingServices.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor {

class FakeDrawingServices final : public DrawingServices {
public:
    // Scripted answers.
    // Whether encoded image bytes decode, and the size of the images they give.
    bool imagesDecode = true;
    int32_t decodedWidth = 16;
    int32_t decodedHeight = 16;
    // Catalogue ids for which LoadSplashImage, and logo numbers for which LoadImage, give an
    // image: a 4 x 4 FakeImage whose pixels all hold the id.
    std::set<int32_t> splashImages;
    std::set<int32_t> logoImages;

    // Records.
    struct FontRequest {
        int32_t style;
        int32_t sizeCode;
    };
    std::vector<FontRequest> fontRequests;
    // Every id asked of LoadSplashImage and LoadImage, in order.
    std::vector<int32_t> splashLoads;
    std::vector<int32_t> logoLoads;
    int32_t imagesMade = 0;

    String GetImageResourcePath() override { return String("res/i/"); }
    // A surface of width x height for GetBackBuffer; none (null) until set.
    void setBackBuffer(int32_t width, int32_t height) {
        backBuffer = std::make_unique<RecordingGraphics>(width, height);
    }
    std::unique_ptr<RecordingGraphics> backBuffer;

    Graphics* GetBackBuffer() override { return backBuffer.get(); }
    void RepaintAll() override {}
    void RepaintRect(int32_t, int32_t, int32_t, int32_t) override {}
    // A FixedWidthFont of the style and size code, its height by FixedWidthFont::heightOfSize.
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override;
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override;
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override;
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override;
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override;
    std::unique_ptr<Image> LoadImage(int32_t id) override;
};

}  // namespace kelvor
