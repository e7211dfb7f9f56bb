#include "screens/Screen506.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/api/CommonScreenHandler.h"
#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "navigation/session/RoutePlanHandler.h"
#include "net/codec/RoutePlanAnswers.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/NetFakes.h"
#include "ui/HandlerBase.h"

namespace kelvor::screentest {
namespace {

class NoPlaces final : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class NoStoredPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

// The general handler's special pictures: those of the map, none for other ids.
class SpecialPictures final : public HandlerBase, public CommonScreenHandler {
public:
    explicit SpecialPictures(NavigatorCore& core) : HandlerBase(core, -1) {}
    void setMessage(ProgressCancelListener*, const String&, bool) override {}
    void setChoice(DialogListener*, const String&, bool, int32_t, int32_t, bool, Font*) override {}
    void setProgress(const String&, const StringList&, int32_t, int32_t) override {}
    void setText(const String&) override {}
    void setStatusText(const String&) override {}
    void askExit(const String&) override {}
    ProgressCancelListener* messageListener() const override { return nullptr; }
    void setFlag(uint8_t) override {}
    uint8_t flag() const override { return 0; }
    void getSpecialImage(SharedRef<Image>& out, int32_t id) override {
        const auto found = pictures.find(id);
        if (found != pictures.end()) {
            out = SharedRef<Image>(std::make_unique<FakeImage>(found->second[0], found->second[1]));
        }
    }

    // Width and height by picture id.
    std::map<int32_t, std::array<int32_t, 2>> pictures;
};

// The special pictures of the four flag bits: 80, 103, 141 and 102.
using Pictures = std::map<int32_t, std::array<int32_t, 2>>;

// The planning handler holds two alternatives; the second one, with the given flag byte and
// description, is previewed and the screen shown.
struct AlternativeFixture : ScreenFixture {
    AlternativeFixture(int32_t width, uint8_t flags, const std::string& description,
                       const Pictures& sizes)
        : ScreenFixture(width, 320) {
        EXPECT_TRUE(core.setTexts("198\tRoute\n377\tBack\n"));
        pictures.pictures = sizes;
        core.handlers[-1] = &pictures;
        RoutePlanAnswers::Plan plan;
        plan.alternatives.resize(2);
        for (int32_t i = 0; i < 2; ++i) {
            plan.alternatives[i].id = i + 1;
            plan.alternatives[i].name = "Route";
        }
        plan.alternatives[1].secondByte = flags;
        plan.alternatives[1].description = description;
        ByteStream out(4096);
        EXPECT_EQ(RoutePlanAnswers::write(out, plan), ByteStream::kOk);
        ByteStream in(out.readPointer(), out.available());
        handler.onAnswer(SharedRef<ServerMessage>(), RoutePlanHandler::kAnswerAlternatives, in,
                         in.available());
        EXPECT_EQ(handler.alternatives().size(), 2u);
        handler.previewAlternative(1);
        screen = std::make_unique<Screen506>(core, handler);
        screen->setSize(width, 320);
        screen->init();
        core.calls.clear();
        screen->show();
    }

    // The icons drawn, each as "WxH@x,y".
    std::vector<std::string> icons() {
        RecordingGraphics g(screen->width(), 320);
        screen->paintBody(g);
        std::vector<std::string> drawn;
        for (const std::string& op : g.ops()) {
            if (op.rfind("drawImage(", 0) != 0) {
                continue;
            }
            int w = 0, h = 0, x = 0, y = 0, anchor = 0;
            EXPECT_EQ(sscanf(op.c_str(), "drawImage(%d,%d,%d,%d,%d)", &w, &h, &x, &y, &anchor), 5)
                << op;
            EXPECT_EQ(anchor, 24) << op;
            drawn.push_back(std::to_string(w) + "x" + std::to_string(h) + "@" + std::to_string(x) +
                            "," + std::to_string(y));
        }
        return drawn;
    }
    bool called(const std::string& line) const {
        return std::find(core.calls.begin(), core.calls.end(), line) != core.calls.end();
    }
    // Where the first icon row lies under a description of a few lines.
    int32_t rowTop() const { return screen->viewportHeight() * 2 / 3; }

    SpecialPictures pictures{core};
    NoPlaces places;
    NoStoredPosition noStored;
    NavSession session{core.services, places, noStored};
    testing::TableConfigReader netConfig;
    RoutePlanHandler handler{
        NavigationHandler::Parts{core, session, settings, netConfig, places, 506}};
    std::unique_ptr<Screen506> screen;
};

std::string at(int32_t w, int32_t h, int32_t x, int32_t y) {
    return std::to_string(w) + "x" + std::to_string(h) + "@" + std::to_string(x) + "," +
           std::to_string(y);
}

const Pictures kSizes = {{80, {10, 20}}, {103, {11, 21}}, {141, {12, 22}}, {102, {13, 23}}};

// At display scale 96 the margin m is 4 and the text area starts 5 right of the screen's edge:
// the first icon's right edge (the screen's width - 8) is at width - 13 in the text area.
TEST(Screen506Test, EachFlagBitShowsItsPicture) {
    const struct {
        uint8_t flags;
        int32_t id;
    } cases[] = {{1, 80}, {2, 103}, {4, 141}, {8, 102}};
    for (const auto& c : cases) {
        AlternativeFixture f(240, c.flags, "Short", kSizes);
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FakeCore::quoted(f.screen->title()), "\"Route\"");
        EXPECT_EQ(f.screen->flags(), c.flags);
        for (const auto& [id, size] : kSizes) {
            EXPECT_EQ(f.called("getSpecialImage(" + std::to_string(id) + ")"), id == c.id) << id;
        }
        const auto size = kSizes.at(c.id);
        EXPECT_EQ(f.icons(), std::vector<std::string>{at(size[0], size[1], 227, f.rowTop())});
    }
}

// Four 40-wide icons fit a 240-wide screen in one row; on a 176-wide one the fourth would reach
// left of m and goes to a second row, the first icon's height + m lower.
TEST(Screen506Test, AllFourIconsWrapOnANarrowScreen) {
    const Pictures sizes = {{80, {40, 20}}, {103, {40, 30}}, {141, {40, 20}}, {102, {40, 20}}};
    {
        AlternativeFixture f(240, 15, "Short", sizes);
        const int32_t y = f.rowTop();
        EXPECT_EQ(f.icons(), (std::vector<std::string>{at(40, 20, 227, y), at(40, 30, 183, y),
                                                       at(40, 20, 139, y), at(40, 20, 95, y)}));
    }
    {
        AlternativeFixture f(176, 15, "Short", sizes);
        const int32_t y = f.rowTop();
        EXPECT_EQ(f.icons(),
                  (std::vector<std::string>{at(40, 20, 163, y), at(40, 30, 119, y),
                                            at(40, 20, 75, y), at(40, 20, 163, y + 24)}));
    }
}

// Picture 141 is missing: it takes no place, and the icon after it that does not fit moves down
// by the height of the last icon drawn (30) + m.
TEST(Screen506Test, AnAbsentIconBeforeOneThatWraps) {
    const Pictures sizes = {{80, {40, 20}}, {103, {40, 30}}, {102, {80, 10}}};
    AlternativeFixture f(176, 15, "Short", sizes);
    const int32_t y = f.rowTop();
    EXPECT_EQ(f.screen->icon(2).get(), nullptr);
    EXPECT_EQ(f.icons(), (std::vector<std::string>{at(40, 20, 163, y), at(40, 30, 119, y),
                                                   at(80, 10, 163, y + 34)}));
}

// The description is cut to 20 lines, drawn from (m, m) 11 apart (the text font is 12 high), and
// the icons then lie m under its last line rather than at two thirds of the viewport.
TEST(Screen506Test, TheDescriptionIsCutToTwentyLines) {
    std::string description;
    for (int32_t i = 1; i <= 30; ++i) {
        description += "Line " + std::to_string(i) + "\n";
    }
    AlternativeFixture f(240, 1, description, kSizes);
    ASSERT_NE(f.screen->description(), nullptr);
    EXPECT_EQ(f.screen->description()->lineCount(), 20);
    RecordingGraphics g(240, 320);
    f.screen->paintBody(g);
    std::vector<std::string> texts = drawnTexts(g, "drawString");
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [](const std::string& t) { return t.rfind("Line", 0) != 0; }),
                texts.end());
    ASSERT_EQ(texts.size(), 20u);
    EXPECT_EQ(texts.front(), "Line 1@4,4");
    // The last line is the formatter's: it holds the rest of the text.
    EXPECT_EQ(texts.back().substr(0, 8), "Line 20\n");
    EXPECT_EQ(texts.back().substr(texts.back().find('@')), "@4,213");
    const int32_t bottom = 4 + 20 * 11;
    ASSERT_GT(bottom + 4, f.rowTop());
    EXPECT_EQ(f.icons(), std::vector<std::string>{at(10, 20, 227, bottom + 4)});
}

}  // namespace
}  // namespace kelvor::screentest
