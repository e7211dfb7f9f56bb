// Screens as the phone shows them, for the tests that read what a person would read: the fonts
// the phone's session makes (through the phone layer), the pack's English texts and the build's
// images given to a FakeCore, a frame painted through the phone layer's graphics and written to
// KELVOR_TEST_PNG_DIR, and the texts it drew read back from the drawn-text log, where each
// text gives the whole cell it takes whether or not a clip or the screen's edge cut it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Font.h"
#include "platform/winapi/png/PngFile.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "tests/support/TestPictures.h"
#include "tests/support/pack/PackDrawingServices.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/images/ImageCache.h"
#include "ui/images/ImageCatalog.h"

namespace kelvor::phonetest {

// The fonts the phone's session makes, by the configuration's index: plain small, medium,
// large and huge, then bold small, medium and large.
inline std::unique_ptr<Font> platformFont(int32_t index) {
    const int32_t sizes[] = {Font::kSizeSmall, Font::kSizeMedium, Font::kSizeLarge,
                             Font::kSizeHuge};
    return WinFont::create(index < 4 ? 0 : Font::kBold, sizes[index % 4]);
}

// Gives a FakeCore's configuration the phone's fonts; the list rows take font 0 as the
// phone's configuration has them do. Call it before the canvas is set up, which keeps them.
inline void usePlatformFonts(FakeCore& core) {
    for (int32_t i = 0; i < UiConfig::kFontCount; ++i) {
        core.config.fonts[i] = platformFont(i);
    }
    core.config.itemFont = core.config.fonts[0].get();
}

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A screen size of the phone's; frameName gives the name of a frame painted at it
// (prefix_<width>x<height>).
struct PhoneSize {
    int32_t width;
    int32_t height;

    std::string frameName(const std::string& prefix) const {
        return prefix + "_" + std::to_string(width) + "x" + std::to_string(height);
    }
};
// The phone's four screen sizes, upright and held across.
inline constexpr PhoneSize kPhoneSizes[] = {{240, 320}, {320, 240}, {480, 640}, {640, 480}};

// The phone's look for a FakeCore: its fonts, the pack's English texts and every catalogue
// image of the build's pack at the screen's size. Make it before the core's fixture and apply
// it before the canvas is set up, which keeps the fonts and images it finds then.
class PhoneLook {
public:
    PhoneLook(int32_t width, int32_t height) : pack_(KELVOR_RUNTIME_ROOT, width, height) {
        cache_.setLoader(&pack_);
    }

    void apply(FakeCore& core) {
        usePlatformFonts(core);
        EXPECT_TRUE(
            core.setTexts(fileText(std::string(KELVOR_SOURCE_DIR) + "/resources/texts/en.tsv")))
            << core.error();
        const ImageCatalog catalog(String(""), String(""));
        for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
            if (!catalog.nameOf(id).isNull()) core.images[id] = cache_.getImage(id, true);
        }
    }

private:
    PackDrawingServices pack_;
    ImageCache cache_;
};

using test::pngPath;

// Paints a width x height frame through the phone layer's graphics, writes it as name.png and
// gives the texts it drew, each once: a text drawn again in the same place is the same text.
inline std::vector<DrawnText> paintFrame(int32_t width, int32_t height, const std::string& name,
                                         const std::function<void(Graphics&)>& paint) {
    auto g = WinGraphics::create(nullptr, width, height, false);
    if (g == nullptr) {
        ADD_FAILURE() << "no back buffer";
        return {};
    }
    const uint64_t mark = DrawnTextLog::newest();
    paint(*g);
    g->flush();
    EXPECT_TRUE(writePng(
        pngPath(name),
        std::span<const uint16_t>(g->pixels(), static_cast<size_t>(g->getRowStride()) * height),
        width, height, g->getRowStride()));
    std::vector<DrawnText> once;
    for (const DrawnText& t : DrawnTextLog::since(mark)) {
        const bool again = std::any_of(once.begin(), once.end(), [&](const DrawnText& o) {
            return o.text == t.text && o.cell.left == t.cell.left && o.cell.top == t.cell.top;
        });
        if (!again) once.push_back(t);
    }
    return once;
}

struct Box {
    int32_t left;
    int32_t top;
    int32_t right;  // exclusive
    int32_t bottom;
    bool holds(const RECT& r) const {
        return r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom;
    }
};

inline bool overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

inline std::string describe(const DrawnText& t) {
    return "\"" + t.text + "\" at " + std::to_string(t.cell.left) + "," +
           std::to_string(t.cell.top) + "-" + std::to_string(t.cell.right) + "," +
           std::to_string(t.cell.bottom);
}

// The first drawn text equal to text, or null.
inline const DrawnText* find(const std::vector<DrawnText>& drawn, const std::string& text) {
    for (const DrawnText& t : drawn) {
        if (t.text == text) return &t;
    }
    return nullptr;
}

// Every text lies whole on the screen, none was cut with "..." (but for the texts named in
// dotted, whose own wording ends in it), and no two overlap.
inline void expectWholeAndApart(const std::vector<DrawnText>& drawn, int32_t width, int32_t height,
                                const std::vector<std::string>& dotted = {}) {
    const Box screen{0, 0, width, height};
    for (size_t i = 0; i < drawn.size(); ++i) {
        const DrawnText& t = drawn[i];
        EXPECT_TRUE(screen.holds(t.cell)) << describe(t);
        if (std::find(dotted.begin(), dotted.end(), t.text) == dotted.end()) {
            EXPECT_EQ(t.text.find("..."), std::string::npos) << describe(t);
        }
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            EXPECT_FALSE(overlap(t.cell, drawn[j].cell))
                << describe(t) << " and " << describe(drawn[j]);
        }
    }
}

}  // namespace kelvor::phonetest
