/*
 * Forwards a requester's calls to an exchange that it shares with the test, so the record outlives
 * the request. Destroying the request marks the exchange deleted, which stops later reports.
 */
#include "tests/support/FakeHttpRequest.h"

#include "tests/support/FakeHttpExchange.h"

#include <utility>

namespace kelvor {

FakeHttpRequest::FakeHttpRequest(std::shared_ptr<FakeHttpExchange> exchange,
                                 std::function<void(FakeHttpExchange&)> onSend)
    : exchange_(std::move(exchange)), onSend_(std::move(onSend)) {}

FakeHttpRequest::~FakeHttpRequest() { exchange_->markDeleted(); }

void FakeHttpRequest::addHeader(const String& name, const String& value) {
    exchange_->addHeader(name, value);
}

bool FakeHttpRequest::send(const uint8_t* body, int32_t length) {
    // Only the first send can succeed, and none after a cancel. A null body is accepted with
    // length 0.
    if (length < 0 || (length > 0 && body == nullptr) || exchange_->sendCount() > 0 ||
        exchange_->cancelled()) {
        return false;
    }
    exchange_->send(body, length);
    if (onSend_) {
        // The answer may delete this request; nothing of it is touched afterwards.
        const std::shared_ptr<FakeHttpExchange> exchange = exchange_;
        // Copied because destroying the request would otherwise destroy the function while it
        // runs.
        const std::function<void(FakeHttpExchange&)> onSend = onSend_;
        onSend(*exchange);
    }
    return true;
}

void FakeHttpRequest::cancel() { exchange_->cancel(); }

}  // namespace kelvor
