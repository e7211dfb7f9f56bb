// Screens 400 and 401 as the phone shows them: drawn with the bar through the phone layer's
// graphics, with the platform's fonts, the build's image pack and the English texts, at both
// orientations, in 2D, 3D and the arrow layout, with and without the next-turn picture, while
// driving and on arrival. Every text of the frame stands whole on the screen and inside its
// box, and no two texts overlap: read from the drawn-text log, where each text gives the cell
// it takes whether or not a clip cut it. Each frame goes to KELVOR_TEST_PNG_DIR.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guidance/NavStateRecord.h"
#include "navigation/screens/RemainingTimeWidget.h"
#include "platform/winapi/png/PngFile.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "tests/screens/GuidancePanelFixture.h"
#include "tests/support/TestPictures.h"
#include "tests/support/pack/PackDrawingServices.h"
#include "ui/images/ImageCache.h"
#include "ui/images/ImageCatalog.h"

namespace kelvor::screentest {
namespace {

using Screen = GuidancePanelScreen;

// The maneuver ahead: a left turn.
constexpr int32_t kTurnLeft = 1;
// The next-turn picture of the arrow layout.
constexpr int32_t kImageNextTurn = 220;

using test::pngPath;

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The fonts the phone's session makes: plain small, medium, large and huge, then bold small,
// medium and large.
std::unique_ptr<Font> platformFont(int32_t index) {
    const int32_t sizes[] = {Font::kSizeSmall, Font::kSizeMedium, Font::kSizeLarge,
                             Font::kSizeHuge};
    return WinFont::create(index < 4 ? 0 : Font::kBold, sizes[index % 4]);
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

bool overlap(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string describe(const DrawnText& t) {
    return "\"" + t.text + "\" at " + std::to_string(t.cell.left) + "," +
           std::to_string(t.cell.top) + "-" + std::to_string(t.cell.right) + "," +
           std::to_string(t.cell.bottom);
}

class FrameAt : public GuidancePanelFixture {
public:
    FrameAt(int32_t width, int32_t height)
        : GuidancePanelFixture(width, height, platformFont),
          width_(width),
          height_(height),
          pack_(KELVOR_RUNTIME_ROOT, width, height) {
        // The display's dots per inch: a VGA phone has twice a QVGA phone's.
        core.config.scale = kScale * std::min(width, height) / 240;
        EXPECT_TRUE(
            core.setTexts(fileText(std::string(KELVOR_SOURCE_DIR) + "/resources/texts/en.tsv")))
            << core.error();
        cache_.setLoader(&pack_);
        const ImageCatalog catalog(String(""), String(""));
        for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
            if (!catalog.nameOf(id).isNull()) core.images[id] = cache_.getImage(id, true);
        }
    }
    void TestBody() override {}

    // The screen shown with the drive's values: on the way, 1.7 km before a left turn with
    // 2.7 km and 3 minutes to go; or arrived.
    std::unique_ptr<GuidancePanelScreen> drive(int32_t id, bool arrived) {
        auto screen = shown(id);
        drive(*screen, arrived);
        return screen;
    }
    void drive(GuidancePanelScreen& screen, bool arrived) {
        NavStateRecord& state = session.displayState;
        state.setText(arrived ? String(u"You have arrived.") : String(u"Oak Street"));
        state.setRoadName(String(u"Elm Street"));
        state.setNextManeuverDistance(arrived ? 0 : 1700);
        state.setRemainingDistance(arrived ? 0 : 2700);
        state.setRemainingTime(arrived ? 0 : 180);
        state.setSpeed(500);
        state.setMarks(kTurnLeft, 0);
        state.setNextSignMark(kTurnLeft);
        screen.updateInstruments();
    }

    // Paints the frame as the canvas does, writes it and gives the texts it drew, each once:
    // a text drawn again in the same place is the same text.
    std::vector<DrawnText> paint(GuidancePanelScreen& screen, const std::string& name) {
        auto g = WinGraphics::create(nullptr, width_, height_, false);
        if (g == nullptr) {
            ADD_FAILURE() << "no back buffer";
            return {};
        }
        const uint64_t mark = DrawnTextLog::newest();
        // The canvas paints the screen, then its bar; both paint the bar's status strip.
        screen.paint(*g);
        screen.softKeyBar().paint(*g);
        g->flush();
        EXPECT_TRUE(writePng(pngPath(name),
                             std::span<const uint16_t>(
                                 g->pixels(), static_cast<size_t>(g->getRowStride()) * height_),
                             width_, height_, g->getRowStride()));
        std::vector<DrawnText> once;
        for (const DrawnText& t : DrawnTextLog::since(mark)) {
            const bool again = std::any_of(once.begin(), once.end(), [&](const DrawnText& o) {
                return o.text == t.text && o.cell.left == t.cell.left && o.cell.top == t.cell.top;
            });
            if (!again) once.push_back(t);
        }
        return once;
    }

private:
    int32_t width_;
    int32_t height_;
    PackDrawingServices pack_;
    ImageCache cache_;
};

// The texts a driver must read, each in one of its forms, were drawn; every text drawn stands
// whole on the screen; the bar's values stand in their halves of its strip, a jam's delay in
// the strip, and the map layout's distance and unit in its field box; no two texts overlap.
void expectReadable(const GuidancePanelScreen& screen, const std::vector<DrawnText>& drawn,
                    int32_t width, int32_t height,
                    const std::vector<std::vector<std::string>>& wanted) {
    for (const std::vector<std::string>& forms : wanted) {
        bool found = false;
        for (const DrawnText& t : drawn) {
            for (const std::string& form : forms) found |= t.text == form;
        }
        EXPECT_TRUE(found) << forms.front();
    }

    const Box whole{0, 0, width, height};
    const RemainingTimeWidget& strip =
        static_cast<const RemainingTimeWidget&>(*screen.instrument());
    const int32_t half = strip.left() + strip.dividerX() / 2;
    const Box stripBox{strip.left(), strip.top(), strip.right() + 1, strip.bottom() + 1};
    const GuidanceScreen::Layout& l = screen.layout();
    for (size_t i = 0; i < drawn.size(); ++i) {
        const DrawnText& t = drawn[i];
        EXPECT_TRUE(whole.holds(t.cell)) << describe(t);
        EXPECT_EQ(t.text.find("..."), std::string::npos) << describe(t);
        const bool bar = t.cell.top >= screen.softKeyBar().top();
        if (bar && t.text.find(" km") != std::string::npos) {
            EXPECT_TRUE((Box{strip.left(), strip.top(), half, strip.bottom() + 1}.holds(t.cell)))
                << describe(t);
        } else if (bar && t.text.rfind("00:", 0) == 0) {
            EXPECT_TRUE(
                (Box{half, strip.top(), strip.right() + 1, strip.bottom() + 1}.holds(t.cell)))
                << describe(t);
        } else if (t.text.ends_with(" min")) {
            EXPECT_TRUE(stripBox.holds(t.cell)) << describe(t);
        } else if (!screen.arrowLayout() && (t.text == "1.7" || t.text == "km")) {
            EXPECT_TRUE(
                (Box{l.boxX, l.boxY, l.boxX + l.boxWidth, l.boxY + l.boxHeight}.holds(t.cell)))
                << describe(t);
        }
        for (size_t j = i + 1; j < drawn.size(); ++j) {
            EXPECT_FALSE(overlap(t.cell, drawn[j].cell))
                << describe(t) << " and " << describe(drawn[j]);
        }
    }
}

struct Size {
    int32_t width;
    int32_t height;
};

struct View {
    const char* name;
    int32_t screen;
    int32_t dimension;
};

constexpr View kViews[] = {{"2d", 400, 0}, {"3d", 400, 1}, {"arrows", 401, 0}};

std::string frameName(const Size& size, const View& view) {
    return "guidance_text_" + std::to_string(size.width) + "x" + std::to_string(size.height) + "_" +
           view.name;
}

TEST(GuidanceFrameText, EveryTextStandsWholeInItsBoxAndNoneOverlapsAnother) {
    for (const Size& size : {Size{240, 320}, Size{320, 240}}) {
        for (const View& view : kViews) {
            for (const bool nextTurn : {true, false}) {
                for (const bool arrived : {false, true}) {
                    const std::string name = frameName(size, view) + (nextTurn ? "" : "_no220") +
                                             (arrived ? "_arrived" : "");
                    SCOPED_TRACE(name);
                    FrameAt f(size.width, size.height);
                    f.settings.dimension = view.dimension;
                    if (!nextTurn) f.core.images.erase(kImageNextTurn);
                    const auto screen = f.drive(view.screen, arrived);
                    const std::vector<DrawnText> drawn = f.paint(*screen, name);

                    // What the driver must read, each whole (the time's suffix gives way
                    // where the strip is too narrow for it).
                    std::vector<std::vector<std::string>> wanted = {
                        {arrived ? "You have arrived." : "Oak Street"}};
                    if (!arrived) {
                        wanted.push_back({"2.7 km"});
                        wanted.push_back({"00:03 left", "00:03"});
                        wanted.push_back({view.screen == 400 ? "km" : "1.7 km"});
                    }
                    expectReadable(*screen, drawn, size.width, size.height, wanted);
                }
            }
        }
    }
}

// With a jam ahead the strip shows its delay under the distance and the time left; the three
// stand apart inside the strip on the small screen as on the large one, whose bar is taller.
TEST(GuidanceFrameText, AJamsDelayStandsApartFromTheValuesInTheStrip) {
    for (const Size& size : {Size{240, 320}, Size{320, 240}, Size{480, 640}}) {
        for (const View& view : kViews) {
            const std::string name = frameName(size, view) + "_delay";
            SCOPED_TRACE(name);
            FrameAt f(size.width, size.height);
            f.settings.dimension = view.dimension;
            f.settings.online = true;
            f.session.trafficPoints = true;
            f.link.hasEvent = true;
            f.link.event = {2, 900, 6};
            auto screen = f.shown(view.screen);
            // The widgets find the current guidance screen through the core.
            f.core.components[view.screen] = screen.get();
            f.core.shown.push_back(screen.get());
            f.drive(*screen, false);
            const std::vector<DrawnText> drawn = f.paint(*screen, name);
            expectReadable(*screen, drawn, size.width, size.height,
                           {{"Oak Street"}, {"2.7 km"}, {"00:03 left", "00:03"}, {"+6 min"}});
        }
    }
}

}  // namespace
}  // namespace kelvor::screentest
