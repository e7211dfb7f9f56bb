// One frame drawn by the phone layer's graphics (clear, 20 lines of medium text, 12 icons with
// alpha planes, a full-surface RGB565 copy, flush to the window) at two screen sizes, and the
// decoding of PNG icons.

#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "platform/wince/WinImage.h"

namespace {

using namespace kelvor;

// Every message gets the system's default handling: the benchmark draws by calling the graphics
// itself, not in answer to paint messages.
LRESULT CALLBACK plainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND benchWindow(int width, int height) {
    // A class name registers once per process, but BM_Frame runs for two sizes and may be called
    // again while the iteration count is chosen, so the flag outlives the call.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = plainProcedure;
        windowClass.lpszClassName = u"BenchWinGraphics";
        RegisterClassW(&windowClass);
        registered = true;
    }
    return CreateWindowExW(0, u"BenchWinGraphics", u"", WS_VISIBLE, 0, 0, width, height, nullptr,
                           nullptr, nullptr, nullptr);
}

void BM_Frame(benchmark::State& state) {
    ::setenv("KELVOR_HEADLESS", "1", 1);
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const HWND window = benchWindow(width, height);
    auto g = WinGraphics::create(window, width, height, true);
    auto font = WinFont::create(0, Font::kSizeMedium);
    std::vector<uint32_t> iconPixels(32 * 32);
    // The low byte of i * 7 becomes the alpha over one fixed colour: pixel 36 gets 252, pixel 37
    // wraps to 3. The 1024 pixels take each of the 256 alpha values four times.
    for (size_t i = 0; i < iconPixels.size(); ++i) {
        iconPixels[i] = static_cast<uint32_t>((i * 7) & 0xff) << 24 | 0x3080c0u;
    }
    auto icon = WinImage::fromPixels(iconPixels, 32, 32, true);
    std::vector<uint16_t> full(static_cast<size_t>(width) * height, 0x1234);
    if (!g || !font || !icon) {
        state.SkipWithError("no surface");
        return;
    }
    const char16_t line[] = u"Turn left into Main Street in 300 m";
    for (auto _ : state) {
        g->setColor(0xffffff);
        g->fillRect(0, 0, width, height);
        g->setFont(font.get());
        g->setColor(0x000000);
        // The step of height / 22 keeps all 20 lines on the surface: at height 320 it is 14, and
        // the last line starts at 4 + 19 * 14 = 270.
        for (int i = 0; i < 20; ++i) {
            g->drawChars(line, 0, 35, 4, 4 + i * (height / 22), Graphics::kLeft | Graphics::kTop);
        }
        // Four columns by three rows: at 240x320, icon 5 goes to column 1, row 1, at (60, 106).
        for (int i = 0; i < 12; ++i) {
            g->drawImage(icon.get(), (i % 4) * (width / 4), (i / 4) * (height / 3), 0);
        }
        g->drawRgb565(full, 0, width, 0, 0, width, height);
        g->flush();
        benchmark::ClobberMemory();
    }
    // The graphics were created on the window, so they are released before it is destroyed.
    g.reset();
    DestroyWindow(window);
}
BENCHMARK(BM_Frame)->Args({240, 320})->Args({480, 640})->Unit(benchmark::kMicrosecond);

void BM_DecodeIcon(benchmark::State& state) {
    // The files are read into memory before the timed loop, so that disk access stays out of the
    // result.
    std::vector<std::vector<uint8_t>> icons;
    for (const char* folder : {KELVOR_SOURCE_DIR "/resources/countries"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".png") {
                std::ifstream in(entry.path(), std::ios::binary);
                icons.emplace_back(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>());
            }
        }
    }
    if (icons.empty()) {
        state.SkipWithError("no icons");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        // One icon per iteration, in turn, so the time is an average over the icons; it includes
        // freeing the decoded image.
        auto image = WinImage::fromBytes(icons[i++ % icons.size()]);
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_DecodeIcon)->Unit(benchmark::kMicrosecond);

}  // namespace
