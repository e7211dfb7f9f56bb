/*
 * Asks the user whether to report the current position, as a wrapped question with one centred
 * button and two soft-key commands. The button and the first command both end in report(); the
 * second command declines and stores that answer in the settings. init() builds the commands and
 * the button but not the question, whose text is filled by wrapQuestion() from setSize() and
 * refresh(), ready for paintBody() to draw.
 */
#include "core/PositionReportScreen.h"

#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/AppActions.h"
#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/TextElement.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

constexpr const char* kAppNameTag = "<app_name>";

}  // namespace

PositionReportScreen::PositionReportScreen(NavigatorCore& core, AppActions& actions)
    : ScrollTextScreen(core, kScreenId, String(u"")), actions_(actions) {
    setMenuValue(kSoftKeyFlags);
    setScreenFont(ScreenFonts::standard(core.uiConfig()));
}

// The commands were added as raw pointers to objects this class owns, so they are taken out before
// the members are destroyed.
PositionReportScreen::~PositionReportScreen() { removeAllCommands(); }

void PositionReportScreen::init() {
    const TextTable& texts = owner_.textTable();
    report_ = std::make_unique<Command>(texts.getText(kReportText), kReportType, kCommandPriority);
    decline_ =
        std::make_unique<Command>(texts.getText(kDeclineText), kDeclineType, kCommandPriority);
    addCommand(report_.get());
    addCommand(decline_.get());
    SharedRef<Image> image;
    getImage(image, kButtonImage);
    button_ = std::make_unique<TextElement>(owner_, textWidth(), 0, kButtonId, image,
                                            TextElement::kImageAtStart, texts.getText(kButtonText),
                                            UiElement::kAlignCentre);
    placeButton();
}

void PositionReportScreen::placeButton() {
    // setSize() can come before init(), when there is no button to lay out yet.
    if (button_ == nullptr) {
        return;
    }
    layoutButtons(nullptr, nullptr, button_.get(), kCentred);
    focusButtonById(kButtonId);
}

void PositionReportScreen::wrapQuestion() {
    // Starts again from the table's text each time, because wrapping works on question_ itself and
    // depends on the current width.
    question_.setText(TextTable::replaceTagInString(owner_.textTable().getText(kQuestionText),
                                                    kAppNameTag,
                                                    owner_.sessionConfig().applicationName()));
    (void)owner_.textFormatter().wrapText(question_, font_, kMaxLines, textWidth() - kTextInset,
                                          true);
}

void PositionReportScreen::refresh() {
    wrapQuestion();
    refreshSoftKeys();
}

void PositionReportScreen::setSize(int32_t width, int32_t height) {
    // The base takes the new size first, since the button and the wrapping are fitted to it.
    ScrollTextScreen::setSize(width, height);
    placeButton();
    wrapQuestion();
}

void PositionReportScreen::paintBody(Graphics& graphics) {
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        graphics.setFont(font_);
        graphics.setColor(textColour);
        const int32_t lineHeight = (font_ != nullptr ? font_->getHeight() : 0) - 1;
        // Wrapping left out the whole inset, so starting at half of it leaves equal margins: an
        // inset of 10 would give 5 on each side.
        end = paintText(question_, kTextInset / 2, 0, lineHeight, false);
    }
    paintFrame(graphics, end);
}

void PositionReportScreen::report() {
    (void)owner_.goBack(1);
    // Runs after goBack, so that step cannot remove a screen the action opens.
    actions_.reportCurrentPosition();
}

void PositionReportScreen::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    if (command == report_.get()) {
        report();
    } else if (command == decline_.get()) {
        (void)owner_.goBack(1);
        // Only declining writes 0 here; report() leaves the setting alone.
        owner_.settings().setValue(kTagAsk, 0);
        owner_.settings().markDirty();
    }
}

void PositionReportScreen::onButton(UiElement& button) {
    if (button.id() == kButtonId) {
        report();
    }
}

}  // namespace kelvor
