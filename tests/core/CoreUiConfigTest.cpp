// The screens' colours as the core answers them from its colour table: readable text on every
// ground, a focus that stands out from the rows, disabled rows greyed, and a customization file
// that recolours a role.
#include "core/CoreUiConfig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/CustomizationDefaults.h"
#include "core/DeviceInfo.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "foundation/ByteStream.h"
#include "tests/core/ItemWriter.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/RecordingGraphics.h"
#include "ui/ListItem.h"
#include "ui/ListScreen.h"

namespace kelvor {
namespace {

using Colour = UiConfig::Colour;

// WCAG's relative luminance and contrast ratio of two 0xRRGGBB colours.
double luminance(int32_t rgb) {
    const auto channel = [rgb](int32_t shift) {
        const double c = ((rgb >> shift) & 0xFF) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

double contrast(int32_t a, int32_t b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isRealColour(int32_t value) { return value >= 0 && value <= 0xFFFFFF; }

// A colour as the 16-bit screen keeps it, widened back.
int32_t onScreen(int32_t rgb) {
    return RecordingGraphics::toRgb888(RecordingGraphics::toRgb565(rgb));
}

// Applies the items that writer holds to config.
void applyItems(CustomizationDefaults& config, const ItemWriter& writer) {
    const std::vector<uint8_t> bytes = writer.bytes();
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    while (stream.available() > 0) {
        int32_t item = 0;
        ASSERT_EQ(stream.readInt(item), ByteStream::kOk);
        ASSERT_TRUE(config.applyCustomizationItem(item, stream));
    }
}

class CoreUiConfigTest : public testing::Test {
protected:
    CoreUiConfig make() const { return CoreUiConfig(device, session, settings, config); }

    FakeSysServices services;
    FakeDeviceServices phone;
    CustomizationDefaults config;
    SessionConfig session{config};
    Settings settings{config, services, services, &phone};
    DeviceInfo device;
};

TEST_F(CoreUiConfigTest, TheBuiltInTableGivesRealGroundsAndAFocusThatStandsOut) {
    const CoreUiConfig ui = make();
    for (const Colour ground :
         {Colour::kScreenBackground, Colour::kItemBackground, Colour::kFocus, Colour::kTitle,
          Colour::kBar, Colour::kPopupBackground, Colour::kMenuBackground}) {
        SCOPED_TRACE(static_cast<int>(ground));
        EXPECT_TRUE(isRealColour(ui.colour(ground)));
    }
    EXPECT_NE(ui.colour(Colour::kFocus), ui.colour(Colour::kItemBackground));
    EXPECT_NE(ui.colour(Colour::kFocus), ui.colour(Colour::kScreenBackground));
    // The focused row is told apart by more than a shade.
    EXPECT_GE(contrast(ui.colour(Colour::kFocus), ui.colour(Colour::kItemBackground)), 1.2);
}

TEST_F(CoreUiConfigTest, EveryTextIsReadableOnTheGroundItIsDrawnOn) {
    const CoreUiConfig ui = make();
    const struct {
        const char* where;
        Colour text;
        Colour ground;
    } pairs[] = {
        {"title", Colour::kTitleText, Colour::kTitle},
        {"row", Colour::kItemText, Colour::kItemBackground},
        {"item on the screen", Colour::kItemText, Colour::kScreenBackground},
        {"focused row", Colour::kFocusText, Colour::kFocus},
        {"icon row", Colour::kRowText, Colour::kScreenBackground},
        {"highlighted icon row", Colour::kHighlightedRowText, Colour::kScreenBackground},
        {"focused highlighted icon row", Colour::kHighlightedRowText, Colour::kFocus},
        {"popup", Colour::kPopupText, Colour::kPopupBackground},
        {"menu", Colour::kMenuText, Colour::kMenuBackground},
        {"soft keys", Colour::kSoftKeyText, Colour::kBar},
        {"soft keys on the second bar", Colour::kSoftKeyText, Colour::kSecondBar},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.where);
        ASSERT_TRUE(isRealColour(ui.colour(p.text)));
        EXPECT_GE(contrast(ui.colour(p.text), ui.colour(p.ground)), 4.5);
    }
}

TEST_F(CoreUiConfigTest, ACustomizationFileRecoloursARoleAndNoneOnlyWhereItMeansNoFill) {
    ItemWriter w;
    w.int32(48).int32(0x00A000);                           // colour 12: the focus
    w.int32(36).int32(static_cast<int32_t>(0xFF000000u));  // colour 1: screen, "none"
    w.int32(35).int32(static_cast<int32_t>(0xFF000000u));  // colour 0: title, "none"
    applyItems(config, w);
    const CoreUiConfig ui = make();
    EXPECT_EQ(ui.colour(Colour::kFocus), 0x00A000);
    // The title may go unpainted (the screen shows through); the screen itself may not.
    EXPECT_EQ(ui.colour(Colour::kTitle), UiConfig::kNoColour);
    EXPECT_EQ(ui.colour(Colour::kScreenBackground), 0xFFFFFF);
}

// The real core with its packs, so the list below paints through its own configuration.
class CoreListPaintTest : public testing::Test {
protected:
    CoreListPaintTest() {
        for (const char* name : {"text_en.bin", "customization.bin"}) {
            std::ifstream in(std::string(KELVOR_RUNTIME_ROOT) + "/res/" + name, std::ios::binary);
            services.files().put(String((std::string("res/") + name).c_str()),
                                 std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        }
        core = std::make_unique<NavigatorCoreImpl>(phone, ComponentFactories::program(),
                                                   ResourceBundle::Makers{});
        core->init(services, 240, 320);
    }

    FakeSysServices services;
    FakeDeviceServices phone;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(CoreListPaintTest, TheFocusedRowTakesTheFocusColourAndADisabledRowIsGreyedNotLit) {
    const UiConfig& ui = core->uiConfig();
    ListScreen screen(*core, 50, 0);
    SharedRef<Image> noImage;
    auto* first = static_cast<ListItem*>(
        screen.appendItem(std::make_unique<ListItem>(screen, 1, noImage, 246, 1)));
    auto* second = static_cast<ListItem*>(
        screen.appendItem(std::make_unique<ListItem>(screen, 2, noImage, 246, 1)));
    ASSERT_TRUE(screen.setItemEnabled(2, false));
    screen.focusItem(first, false);
    screen.relayoutItems(false, false);
    RecordingGraphics g(240, 320);
    screen.paint(g);
    EXPECT_TRUE(g.writePngIfAsked("CoreListPaintTest"));

    // A point of each row's fill, right of its text, and one in its text's first cell.
    const auto rowFill = [&](const ListItem* row) {
        return g.rgbAt(screen.listWidth(false) - 20,
                       screen.listTop() + (row->top + row->bottom) / 2);
    };
    // The darkest pixel of the row: its text.
    const auto textCell = [&](const ListItem* row) {
        int32_t darkest = 0xFFFFFF;
        for (int32_t y = screen.listTop() + row->top + 2; y < screen.listTop() + row->bottom - 2;
             ++y) {
            for (int32_t x = row->boxX + 2; x < row->boxX + row->width() - 2; ++x) {
                if (luminance(g.rgbAt(x, y)) < luminance(darkest)) {
                    darkest = g.rgbAt(x, y);
                }
            }
        }
        return darkest;
    };
    EXPECT_EQ(rowFill(first), onScreen(ui.colour(Colour::kFocus)));
    EXPECT_NE(rowFill(second), onScreen(ui.colour(Colour::kFocus)));
    EXPECT_EQ(textCell(first), onScreen(ui.colour(Colour::kFocusText)));
    // Greyed: the disabled row's text is paler than an enabled row's, yet still drawn.
    const double enabledContrast = contrast(ui.colour(Colour::kItemText), rowFill(second));
    const double disabledContrast = contrast(textCell(second), rowFill(second));
    EXPECT_LT(disabledContrast, enabledContrast / 2);
    EXPECT_GT(disabledContrast, 1.1);
}

}  // namespace
}  // namespace kelvor
