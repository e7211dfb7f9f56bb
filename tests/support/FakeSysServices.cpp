/*
 * Answers platform calls from values the test scripted and records what was asked. Drawing calls
 * go to whichever drawing services are in force, while HTTP requests, text boxes, messages and
 * contact picks are handled here. Requests and text boxes leave shared records behind, so a test
 * can inspect them after the caller has destroyed the object. Inbox messages stay queued until a
 * listener reports them handled.
 */
#include "tests/support/FakeSysServices.h"

#include "platform/File.h"
#include "platform/Font.h"
#include "platform/HttpRequest.h"
#include "platform/Image.h"
#include "platform/InboxListener.h"
#include "platform/Socket.h"
#include "platform/SoundPlayer.h"
#include "platform/TextBox.h"
#include "tests/support/FakeHttpRequest.h"

namespace kelvor {

// The pointer is borrowed from httpRequests; a test that clears the list must not go on using it.
FakeHttpExchange* FakeSysServices::lastRequest() const {
    return httpRequests.empty() ? nullptr : httpRequests.back().get();
}

// With drawingOverride set, this and the other drawing calls bypass the built-in fake, so its
// records do not grow.
std::unique_ptr<Font> FakeSysServices::CreateFont(int32_t style, int32_t sizeCode) {
    return drawingRole().CreateFont(style, sizeCode);
}

std::unique_ptr<Image> FakeSysServices::CreateMutableImage(int32_t width, int32_t height) {
    return drawingRole().CreateMutableImage(width, height);
}

std::unique_ptr<Image> FakeSysServices::LoadSplashImage(int32_t kind) {
    return drawingRole().LoadSplashImage(kind);
}

std::unique_ptr<Image> FakeSysServices::CreateImageFromBytes(std::span<const uint8_t> bytes) {
    return drawingRole().CreateImageFromBytes(bytes);
}

std::unique_ptr<Image> FakeSysServices::CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                              int32_t width, int32_t height,
                                                              bool hasAlpha) {
    return drawingRole().CreateImageFromPixels(pixels, width, height, hasAlpha);
}

std::unique_ptr<Image> FakeSysServices::LoadImage(int32_t id) { return drawingRole().LoadImage(id); }

bool FakeSysServices::OpenUrl(const String& url) {
    openedUrls.push_back(url);
    return openUrlAnswer;
}

std::unique_ptr<HttpRequest> FakeSysServices::CreateHttpRequest(HttpListener& listener,
                                                                const String& url,
                                                                ByteStream& response) {
    // Unavailability wins over the factory, and neither path adds to httpRequests, so lastRequest
    // still answers the earlier exchange.
    if (httpUnavailable) {
        return nullptr;
    }
    if (httpFactory) {
        return httpFactory(listener, url, response);
    }
    auto exchange = std::make_shared<FakeHttpExchange>(listener, url, response);
    httpRequests.push_back(exchange);
    // The request takes its own copy of httpResponder, so a responder set later affects only
    // requests created after that.
    return std::make_unique<FakeHttpRequest>(exchange, httpResponder);
}

std::unique_ptr<Socket> FakeSysServices::CreateSocket(SocketListener&, int32_t) { return nullptr; }

std::unique_ptr<SoundPlayer> FakeSysServices::GetMediaPlayer() {
    return mediaPlayerFactory ? mediaPlayerFactory() : nullptr;
}

std::unique_ptr<TextBox> FakeSysServices::CreateTextBox() {
    auto box = std::make_unique<RecordingTextBox>();
    // The state is taken before ownership of the box passes to the caller.
    textBoxes.push_back(box->state());
    return box;
}

void FakeSysServices::SendSms(const String& recipient, int32_t port, const String& text,
                              SmsListener& listener) {
    // Only the listener's address is kept, and nothing here calls it; a test that does must ensure
    // it is still alive.
    sentSms.push_back(SentSms{recipient, port, text, &listener});
}

bool FakeSysServices::ChooseContact(ContactEntry& contact) {
    ++contactChoosers;
    if (contactPicks.empty()) {
        return false;
    }
    // Holding a share keeps the contact alive once pop_front removes its queue entry.
    const std::shared_ptr<const ContactEntry> pick = contactPicks.front();
    contactPicks.pop_front();
    // A null pick is used up as well, so the next call moves on to the following one.
    if (pick == nullptr) {
        return false;
    }
    contact.firstName = pick->firstName;
    contact.lastName = pick->lastName;
    for (size_t i = 0; i < contact.addresses.size(); ++i) {
        const AddressFields* address = pick->addresses[i].get();
        // Each address is cloned, so edits by the caller leave the scripted contact unchanged. A
        // missing one clears what the caller's entry held in that slot.
        contact.addresses[i] =
            address != nullptr ? std::make_unique<AddressFields>(*address) : nullptr;
    }
    return true;
}

String FakeSysServices::ChooseContactPhoneNumber() {
    ++phoneNumberChoosers;
    if (phoneNumberPicks.empty()) {
        return String(u"");
    }
    const String number = phoneNumberPicks.front();
    phoneNumberPicks.pop_front();
    return number;
}

void FakeSysServices::StartListenInbox(const String& marker, InboxListener& listener) {
    inboxMarker = marker;
    inboxListener = &listener;
    ++inboxListens;
    // Waiting messages arrive before this call returns, so the listener must be ready to receive
    // them when it registers.
    deliverInbox();
}

void FakeSysServices::deliverInbox() {
    if (inboxListener == nullptr || smsInbox.empty()) return;
    StringList senders;
    StringList texts;
    for (const auto& [sender, text] : smsInbox) {
        senders.append(sender);
        texts.append(text);
    }
    // The two lists run in parallel, and the answer is matched to the messages by index.
    const std::vector<bool> handled = inboxListener->onMessagesReceived(senders, texts);
    std::vector<std::pair<String, String>> kept;
    for (size_t i = 0; i < smsInbox.size(); ++i) {
        // A message without an answer counts as unhandled: for three messages and the answer
        // {true, false}, the first is removed and the other two stay for the next delivery.
        if (i >= handled.size() || !handled[i]) kept.push_back(smsInbox[i]);
    }
    smsInbox = std::move(kept);
}

}  // namespace kelvor
