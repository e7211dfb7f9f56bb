/*
 * Asks a yes-or-no question about setting up the GPS and passes the answer to the handler as a
 * bool. init chooses between two commands and a single one by the text the device supplies. The
 * question is wrapped anew on refresh and on each size change, and paintBody draws the wrapped
 * lines below the icon.
 */
#include "core/GpsPromptScreen.h"

#include "core/SessionConfig.h"
#include "core/ServerRequestHandler.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "platform/DeviceServices.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

constexpr const char* kNameTag = "<MIDLET_NAME>";

}  // namespace

GpsPromptScreen::GpsPromptScreen(NavigatorCore& core, ServerRequestHandler& handler)
    : ScrollTextScreen(core, kScreenId, core.sessionConfig().applicationName()),
      handler_(handler) {
    setMenuValue(kSoftKeyFlags);
    setScreenFont(ScreenFonts::standard(core.uiConfig()));
}

// The base class was given plain pointers to commands this class owns, and members are destroyed
// before the base, so the commands are taken off first.
GpsPromptScreen::~GpsPromptScreen() { removeAllCommands(); }

void GpsPromptScreen::init() {
    const TextTable& texts = owner_.textTable();
    const String setupText = owner_.getDeviceServices().GetGpsChoiceText();
    // An empty text means the device offers no set-up. Either setup_ and decline_ exist or only
    // single_, and the others stay null.
    if (setupText.length() > 0) {
        setup_ = std::make_unique<Command>(setupText, kMenuType, kCommandPriority);
        decline_ = std::make_unique<Command>(texts.getText(kDeclineText), kMenuType,
                                             kCommandPriority);
        addCommand(setup_.get());
        addCommand(decline_.get());
    } else {
        single_ = std::make_unique<Command>(texts.getText(kSingleText), kSingleType,
                                            kCommandPriority);
        addCommand(single_.get());
    }
    getImage(icon_, kIconImage, kIconVariant);
}

void GpsPromptScreen::wrapQuestion() {
    // The name goes in before wrapping because its length shifts the line breaks. For a text width
    // of 240 the lines get 232, and paintBody starts them at 4, which leaves 4 on either side.
    question_.setText(TextTable::replaceTagInString(owner_.textTable().getText(kQuestionText),
                                                    kNameTag,
                                                    owner_.sessionConfig().applicationName()));
    (void)owner_.textFormatter().wrapText(question_, font_, kMaxLines, textWidth() - kTextInset,
                                          true);
}

void GpsPromptScreen::refresh() {
    wrapQuestion();
    refreshSoftKeys();
}

void GpsPromptScreen::setSize(int32_t width, int32_t height) {
    // The base takes the new size first, so that the wrap works with the new text width.
    ScrollTextScreen::setSize(width, height);
    wrapQuestion();
}

void GpsPromptScreen::paintBody(Graphics& graphics) {
    // Used for the frame when the text is not painted; otherwise paintText supplies the end.
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        int32_t top = 0;
        if (icon_.get() != nullptr) {
            // Centred: an icon 48 wide in a text width of 240 starts at 96. The question begins
            // right below it, or at 0 without an icon.
            graphics.drawImage(icon_.get(), (textWidth() - icon_->getWidth()) / 2, 0,
                               Graphics::kTop | Graphics::kLeft);
            top = icon_->getHeight();
        }
        graphics.setFont(font_);
        graphics.setColor(textColour);
        const int32_t lineHeight = (font_ != nullptr ? font_->getHeight() : 0) - 1;
        end = paintText(question_, kTextInset / 2, top, lineHeight, false);
    }
    paintFrame(graphics, end);
}

void GpsPromptScreen::onCommand(Command* command) {
    // One of the compared pointers is null in either layout, so a null command would otherwise
    // count as an answer, even as acceptance when only single_ exists.
    if (command == nullptr) {
        return;
    }
    if (command == setup_.get()) {
        handler_.gpsPromptDecision(true);
    } else if (command == decline_.get() || command == single_.get()) {
        handler_.gpsPromptDecision(false);
    }
}

}  // namespace kelvor
