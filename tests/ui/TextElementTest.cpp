/*
 * Checks how an element computes its size from text, image and limits, and which drawing calls it
 * makes. Sizes follow from the fake core's font, 6 pixels per character and 13 per line, plus
 * fixed padding. Painting goes to a recorder whose log is compared up to the frame, with the frame
 * itself tested separately. The last tests cover fitted images and images fetched from the core by
 * id.
 */
#include "ui/TextElement.h"

#include "foundation/String.h"
#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace kelvor {
namespace {

// The core's font 5 of FakeUiConfig is 12 pixels high (lines of 13) with characters 6 wide.
SharedRef<Image> image(int32_t width, int32_t height) {
    return SharedRef<Image>(std::make_unique<FakeImage>(width, height));
}

// The op log up to the frame's first line (the frame's colour included: skin colour 76 when
// highlighted, else 69), without the colour, clip and
// translation that the drawing calls carry.
std::string opsBeforeFrame(const RecordingGraphics& graphics) {
    std::string out;
    for (const std::string& op : graphics.ops()) {
        if (op.rfind("drawLine", 0) == 0) {
            break;
        }
        // An entry without " c=" is kept whole, because find then returns npos and substr takes
        // everything.
        out += op.substr(0, op.find(" c=")) + "\n";
    }
    return out;
}

bool hasFrame(const RecordingGraphics& graphics) {
    // Needed beside opsBeforeFrame, which returns the complete log when no line was drawn and so
    // cannot report a missing frame.
    for (const std::string& op : graphics.ops()) {
        if (op.rfind("drawLine", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST(TextElementTest, SizeFollowsTextImageAndLimits) {
    const struct {
        const char* name;
        // A factory instead of an element, because the core is created after the table and some
        // cases need a second call after construction.
        std::function<std::unique_ptr<TextElement>(FakeCore&)> make;
        int32_t width;
        int32_t height;
        int32_t lines;
    } cases[] = {
        {"width 0 grows to the text + 12",
         [](FakeCore& core) {
             // Three characters of 6 make 18, and 12 of padding gives a width of 30; one line of
             // 13 plus 6 gives a height of 19.
             return std::make_unique<TextElement>(core, 0, 0, 1, SharedRef<Image>(), 1,
                                                  String("abc"), -1);
         },
         18 + 12, 13 + 6, 1},
        {"with an image: + image width + 6",
         [](FakeCore& core) {
             return std::make_unique<TextElement>(core, 0, 0, 1, image(10, 8), 1, String("abc"),
                                                  -1);
         },
         18 + 12 + 10 + 6, 13 + 6, 1},
        {"a taller image sets the height",
         [](FakeCore& core) {
             return std::make_unique<TextElement>(core, 0, 0, 1, image(10, 30), 1, String("abc"),
                                                  -1);
         },
         46, 30 + 6, 1},
        {"maximum height 0 does not limit",
         [](FakeCore& core) {
             return std::make_unique<TextElement>(core, 40, 0, 1, SharedRef<Image>(), 1,
                                                  String("aaaa bbbb cccc dddd"), -1);
         },
         40, 3 * 13 + 6, 3},
        {"a smaller maximum height wins",
         [](FakeCore& core) {
             // Three lines would need 3 * 13 + 6 = 45 pixels. The limit of 20 cuts the height
             // only; the wrapped text keeps its three lines.
             return std::make_unique<TextElement>(core, 40, 20, 1, SharedRef<Image>(), 1,
                                                  String("aaaa bbbb cccc dddd"), -1);
         },
         40, 20, 3},
        {"an offset alignment leaves the image out of the text's width",
         [](FakeCore& core) {
             // An alignment of 4 is an offset in pixels: 18 + 6 + 4 = 28, without the 16 that the
             // image adds in the second case.
             return std::make_unique<TextElement>(core, 0, 0, 1, image(10, 8), 1, String("abc"), 4);
         },
         18 + 6 + 4, 13 + 6, 1},
        {"no text and no image: one line high",
         [](FakeCore& core) {
             // With nothing to measure, the negative width ends as 0, but the height still holds
             // one line although the line count is 0.
             return std::make_unique<TextElement>(core, -5, 0, 1, SharedRef<Image>(), 1, String(),
                                                  -1);
         },
         0, 13 + 6, 0},
        {"no text: as wide as the image + 6",
         [](FakeCore& core) {
             // An image replaces the empty line as the measure: 8 + 6 = 14, which is less than the
             // 19 of an element with neither.
             return std::make_unique<TextElement>(core, 0, 0, 1, image(10, 8), 1, String(), -1);
         },
         16, 8 + 6, 0},
        {"lines set the height and the minimum height",
         [](FakeCore& core) {
             // The 2 is a minimum number of lines: one wrapped line still gets 2 * 13 + 6 = 32
             // pixels.
             auto element = std::make_unique<TextElement>(core, 1, 100, 2);
             element->setContent(100, 0, SharedRef<Image>(), 1, String("abc"), -1);
             return element;
         },
         100, 2 * 13 + 6, 1},
        {"a minimum height above 127 holds (no byte to wrap in)",
         [](FakeCore& core) {
             // Ten lines give 136, which a signed byte could not hold.
             auto element = std::make_unique<TextElement>(core, 1, 100, 10);
             element->setContent(100, 0, SharedRef<Image>(), 1, String("abc"), -1);
             return element;
         },
         100, 10 * 13 + 6, 1},
    };
    FakeCore core;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<TextElement> element = c.make(core);
        EXPECT_EQ(element->width(), c.width);
        EXPECT_EQ(element->height(), c.height);
        // Right and bottom are the last pixels inside the element, so a width of 0 puts right one
        // pixel before left.
        EXPECT_EQ(element->right(), element->left() + c.width - 1);
        EXPECT_EQ(element->bottom(), element->top() + c.height - 1);
        EXPECT_EQ(element->wrappedText().lineCount(), c.lines);
    }
}

TEST(TextElementTest, PaintsBackgroundImageTextAndFrame) {
    // The element covers 60 by 19 pixels from (10, 20), and the fill leaves one pixel on each side
    // for the frame. From left to right the image starts at 10 + 6 = 16 and the text at 16 + 10 +
    // 6 = 32. The last colour is the frame's: 0x45 is 69 and 0x4c is 76.
    const struct {
        const char* name;
        bool leftToRight;
        bool highlighted;
        bool background;
        const char* expected;
    } cases[] = {
        {"left to right: on its fill in the focus text colour", true, false, true,
         "setColor(0xffb924)\n"
         "fillRect(11,21,58,17)\n"
         "drawImage(10,8,16,26,0)\n"
         "setFont(kind=2,h=12)\n"
         "setColor(0x2b3b41)\n"
         "drawChars(\"ab\",32,23,20)\n"
         "setColor(0x650045)\n"},
        {"highlighted: pressed in, in the focus text colour", true, true, true,
         "setColor(0xffb924)\n"
         "fillRect(11,21,58,17)\n"
         "drawImage(10,8,17,27,0)\n"
         "setFont(kind=2,h=12)\n"
         "setColor(0x2b3b41)\n"
         "drawChars(\"ab\",33,24,20)\n"
         "setColor(0x65004c)\n"},
        {"right to left: the start is on the right", false, false, true,
         "setColor(0xffb924)\n"
         "fillRect(11,21,58,17)\n"
         "drawImage(10,8,54,26,0)\n"
         "setFont(kind=2,h=12)\n"
         "setColor(0x2b3b41)\n"
         "drawChars(\"ab\",48,23,24)\n"
         "setColor(0x650045)\n"},
        {"without a fill: white on the ground below", true, false, false,
         "drawImage(10,8,10,26,0)\n"
         "setFont(kind=2,h=12)\n"
         "setColor(0xffffff)\n"
         "drawChars(\"ab\",20,23,20)\n"
         "setColor(0x650045)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCore core;
        // Right to left mirrors the layout: the image starts at 70 - 6 - 10 = 54, and the text is
        // anchored by its right edge at 54 - 6 = 48.
        core.config.leftToRight = c.leftToRight;
        TextElement element(core, 60, 0, 1, image(10, 8), TextElement::kImageAtStart, String("ab"),
                            UiElement::kAlignStart);
        element.setPosition(10, UiElement::kLeftEdge);
        element.setPosition(20, UiElement::kTopEdge);
        // The expected vertical positions hold only for this height, so another one stops the test
        // here.
        ASSERT_EQ(element.height(), 19);
        // Without a fill the horizontal padding goes too: the image moves to 10 and the text to
        // 20, directly beside it.
        element.setFlag(UiElement::kNoBackground, !c.background);
        RecordingGraphics graphics(80, 50);
        // Highlighting shifts image and text by one pixel right and down, while the fill stays
        // where it is.
        element.paint(graphics, c.highlighted);
        EXPECT_EQ(opsBeforeFrame(graphics), c.expected);
        EXPECT_TRUE(hasFrame(graphics));
        EXPECT_TRUE(graphics.writePngIfAsked(
            std::string("TextElementTest_Paints_") + (c.leftToRight ? "ltr" : "rtl") +
            (c.highlighted ? "_highlighted" : "") + (c.background ? "" : "_nofill")));
    }
}

TEST(TextElementTest, AFittedImageHasNoBackgroundAndAnInvertedFrame) {
    FakeCore core;
    TextElement element(core, 1, 0, 0);
    element.setText(String("x"), UiElement::kAlignCentre);
    element.setImageFitted(image(20, 10), true);
    // Exactly the image's size: fitting drops the padding that the size cases above add around an
    // image.
    EXPECT_EQ(element.width(), 20);
    EXPECT_EQ(element.height(), 10);
    EXPECT_TRUE(element.hasFlag(UiElement::kNoBackground));
    element.setFlag(UiElement::kInvertedHighlight, true);
    RecordingGraphics graphics(40, 30);
    element.paint(graphics, true);
    // No fill and not pressed in. The text was wrapped for the padded area beside the image,
    // where it has no room. The highlighted element's frame is the plain one: inverted.
    EXPECT_EQ(opsBeforeFrame(graphics), "drawImage(20,10,0,0,0)\nsetColor(0x650045)\n");

    // Setting a text brings the background back.
    element.setText(String("x"), UiElement::kAlignCentre);
    EXPECT_FALSE(element.hasFlag(UiElement::kNoBackground));
}

TEST(TextElementTest, ImagesByIdComeFromTheCoreAndFollowTheReadingDirection) {
    FakeCore core;
    core.images[26] = image(4, 4);
    core.config.leftToRight = false;
    TextElement element(core, 1, 50, 1);
    // The last argument decides whether the side is kept as given. With false, start turns into
    // end under right to left reading; with true, it stays start.
    element.setImageById(26, TextElement::kImageAtStart, false);
    EXPECT_EQ(element.image(), core.images[26]);
    EXPECT_EQ(element.imageSide(), TextElement::kImageAtEnd);
    element.setImageById(26, TextElement::kImageAtStart, true);
    EXPECT_EQ(element.imageSide(), TextElement::kImageAtStart);
    // Without an image the side falls back to start, even though end is passed.
    element.setImage(SharedRef<Image>(), TextElement::kImageAtEnd);
    EXPECT_EQ(element.imageSide(), TextElement::kImageAtStart);
    // Both calls by id ask the core again, while setImage() does not involve it.
    EXPECT_EQ(core.callText(), "getImageDefault(26)\ngetImageDefault(26)\n");
}

}  // namespace
}  // namespace kelvor
