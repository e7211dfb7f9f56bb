// The screen check itself: a plain frame passes it, and each of its rules, broken once in that
// frame, gives its finding.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "apps/screencheck/FrameCheck.h"

namespace kelvor {
namespace {

constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 100;
constexpr COLORREF kDark = RGB(0x2b, 0x3b, 0x41);
constexpr COLORREF kWhite = RGB(0xff, 0xff, 0xff);
// This is the white of kWhite as a 16-bit pixel: texts note their colours as COLORREF, while the
// frame holds 565 pixels.
constexpr uint16_t kWhite565 = 0xffff;
constexpr uint16_t kMark565 = 0x0000;

// A frame of a small list screen: two rows, a label with its value beside it, a picture in its
// row, a white body.
struct Scene {
    ObservedGraphics::Frame frame;
    // Frame and log belong together: the first text logged has sequence 1, the next 2, and the
    // text calls in the frame point to texts by these numbers. A text must therefore be added to
    // both, as text() does.
    std::vector<DrawnText> log;
    FrameCheck::Rules rules;

    Scene() {
        frame.pixels.assign(static_cast<size_t>(kWidth) * kHeight, kWhite565);
        rules.width = kWidth;
        rules.height = kHeight;
        // A label named here needs its value beside it. "To:" has "Church Lane" in the same rows,
        // 4 to 20.
        rules.valued = {"To:"};
        const RECT list{0, 0, kWidth, 80};
        text("To:", RECT{4, 4, 24, 20}, list);
        text("Church Lane", RECT{28, 4, 90, 20}, list);
        text("Poplar Avenue", RECT{28, 24, 96, 40}, list);
        picture(RECT{4, 24, 20, 40}, RECT{0, 22, kWidth, 42});
    }

    // A text drawn dark on white, its ink inside its cell, alone in its drawing call.
    void text(const std::string& words, const RECT& cell, const RECT& clip, COLORREF colour = kDark,
              COLORREF under = kWhite) {
        DrawnText t;
        t.sequence = log.size() + 1;
        t.text = words;
        t.cell = cell;
        // The ink lies 1 pixel inside the cell at the sides and 3 at the top and bottom. "Poplar
        // Avenue" in 28,24-96,40 has its ink in 29,27-95,37, and the cases below are placed by
        // these numbers.
        t.ink = RECT{cell.left + 1, cell.top + 3, cell.right - 1, cell.bottom - 3};
        t.colour = colour;
        // One colour lies under the whole ink, with a count of 200. A second entry takes its share
        // of the sum of the counts.
        t.under = {{under, 200}};
        log.push_back(t);
        frame.texts.push_back(ObservedGraphics::TextCall{t.sequence, t.sequence, clip});
    }
    // Notes the part of the picture that its box lets through along with the whole picture and the
    // box, so a cut can be told from the difference. The log's size at this moment stands for the
    // order of drawing: texts with a sequence up to it came before the picture, later ones come
    // after.
    void picture(const RECT& whole, const RECT& box) {
        const RECT area{std::max(whole.left, box.left), std::max(whole.top, box.top),
                        std::min(whole.right, box.right), std::min(whole.bottom, box.bottom)};
        frame.pictures.push_back(ObservedGraphics::Picture{area, log.size(), true, whole, box});
    }
    // A scroll mark, with its pixels painted when shown.
    void mark(const RECT& area, bool shown) {
        // The triangle is noted even when it is not shown; only the pixels tell the two apart. The
        // area must lie within the screen, since the loop below writes without checking its
        // bounds.
        frame.triangles.push_back(ObservedGraphics::Triangle{area, kMark565});
        for (LONG y = area.top; shown && y < area.bottom; ++y) {
            for (LONG x = area.left; x < area.right; ++x) {
                frame.pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = kMark565;
            }
        }
    }

    // Builds a new check from the scene as it stands, so whatever spoils the scene has to come
    // first.
    std::vector<std::string> findings() const { return FrameCheck(frame, log, rules).findings(); }
};

TEST(FrameCheckTest, APlainFramePasses) {
    Scene scene;
    EXPECT_EQ(scene.findings(), std::vector<std::string>{});
}

TEST(FrameCheckTest, EachRuleBrokenOnceGivesItsFinding) {
    const RECT list{0, 0, kWidth, 80};
    struct Case {
        const char* rule;
        std::function<void(Scene&)> spoil;
        const char* finding;
    };
    const Case cases[] = {
        {"overlap",
         [&](Scene& s) {
             // Its ink, 31,31-89,41, meets the ink of "Poplar Avenue" in rows 31 to 37.
             s.text("Castle Road", RECT{30, 28, 90, 44}, list);
         },
         "over each other: \"Poplar Avenue\""},
        {"side cut",
         [&](Scene& s) {
             // The ink reaches to 97, but the clip ends at 90.
             s.text("Castle Road", RECT{40, 44, 98, 60}, RECT{0, 0, 90, 80});
         },
         "cut by its box at the side: \"Castle Road\""},
        {"row cut without a mark",
         [&](Scene& s) {
             // The ink runs from 73 to 87 and the view ends at 80, so half of the row is lost.
             s.text("Castle Road", RECT{4, 70, 60, 90}, list);
         },
         "a row cut at the view's edge without a scroll mark: \"Castle Road\""},
        {"row cut under a covered mark",
         [&](Scene& s) {
             s.text("Castle Road", RECT{4, 70, 60, 90}, list);
             // The mark is noted but its pixels stay white, as if something had been painted over
             // it, so it does not answer for the cut row.
             s.mark(RECT{90, 72, 98, 78}, false);
         },
         "a row cut at the view's edge without a scroll mark: \"Castle Road\""},
        {"rows beyond the view without a mark", [&](Scene& s) { s.rules.rowsBeyondView = true; },
         "rows outside the view without a scroll mark"},
        {"text under a picture",
         [&](Scene& s) {
             // Three texts are logged by now, so the picture counts as drawn after "Poplar
             // Avenue", the third, and it lies on that text's ink.
             s.picture(RECT{30, 26, 50, 38}, list);
         },
         "under a picture or fill drawn over it: \"Poplar Avenue\""},
        {"low contrast",
         [&](Scene& s) {
             s.text("Castle Road", RECT{4, 44, 60, 60}, list, kWhite, kWhite);
         },
         "too faint: 100% of its ink at 1.0:1: \"Castle Road\""},
        {"a title's foot past its band",
         [&](Scene& s) {
             s.text("Route summary", RECT{4, 44, 90, 60}, list, kWhite, kDark);
             // White ink over 4 white parts beside 200 dark ones: 4 of 204 is 1.96%, which the
             // finding gives as 1%. Even so small a share is reported.
             s.log.back().under.push_back({kWhite, 4});
         },
         "too faint: 1% of its ink at 1.0:1: \"Route summary\""},
        {"no colours noted under a text",
         [&](Scene& s) {
             s.text("Castle Road", RECT{4, 44, 60, 60}, list);
             s.log.back().under.clear();
         },
         "no colours noted under its ink: \"Castle Road\""},
        {"picture out of its element",
         [&](Scene& s) {
             // The box ends at 10 while the picture reaches to 20. The finding names the whole
             // picture, not the part that shows.
             s.picture(RECT{4, 50, 20, 66}, RECT{0, 44, 10, 64});
         },
         "a picture cut by its box at the side: 4,50-20,66"},
        {"picture off the screen",
         [&](Scene& s) {
             s.picture(RECT{4, 90, 20, 106}, RECT{0, 0, kWidth, kHeight});
         },
         "a picture off the screen: 4,90-20,106"},
        {"empty value", [&](Scene& s) { s.log[1].text = " "; },
         "a label without its value: \"To:\""},
        {"a label followed by the next label",
         [&](Scene& s) {
             // What follows "From" is itself a label that wants a value, so it cannot serve as the
             // value of "From".
             s.rules.valued.insert("From");
             s.text("From", RECT{4, 44, 40, 60}, list);
             s.text("To:", RECT{4, 64, 24, 78}, list);
         },
         "a label without its value: \"From\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Scene scene;
        c.spoil(scene);
        const std::vector<std::string> findings = scene.findings();
        // Only the first finding is compared, and only as far as the expected words go, so a
        // finding may say more after them. A scene without findings gives an empty string, which
        // shows up as a plain mismatch.
        EXPECT_EQ(
            findings.empty() ? std::string() : findings[0].substr(0, std::string(c.finding).size()),
            c.finding);
    }
}

// Grey text on white: about 3:1 is too faint to read on a phone in daylight, 4.6:1 is not.
TEST(FrameCheckTest, DotsOfTheProgramsOwnWordingAreNoCut) {
    const RECT list{0, 0, kWidth, 80};
    // The <1> stands for any text, so "Searching Ash Street..." counts as this wording. The check
    // keeps only a pointer to the set, so the set must outlive the scenes that use it.
    const std::set<std::string> wordings{"Calculating route...", "Searching <1>..."};
    const struct {
        const char* drawn;
        bool cut;
    } cases[] = {
        {"Calculating route...", false},
        {"route...", false},  // the wording's last line, wrapped
        {"Searching Ash Street...", false},
        {"Castle Ro...", true},
        {"ute...", true},  // not at a word's start
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn);
        Scene scene;
        scene.rules.wordings = &wordings;
        // The text has free rows and fits its clip, so its dots are the one thing in question.
        scene.text(c.drawn, RECT{4, 44, 96, 60}, list);
        const std::vector<std::string> findings = scene.findings();
        // Asks only whether the first finding is the one about dots.
        EXPECT_EQ(!findings.empty() && findings[0].rfind("ended with dots", 0) == 0, c.cut);
    }
}

TEST(FrameCheckTest, TextReadsFromFourAndAHalfToOne) {
    const struct {
        COLORREF grey;
        double about;
        bool faint;
    } cases[] = {{RGB(0x94, 0x94, 0x94), 3.0, true}, {RGB(0x75, 0x75, 0x75), 4.6, false}};
    // The two greys lie on either side of the limit of 4.5: 3.0 falls below it and 4.6 above.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.about);
        ASSERT_NEAR(FrameCheck::contrast(c.grey, kWhite), c.about, 0.05);
        Scene scene;
        scene.text("Castle Road", RECT{4, 44, 60, 60}, RECT{0, 0, kWidth, 80}, c.grey, kWhite);
        const std::vector<std::string> findings = scene.findings();
        // The ten characters are just "too faint:". The readable grey must give no finding at all,
        // since the start of any other one would differ from the empty string.
        EXPECT_EQ(findings.empty() ? std::string() : findings[0].substr(0, 10),
                  c.faint ? "too faint:" : "");
    }
}

// A row the view cuts is no finding where a scroll mark shows in the frame's pixels, nor is a
// picture of that row cut at the view's edge.
TEST(FrameCheckTest, AShownScrollMarkAnswersForRowsTheViewCuts) {
    Scene scene;
    const RECT list{0, 0, kWidth, 80};
    // The view ends at 80 and cuts both the text, whose ink reaches to 87, and its picture, which
    // reaches to 86. With rowsBeyondView set as well, one painted mark has to answer for all
    // three.
    scene.text("Castle Road", RECT{24, 70, 80, 90}, list);
    scene.picture(RECT{4, 70, 20, 86}, RECT{0, 60, kWidth, 80});
    scene.rules.rowsBeyondView = true;
    scene.mark(RECT{90, 72, 98, 78}, true);
    EXPECT_EQ(scene.findings(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kelvor
