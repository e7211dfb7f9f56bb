/*
 * Lays out a recipient box, a message box and a send button as list items, and passes the two
 * texts to the handler. refresh fills the message from the handler's title, onUpdate fills the
 * recipient, and both the send command and the button end in sendNow. The list takes over the
 * items, so message_, recipient_ and sendButton_ are borrowed pointers. They are set in init,
 * which must run before refresh, onUpdate or sendNow uses them.
 */
#include "screens/LocationSmsScreen.h"

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "places/LocationSms.h"
#include "platform/Image.h"
#include "screens/ScreenFonts.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"

#include <memory>
#include <string>

namespace kelvor {

namespace {

constexpr int32_t kMessageLines = 3;
constexpr int32_t kBoxPadding = 2;
// The send button's share of the row: half on a wide screen, else a quarter.
constexpr int32_t kWideButtonPercent = 50;
constexpr int32_t kNarrowButtonPercent = 25;
// One more than the three dots, so a shortened text stays below the limit.
constexpr int32_t kRoomForDots = 4;

bool isBreak(char16_t c) { return c == u' ' || c == u','; }

}  // namespace

LocationSmsScreen::LocationSmsScreen(NavigatorCore& owner, LocationSms& handler)
    : ListScreen(owner, kScreenId, kStyle), handler_(handler) {
    setMenuValue(kSoftKeyFlags);
}

LocationSmsScreen::~LocationSmsScreen() {
    clearItems(true);
    // The commands have to leave the screen here, because send_ and contact_ are freed right after
    // this body.
    removeAllCommands();
}

int32_t LocationSmsScreen::extraSpacing() const {
    // Eight percent of the text height, rounded to the nearest pixel: a height of 20 gives 210 /
    // 100 = 2.
    return (8 * ScreenFonts::baseTextHeight(owner_.uiConfig()) + 50) / 100;
}

void LocationSmsScreen::init() {
    const TextTable& texts = owner_.textTable();
    layoutList();
    setTitle(texts.getText(kTitleText), kAlignCentre);
    const int32_t extra = extraSpacing();

    auto message = std::make_unique<TextBoxItem>(*this, kMessage, 0, 0, 0, kMaxMessage,
                                                 TextBoxItem::kNoHistory);
    message->setCaption(texts.getText(kMessageCaption), 0);
    message->resetLayout(kMessageLines, kBoxPadding, kBoxPadding + extra, 0);
    auto recipient = std::make_unique<TextBoxItem>(*this, kRecipient, kRecipientInputMode, 0, 0,
                                                   0, TextBoxItem::kNoHistory);
    recipient->setCaption(texts.getText(kRecipientCaption), 0);
    recipient->resetLayout(1, kBoxPadding, kBoxPadding, 0);
    SharedRef<Image> noImage;
    auto button = std::make_unique<ListItem>(*this, kSendButton, noImage, -1, 1);
    button->resetLayout(1, 2 * extra, 0, 0);
    button->boxAlignment = kAlignCentre;
    // Taken before the moves below, which empty the unique_ptrs. The recipient is appended first
    // although the message has the lower id.
    message_ = message.get();
    recipient_ = recipient.get();
    sendButton_ = button.get();
    labelSendButton();
    (void)appendItem(std::move(recipient));
    (void)appendItem(std::move(message));
    (void)appendItem(std::move(button));

    send_ = std::make_unique<Command>(texts.getText(kSendText), kCommandType, kCommandPriority);
    contact_ =
        std::make_unique<Command>(texts.getText(kContactText), kCommandType, kCommandPriority);
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) addCommand(canvas->command(SysCanvas::kBack));
    addCommand(send_.get());
    addCommand(contact_.get());
}

void LocationSmsScreen::labelSendButton() {
    sendButton_->setLabelFromTextId(kSendText, 1, kAlignCentre);
}

String LocationSmsScreen::shorten(const String& text, int32_t limit) {
    if (text.isNull() || text.length() < limit) return text;
    // Searches backwards for a separator that follows a word, so the result never ends in a space
    // or comma before the dots. With limit 10, "Main Road, North" allows cuts up to 6; cut 5 finds
    // the space after "Main" and gives "Main...". The loop stops at 2 because it reads the
    // character at cut - 2.
    for (int32_t cut = text.length(); cut >= 2; --cut) {
        if (cut <= limit - kRoomForDots && isBreak(text.charAt(cut - 1)) &&
            !isBreak(text.charAt(cut - 2))) {
            return String(text.substring(0, cut - 1), "...");
        }
    }
    // No word boundary fits, as with one long word, so only the dots remain.
    return String("...");
}

void LocationSmsScreen::refresh() {
    ListScreen::refresh();
    message_->maxLength = kMaxMessage;
    String title = handler_.title();
    if (title.isNull()) title = String(u"");
    // The cut leaves exactly kMaxMessage characters, which shorten does not let through as they
    // are, so a cut title ends in dots.
    if (title.length() > kMaxMessage) title = title.substring(0, kMaxMessage);
    message_->setLabel(shorten(title, kMaxMessage));
    (void)focusItemById(kRecipient, true);
}

void LocationSmsScreen::onUpdate() { recipient_->setLabel(handler_.recipient()); }

void LocationSmsScreen::setSize(int32_t width, int32_t height) {
    // The button is null until init has run, so an earlier resize skips it. The share is set
    // before the base lays the list out, and the label is set again afterwards.
    if (sendButton_ != nullptr) {
        // The width must exceed twice the height: 480 by 240 still gets a quarter, 481 by 240 gets
        // half.
        sendButton_->boxPercent = width > 2 * height ? kWideButtonPercent : kNarrowButtonPercent;
    }
    ListScreen::setSize(width, height);
    if (sendButton_ != nullptr) labelSendButton();
}

void LocationSmsScreen::sendNow() {
    // An empty recipient goes to the handler as it is: it tells the user.
    handler_.composeOutgoing(recipient_->getText(), message_->getText());
}

void LocationSmsScreen::onCommand(Command* command) {
    // Without the null test a null command would match send_ before init has created it.
    if (command != nullptr && command == send_.get()) {
        sendNow();
        return;
    }
    if (command != nullptr && command == contact_.get()) {
        handler_.chooseRecipient();
        return;
    }
    ListScreen::onCommand(command);
}

void LocationSmsScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr && item->itemId == kSendButton) sendNow();
}

}  // namespace kelvor
