#include "places/LocationSms.h"

#include "core/api/NavigatorCore.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/Log.h"
#include "foundation/RichLocation.h"
#include "foundation/RichLocationContext.h"
#include "foundation/Scheduler.h"
#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "places/AddressSearchHandler.h"
#include "places/Inbox.h"
#include "places/LocationFactory.h"
#include "places/PlacesContext.h"
#include "platform/SysServices.h"
#include "ui/text/UiConfig.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {

namespace {

constexpr const char* kSmsAppNameTag = "<app_name>";
constexpr const char* kSmsSenderTag = "<sender>";
constexpr int32_t kSmsNoteKind = 3;
constexpr int32_t kSmsResultKind = 0;
// A postcode of the address messages' country: exactly this many digits.
constexpr int32_t kSmsPostcodeDigits = 5;

bool isEmptySmsText(const String& text) { return text.isNull() || text.length() == 0; }

bool isSmsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

String smsText(const std::u16string& text) { return String(text.c_str()); }

void appendSmsDecimal(std::u16string& out, int32_t value) {
    for (char c : std::to_string(value)) out += static_cast<char16_t>(c);
}

// A signed decimal integer and nothing else, within 32 bits.
bool parseSmsDecimal(const String& text, int32_t& out) {
    const int32_t length = text.length();
    int32_t i = 0;
    const bool negative = length > 0 && text.charAt(0) == u'-';
    if (negative) ++i;
    if (i >= length) return false;
    int64_t value = 0;
    for (; i < length; ++i) {
        const char16_t c = text.charAt(i);
        if (!isSmsDigit(c)) return false;
        value = value * 10 + (c - u'0');
        if (value > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1) return false;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int32_t>::max()) return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool isSmsDigits(const String& text) {
    if (text.length() == 0) return false;
    for (int32_t i = 0; i < text.length(); ++i) {
        if (!isSmsDigit(text.charAt(i))) return false;
    }
    return true;
}

// The start of the first word of exactly five digits at or after from; -1 when none.
int32_t findSmsPostcode(const String& text, int32_t from) {
    int32_t start = from;
    while (start < text.length()) {
        int32_t end = text.indexOf(u' ', start);
        if (end < 0) end = text.length();
        if (end - start == kSmsPostcodeDigits && isSmsDigits(text.substring(start, end))) return start;
        start = end + 1;
    }
    return -1;
}

}  // namespace

LocationSms::LocationSms(NavigatorCore& owner, int32_t id)
    : HandlerBase(owner, id), Task("LocationSms") {
    owner.scheduler().addTask(*this, kTaskPriority);
}

LocationSms::~LocationSms() = default;

String LocationSms::text(int32_t id) const { return owner().textTable().getText(id); }

String LocationSms::textWithAppName(int32_t id) const {
    return owner().textTable().getTextWithTag(id, kSmsAppNameTag,
                                              owner().uiConfig().applicationName());
}

// ---- What screen 701 shows ----

void LocationSms::prepare(const String& title, const String& phone, SharedRef<Location> place) {
    location_ = std::move(place);
    title_ = title;
    if (isEmptySmsText(title_) && !location_.isEmpty()) title_ = location_->title;
    phone_ = phone;
    owner().showComponent(kScreenId, this);
}

void LocationSms::chooseRecipient() {
    recipient_ = String(u"");
    owner().navigateToContact(kContactPhoneMode);
}

void LocationSms::setRecipient(const String& text) {
    recipient_ = text;
    owner().showTopScreen();
}

// ---- Sending ----

String LocationSms::normalizeNumber(const String& text) {
    if (isEmptySmsText(text)) return text;
    std::u16string out;
    bool digitSeen = false;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (isSmsDigit(c)) {
            out += c;
            digitSeen = true;
        } else if (c == u'+' && !digitSeen && out.empty()) {
            out += c;
        }
    }
    return smsText(out);
}

String LocationSms::outgoingText(const Location& place, const String& text) {
    std::u16string out(u"KVR \n");
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        out += c == u'\n' ? u' ' : c;
    }
    out += u"\n\n\n\n";
    appendSmsDecimal(out, place.kind);
    out += u';';
    if (place.kind == Location::kKindStored) {
        const auto* stored = dynamic_cast<const StoredLocation*>(&place);
        appendSmsDecimal(out, stored != nullptr ? stored->iconId : 0);
        out += u';';
    }
    appendSmsDecimal(out, place.latitude);
    out += u';';
    appendSmsDecimal(out, place.longitude);
    out += u';';
    appendSmsDecimal(out, kFormatVersion);
    return smsText(out);
}

void LocationSms::composeOutgoing(const String& recipient, const String& text) {
    if (cancelled_) {
        owner().showMessage(textWithAppName(kTextStillSending), kSmsNoteKind, kForever);
        return;
    }
    const String number = normalizeNumber(isEmptySmsText(recipient) ? recipient : recipient.trim());
    if (isEmptySmsText(number)) {
        owner().showMessage(this->text(kTextNoRecipient), kSmsNoteKind, kForever);
        return;
    }
    // The place was handed over with the last send; the screen has nothing more to send.
    if (location_.isEmpty()) return;
    owner().popScreens(1);
    owner().showConfirmDefault(this, this->text(kTextWait));
    if (auto* search = dynamic_cast<AddressSearchHandler*>(
            owner().createHandler(AddressSearchHandler::kHandlerId))) {
        search->onPlaceChosen(location_);
    }
    const String message = outgoingText(*location_, text);
    location_.reset();
    send(number, message, kPort, false);
}

void LocationSms::send(const String& recipient, const String& text, int32_t port, bool silent) {
    silent_ = silent;
    if (isEmptySmsText(recipient)) return;
    owner().auditCount101();
    owner().sysServices().SendSms(recipient, port, text, *this);
}

void LocationSms::onSmsSent() { keepResult(0); }

void LocationSms::onSmsFailed(int32_t code) { keepResult(code); }

void LocationSms::keepResult(int32_t code) {
    // Only kept here: the task's step reports it (and ends the program when it was started
    // to send this message), on the thread that owns the window and the core.
    result_ = code;
    resultPending_ = true;
    wake();
}

int32_t LocationSms::reportResult() {
    if (!resultPending_) return kWaitForWake;
    resultPending_ = false;
    if (owner().placesContext().exitAfterSms()) {
        owner().quit(result_, 0);
        return kWaitForWake;
    }
    if (cancelled_ && result_ != kResultAfterCancel) {
        cancelled_ = false;
        return kWaitForWake;
    }
    const bool failed = result_ != 0;
    if (!silent_) {
        (void)owner().dismissDialog(false);
        if (failed) {
            owner().showMessage(textWithAppName(kTextFailed), kSmsResultKind, kForever);
            if (owner().placesContext().hasServerParam(kParamSmsFlag)) {
                owner().placesContext().clearSmsParamFlag();
            }
        } else {
            owner().showMessage(text(kTextSent), kSmsResultKind, kForever);
        }
    } else if (failed) {
        owner().showMessage(text(kTextSilentFailed), kSmsResultKind, kForever);
    }
    cancelled_ = false;
    return kWaitForWake;
}

void LocationSms::onCancel(int32_t value) {
    (void)value;
    cancelled_ = true;
    (void)owner().dismissDialog(false);
    owner().releaseHelper(0, 0);
}

// ---- Receiving ----

void LocationSms::startListening() {
    owner().sysServices().StartListenInbox(String(kMarker), *this);
}

void LocationSms::readPhoneAgain() {
    owed_ = true;
    wake();
}

String LocationSms::nextToken(const String& text, char16_t separator) {
    if (cursor_ < 0 || cursor_ >= text.length()) return String(u"");
    int32_t end = text.indexOf(separator, cursor_);
    if (end < 0) end = text.length();
    const String token = end > cursor_ ? text.substring(cursor_, end) : String(u"");
    cursor_ = end + 1;
    return token;
}

std::unique_ptr<InboxMessage> LocationSms::parseLocationSms(const String& sender,
                                                            const String& text) {
    if (isEmptySmsText(text)) return nullptr;
    int32_t version = 0;
    if (!parseSmsDecimal(text.substringFrom(text.lastIndexOfChar(u';') + 1), version) ||
        version >= 3) {
        return nullptr;
    }
    auto message = std::make_unique<InboxMessage>();
    message->kind = InboxMessage::kLocationSms;
    message->sender = sender;
    cursor_ = text.indexOfChar(u'\n') + 1;
    if (cursor_ == 0) return nullptr;
    message->text = nextToken(text, u'\n');
    const String extra = nextToken(text, u'\n');
    message->text2 = nextToken(text, u'\n');
    (void)nextToken(text, u'\n');
    // Every number must read, each followed by its ";": a field left out must not make the
    // next one (at last the version) read in its place. A kind is kept only when the place's
    // record, which holds it in one byte, can hold it.
    const int32_t versionStart = text.lastIndexOfChar(u';') + 1;
    int32_t kind = 0;
    if (!nextSmsField(text, versionStart, kind) || !Location::isStorableKind(kind)) return nullptr;
    std::unique_ptr<Location> place =
        LocationFactory::makeForKind(kind, owner().richLocationContext());
    place->kind = kind;
    if (kind == Location::kKindStored) {
        auto* stored = static_cast<StoredLocation*>(place.get());
        if (!nextSmsField(text, versionStart, stored->iconId)) return nullptr;
        stored->storedText7 = message->text2;
    } else if (kind == RichLocation::kKindRich) {
        static_cast<RichLocation*>(place.get())->phoneNumber = message->text2;
    }
    if (!nextSmsField(text, versionStart, place->latitude) ||
        !nextSmsField(text, versionStart, place->longitude)) {
        return nullptr;
    }
    place->title = extra;
    place->text7 = message->text;
    message->location = SharedRef<Location>(std::move(place));
    return keepable(std::move(message));
}

bool LocationSms::nextSmsField(const String& text, int32_t versionStart, int32_t& out) {
    return parseSmsDecimal(nextToken(text, u';'), out) && cursor_ <= versionStart;
}

std::unique_ptr<InboxMessage> LocationSms::keepable(std::unique_ptr<InboxMessage> message) {
    // A message may be longer than a stored text holds: what is shown and kept is what the
    // inbox can write and read back.
    message->sender = ByteStream::fitText(message->sender);
    message->text = ByteStream::fitText(message->text);
    message->text2 = ByteStream::fitText(message->text2);
    message->title = ByteStream::fitText(message->title);
    message->location->fitTexts();
    return message;
}

bool LocationSms::readAddressLine(const String& line, Location& place) const {
    const int32_t firstBlank = line.indexOfChar(u' ');
    if (line.length() == 0 || !isSmsDigit(line.charAt(0)) || firstBlank < 0) return false;
    int32_t numberEnd = 0;
    while (numberEnd < firstBlank && isSmsDigit(line.charAt(numberEnd))) ++numberEnd;
    // The postcode is the first word of five digits after the house number; a street may
    // hold digits of its own ("rue du 8 Mai 1945"). Without such a word the first digit after
    // the street's first word starts it.
    int32_t postcode = findSmsPostcode(line, firstBlank + 1);
    if (postcode < 0) {
        const int32_t secondBlank = line.indexOf(u' ', firstBlank + 1);
        if (secondBlank < 0) return false;
        postcode = secondBlank + 1;
        while (postcode < line.length() && !isSmsDigit(line.charAt(postcode))) ++postcode;
        if (postcode >= line.length()) return false;
    }
    int32_t postcodeEnd = line.indexOf(u' ', postcode);
    if (postcodeEnd < 0) postcodeEnd = line.length();
    const String code = line.substring(postcode, postcodeEnd);
    if (!isSmsDigits(code) || postcode - 1 <= firstBlank + 1) return false;
    place.text1 = String(u"FR--");
    place.text2 = postcodeEnd < line.length() ? line.substringFrom(postcodeEnd + 1) : String(u"");
    place.text3 = line.substring(firstBlank + 1, postcode - 1);
    place.text4 = line.substring(0, numberEnd);
    place.text5 = String(u"");
    place.text6 = code;
    place.title = line;
    return true;
}

std::unique_ptr<InboxMessage> LocationSms::parseAddressSms(const String& sender,
                                                           const String& text) {
    if (isEmptySmsText(text)) return nullptr;
    auto message = std::make_unique<InboxMessage>();
    message->kind = InboxMessage::kAddressSms;
    message->sender = sender;
    cursor_ = 0;
    message->text2 = nextToken(text, u' ');
    if (!message->text2.startsWith(String(u"+33"))) return nullptr;
    if (text.indexOfChar(u';') < 0) return nullptr;
    message->text = nextToken(text, u';');
    if (text.indexOfStringFrom0(String(u". ")) < 0) return nullptr;
    ++cursor_;
    if (cursor_ >= text.length()) return nullptr;
    // An abbreviation may end in a dot ("av. Foch"): after a postcode word, the line ends at
    // the first dot followed by a blank.
    int32_t lineEnd = -1;
    const int32_t firstBlank = text.indexOf(u' ', cursor_);
    const int32_t postcode = firstBlank < 0 ? -1 : findSmsPostcode(text, firstBlank + 1);
    if (postcode >= 0) lineEnd = text.indexOfString(String(u". "), postcode);
    String line;
    if (lineEnd >= 0) {
        line = text.substring(cursor_, lineEnd);
        cursor_ = lineEnd + 1;
    } else {
        line = nextToken(text, u'.');
    }
    ++cursor_;
    message->title = cursor_ < text.length() ? text.substringFrom(cursor_) : String(u"");
    auto place = std::make_unique<AppLocation>(owner().richLocationContext(), 1);
    if (!readAddressLine(line, *place)) return nullptr;
    place->latitude = 0;
    place->longitude = 0;
    place->value1 = 0;
    place->value2 = 0;
    place->value3 = 0;
    place->value4 = 0;
    place->flag = true;
    place->text7 = message->text;
    message->location = SharedRef<Location>(std::move(place));
    return keepable(std::move(message));
}

bool LocationSms::isAddressSender(const String& sender) const {
    const PlacesContext& places = owner().placesContext();
    return places.addressSmsEnabled() && places.hasServerParam(kParamAddressSender) &&
           !sender.isNull() && sender.equalsIgnoreCase(places.serverParam(kParamAddressSender));
}

std::unique_ptr<InboxMessage> LocationSms::parse(const String& sender, const String& text) {
    return isAddressSender(sender) ? parseAddressSms(sender, text)
                                   : parseLocationSms(sender, text);
}

std::vector<bool> LocationSms::onMessagesReceived(const StringList& senders,
                                                  const StringList& texts) {
    PlacesContext& places = owner().placesContext();
    const bool addressSms = places.addressSmsEnabled();
    bool autoAccept = false;
    // Messages that are on no phone any more (an address message asked about) and found the
    // inbox full come first; copies stay here until the inbox has taken them.
    Inbox::Messages collected = std::move(carriedWaiting_);
    carriedWaiting_.clear();
    if (addressSms) {
        autoAccept = places.hasServerParam(kParamAddressSender) &&
                     !isEmptySmsText(places.serverParam(kParamAddressSender)) &&
                     places.serverParam(kParamAutoAccept).equalsIgnoreCase(String(u"true"));
        // An address message still asked about, and not in the inbox, is kept there before
        // another takes its place: the user saw the question but has not answered it.
        if (question_ == kQuestionAddress && pendingMessage_ != nullptr && pendingId_ < 0) {
            collected.push_back(std::move(pendingMessage_));
        }
        pendingMessage_.reset();
        pendingIndex_ = -1;
        pendingId_ = -1;
    }
    Inbox::Messages carriedCopies;
    for (const auto& carried : collected) {
        carriedCopies.push_back(std::make_unique<InboxMessage>(*carried));
    }
    const int32_t count = std::min(senders.size(), texts.size());
    std::vector<std::unique_ptr<InboxMessage>> parsed(static_cast<size_t>(count));
    int32_t lastAddress = -1;
    for (int32_t i = 0; i < count; ++i) {
        parsed[static_cast<size_t>(i)] = parse(senders[i], texts[i]);
        const InboxMessage* message = parsed[static_cast<size_t>(i)].get();
        if (addressSms && message != nullptr && message->kind == InboxMessage::kAddressSms) {
            lastAddress = i;
        }
    }
    // A message leaves the phone once it is in the saved inbox, or once the user was told
    // about it (an unreadable one) or asked about it (an address message); any other stays
    // and is handed over again.
    std::vector<bool> handled(static_cast<size_t>(count), true);
    std::vector<size_t> collectedAt;
    std::vector<size_t> unreadableAt;
    InboxMessage* pendingStored = nullptr;
    size_t pendingAt = 0;
    String unreadable;
    for (int32_t i = 0; i < count; ++i) {
        std::unique_ptr<InboxMessage>& message = parsed[static_cast<size_t>(i)];
        if (message == nullptr) {
            const String sender = senders[i].isNull() ? String(u"") : senders[i];
            unreadable = unreadable.isNull() ? sender : String(String(unreadable, ", "), sender);
            unreadableAt.push_back(static_cast<size_t>(i));
            continue;
        }
        // The last address message of a delivery is asked about; those before it are kept in
        // the inbox, where the user finds them.
        const bool asked = i == lastAddress;
        if (asked) {
            pendingMessage_ = std::make_unique<InboxMessage>(*message);
            pendingIndex_ = i;
            if (autoAccept) {
                pendingStored = message.get();
                pendingAt = collected.size();
            }
        }
        if (!asked || autoAccept) {
            collectedAt.push_back(static_cast<size_t>(i));
            collected.push_back(std::move(message));
        }
    }
    StringList reports;
    // Every sender of an unreadable message is named, in one line.
    if (!unreadable.isNull()) {
        reports.append(
            owner().textTable().getTextWithTag(kTextUnreadable, kSmsSenderTag, unreadable));
    }
    bool stored = false;
    if (!collected.empty()) {
        auto* inbox = dynamic_cast<Inbox*>(owner().createHandler(Inbox::kHandlerId));
        // A failed save is told here, with the other reports: one message at a time is shown.
        // A message that found the inbox full of unopened ones stays on the phone.
        std::vector<size_t> waiting;
        const size_t carried = carriedCopies.size();
        stored = inbox != nullptr && inbox->addMessages(std::move(collected), false, &waiting);
        for (size_t at : collectedAt) handled[at] = stored;
        bool pendingWaits = false;
        for (size_t at : waiting) {
            if (at < carried) {
                carriedWaiting_.push_back(std::move(carriedCopies[at]));
            } else {
                handled[collectedAt[at - carried]] = false;
            }
            pendingWaits = pendingWaits || (pendingStored != nullptr && at == pendingAt);
        }
        if (!stored) {
            // Unsaved, the carried messages wait here as the others wait on the phone.
            for (auto& copy : carriedCopies) {
                if (copy != nullptr) carriedWaiting_.push_back(std::move(copy));
            }
        }
        if (stored && pendingStored != nullptr && !pendingWaits) pendingId_ = pendingStored->id;
        if (!stored) reports.append(text(Inbox::kTextNotSaved));
        if (stored && !waiting.empty()) reports.append(inbox->fullText());
    }
    // A failed save alone is told as the inbox tells it; with an unreadable message the
    // message stays until the user closes it.
    const bool onlyNotSaved = unreadable.isNull();
    if (reports.size() > 0 && !tell(reports, onlyNotSaved ? Inbox::kNotSavedKind : kSmsNoteKind,
                                    onlyNotSaved ? Inbox::kNotSavedMs : kForever)) {
        // The screen shows another message and dropped this one: the unreadable messages stay
        // on the phone and are handed over again once the screen is free.
        for (size_t at : unreadableAt) handled[at] = false;
        owner().log().warn(
            "LocationSms: the report waits for the screen; its messages stay on the phone");
        owed_ = true;
        wake();
    }
    const NavSession* session = owner().navSession();
    if (stored && places.askOpenInboxOnNew() && (session == nullptr || !session->isNavigating())) {
        question_ = kQuestionNewMessages;
        owner().showChoice(text(kTextOpenInbox), this, 1, kTextYes, kTextNotNow, 1, nullptr);
    }
    if (addressSms && pendingMessage_ != nullptr) {
        question_ = kQuestionAddress;
        owner().showChoice(text(kTextOpenAddress), this, 1, kTextYes, kTextCancel, 1, nullptr);
    }
    return handled;
}

bool LocationSms::tell(const StringList& lines, int32_t kind, int32_t durationMs) {
    // The core drops a message while it shows another.
    if (owner().currentScreenId() == kMessageScreenId) return false;
    owner().showProgressDefault(lines, kind, durationMs);
    return true;
}

int32_t LocationSms::run() {
    const int32_t next = reportResult();
    if (!owed_) return next;
    if (owner().currentScreenId() == kMessageScreenId) return kOwedWaitMs;
    // The messages whose report was dropped are still on the phone: reading the phone's inbox
    // again hands them over, now that their report can be shown.
    owed_ = false;
    startListening();
    offerCarried();
    return owed_ ? kOwedWaitMs : next;
}

void LocationSms::offerCarried() {
    if (carriedWaiting_.empty()) return;
    auto* inbox = dynamic_cast<Inbox*>(owner().createHandler(Inbox::kHandlerId));
    if (inbox == nullptr) return;
    // A delivery just read from the phone offered them already; these are on no phone.
    Inbox::Messages copies;
    for (const auto& carried : carriedWaiting_) {
        copies.push_back(std::make_unique<InboxMessage>(*carried));
    }
    std::vector<size_t> waiting;
    if (!inbox->addMessages(std::move(carriedWaiting_), false, &waiting)) {
        carriedWaiting_ = std::move(copies);
        return;
    }
    carriedWaiting_.clear();
    for (size_t at : waiting) carriedWaiting_.push_back(std::move(copies[at]));
}

void LocationSms::onAnswer(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    auto* inbox = dynamic_cast<Inbox*>(owner().createHandler(Inbox::kHandlerId));
    if (question_ == kQuestionAddress && pendingMessage_ != nullptr) {
        if (inbox != nullptr && pendingId_ >= 0) inbox->markRead(inbox->indexOfId(pendingId_));
        owner().openMessageLocation(*pendingMessage_);
    } else if (question_ == kQuestionNewMessages && inbox != nullptr) {
        inbox->showOnMap(0);
    }
    question_ = kQuestionNone;
}

void LocationSms::onClose() {
    (void)owner().goBack(1);
    question_ = kQuestionNone;
}

}  // namespace kelvor
