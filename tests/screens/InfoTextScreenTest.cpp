/*
 * Checks what the information screen draws: its text lines and where they stand, the optional
 * paragraph and the picture. A test fills in settings and images first, then calls make(), which
 * builds, initialises and shows the screen. Painting goes to a recorder, from which painted()
 * returns each text as text@x,y, while the picture tests read the recorded operations themselves.
 * The last test paints whole frames at the phone's sizes and checks the texts against each other.
 */
#include "screens/InfoTextScreen.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/screens/ScreenFixture.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/pack/PhoneFrame.h"

namespace kelvor::screentest {
namespace {

struct InfoFixture : ScreenFixture {
    explicit InfoFixture(const Prepare& prepare = nullptr, int32_t width = 240,
                         int32_t height = 320)
        : ScreenFixture(width, height, prepare) {
        // Each line is an id, a tab and the text. The screen puts the value in place of the
        // bracketed name, so 285 with 23410 is drawn as IMSI: 23410.
        EXPECT_TRUE(core.setTexts(
            "236\tIMEI: <imei_num>\n281\tVersion <version_num>\n283\tResources <resource_num>\n"
            "284\tId <rms_id_num>\n285\tIMSI: <imsi_num>\n288\tAbout the program.\n377\tBack\n"));
        // Off unless a test asks for it: the expected positions count on the lines standing alone.
        settings.aboutParagraph = false;
    }

    InfoTextScreen& make() {
        // A second call destroys the screen that an earlier reference points to.
        screen = std::make_unique<InfoTextScreen>(core, settings);
        screen->init();
        screen->show();
        return *screen;
    }
    // The texts drawn, in the text area's coordinates (the title left out).
    std::vector<std::string> painted(RecordingGraphics& g) {
        screen->paintBody(g);
        std::vector<std::string> texts;
        for (const std::string& text : drawnTexts(g, "drawString")) {
            if (text.rfind("KelvorNav@", 0) != 0) {
                texts.push_back(text);
            }
        }
        return texts;
    }

    // Declared in the derived part, so the screen is destroyed before the core and settings it was
    // built on.
    std::unique_ptr<InfoTextScreen> screen;
};

// The information font is 10 high: line 2 stands at 15, each further line 11 lower.
TEST(InfoTextScreenTest, LinesLeftOutMoveTheLinesUnderThemUp) {
    // With nothing left out the lines stand at 4, 15, 26, 37 and 48. Without the IMSI line,
    // whether for lack of an identity or by the flag, the IMEI moves from 48 to 37.
    const struct {
        const char* imsi;  // null: the device has none
        bool showImsi;
        bool showImei;
        std::vector<std::string> after;
    } cases[] = {
        {nullptr, true, true, {"IMEI: 3530@4,37"}},
        {"23410", true, true, {"IMSI: 23410@4,37", "IMEI: 3530@4,48"}},
        {"23410", false, true, {"IMEI: 3530@4,37"}},
        {"23410", true, false, {"IMSI: 23410@4,37"}},
    };
    for (const auto& c : cases) {
        InfoFixture f;
        f.settings.imsiText = c.imsi != nullptr ? String(c.imsi) : String();
        f.settings.imeiText = String("3530");
        f.settings.imsiLine = c.showImsi;
        f.settings.imeiLine = c.showImei;
        f.settings.id = 42;
        f.make();
        RecordingGraphics g(240, 320);
        std::vector<std::string> expected = {"Version 4.57.42.01.08@4,4", "Resources r1@4,15",
                                             "Id 42@4,26"};
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(f.painted(g), expected) << (c.imsi ? c.imsi : "-") << c.showImsi << c.showImei;
    }
}

TEST(InfoTextScreenTest, TheStoredIdIsTheWholeSixtyFourBitValue) {
    InfoFixture f;
    // Cut to 32 bits this value would read -1.
    f.settings.id = std::numeric_limits<int64_t>::max();
    InfoTextScreen& screen = f.make();
    EXPECT_EQ(FakeCore::quoted(screen.storedIdLine()), "\"Id 9223372036854775807\"");
}

TEST(InfoTextScreenTest, TheParagraphIsServerParameterSevenElseItsText) {
    for (const bool fromServer : {false, true}) {
        InfoFixture f;
        f.settings.aboutParagraph = true;
        if (fromServer) {
            f.settings.params[7] = String("From the server.");
        }
        InfoTextScreen& screen = f.make();
        ASSERT_NE(screen.paragraph(), nullptr);
        EXPECT_EQ(FakeCore::quoted(String(screen.paragraph()->getText(false))),
                  fromServer ? "\"From the server.\"" : "\"About the program.\"");
    }
    // The fixture's default leaves the paragraph off, and the screen then has none.
    InfoFixture f;
    EXPECT_EQ(f.make().paragraph(), nullptr);
}

TEST(InfoTextScreenTest, TheParagraphKeepsTwentyLines) {
    InfoFixture f;
    f.settings.aboutParagraph = true;
    std::string text;
    // Twenty-five short lines, p0 to p24, five more than are kept.
    for (int i = 0; i < 25; ++i) {
        text += "p" + std::to_string(i) + "\n";
    }
    f.settings.params[7] = String(text.c_str());
    InfoTextScreen& screen = f.make();
    ASSERT_NE(screen.paragraph(), nullptr);
    EXPECT_EQ(screen.paragraph()->lineCount(), 20);
}

TEST(InfoTextScreenTest, AShortTextCentresThePictureInTheSpareHeight) {
    InfoFixture f;
    f.core.images[0] = SharedRef<Image>(std::make_unique<FakeImage>(30, 20));
    InfoTextScreen& screen = f.make();
    RecordingGraphics g(240, 320);
    (void)f.painted(g);
    // The three lines end at 37; with the picture the content is 37 + 20 + 6 = 63, and the
    // picture moves down by half of what the viewport has to spare.
    const int32_t y = 37 + (screen.viewportHeight() - 63) / 2;
    // The picture is centred on the text width. A viewport 263 high would have 200 to spare, which
    // puts y at 37 + 100 = 137.
    const std::string op = "drawImage(30,20," + std::to_string(screen.textWidth() / 2) + "," +
                           std::to_string(y) + ",17)";
    int32_t found = 0;
    for (const std::string& drawn : g.ops()) {
        found += drawn.rfind(op + " ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(found, 1) << op;
}

// On a screen too low for the text and the picture, the picture waits below the view: it is
// drawn once the text is scrolled to it, not where nothing of it shows.
TEST(InfoTextScreenTest, ThePictureBelowTheViewIsDrawnOnceScrolledTo) {
    InfoFixture f(nullptr, 320, 90);
    f.core.images[0] = SharedRef<Image>(std::make_unique<FakeImage>(30, 20));
    InfoTextScreen& screen = f.make();
    // The lines end at 37 and the picture comes under them, so a viewport lower than that leaves
    // it out of view before scrolling.
    ASSERT_LT(screen.viewportHeight(), 37);
    const auto images = [](const RecordingGraphics& g) {
        int32_t count = 0;
        for (const std::string& drawn : g.ops()) {
            count += drawn.rfind("drawImage(30,20,", 0) == 0 ? 1 : 0;
        }
        return count;
    };
    RecordingGraphics top(320, 90);
    (void)f.painted(top);
    EXPECT_EQ(images(top), 0);
    // Scrolls until scrollDown returns false; the limit of 100 keeps the test from hanging if it
    // never does.
    for (int32_t i = 0; i < 100 && screen.scrollDown(1); ++i) {
    }
    RecordingGraphics bottom(320, 90);
    (void)f.painted(bottom);
    EXPECT_EQ(images(bottom), 1);
}

// The screen as the phone shows it, at each of the phone's sizes, with a phone's fifteen-digit
// identities and a stored id whose high half is set: every line whole on the screen and none
// over another.
TEST(InfoTextScreenTest, OnThePhoneEveryLineStandsWhole) {
    for (const phonetest::PhoneSize& size : phonetest::kPhoneSizes) {
        const std::string name = size.frameName("about");
        SCOPED_TRACE(name);
        // Declared before f, because the lambda given to f holds it by reference.
        phonetest::PhoneLook look(size.width, size.height);
        InfoFixture f([&](FakeCore& core) { look.apply(core); }, size.width, size.height);
        f.settings.resourceVersion = String("1.5c0ffee5");
        // This is 2^32 + 1: with the high half lost it would read 1, and the search for its digits
        // below would fail.
        f.settings.id = 4294967297;
        f.settings.imsiText = String("001010123456789");
        f.settings.imeiText = String("350123451234560");
        InfoTextScreen& screen = f.make();
        f.core.showScreen(&screen);
        const std::vector<DrawnText> drawn =
            phonetest::paintFrame(size.width, size.height, name, [&](Graphics& g) {
                // The bar is painted into the same frame, so its texts are checked together with
                // the screen's lines.
                screen.paint(g);
                f.canvas.barInUse()->paint(g);
            });
        phonetest::expectWholeAndApart(drawn, size.width, size.height);
        // The separator keeps digits from matching across two neighbouring texts, so a number
        // split over two of them is not found.
        std::string all;
        for (const DrawnText& t : drawn) {
            all += t.text + "|";
        }
        for (const char* digits : {"001010123456789", "350123451234560", "4294967297"}) {
            EXPECT_NE(all.find(digits), std::string::npos) << digits << " in " << all;
        }
    }
}

}  // namespace
}  // namespace kelvor::screentest
