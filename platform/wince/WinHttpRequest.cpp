/*
 * Forwards headers, time-out and body to an HttpRequestState, widening the text to UTF-16 strings
 * on the way. One pointer carries the life of the request: while it is set, calls go through; once
 * cancel has run, they do nothing or return false.
 */
#include "platform/wince/WinHttpRequest.h"

#include "foundation/String.h"
#include "platform/wince/HttpRequestState.h"

namespace kelvor {
namespace {

std::u16string wideOf(const String& text) {
    std::u16string out;
    out.reserve(static_cast<size_t>(text.length()));
    for (int32_t i = 0; i < text.length(); ++i) {
        out.push_back(text.charAt(i));
    }
    return out;
}

}  // namespace

WinHttpRequest::WinHttpRequest(WinApplication& owner, HttpListener& listener, const String& url,
                               ByteStream& response)
    : state_(new HttpRequestState(owner, listener, wideOf(url), response)) {}

WinHttpRequest::~WinHttpRequest() { cancel(); }

void WinHttpRequest::addHeader(const String& name, const String& value) {
    if (state_ != nullptr) {
        state_->addHeader(wideOf(name) + u": " + wideOf(value) + u"\r\n");
    }
}

bool WinHttpRequest::send(const uint8_t* body, int32_t length) {
    if (state_ == nullptr || sent_ || length < 0 || (body == nullptr && length > 0)) {
        return false;
    }
    // Set before the start, so even a start that fails uses up the single send.
    sent_ = true;
    return state_->start(body, length);
}

void WinHttpRequest::cancel() {
    if (state_ != nullptr) {
        // The pointer is dropped here, so the destructor's cancel after an explicit one does
        // nothing.
        HttpRequestState::cancel(state_);
        state_ = nullptr;
    }
}

void WinHttpRequest::setOption(int32_t timeoutMs) {
    if (state_ != nullptr) {
        state_->setTimeout(timeoutMs);
    }
}

}  // namespace kelvor
