// An HttpRequest that talks to no network: it records what the requester does in a
// FakeHttpExchange, through which the test scripts the answer.
#pragma once

#include <functional>
#include <memory>

#include "platform/HttpRequest.h"

namespace kelvor {

class FakeHttpExchange;

class FakeHttpRequest final : public HttpRequest {
public:
    // onSend, when set, is called after each successful send, to answer at once.
    FakeHttpRequest(std::shared_ptr<FakeHttpExchange> exchange,
                    std::function<void(FakeHttpExchange&)> onSend);
    ~FakeHttpRequest() override;

    void addHeader(const String& name, const String& value) override;
    [[nodiscard]] bool send(const uint8_t* body, int32_t length) override;
    void cancel() override;

private:
    std::shared_ptr<FakeHttpExchange> exchange_;
    std::function<void(FakeHttpExchange&)> onSend_;
};

}  // namespace kelvor
