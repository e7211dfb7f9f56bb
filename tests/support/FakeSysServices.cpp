#include "tests/support/FakeSysServices.h"

#include "platform/File.h"
#include "platform/Font.h"
#include "platform/HttpRequest.h"
#include "platform/Socket.h"
#include "platform/SoundPlayer.h"
#include "platform/TextBox.h"
#include "tests/support/FakeHttpRequest.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FixedWidthFont.h"

namespace kelvor {

FakeHttpExchange* FakeSysServices::lastRequest() const {
    return httpRequests.empty() ? nullptr : httpRequests.back().get();
}

bool FakeSysServices::OpenUrl(const String& url) {
    openedUrls.push_back(url);
    return openUrlAnswer;
}

namespace {

std::unique_ptr<Image> scriptedImage(const std::set<int32_t>& present, int32_t id) {
    if (present.count(id) == 0) {
        return nullptr;
    }
    auto image = std::make_unique<FakeImage>(4, 4);
    image->pixels().assign(16, static_cast<uint32_t>(id));
    return image;
}

}  // namespace

std::unique_ptr<Font> FakeSysServices::CreateFont(int32_t style, int32_t sizeCode) {
    fontRequests.push_back({style, sizeCode});
    return std::make_unique<FixedWidthFont>(FixedWidthFont::heightOfSize(sizeCode),
                                            FixedWidthFont::kDefaultWidth, style, sizeCode);
}

std::unique_ptr<Image> FakeSysServices::CreateMutableImage(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    ++imagesMade;
    return std::make_unique<FakeImage>(width, height, true);
}

std::unique_ptr<Image> FakeSysServices::LoadSplashImage(int32_t kind) {
    splashLoads.push_back(kind);
    return scriptedImage(splashImages, kind);
}

std::unique_ptr<Image> FakeSysServices::CreateImageFromBytes(std::span<const uint8_t> bytes) {
    if (!imagesDecode || bytes.empty()) {
        return nullptr;
    }
    ++imagesMade;
    auto image = std::make_unique<FakeImage>(decodedWidth, decodedHeight);
    image->sourceBytes().assign(bytes.begin(), bytes.end());
    return image;
}

std::unique_ptr<Image> FakeSysServices::CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                              int32_t width, int32_t height,
                                                              bool hasAlpha) {
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return nullptr;
    }
    ++imagesMade;
    auto image = std::make_unique<FakeImage>(width, height, false, hasAlpha);
    image->pixels().assign(pixels.begin(),
                           pixels.begin() + static_cast<std::ptrdiff_t>(width) * height);
    return image;
}

std::unique_ptr<Image> FakeSysServices::LoadImage(int32_t id) {
    logoLoads.push_back(id);
    return scriptedImage(logoImages, id);
}

std::unique_ptr<HttpRequest> FakeSysServices::CreateHttpRequest(HttpListener& listener,
                                                                const String& url,
                                                                ByteStream& response) {
    if (httpUnavailable) {
        return nullptr;
    }
    auto exchange = std::make_shared<FakeHttpExchange>(listener, url, response);
    httpRequests.push_back(exchange);
    return std::make_unique<FakeHttpRequest>(exchange, httpResponder);
}

std::unique_ptr<Socket> FakeSysServices::CreateSocket(SocketListener&, int32_t) { return nullptr; }

std::unique_ptr<SoundPlayer> FakeSysServices::GetMediaPlayer() {
    return mediaPlayerFactory ? mediaPlayerFactory() : nullptr;
}

std::unique_ptr<TextBox> FakeSysServices::CreateTextBox() {
    auto box = std::make_unique<RecordingTextBox>();
    textBoxes.push_back(box->state());
    return box;
}

void FakeSysServices::SendSms(const String& recipient, int32_t port, const String& text,
                              SmsListener& listener) {
    sentSms.push_back(SentSms{recipient, port, text, &listener});
}

void FakeSysServices::StartListenInbox(const String& marker, InboxListener& listener) {
    inboxMarker = marker;
    inboxListener = &listener;
}

}  // namespace kelvor
