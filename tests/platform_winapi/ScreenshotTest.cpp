/*
 * Draws small patches into a window without a display and checks what the platform makes of the
 * changed frames: PNG files and lines in a frame log. Environment variables turn these outputs on,
 * so a test sets them before the blit that should be recorded. The pixels read back from a PNG are
 * compared with a copy of the frame buffer behind the window.
 */
#include <windows.h>

#include "platform/winapi/png/PngFile.h"
#include "platform/winapi/src/DeviceContext.h"
#include "platform/winapi/src/Screenshots.h"
#include "tests/platform_winapi/GdiSurface.h"
#include "tests/platform_winapi/MessageRecorder.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kelvor {
namespace {

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("KELVOR_HEADLESS", "1", 1);
        window_ = MessageRecorder::makeTopLevel();
        MessageRecorder::pump();
    }
    // The environment belongs to the whole process, so settings left behind would make later tests
    // record frames too.
    void TearDown() override {
        ::unsetenv("KELVOR_SHOTS_EVERY");
        ::unsetenv("KELVOR_SHOTS");
        ::unsetenv("KELVOR_FRAME_LOG");
        DestroyWindow(window_);
        MessageRecorder::pump();
    }
    void blit(uint16_t word, int x = 0, int y = 0) {
        GdiSurface patch(16, -16);
        patch.fillWords(word);
        const HDC dc = GetDC(window_);
        ASSERT_TRUE(BitBlt(dc, x, y, 16, 16, patch.dc(), 0, 0, SRCCOPY));
        ReleaseDC(window_, dc);
    }
    std::vector<uint16_t> frame() {
        const HDC dc = GetDC(window_);
        const auto context = DeviceContext::find(dc);
        std::vector<uint16_t> pixels;
        {
            FrameBuffer& buffer = *context->surface();
            // The pixels are copied under the buffer's lock, so no drawing can change them
            // halfway; the inner block ends the lock before the device context is released.
            std::lock_guard<std::mutex> lock(buffer.mutex());
            pixels.assign(buffer.pixels(), buffer.pixels() + buffer.width() * buffer.height());
        }
        ReleaseDC(window_, dc);
        return pixels;
    }
    std::vector<std::string> shots(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order. Once sorted, the later shot comes second,
        // which the test of changed frames relies on.
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDeviceFolder device_;
    HWND window_ = nullptr;
};

TEST_F(ScreenshotTest, APngOfTheFrameReadsBackAsTheSamePixels) {
    // Eight patches in different colours, the last at 140, 210, so all lie within the 240 by 320
    // frame.
    for (int i = 0; i < 8; ++i) {
        blit(static_cast<uint16_t>(0x1111 * i + 0x0843), i * 20, i * 30);
    }
    const std::string path = device_.path() + "/screen.png";
    ASSERT_TRUE(Screenshots::write(window_, path));
    std::vector<uint16_t> read;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(readPng(path, read, width, height));
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 320);
    EXPECT_EQ(read, frame());
    EXPECT_FALSE(Screenshots::write(nullptr, path));
}

TEST_F(ScreenshotTest, EveryChangedFrameIsWrittenOnceAndAnUnchangedOneNot) {
    const std::string folder = device_.path() + "/out/shots";
    ::setenv("KELVOR_SHOTS", folder.c_str(), 1);
    ::setenv("KELVOR_SHOTS_EVERY", "1", 1);
    blit(0xf800);
    ASSERT_EQ(shots(folder).size(), 1u);
    // The same patch again leaves the frame as it was, so no second file appears.
    blit(0xf800);
    EXPECT_EQ(shots(folder).size(), 1u);
    blit(0x001f);
    const auto names = shots(folder);
    ASSERT_EQ(names.size(), 2u);
    std::vector<uint16_t> read;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(readPng(folder + "/" + names[1], read, width, height));
    EXPECT_EQ(read, frame());
    EXPECT_EQ(read[0], 0x001f);
}

TEST_F(ScreenshotTest, TheFrameLogHasATimedLineForEachChangedFrame) {
    ::setenv("KELVOR_FRAME_LOG", "1", 1);
    // Of these three blits the second changes nothing, and the one after the variable is removed
    // is not logged, which leaves two lines.
    blit(0x07e0);
    blit(0x07e0);
    blit(0x001f, 20, 20);
    ::unsetenv("KELVOR_FRAME_LOG");
    blit(0xf800);
    std::ifstream log(device_.path() + "/log/frames");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    for (const std::string& line : lines) {
        // "2026-12-13 15:41:30.820\t0x..."
        ASSERT_GT(line.size(), 24u) << line;
        EXPECT_EQ(line[4], '-') << line;
        EXPECT_EQ(line[19], '.') << line;
        EXPECT_EQ(line[23], '\t') << line;
    }
}

}  // namespace
}  // namespace kelvor
