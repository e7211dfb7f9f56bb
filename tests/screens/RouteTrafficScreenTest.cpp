#include "screens/RouteTrafficScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/screens/RouteDataFixture.h"
#include "tests/support/pack/PhoneFrame.h"
#include "ui/CanvasPopup.h"
#include "ui/Command.h"
#include "ui/text/UiConfig.h"

namespace kelvor::screentest {
namespace {

struct TrafficFixture : RouteDataFixture {
    explicit TrafficFixture(const std::vector<RouteRecordWriter::Event>& events,
                            bool leftToRight = true, const Prepare& prepare = nullptr,
                            int32_t width = 240, int32_t height = 320)
        : RouteDataFixture(width, height, prepare),
          direction(core.config.leftToRight = leftToRight) {
        EXPECT_TRUE(textsSet);
        loadRoute(3500, events, 14 * 3600 + 5 * 60);
        // The vehicle has 3000 m left.
        helper.setRemainingDistance(3000);
        screen.setSize(width, height);
        screen.init();
        screen.refresh();
        screen.show();
    }
    std::vector<std::string> rowTexts() const {
        std::vector<std::string> texts;
        for (int32_t i = 0; i < screen.rowCount(); ++i) {
            WrappedText& text = const_cast<WrappedText&>(screen.rowText(i));
            std::string all;
            if (text.rewind()) {
                while (text.currentLine() < text.lineCount()) {
                    all += FakeCore::quoted(String(text.nextLineText()));
                }
            }
            texts.push_back(all);
        }
        return texts;
    }
    // The texts before the screen, which takes its title and command labels when made.
    bool textsSet = core.setTexts(
        "151\tAsking the server\n189\tTraffic\n307\tUpdated <update-time>\n308\tRoute\n"
        "328\tDelay on the route\n329\t<minutes> min\n377\tBack\n454\tUpdate route\n");
    // The text direction before the screen too.
    bool direction;
    RouteTrafficScreen screen{core, RouteTrafficScreen::kScreenId, &helper};
};

// Events further from the end than the vehicle lie behind it and are not listed; only the
// first listed event's delay is shown, and not when it is 0.
TEST(RouteTrafficScreenTest, EventsAheadAndTheFirstOnesDelay) {
    const struct {
        const char* name;
        std::vector<RouteRecordWriter::Event> events;
        std::vector<std::string> rows;
        bool delay;
    } cases[] = {
        {"the first listed has no delay, a later one's is never shown",
         {routeEvent(3200, 1, "Behind", 0, 9), routeEvent(2500, 2, "Jam", 1, 0),
          routeEvent(1000, 0, "Works", 0, 7)},
         {"\"Jam\"", "\"Works\""},
         false},
        {"the first listed has a delay",
         {routeEvent(2800, 2, "Jam", 0, 5), routeEvent(1000, 1, "Works", 0, 7)},
         {"\"Jam\"", "\"Works\""},
         true},
        {"all behind", {routeEvent(3400, 2, "Jam", 0, 5)}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TrafficFixture f(c.events);
        EXPECT_EQ(f.rowTexts(), c.rows);
        EXPECT_EQ(f.screen.delayShown(), c.delay);
        if (c.delay) {
            EXPECT_EQ(f.screen.delayText().lineCount(), 1);
        }
    }
}

TEST(RouteTrafficScreenTest, IconsUpdatedMarksAndTheHeader) {
    TrafficFixture f({routeEvent(2500, 2, "Jam", 1, 0), routeEvent(1000, 0, "Works", 2, 0)});
    ASSERT_EQ(f.screen.rowCount(), 2);
    ASSERT_NE(f.screen.rowIcon(0).get(), nullptr);
    EXPECT_EQ(f.screen.rowIcon(0)->getWidth(), 20);
    EXPECT_EQ(f.screen.rowIcon(1).get(), nullptr);
    EXPECT_TRUE(f.screen.rowUpdated(0));
    EXPECT_FALSE(f.screen.rowUpdated(1));  // bit 1 is not the mark
    EXPECT_EQ(FakeCore::quoted(String(f.screen.headerText())), "\"Updated 14:05\"");
}

// The contrast ratio of two colours (0xRRGGBB) as their relative luminances give it.
double contrast(int32_t a, int32_t b) {
    const auto luminance = [](int32_t rgb) {
        double sum = 0;
        const double weights[] = {0.2126, 0.7152, 0.0722};
        for (int32_t i = 0; i < 3; ++i) {
            const double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
            sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Under a dark title band with white title text the header's time stands out from the strip
// it is drawn on.
TEST(RouteTrafficScreenTest, TheHeaderIsReadableUnderADarkTitle) {
    TrafficFixture f({routeEvent(2500, 2, "Jam", 0, 0)});
    f.core.config.colours[UiConfig::Colour::kTitle] = 0x445054;
    f.core.config.colours[UiConfig::Colour::kTitleText] = 0xFFFFFF;
    RouteTrafficScreen screen(f.core, RouteTrafficScreen::kScreenId, &f.helper);
    screen.setSize(240, 320);
    screen.init();
    screen.refresh();
    screen.show();
    RecordingGraphics g(240, 320);
    screen.paintBody(g);
    const std::string drawn = "drawString(\"Updated 14:05\",";
    const auto op = std::find_if(g.ops().begin(), g.ops().end(),
                                 [&](const std::string& o) { return o.rfind(drawn, 0) == 0; });
    ASSERT_NE(op, g.ops().end()) << ::testing::PrintToString(g.ops());
    int32_t x = 0;
    int32_t y = 0;
    int32_t anchor = 0;
    int32_t ink = 0;
    int32_t tx = 0;
    int32_t ty = 0;
    ASSERT_EQ(std::sscanf(op->c_str() + drawn.size(), "%d,%d,%d) c=%x clip=%*d,%*d,%*d,%*d t=%d,%d",
                          &x, &y, &anchor, &ink, &tx, &ty),
              6)
        << *op;
    // The strip beside the text, at the height of its letters.
    const int32_t band = g.rgbAt(2, ty + y + 5);
    const int32_t letters = RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(ink));
    EXPECT_GE(contrast(letters, band), 4.5) << std::hex << letters << " on " << band;
}

// In the phone's fonts the header keeps the time of the update at every screen size: where the
// whole line does not fit in the header font, a smaller font takes it.
TEST(RouteTrafficScreenTest, TheHeaderKeepsTheTimeOnThePhone) {
    for (const phonetest::PhoneSize& size : phonetest::kPhoneSizes) {
        SCOPED_TRACE(size.frameName("traffic"));
        phonetest::PhoneLook look(size.width, size.height);
        TrafficFixture f(
            {routeEvent(2500, 2, "Jam", 0, 0)}, true, [&](FakeCore& core) { look.apply(core); },
            size.width, size.height);
        ASSERT_TRUE(
            f.core.setTexts("189\tTraffic on the route\n"
                            "307\tTraffic updated at <update-time>\n377\tBack\n"));
        f.screen.refresh();
        EXPECT_EQ(FakeCore::quoted(String(f.screen.headerText())), "\"Traffic updated at 14:05\"");
        const std::vector<DrawnText> drawn =
            phonetest::paintFrame(size.width, size.height, size.frameName("traffic"),
                                  [&](Graphics& g) { f.screen.paint(g); });
        const DrawnText* header = phonetest::find(drawn, "Traffic updated at 14:05");
        ASSERT_NE(header, nullptr);
        EXPECT_GE(header->cell.left, 0);
        EXPECT_LE(header->cell.right, size.width);
        EXPECT_GE(header->cell.top, f.screen.contentTop() - f.screen.headerStripHeight());
        EXPECT_LE(header->cell.bottom, f.screen.contentTop());
    }
}

// Left to right the icon stands at x 4 and the text W + 7 in; an event without an icon is
// indented by 3. Right to left the icon stands at the text width - 3 - W and the text ends at
// the other side.
TEST(RouteTrafficScreenTest, RowsInBothDirections) {
    for (const bool leftToRight : {true, false}) {
        SCOPED_TRACE(leftToRight);
        TrafficFixture f({routeEvent(2500, 2, "Jam", 0, 0), routeEvent(1000, 0, "Works", 0, 0)},
                         leftToRight);
        RecordingGraphics g(240, 320);
        f.screen.paintBody(g);
        std::vector<std::string> drawn;
        for (const std::string& op : g.ops()) {
            if (op.find(" t=5,") == std::string::npos) {
                continue;  // the title's and the header strip's
            }
            if (op.rfind("drawImage(", 0) == 0 || op.rfind("drawString(", 0) == 0) {
                drawn.push_back(op.substr(0, op.find(')') + 1));
            }
        }
        const int32_t w = f.screen.textWidth();
        if (leftToRight) {
            EXPECT_EQ(drawn, (std::vector<std::string>{"drawImage(20,8,4,4,20)",
                                                        "drawString(\"Jam\",27,3,20)",
                                                        "drawString(\"Works\",3,17,20)"}));
        } else {
            EXPECT_EQ(drawn,
                      (std::vector<std::string>{
                          "drawImage(20,8," + std::to_string(w - 23) + ",4,20)",
                          "drawString(\"Jam\"," + std::to_string(w - 27) + ",3,24)",
                          "drawString(\"Works\"," + std::to_string(w - 3) + ",17,24)"}));
        }
    }
}

TEST(RouteTrafficScreenTest, NoEventsShowTheModeTitle) {
    TrafficFixture f({});
    EXPECT_EQ(f.screen.rowCount(), 0);
    RecordingGraphics g(240, 320);
    f.screen.paintBody(g);
    std::vector<std::string> texts = drawnTexts(g, "drawString");
    // The title and the header strip's line come first.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "Route@0,0");
}

// An event text of 25 lines keeps 20.
TEST(RouteTrafficScreenTest, ALongTextIsCutToTwentyLines) {
    std::string text;
    for (int32_t i = 1; i <= 25; ++i) {
        text += "Line " + std::to_string(i) + "\n";
    }
    TrafficFixture f({routeEvent(2500, 2, text, 0, 0)});
    ASSERT_EQ(f.screen.rowCount(), 1);
    EXPECT_EQ(f.screen.rowText(0).lineCount(), 20);
}

// The update command asks for a new route and shows text 151 until the next refresh.
TEST(RouteTrafficScreenTest, TheUpdateCommandAsksAndShowsThePopup) {
    TrafficFixture f({});
    ASSERT_EQ(f.screen.commandCount(), 1);
    EXPECT_EQ(f.screen.commandAt(0), f.screen.updateCommand());
    EXPECT_EQ(f.screen.updateCommand()->type(), 9);
    EXPECT_EQ(FakeCore::quoted(f.screen.updateCommand()->label()), "\"Update route\"");
    EXPECT_EQ(f.screen.negativeCommand(), f.canvas.command(SysCanvas::kBack));
    f.core.calls.clear();
    f.screen.onCommand(f.screen.updateCommand());
    EXPECT_TRUE(f.screen.isPopupActive());
    f.screen.refresh();
    EXPECT_FALSE(f.screen.isPopupActive());
}

}  // namespace
}  // namespace kelvor::screentest
