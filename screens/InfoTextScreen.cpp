/*
 * Builds up to five lines of text, an optional paragraph and a picture, and paints them from top
 * to bottom in a scrolling frame. init gathers the texts once and keeps them in logical order;
 * wrapLines and wrapParagraph turn them into rows, and setSize repeats the wrapping from the same
 * stored texts. The display-order strings are made beside them for the accessors and take no part
 * in painting. paintBody stacks what is present and hands the height it reached to paintFrame.
 */
#include "screens/InfoTextScreen.h"

#include <string>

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

InfoTextScreen::InfoTextScreen(NavigatorCore& core, const NavigationSettings& settings)
    : ScrollTextScreen(core, kScreenId, core.uiConfig().applicationName()), settings_(settings) {
    setMenuValue(kCommandStyle);
    setScreenFont(ScreenFonts::information(core.uiConfig()));
}

InfoTextScreen::~InfoTextScreen() { removeAllCommands(); }

String InfoTextScreen::textOf(int32_t textId, const char* tag, const String& value) const {
    return TextTable::replaceTagInString(owner_.textTable().getText(textId), tag,
                                         value.isNull() ? String(u"") : value);
}

// Null stays null, which is how the accessors tell that a line is left out. The result must not be
// fed to the wrapping, which starts from logical order.
String InfoTextScreen::displayOf(const String& text) const {
    return text.isNull() ? String()
                         : String(owner_.textFormatter().toDisplayOrder(text.toSharedString()));
}

void InfoTextScreen::init() {
    backgroundColour = kBackground;
    lineTexts_[0] = textOf(kTextVersion, "<version_num>", settings_.versionText());
    lineTexts_[1] = textOf(kTextResources, "<resource_num>", settings_.resourceVersionText());
    lineTexts_[2] =
        textOf(kTextStoredId, "<rms_id_num>", String(std::to_string(settings_.storedId()).c_str()));
    // An identity line needs both its setting and a non-null value. Otherwise its text is null,
    // wrapLines leaves its rows null and paintBody passes over it without a gap.
    const String imsi = settings_.imsi();
    lineTexts_[3] =
        settings_.showImsi() && !imsi.isNull() ? textOf(kTextImsi, "<imsi_num>", imsi) : String();
    const String imei = settings_.imei();
    lineTexts_[4] =
        settings_.showImei() && !imei.isNull() ? textOf(kTextImei, "<imei_num>", imei) : String();
    version_ = displayOf(lineTexts_[0]);
    resources_ = displayOf(lineTexts_[1]);
    storedId_ = displayOf(lineTexts_[2]);
    subscriber_ = displayOf(lineTexts_[3]);
    device_ = displayOf(lineTexts_[4]);
    wrapLines();
    if (settings_.aboutParagraphEnabled()) {
        // The server's text wins whenever it is not null, so an empty one still replaces the
        // built-in paragraph.
        paragraphText_ = settings_.serverParam(kParamParagraph);
        if (paragraphText_.isNull()) {
            paragraphText_ = owner_.textTable().getText(kTextParagraph);
        }
        wrapParagraph();
    }
    getImage(image_, kAboutImage);
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

// The identities run to fifteen digits: on a narrow screen such a line breaks after its label,
// as the paragraph's lines do, instead of running past the frame.
void InfoTextScreen::wrapLines() {
    for (size_t i = 0; i < kLineCount; ++i) {
        // The margin is taken off on both sides: a text area of 176 leaves 168 for the rows. The
        // paragraph's inset of 8 gives the same width.
        lineRows_[i] = lineTexts_[i].isNull() ? nullptr
                                              : owner_.textFormatter().wrapNewText(
                                                    lineTexts_[i].toSharedString(), font_,
                                                    kLineRows, textWidth() - 2 * kLineX);
    }
}

void InfoTextScreen::wrapParagraph() {
    paragraph_ = owner_.textFormatter().wrapNewText(paragraphText_.toSharedString(), font_,
                                                    kParagraphLines, textWidth() - kParagraphInset);
}

void InfoTextScreen::setSize(int32_t width, int32_t height) {
    // The base takes the new size first, because the wrapping below measures with textWidth().
    ScrollTextScreen::setSize(width, height);
    getImage(image_, kAboutImage);
    wrapLines();
    if (settings_.aboutParagraphEnabled()) {
        wrapParagraph();
    }
}

void InfoTextScreen::paintBody(Graphics& graphics) {
    // When beginTextPaint declines, this value reaches paintFrame unchanged, so the frame is
    // painted in either case.
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        graphics.setFont(font_);
        graphics.setColor(textColour);
        const int32_t fontHeight = font_ != nullptr ? font_->getHeight() : 0;
        const int32_t h = fontHeight + 1;
        // Line 1 at 4, line 2 at font height + 5, each further line h lower; a line left out
        // moves the ones under it up.
        int32_t y = 4;
        for (const std::unique_ptr<WrappedText>& rows : lineRows_) {
            if (rows != nullptr) {
                // paintText returns the y for whatever comes next, so a line that wraps to several
                // rows pushes the rest down.
                y = paintText(*rows, kLineX, y, h, false);
            }
        }
        if (paragraph_ != nullptr) {
            y = paintText(*paragraph_, kLineX, y, h, false);
        }
        end = y;
        if (image_.get() != nullptr) {
            const int32_t imageHeight = image_->getHeight();
            const int32_t content = y + imageHeight + kImageGap;
            // Half of the unused height goes above the picture and half below it. With a view of
            // 200, y at 60 and a picture of 80, content is 146 and spare 27: the picture starts at
            // 87 and end becomes 87 + 80 + 6 + 27 = 200, just the view's height. Content as tall
            // as the view or taller gets no spare.
            const int32_t spare = content < viewportHeight() ? (viewportHeight() - content) / 2 : 0;
            y += spare;
            // Below the view (a long text scrolled to its top) nothing of it shows: it is drawn
            // once the text is scrolled to it.
            if (y < graphics.getClipY() + graphics.getClipHeight() &&
                y + imageHeight > graphics.getClipY()) {
                graphics.drawImage(image_.get(), textWidth() / 2, y,
                                   Graphics::kHCenter | Graphics::kTop);
            }
            // Set even when the picture was skipped as out of view: its height must still count,
            // or the end would change with the scroll position.
            end = y + imageHeight + kImageGap + spare;
        }
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
