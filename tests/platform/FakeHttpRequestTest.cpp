// The scripted HTTP request that the suites of the server requests use in place of the network.
#include "tests/support/FakeHttpRequest.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "platform/HttpListener.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

// Keeps each callback as text in one list, so a single comparison checks the kind, the value and
// the order of the calls.
class RecordingListener final : public HttpListener {
public:
    void onHttpStatus(int32_t status) override {
        events.push_back("status " + std::to_string(status));
    }
    void onConnectionError(int32_t code) override {
        events.push_back("error " + std::to_string(code));
    }
    // Being asked for the timeout counts as an event too. The answer test expects it just before
    // the status, and the empty list in the cancel test requires that sending alone does not ask.
    int32_t timeoutFor() override {
        events.push_back("timeout");
        return 1;
    }
    std::vector<std::string> events;
};

TEST(FakeHttpRequestTest, RecordsTheRequestAndDeliversTheScriptedAnswer) {
    FakeSysServices services;
    RecordingListener listener;
    ByteStream response(16);
    std::unique_ptr<HttpRequest> request =
        services.CreateHttpRequest(listener, String("http://server/?sid=FF"), response);
    ASSERT_NE(request, nullptr);
    request->addHeader(String("Content-Type"), String("application/octet-stream"));
    const uint8_t body[] = {1, 2, 3};
    ASSERT_TRUE(request->send(body, 3));
    EXPECT_FALSE(request->send(body, 3));  // one send per request

    FakeHttpExchange* exchange = services.lastRequest();
    ASSERT_NE(exchange, nullptr);
    EXPECT_TRUE(exchange->url().equals("http://server/?sid=FF"));
    EXPECT_TRUE(exchange->header("Content-Type").equals("application/octet-stream"));
    EXPECT_EQ(exchange->body(), std::vector<uint8_t>({1, 2, 3}));

    EXPECT_TRUE(exchange->respond("abc"));
    EXPECT_EQ(listener.events, std::vector<std::string>({"timeout", "status 200"}));
    // Nothing has read from the stream, so the three bytes of "abc" are still waiting when it is
    // closed.
    EXPECT_EQ(response.available(), 3);
    EXPECT_EQ(response.close(), 3);
}

TEST(FakeHttpRequestTest, NothingReachesTheRequesterAfterCancelOrDeletion) {
    FakeSysServices services;
    RecordingListener listener;
    ByteStream response(16);
    // One listener and one stream serve both rounds, so the checks after the loop cover cancelling
    // and deleting together.
    for (const bool deleteIt : {false, true}) {
        std::unique_ptr<HttpRequest> request =
            services.CreateHttpRequest(listener, String("http://server/"), response);
        ASSERT_TRUE(request->send(nullptr, 0));
        if (deleteIt) {
            // The exchange is fetched only after this, so it must stay usable through the services
            // object when the request itself is gone.
            request.reset();
        } else {
            request->cancel();
        }
        FakeHttpExchange* exchange = services.lastRequest();
        // False tells the script that the report was not delivered; status, bytes and error are
        // each tried.
        EXPECT_FALSE(exchange->reportStatus(200));
        EXPECT_FALSE(exchange->reportBytes("x"));
        EXPECT_FALSE(exchange->reportConnectionError(HttpListener::kTimedOut));
    }
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(response.available(), 0);
}

}  // namespace
}  // namespace kelvor
