/*
 * Steps through the dialog model's lines and draws the current one centred in a frame. nextLine
 * takes a line from the model into text_, layoutText wraps it into wrapped_ and picks textFont_,
 * and paintBody draws from those two. Both the line timer and the OK command step on; when the
 * lines run out, the timer cancels the progress, while OK quits or dismisses it. layoutText has to
 * follow a change of text, base font or size, because the wrapping depends on all three.
 */
#include "screens/ProgressScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/Scheduler.h"
#include "foundation/SharedString.h"
#include "navigation/session/NavigationSettings.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/DialogModel.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

constexpr int32_t kSettingsCommandType = 2;
constexpr int32_t kSettingsCommandPriority = -1;
constexpr int32_t kLinePadding = 5;

}  // namespace

ProgressScreen::ProgressScreen(NavigatorCore& core, DialogModel& model,
                               const NavigationSettings& settings)
    : UiComponent(core, kScreenId), model_(model), settings_(settings) {
    setMenuValue(kCommandStyle);
}

ProgressScreen::~ProgressScreen() {
    // The bar may still show the command: it lets go of it before the command goes.
    removeAllCommands();
}

void ProgressScreen::init() {
    backgroundImage.reset();
    baseFont_ = ScreenFonts::large(owner().uiConfig());
    textFont_ = baseFont_;
    if (settings_.connectionChoiceEnabled()) {
        settingsCommand_ =
            std::make_unique<Command>(String(owner().textFormatter().textById(kTextSettings)),
                                      kSettingsCommandType, kSettingsCommandPriority);
        addCommand(settingsCommand_.get());
    }
}

void ProgressScreen::onShow() {
    const UiConfig& config = owner().uiConfig();
    // The large font needs a non-null first line as well as the high line count; with three lines,
    // say, the standard font replaces the large one set by init.
    baseFont_ = !model_.progressLine(0).isNull() && model_.progressLineCount() > kLargeFontLines
                    ? ScreenFonts::large(config)
                    : ScreenFonts::standard(config);
    textFont_ = baseFont_;
    // The set of commands depends on the model's mode, which may differ from one show to the next,
    // so it is built afresh each time.
    removeAllCommands();
    if (SysCanvas* canvas = owner().getCanvas()) {
        if (model_.progressMode() == DialogModel::kModeBack) {
            addCommand(canvas->command(SysCanvas::kCancel));
        }
        addCommand(canvas->command(SysCanvas::kOk));
    }
    (void)owner().playSound(kShownSound);
    if (settingsCommand_ != nullptr) {
        addCommand(settingsCommand_.get());
        // The command stays added in either case; only its visibility follows the model.
        settingsCommand_->setShown(model_.cancelQuits());
    }
    // The order matters: setText stores the period that startLineTimer uses, and its text remains
    // on screen if nextLine finds no line to replace it.
    setText(model_.progressText(), model_.progressPeriodMs());
    (void)nextLine();
    startLineTimer();
}

void ProgressScreen::onHide() { owner().scheduler().cancelTimer(&timer_); }

void ProgressScreen::startLineTimer() { owner().scheduler().startTimer(timer_, *this, periodMs_); }

void ProgressScreen::setText(const String& text, int32_t periodMs) {
    text_ = text;
    periodMs_ = periodMs;
    layoutText();
}

// On a null or empty line text_ is left alone, so the last message stays visible. An empty line in
// the middle therefore ends the sequence just as the real end does.
bool ProgressScreen::nextLine() {
    String line;
    model_.nextProgressLine(line);
    if (line.isNull() || line.length() == 0) {
        return false;
    }
    text_ = line;
    layoutText();
    return true;
}

// contentHeight() serves as the bottom coordinate here, and the frame keeps 5 pixels from both
// edges: a top of 20 and a bottom of 220 give 215 - 25 = 190.
int32_t ProgressScreen::frameHeight() const { return (contentHeight() - 5) - (contentTop() + 5); }

int32_t ProgressScreen::fittingLines() const { return linesFitting(textFont_); }

// A frame of 190 with a font 15 high holds (190 - 4) / 20 = 9 lines. The padding keeps the divisor
// above zero when there is no font.
int32_t ProgressScreen::linesFitting(const Font* font) const {
    const int32_t fontHeight = font != nullptr ? font->getHeight() : 0;
    return (frameHeight() - 4) / (fontHeight + kLinePadding);
}

void ProgressScreen::layoutText() {
    wrapped_.setText(text_);
    TextFormatter& formatter = owner().textFormatter();
    // A width of 240 leaves 220 for the centred text, 10 pixels on each side, which keeps it clear
    // of the frame line drawn at x 5.
    const int32_t room = width() - 20;
    // A long message does not stand whole in the frame's lines on a small screen: the first
    // smaller font of its style in which it does shows it whole, where "..." would cut its end.
    textFont_ = baseFont_;
    if (text_.length() > 0) {
        const SharedString text = text_.toSharedString();
        // The search starts again from baseFont_ for each text, so a short line after a long one
        // returns to the full size. If no font holds the text whole, textFont_ stays at baseFont_
        // and the wrapping cuts the text.
        for (Font* font = baseFont_; font != nullptr; font = formatter.smallerFont(font)) {
            if (formatter.fitsWhole(text, font, linesFitting(font), room)) {
                textFont_ = font;
                break;
            }
        }
    }
    (void)formatter.wrapText(wrapped_, textFont_, fittingLines(), room, true);
}

int32_t ProgressScreen::onTimer(int32_t timerId) {
    (void)timerId;
    if (!nextLine()) {
        // Cancelling hides the screen, which cancels this timer inside its own callback.
        model_.cancelProgress(1);
        return 0;
    }
    // A line that arrives while the screen is hidden is still taken and laid out; just the repaint
    // is left out.
    if (isShown() && canvas() != nullptr) {
        (void)canvas()->repaintAll();
    }
    return 1;
}

void ProgressScreen::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    SysCanvas* canvas = owner().getCanvas();
    if (canvas != nullptr && command == canvas->command(SysCanvas::kOk)) {
        // In this mode OK quits at once, even when the model still has lines.
        if (model_.progressMode() == DialogModel::kModeQuits) {
            owner().quit(0, 0);
            return;
        }
        if (nextLine()) {
            // Restarting the timer gives the line reached by OK a full period, instead of what was
            // left of the previous one.
            startLineTimer();
            if (isShown()) {
                (void)canvas->repaintAll();
            }
            return;
        }
        if (model_.cancelQuits()) {
            owner().quit(0, 0);
        } else {
            (void)owner().dismissProgress(true);
        }
        return;
    }
    if (command == settingsCommand_.get()) {
        owner().openSettingsActions(true, 0);
    }
}

void ProgressScreen::goBack() {
    model_.cancelProgress(1);
    (void)owner().goBack(1);
}

void ProgressScreen::onSelect(int32_t phase, int32_t key) {
    (void)key;
    if (phase == 1) {
        model_.cancelProgress(1);
    }
}

bool ProgressScreen::isSequenceDigit(int32_t code) {
    for (const char16_t* digit = kHiddenSequence; *digit != u'\0'; ++digit) {
        if (code == static_cast<int32_t>(*digit)) {
            return true;
        }
    }
    return false;
}

// Digits of the sequence are collected in typed_ and kept from the base class. Another key empties
// the buffer and takes the normal path.
void ProgressScreen::keyPressed(int32_t code) {
    if (!isSequenceDigit(code)) {
        typed_ = String(u"");
        UiComponent::keyPressed(code);
        return;
    }
    const String sequence(kHiddenSequence);
    // Once longer than the sequence the buffer can never match, so it stops growing.
    if (typed_.length() <= sequence.length()) {
        const char16_t digit[2] = {static_cast<char16_t>(code), 0};
        typed_ = String(typed_, String(digit));
    }
    // A match can only come with the sequence's last digit, so the other digits return here before
    // the strings are compared.
    if (code != static_cast<int32_t>(kHiddenSequence[sequence.length() - 1]) ||
        !typed_.equals(sequence)) {
        return;
    }
    if (model_.cancelQuits()) {
        owner().openDeveloperSettings();
    }
    // The buffer is emptied after a full match whether or not the settings were opened, so the
    // next attempt starts from nothing.
    typed_ = String(u"");
}

void ProgressScreen::keyReleased(int32_t code) {
    // The release is held back like the press, so the base class does not get a release without
    // its press.
    if (!isSequenceDigit(code)) {
        UiComponent::keyReleased(code);
    }
}

void ProgressScreen::setSize(int32_t width, int32_t height) {
    // The base class takes the new size first, since layoutText reads the width and the content
    // height.
    UiComponent::setSize(width, height);
    layoutText();
    backgroundImage.reset();
    if (isShown() && canvas() != nullptr) {
        (void)canvas()->repaintAll();
    }
}

void ProgressScreen::paintBody(Graphics& graphics) {
    UiComponent::paintBody(graphics);
    const int32_t top = contentTop() + 5;
    const int32_t frame = frameHeight();
    graphics.setColor(kFrameColour);
    graphics.drawRect(5, top, width() - 11, frame - 1);
    if (wrapped_.lineCount() == 0) {
        layoutText();
    }
    if (!wrapped_.rewind()) {
        return;
    }
    const int32_t fontHeight = textFont_ != nullptr ? textFont_->getHeight() : 0;
    const int32_t lineHeight = fontHeight + kLinePadding;
    // The block's height, empty lines counting half a line, centres it in the frame.
    int32_t block = 0;
    // With a line height of 20, three lines of which the middle one is empty make 20 + 10 + 20 =
    // 50; in a frame of 190 the text then starts 70 below the top.
    for (int32_t i = 0; i < wrapped_.lineCount(); ++i) {
        const bool empty = (wrapped_.lineEntry(i) & WrappedText::kLengthMask) == 0;
        block += empty ? lineHeight / 2 : lineHeight;
    }
    int32_t y = top + (frame - block) / 2;
    graphics.setFont(textFont_);
    graphics.setColor(textColour);
    for (;;) {
        // This is read before drawNextLine, which moves the current line on. The step below must
        // use the same heights as the sum above, or the block loses its centring.
        const bool empty =
            (wrapped_.lineEntry(wrapped_.currentLine()) & WrappedText::kLengthMask) == 0;
        if (wrapped_.drawNextLine(graphics, width() / 2, y, Graphics::kHCenter | Graphics::kTop) <
            0) {
            break;
        }
        y += empty ? lineHeight / 2 : lineHeight;
    }
}

}  // namespace kelvor
