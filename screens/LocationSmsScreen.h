// Screen 701: sends a place by text message. The user types the recipient (or picks a
// contact's number) and a short message, prefilled with the place's title, then sends; the
// location messages' handler (700) composes and sends the text.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "ui/ListScreen.h"

namespace kelvor {

class CdeckItem;
class Command;
class ListItem;
class LocationSms;
class TextBoxItem;

class LocationSmsScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 701;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kSoftKeyFlags = 7;
    static constexpr int32_t kTitleText = 167;
    // Item ids.
    static constexpr int32_t kMessage = 0;
    static constexpr int32_t kRecipient = 1;
    static constexpr int32_t kSendButton = 2;
    static constexpr int32_t kMessageCaption = 272;
    static constexpr int32_t kRecipientCaption = 271;
    static constexpr int32_t kSendText = 378;
    static constexpr int32_t kContactText = 466;
    static constexpr int32_t kCommandType = 9;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kRecipientInputMode = 2;
    // The message's length: longer titles are cut and shortened at a word.
    static constexpr int32_t kMaxMessage = 30;

    LocationSmsScreen(NavigatorCore& owner, LocationSms& handler);
    ~LocationSmsScreen() override;

    void init() override;
    // When pushed: the message from the handler's title, the focus on the recipient.
    void refresh() override;
    // When shown again (a contact's number was picked): the recipient only, so the typed
    // message stays.
    void onUpdate() override;
    void setSize(int32_t width, int32_t height) override;
    void onCommand(Command* command) override;
    // The send button sends.
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;

    // A text of limit characters or more shortened at a word boundary, with "...".
    static String shorten(const String& text, int32_t limit);

    TextBoxItem* messageBox() const { return message_; }
    TextBoxItem* recipientBox() const { return recipient_; }
    ListItem* sendButton() const { return sendButton_; }
    Command* sendCommand() const { return send_.get(); }
    Command* contactCommand() const { return contact_.get(); }

private:
    void sendNow();
    // The extra spacing of the message box: a share of the base text height.
    int32_t extraSpacing() const;
    void labelSendButton();

    LocationSms& handler_;
    TextBoxItem* message_ = nullptr;
    TextBoxItem* recipient_ = nullptr;
    ListItem* sendButton_ = nullptr;
    std::unique_ptr<Command> send_;
    std::unique_ptr<Command> contact_;
};

}  // namespace kelvor
