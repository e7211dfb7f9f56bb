// Handlers 700 and 701: sending a place to another phone as a text message and turning such
// messages, when they arrive, into inbox entries. Screen 701 is where the user types the
// recipient and the text; the contact chooser hands a picked number to setRecipient.
//
// The text: "KVR", a blank and a line feed, the user's text on one line, four line feeds, then
// "kind;" ("category id;" for a stored place), "latitude;longitude;" in millionths of a degree
// and the format version "2". Its second and third lines after the user's text (empty when
// this program writes it) carry the place's title and a phone text.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/api/DialogListener.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "places/InboxMessage.h"
#include "platform/InboxListener.h"
#include "platform/SmsListener.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class Location;
class NavigatorCore;

class LocationSms final : public HandlerBase,
                          public Task,
                          public InboxListener,
                          public SmsListener,
                          public ProgressCancelListener,
                          public DialogListener {
public:
    // Both ids are built with this one.
    static constexpr int32_t kHandlerId = 700;
    static constexpr int32_t kScreenId = 701;
    static constexpr int32_t kTaskPriority = 5;
    // The contact chooser's mode that picks a phone number for this handler.
    static constexpr int32_t kContactPhoneMode = 1;
    static constexpr const char* kMarker = "KVR";
    static constexpr int32_t kPort = 16792;
    static constexpr int32_t kFormatVersion = 2;
    // Texts: sent, a failed send, a failed silent send, no recipient, a send still under way,
    // an unreadable message, the wait, the two questions and their answers.
    static constexpr int32_t kTextSent = 91;
    static constexpr int32_t kTextFailed = 93;
    static constexpr int32_t kTextSilentFailed = 73;
    static constexpr int32_t kTextNoRecipient = 94;
    static constexpr int32_t kTextStillSending = 96;
    static constexpr int32_t kTextUnreadable = 97;
    static constexpr int32_t kTextWait = 144;
    static constexpr int32_t kTextOpenInbox = 123;
    static constexpr int32_t kTextOpenAddress = 589;
    static constexpr int32_t kTextYes = 370;
    static constexpr int32_t kTextNotNow = 476;
    static constexpr int32_t kTextCancel = 375;
    // Server parameters: the sender of address messages, whether they are taken at once, and
    // the one whose presence makes a failed send clear the settings' SMS flag.
    static constexpr int32_t kParamAddressSender = 5;
    static constexpr int32_t kParamAutoAccept = 6;
    static constexpr int32_t kParamSmsFlag = 16;
    // The result reported even after the user cancelled the send.
    static constexpr int32_t kResultAfterCancel = 4;
    // Questions.
    static constexpr int32_t kQuestionNone = 0;
    static constexpr int32_t kQuestionAddress = 1;
    static constexpr int32_t kQuestionNewMessages = 2;
    // Messages stay until the user closes them.
    static constexpr int32_t kForever = 2147483647;
    // The core's screen of timed messages, which shows one at a time, and how often the
    // handler looks whether it is free while a report waits for it.
    static constexpr int32_t kMessageScreenId = 2;
    static constexpr int32_t kOwedWaitMs = 500;

    LocationSms(NavigatorCore& owner, int32_t id);
    ~LocationSms() override;

    // Keeps the place and the texts to propose and shows screen 701. An empty title proposes
    // the place's own title.
    void prepare(const String& title, const String& phone, SharedRef<Location> place);
    // Forgets the recipient and lets the user pick a contact's phone number, which comes back
    // through setRecipient.
    void chooseRecipient();
    // The recipient to propose; the top screen is refreshed to show it.
    void setRecipient(const String& text);
    String recipient() const { return recipient_; }
    String title() const { return title_; }
    String phone() const { return phone_; }
    const SharedRef<Location>& place() const { return location_; }

    // Screen 701's send: checks the recipient, closes the screen behind a wait dialog and
    // sends the place with text.
    void composeOutgoing(const String& recipient, const String& text);
    // The message's text for place with the user's text.
    static String outgoingText(const Location& place, const String& text);
    // Sends text to recipient (nothing for an empty one); silent sends report only failures.
    void send(const String& recipient, const String& text, int32_t port, bool silent);
    // Starts handing the inbox's location messages to this handler.
    void startListening();
    // Messages that waited on the phone for room in the inbox are handed over again on the
    // handler's next step, once the screen shows no other message.
    void readPhoneAgain();

    // The digits of text, with a "+" kept only in front of the first digit.
    static String normalizeNumber(const String& text);
    // A received text as an inbox message; null when it cannot be read.
    std::unique_ptr<InboxMessage> parseLocationSms(const String& sender, const String& text);
    std::unique_ptr<InboxMessage> parseAddressSms(const String& sender, const String& text);
    // The text from the cursor up to separator (or the end), and the cursor past it; empty
    // when the cursor is outside the text or at the separator.
    String nextToken(const String& text, char16_t separator);

    // The task's step: reports the send's result; always waits to be woken again.
    int32_t reportResult();
    // Reports the send's result, then, once the screen shows no other message, has the
    // messages whose report was dropped handed over again.
    int32_t run() override;

    // InboxListener.
    std::vector<bool> onMessagesReceived(const StringList& senders,
                                         const StringList& texts) override;
    // SmsListener: the result is kept and reported from the task's step.
    void onSmsSent() override;
    void onSmsFailed(int32_t code) override;
    // The wait dialog was left: the send goes on, its result is not reported.
    void onCancel(int32_t value) override;
    // The questions: yes, no.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;

    bool isCancelled() const { return cancelled_; }
    // Messages were left on the phone because their report could not be shown yet.
    bool reportOwed() const { return owed_; }
    int32_t question() const { return question_; }
    const InboxMessage* pendingMessage() const { return pendingMessage_.get(); }

private:
    String text(int32_t id) const;
    // Offers the inbox the address messages that waited here for room or a writable file.
    void offerCarried();
    String textWithAppName(int32_t id) const;
    void keepResult(int32_t code);
    std::unique_ptr<InboxMessage> parse(const String& sender, const String& text);
    // Shows the lines as one message; false when the core would drop it.
    bool tell(const StringList& lines, int32_t kind, int32_t durationMs);
    // The next ";" field as a number, which must end before the version (at versionStart).
    bool nextSmsField(const String& text, int32_t versionStart, int32_t& out);
    // The message with every text cut to what the inbox's file holds.
    static std::unique_ptr<InboxMessage> keepable(std::unique_ptr<InboxMessage> message);
    bool isAddressSender(const String& sender) const;
    // The address of an address message: the place's texts from the address line; false when
    // it does not read.
    bool readAddressLine(const String& line, Location& place) const;

    bool cancelled_ = false;
    SharedRef<Location> location_;
    String title_;
    String phone_;
    int32_t cursor_ = 0;
    int32_t result_ = 0;
    bool resultPending_ = false;
    bool silent_ = false;
    String recipient_;
    std::unique_ptr<InboxMessage> pendingMessage_;
    // Address messages already asked about (on no phone any more) that found the inbox full
    // or unwritable: offered to the inbox again with the next delivery or after a delete.
    std::vector<std::unique_ptr<InboxMessage>> carriedWaiting_;
    int32_t pendingIndex_ = -1;
    // The inbox id the pending message was stored with; -1 when it was not stored.
    int32_t pendingId_ = -1;
    int32_t question_ = kQuestionNone;
    bool owed_ = false;
};

}  // namespace kelvor
