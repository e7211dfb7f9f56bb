/*
 * Checks that an element built around an image takes its size from that image, gives it up when
 * the image is removed, and paints the image centred in its box before the frame.
 */
#include "ui/ImageElement.h"

#include "tests/support/FakeImage.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <memory>

namespace kelvor {
namespace {

TEST(ImageElementTest, TakesTheImagesSizePlusOne) {
    FakeCore core;
    const SharedRef<Image> icon(std::make_unique<FakeImage>(10, 8));
    ImageElement element(core, 5, 7, 3, icon);
    EXPECT_EQ(element.flags(), UiElement::kNoBackground);
    EXPECT_EQ(element.width(), 11);
    EXPECT_EQ(element.height(), 9);
    // The right edge is the last pixel inside the box: 5 + 11 - 1 = 15.
    EXPECT_EQ(element.right(), 15);
    EXPECT_EQ(element.bottom(), 15);
    SharedRef<Image> out;
    element.getImage(out);
    EXPECT_EQ(out, icon);

    element.setImage(SharedRef<Image>());
    EXPECT_EQ(element.width(), 0);
    EXPECT_EQ(element.height(), 0);
    // Without an image the edges fall back to the position itself, not to one pixel before it.
    EXPECT_EQ(element.right(), 5);
    EXPECT_EQ(element.bottom(), 7);
}

TEST(ImageElementTest, PaintsTheImageCentredThenTheFrame) {
    FakeCore core;
    ImageElement element(core, 4, 4, 3, SharedRef<Image>(std::make_unique<FakeImage>(6, 3)));
    element.setWidth(12);
    element.setHeight(9);
    RecordingGraphics graphics(24, 20);
    element.paint(graphics, false);
    ASSERT_GE(graphics.ops().size(), 2u);
    const std::string first = graphics.ops()[0];
    // With 6 x 3 pixels in a 12 x 9 box at 4,4, the margins are 3 and 3, hence 7,7. The cut drops
    // the recorded colour and what follows it.
    EXPECT_EQ(first.substr(0, first.find(" c=")), "drawImage(6,3,7,7,0)");
    EXPECT_EQ(graphics.ops()[1].rfind("setColor", 0), 0u);  // the frame follows

    element.setImage(SharedRef<Image>());
    element.setFlag(UiElement::kNoFrame, true);
    RecordingGraphics empty(24, 20);
    element.paint(empty, false);
    EXPECT_TRUE(empty.ops().empty());
}

}  // namespace
}  // namespace kelvor
