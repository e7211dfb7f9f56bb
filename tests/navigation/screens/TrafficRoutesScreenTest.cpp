// Screen 408 over a traffic offer: its layout, the selection by keys and taps, the entries it
// fills (one alternative in both), the waiting text and the picture, right-to-left text, and an
// offer forgotten while the screen is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/TextTable.h"
#include "navigation/screens/TrafficRoutesScreen.h"
#include "navigation/session/TrafficRoutesController.h"
#include "net/codec/RouteAnswers.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "tests/navigation/session/RouteSessionFixture.h"
#include "tests/support/FixedWidthFont.h"
#include "tests/support/RecordingGraphics.h"

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

class TrafficRoutesScreenTest : public test::RouteSessionFixture {
protected:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 320;

    TrafficRoutesScreenTest() {
        EXPECT_TRUE(core.setTexts(std::string(kTexts) +
                                  "116\tNo alternatives\n139\tWaiting\n196\tTraffic\n376\tTake\n"));
        settings.online = true;
        routeSession.ensureHelper();
        offer = routeSession.helper()->trafficRoutes();
    }

    void offerRoutes(int32_t count, const char* first = "Alpha", const char* second = "Beta") {
        RouteAnswers::TrafficOffer o;
        o.setId = 1;
        o.alternatives = {{0, 11, 0, first, 1, {}}, {1, 12, 0, second, 0, {}}};
        o.alternatives.resize(static_cast<size_t>(count));
        const Bytes bytes =
            test::bytesOf([&](ByteStream& out) { return RouteAnswers::writeTrafficOffer(out, o); });
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        ASSERT_EQ(offer->readAlternatives(stream), ByteStream::kOk);
    }

    // A screen laid out at the size and filled from the offer.
    std::unique_ptr<TrafficRoutesScreen> shownScreen(int32_t width = kWidth,
                                                     int32_t height = kHeight) {
        auto screen = std::make_unique<TrafficRoutesScreen>(core, *offer);
        screen->init();
        screen->setSize(width, height);
        screen->refresh();
        return screen;
    }

    std::vector<std::string> paint(TrafficRoutesScreen& screen, int32_t width = kWidth,
                                   int32_t height = kHeight) {
        RecordingGraphics graphics(width, height);
        screen.paintBody(graphics);
        return graphics.ops();
    }

    static std::vector<std::string> opsWith(const std::vector<std::string>& ops,
                                            const std::string& part) {
        std::vector<std::string> out;
        std::copy_if(ops.begin(), ops.end(), std::back_inserter(out),
                     [&](const std::string& op) { return op.find(part) != std::string::npos; });
        return out;
    }

    // The texts of the painted lines, one after the other, without their spaces (a line break
    // falls between two words).
    static std::string drawnLetters(const std::vector<std::string>& ops) {
        std::string drawn;
        for (const std::string& op : opsWith(ops, "drawChars(\"")) {
            const size_t from = op.find('"') + 1;
            drawn += op.substr(from, op.find('"', from) - from);
        }
        return letters(drawn);
    }

    static std::string letters(std::string text) {
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        return text;
    }

    int32_t fontHeight() const { return core.config.defaultItemFont()->getHeight(); }

    TrafficRoutesController* offer = nullptr;
};

TEST_F(TrafficRoutesScreenTest, Layout) {
    offerRoutes(2);
    const auto screen = shownScreen();
    const int32_t bottom = 4 * fontHeight() + screen->contentTop() + 20;
    EXPECT_GT(screen->contentTop(), 0);
    EXPECT_EQ(screen->listBottom(), bottom);
    EXPECT_EQ(offer->pictureWidth(), kWidth);
    EXPECT_EQ(offer->pictureHeight(), kHeight - bottom);
    EXPECT_EQ(screen->pictureX(), kWidth / 2);
    EXPECT_EQ(screen->pictureY(), bottom + (kHeight - bottom) / 2);
    EXPECT_TRUE(offer->pictureRequest());
    EXPECT_EQ(screen->title(), String("Traffic"));
    ASSERT_NE(screen->ownCommand(), nullptr);
    EXPECT_EQ(screen->menuValue(), TrafficRoutesScreen::kCommandStyle);
}

// Both summaries stand whole at each of the phone's screen sizes, the one not selected too:
// each entry takes up to two lines, all of them above the picture area.
TEST_F(TrafficRoutesScreenTest, BothSummariesStandWholeAtEverySize) {
    const std::string first = "Route A: 2.1 km, 21 min, traffic events on route";
    const std::string second = "Route B: 2.2 km, 5 min, no traffic events on route";
    offerRoutes(2, first.c_str(), second.c_str());
    for (const auto& [width, height] :
         {std::pair{240, 320}, std::pair{320, 240}, std::pair{480, 640}, std::pair{640, 480}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const auto screen = shownScreen(width, height);
        std::string drawn;
        for (const std::string& op : opsWith(paint(*screen, width, height), "drawChars(\"")) {
            const size_t from = op.find('"') + 1;
            drawn += op.substr(from, op.find('"', from) - from);
            // The line's top (anchor TOP) and its font height lie above the picture area.
            const size_t comma = op.find(',', op.find(',', op.find('"', from)) + 1);
            EXPECT_LE(std::atoi(op.c_str() + comma + 1) + fontHeight(), screen->listBottom()) << op;
        }
        EXPECT_EQ(letters(drawn), letters(first + second));
    }
    // A summary that two lines cut in every font takes three, and so does the list's other entry.
    const std::string longer = first + ", 2 closures, 1 accident, 3 roadworks";
    offerRoutes(2, longer.c_str(), second.c_str());
    const auto screen = shownScreen();
    const std::vector<std::string> ops = paint(*screen);
    EXPECT_EQ(drawnLetters(ops), letters(longer + second));
    // The selection's box holds the selected entry's three lines.
    const std::string box = "fillRect(3," + std::to_string(screen->contentTop() + 3) + "," +
                            std::to_string(kWidth - 6) + "," +
                            std::to_string(3 * fontHeight() + 6) + ")";
    EXPECT_FALSE(opsWith(ops, box).empty()) << box;
    EXPECT_EQ(screen->listBottom(), 6 * fontHeight() + screen->contentTop() + 20);
}

// A summary that two lines of the list's font cut but two of a smaller font of its style hold:
// both entries take that font, in two lines each, whole.
TEST_F(TrafficRoutesScreenTest, ASummaryThatFitsOnlyInTheSmallerFontTakesIt) {
    // The list's font 16 high and 8 wide; the next smaller of its style 14 high and 5 wide.
    core.config.fonts[3] = std::make_unique<FixedWidthFont>(16, 8);
    core.config.fonts[2] = std::make_unique<FixedWidthFont>(14, 5);
    core.config.itemFont = core.config.fonts[3].get();
    const int32_t width = kWidth - 2 * TrafficRoutesScreen::kTextInset;
    // Words longer than two lines of the list's font, within two of the smaller one.
    std::string first;
    while (first.size() < static_cast<size_t>(2 * width / 8 + 8)) first += "jam ";
    first += "end";
    ASSERT_LT(first.size() + 8, static_cast<size_t>(2 * width / 5));
    offerRoutes(2, first.c_str(), "Beta");
    const auto screen = shownScreen();
    const std::vector<std::string> ops = paint(*screen);
    EXPECT_EQ(drawnLetters(ops), letters(first + "Beta"));
    EXPECT_FALSE(opsWith(ops, ",h=14)").empty());
    EXPECT_TRUE(opsWith(ops, ",h=16)").empty());
    // Two lines an entry, each entry as high as two of the list's font.
    EXPECT_EQ(screen->listBottom(), 4 * 16 + screen->contentTop() + 20);
}

TEST(TrafficRoutesScreenTitle, TheProgramsEnglishTitleNamesTheAlternatives) {
    // The title text is the screen's own: the network connection list has its own title.
    std::ifstream in(KELVOR_RUNTIME_ROOT "/res/text_en.bin", std::ios::binary);
    const Bytes pack((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TextTable texts;
    ASSERT_EQ(texts.load(pack.data(), static_cast<int32_t>(pack.size())), TextTable::kOk);
    const String title = texts.getText(TrafficRoutesScreen::kTitleText);
    EXPECT_EQ(std::u16string(title.chars(), static_cast<size_t>(title.length())),
              u"Alternative routes");
}

TEST_F(TrafficRoutesScreenTest, KeysStopAtTheEnds) {
    offerRoutes(2);
    const auto screen = shownScreen();
    const struct {
        bool down;
        int32_t phase;
        int32_t selected;
    } steps[] = {{false, 1, 0}, {true, 0, 0}, {true, 1, 1}, {true, 1, 1}, {false, 1, 0}};
    for (const auto& step : steps) {
        if (step.down) {
            screen->onDown(step.phase, 0);
        } else {
            screen->onUp(step.phase, 0);
        }
        EXPECT_EQ(screen->selected(), step.selected);
    }
    screen->onDown(1, 0);
    screen->onSelect(1, 0);
    EXPECT_EQ(offer->count(), 0);
    const auto* asked = dynamic_cast<const GuidanceRouteRequest*>(routeSession.requestHeld().get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->routeId(), 12);
}

TEST_F(TrafficRoutesScreenTest, Taps) {
    offerRoutes(2);
    const auto screen = shownScreen();
    (void)paint(*screen);
    const int32_t top = screen->contentTop();
    // Outside the list: at its top edge, at its bottom edge and below it.
    for (const int32_t y : {top, screen->listBottom(), kHeight - 5}) {
        SCOPED_TRACE(y);
        screen->pointerPressed(10, y);
        screen->pointerReleased(10, y);
        EXPECT_EQ(screen->selected(), 0);
        EXPECT_EQ(offer->count(), 2);
    }
    // A drag off the entry pressed and back picks; one that ends elsewhere does not.
    const int32_t second = screen->listBottom() - 3;
    screen->pointerPressed(10, top + 2);
    (void)screen->pointerDragged(10, second);
    screen->pointerReleased(10, second);
    EXPECT_EQ(screen->selected(), 1);
    EXPECT_EQ(offer->count(), 2);
    screen->pointerPressed(10, second);
    screen->pointerReleased(10, second);
    EXPECT_EQ(offer->count(), 0);
    const auto* asked = dynamic_cast<const GuidanceRouteRequest*>(routeSession.requestHeld().get());
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->routeId(), 12);
}

TEST_F(TrafficRoutesScreenTest, OneAlternativeFillsBothEntries) {
    offerRoutes(1);
    const auto screen = shownScreen();
    EXPECT_EQ(screen->summary(0), String("Alpha"));
    EXPECT_EQ(screen->summary(1), String("Alpha"));
    EXPECT_EQ(opsWith(paint(*screen), "drawChars(\"Alpha\"").size(), 2U);
}

TEST_F(TrafficRoutesScreenTest, WaitingTextUntilThePictureRequestFails) {
    offerRoutes(2);
    const auto screen = shownScreen();
    const std::string waiting = "drawString(\"Waiting\"," + std::to_string(screen->pictureX()) +
                                "," + std::to_string(screen->pictureY()) + ",65) c=0x8f9697";
    const auto drawn = opsWith(paint(*screen), "\"Waiting\"");
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_EQ(drawn[0].rfind(waiting, 0), 0U) << drawn[0];
    offer->onRequestFailed(offer->pictureRequest(), -1, String());
    EXPECT_TRUE(opsWith(paint(*screen), "\"Waiting\"").empty());

    // A picture of the selected alternative is drawn on the picture centre in its area.
    RouteAnswers::Package package;
    package.bytes = {1, 2, 3};
    answer(*offer, offer->pictureRequest(), 9, test::bytesOf([&](ByteStream& out) {
        return RouteAnswers::writePicture(out, 11, package);
    }));
    core.components[408] = screen.get();
    screen->refreshImages();
    EXPECT_TRUE(screen->hasPicture(0));
    EXPECT_FALSE(screen->hasPicture(1));
    const auto images = opsWith(paint(*screen), "drawImage(");
    ASSERT_EQ(images.size(), 1U);
    EXPECT_NE(images[0].find("," + std::to_string(screen->pictureX()) + "," +
                             std::to_string(screen->pictureY()) + ",3) "),
              std::string::npos)
        << images[0];
    EXPECT_NE(images[0].find("clip=0," + std::to_string(screen->listBottom()) + ","),
              std::string::npos)
        << images[0];
}

TEST_F(TrafficRoutesScreenTest, TextSides) {
    offerRoutes(2);
    for (const bool leftToRight : {true, false}) {
        SCOPED_TRACE(leftToRight);
        core.config.leftToRight = leftToRight;
        const auto screen = shownScreen();
        const auto drawn = opsWith(paint(*screen), "drawChars(\"Beta\"");
        ASSERT_EQ(drawn.size(), 1U);
        const std::string at = leftToRight ? ",6," : "," + std::to_string(kWidth - 6) + ",";
        const std::string anchor = leftToRight ? ",20)" : ",24)";
        EXPECT_NE(drawn[0].find(at), std::string::npos) << drawn[0];
        EXPECT_NE(drawn[0].find(anchor), std::string::npos) << drawn[0];
    }
}

TEST_F(TrafficRoutesScreenTest, AnOfferForgottenWhileShown) {
    offerRoutes(2);
    offer->setState(TrafficRoutesController::kStateDriving);
    const auto screen = shownScreen();
    (void)paint(*screen);
    offer->reset();
    screen->refresh();
    const auto ops = paint(*screen);
    for (const char* text : {"Alpha", "Beta", "Waiting"}) {
        EXPECT_TRUE(opsWith(ops, text).empty()) << text;
    }
    EXPECT_TRUE(opsWith(ops, "drawImage(").empty());
    core.calls.clear();
    screen->onSelect(1, 0);
    screen->pointerPressed(10, screen->contentTop() + 2);
    screen->pointerReleased(10, screen->contentTop() + 2);
    screen->onCommand(screen->ownCommand());
    EXPECT_TRUE(core.calls.empty());
}

}  // namespace
}  // namespace kelvor
