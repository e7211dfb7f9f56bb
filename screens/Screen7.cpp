/*
 * Wraps the help texts to the current width and paints them one below the other. layout turns the
 * text table into wrapped headings and descriptions, on refresh and on each size change, and
 * paintBody draws the stored result. A null heading marks a pair that is left out.
 */
#include "screens/Screen7.h"

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/session/NavigationSettings.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

struct Pair {
    int32_t heading;
    int32_t description;
    // Headings of the plain pairs end with a colon.
    bool colon;
};

// The order matters: layout ties entry 0 to the online configuration and to the application name,
// and entry 1 to the second help setting. Moving a pair means changing those index tests too.
constexpr Pair kTexts[Screen7::kPairs] = {
    {603, 604, false}, {606, 607, false}, {610, 598, true}, {494, 601, true},
    {611, 596, true},  {486, 600, true},  {525, 602, true},
};

}  // namespace

Screen7::Screen7(NavigatorCore& core, const NavigationSettings& settings)
    : ScrollTextScreen(core, kScreenId, core.textTable().getText(kTextTitle)), settings_(settings) {
    setMenuValue(kCommandStyle);
}

// The back command comes from the canvas, so it is taken off here and not deleted.
Screen7::~Screen7() { removeAllCommands(); }

void Screen7::init() {
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void Screen7::layout() {
    const UiConfig& config = owner_.uiConfig();
    TextFormatter& formatter = owner_.textFormatter();
    // kInset is twice kTextX: a text width of 240 wraps at 232, which leaves 4 pixels on either
    // side.
    const int32_t width = textWidth() - kInset;
    for (int32_t i = 0; i < kPairs; ++i) {
        // Each test lets the other indexes through, so pairs from 2 on are always shown.
        const bool shown = (i != 0 || settings_.onlineConfiguration()) &&
                           (i != 1 || settings_.helpEntry2Enabled());
        if (!shown) {
            // Both halves are cleared together, because paintBody tests the heading alone before
            // it dereferences the description.
            headings_[i].reset();
            descriptions_[i].reset();
            continue;
        }
        String heading = owner_.textTable().getText(kTexts[i].heading);
        if (kTexts[i].colon) {
            heading = String(heading, ":");
        }
        String description = owner_.textTable().getText(kTexts[i].description);
        if (i == 0) {
            description =
                TextTable::replaceTagInString(description, "<app_name>", config.applicationName());
        }
        headings_[i] = formatter.wrapNewText(heading.toSharedString(), ScreenFonts::text(config),
                                             kMaxLines, width);
        descriptions_[i] = formatter.wrapNewText(description.toSharedString(),
                                                 ScreenFonts::label(config), kMaxLines, width);
    }
}

void Screen7::refresh() { layout(); }

void Screen7::setSize(int32_t width, int32_t height) {
    // The base class takes the new size first, since layout wraps to textWidth().
    ScrollTextScreen::setSize(width, height);
    layout();
}

void Screen7::paintBody(Graphics& graphics) {
    // The known end serves the frame when beginTextPaint declines and no text is drawn.
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        const UiConfig& config = owner_.uiConfig();
        Font* textFont = ScreenFonts::text(config);
        // One line step, taken from the text font, serves headings and descriptions alike, though
        // descriptions use the label font. A font height of 16 gives 15.
        const int32_t h = (textFont != nullptr ? textFont->getHeight() : 0) - 1;
        graphics.setColor(textColour);
        int32_t y = 0;
        for (int32_t i = 0; i < kPairs; ++i) {
            if (headings_[i] == nullptr) {
                continue;
            }
            graphics.setFont(textFont);
            // The further h leaves a gap before the description, and the one below it a gap before
            // the next pair.
            y = paintText(*headings_[i], kTextX, y, h, false) + h;
            graphics.setFont(ScreenFonts::label(config));
            y = paintText(*descriptions_[i], kTextX, y, h, false) + h;
        }
        // The position after the last pair becomes the new text end for the frame.
        end = y;
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
