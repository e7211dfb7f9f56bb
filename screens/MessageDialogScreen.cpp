/*
 * Paints a message centred in a frame and opens a popup in the area under it. layout derives the
 * margins and the area height from the screen size; openPopup and paintBody read them, so layout
 * runs in init and on each resize. Messages are read from the model in onShow, refresh and a
 * resize with a running popup, but are wrapped only in paintBody, when no lines exist yet. Popup
 * events go on to the model's listener.
 */
#include "screens/MessageDialogScreen.h"

#include "core/api/NavigatorCore.h"
#include "core/api/ProgressCancelListener.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/DialogModel.h"
#include "screens/ScreenFonts.h"
#include "ui/CanvasPopup.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

constexpr int32_t kExitCommandType = 1;
constexpr int32_t kExitCommandPriority = -1;

}  // namespace

MessageDialogScreen::MessageDialogScreen(NavigatorCore& core, DialogModel& model)
    : UiComponent(core, kScreenId), model_(model) {
    setMenuValue(kCommandStyle);
}

MessageDialogScreen::~MessageDialogScreen() = default;

void MessageDialogScreen::init() {
    exitCommand_ = std::make_unique<Command>(String(owner().textFormatter().textById(kTextExit)),
                                             kExitCommandType, kExitCommandPriority);
    layout();
}

void MessageDialogScreen::layout() {
    const int32_t h = ScreenFonts::baseTextHeight(owner().uiConfig());
    // At a width of 240 the margin is 14 + 8 = 22 and the text width 196. At a height of 320 with
    // a text height of 20 the area is 320 - 8 - 1 - 24 = 287.
    sideMargin_ = width() * 6 / 100 + 8;
    textWidth_ = width() - 2 * sideMargin_;
    areaHeight_ = height() - 8 - (h + 10) * 5 / 100 - 24;
}

void MessageDialogScreen::openPopup() {
    // Without the exit command the popup keeps the canvas' cancel command (text 375).
    Command* softKey = model_.exitCommand() ? exitCommand_.get() : nullptr;
    showPopupInArea(String(), sideMargin_, areaHeight_, textWidth_, 0, 0, this, softKey);
}

void MessageDialogScreen::onShow() {
    wrapped_.setText(model_.messageText());
    openPopup();
}

void MessageDialogScreen::refresh() {
    wrapped_.setText(model_.messageText());
    if (isShown() && canvas() != nullptr) {
        (void)canvas()->repaintAll();
    }
}

void MessageDialogScreen::setSize(int32_t width, int32_t height) {
    // Read before the popup is hidden, so that only one that was running reopens. It is placed
    // from the layout values, hence hidden before they change and opened again after.
    const bool running = popupBox() != nullptr && popupBox()->isRunning();
    if (running) {
        hidePopup(false);
    }
    UiComponent::setSize(width, height);
    layout();
    if (running) {
        wrapped_.setText(model_.messageText());
        openPopup();
    }
}

void MessageDialogScreen::paintBody(Graphics& graphics) {
    paintBackground(graphics);
    const int32_t w = width();
    const int32_t h = height();
    const int32_t top = contentTop();
    graphics.setColor(kFillColour);
    graphics.fillRect(0, top, w, h - top);
    graphics.fillRect(6, top + 8, w - 12, h - 8 - (top + 8));
    graphics.setColor(kFrameColour);
    // One less each way than the fill above, so the outline runs along the fill's outermost
    // pixels.
    graphics.drawRect(6, top + 8, w - 13, h - 8 - (top + 8) - 1);

    Font* font = ScreenFonts::standardDialog(owner().uiConfig());
    graphics.setFont(font);
    graphics.setColor(kFrameColour);
    const int32_t lineHeight = font != nullptr ? font->getHeight() : 0;
    // Two spare pixels are counted per line: an area of 287 and a line height of 14 give 262 / 16
    // = 16 lines. They also keep the divisor above zero when there is no font.
    const int32_t fitting = (areaHeight_ - 25) / (lineHeight + 2);
    if (wrapped_.lineCount() == 0) {
        (void)owner().textFormatter().wrapText(wrapped_, font, fitting, w - 20, true);
    }
    const int32_t lines = wrapped_.lineCount();
    // Centres the block: three lines of 14 in an area of 287 start at 221 / 2 + 16 = 126. A text
    // that uses every fitting line starts half a line lower.
    int32_t y = (areaHeight_ - 8 - lines * lineHeight - 16) / 2 + 16;
    if (lines == fitting) {
        y += lineHeight / 2;
    }
    if (!wrapped_.rewind()) {
        return;
    }
    for (;;) {
        // Looked up before drawing, since drawNextLine moves on to the next line. An empty line
        // advances by only half a line height.
        const bool empty =
            (wrapped_.lineEntry(wrapped_.currentLine()) & WrappedText::kLengthMask) == 0;
        if (wrapped_.drawNextLine(graphics, w / 2, y, Graphics::kHCenter | Graphics::kTop) < 0) {
            break;
        }
        y += empty ? lineHeight / 2 : lineHeight;
    }
}

void MessageDialogScreen::onCommand(Command* command) {
    if (command != nullptr && command == exitCommand_.get()) {
        owner().exitApplication(false);
    }
}

void MessageDialogScreen::onPopupEvent(int32_t kind, int32_t value) {
    (void)value;
    // Only the kind is passed on; without a listener the event is dropped.
    if (ProgressCancelListener* listener = model_.messageListener()) {
        listener->onCancel(kind);
    }
}

}  // namespace kelvor
