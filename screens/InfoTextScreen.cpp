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
    font_ = ScreenFonts::information(core.uiConfig());
}

InfoTextScreen::~InfoTextScreen() { removeAllCommands(); }

String InfoTextScreen::lineOf(int32_t textId, const char* tag, const String& value) const {
    const String text = TextTable::replaceTagInString(owner_.textTable().getText(textId), tag,
                                                      value.isNull() ? String(u"") : value);
    return String(owner_.textFormatter().toDisplayOrder(text.toSharedString()));
}

void InfoTextScreen::init() {
    backgroundColour = kBackground;
    version_ = lineOf(kTextVersion, "<version_num>", settings_.versionText());
    resources_ = lineOf(kTextResources, "<resource_num>", settings_.resourceVersionText());
    storedId_ =
        lineOf(kTextStoredId, "<rms_id_num>", String(std::to_string(settings_.storedId()).c_str()));
    const String imsi = settings_.imsi();
    subscriber_ =
        settings_.showImsi() && !imsi.isNull() ? lineOf(kTextImsi, "<imsi_num>", imsi) : String();
    const String imei = settings_.imei();
    device_ =
        settings_.showImei() && !imei.isNull() ? lineOf(kTextImei, "<imei_num>", imei) : String();
    if (settings_.aboutParagraphEnabled()) {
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

void InfoTextScreen::wrapParagraph() {
    paragraph_ = owner_.textFormatter().wrapNewText(paragraphText_.toSharedString(), font_,
                                                    kParagraphLines, textWidth() - kParagraphInset);
}

void InfoTextScreen::setSize(int32_t width, int32_t height) {
    ScrollTextScreen::setSize(width, height);
    getImage(image_, kAboutImage);
    if (settings_.aboutParagraphEnabled()) {
        wrapParagraph();
    }
}

void InfoTextScreen::paintBody(Graphics& graphics) {
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        graphics.setFont(font_);
        graphics.setColor(textColour);
        const int32_t fontHeight = font_ != nullptr ? font_->getHeight() : 0;
        const int32_t h = fontHeight + 1;
        paintTextRow(version_.toSharedString(), kLineX, 4);
        int32_t y = fontHeight + 5;
        paintTextRow(resources_.toSharedString(), kLineX, y);
        // A line left out moves the ones under it up.
        for (const String* line : {&storedId_, &subscriber_, &device_}) {
            if (!line->isNull()) {
                y += h;
                paintTextRow(line->toSharedString(), kLineX, y);
            }
        }
        y += h;
        if (paragraph_ != nullptr) {
            y = paintText(*paragraph_, kLineX, y, h, false);
        }
        end = y;
        if (image_.get() != nullptr) {
            const int32_t imageHeight = image_->getHeight();
            const int32_t content = y + imageHeight + kImageGap;
            const int32_t spare = content < viewportHeight() ? (viewportHeight() - content) / 2 : 0;
            y += spare;
            graphics.drawImage(image_.get(), textWidth() / 2, y,
                               Graphics::kHCenter | Graphics::kTop);
            end = y + imageHeight + kImageGap + spare;
        }
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
