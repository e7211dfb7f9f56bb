/*
 * Checks the span in which the base class holds its listener: set before the reader starts and
 * cleared after it has stopped. A recording subclass notes in each hook what the base holds at
 * that moment, and the test compares these notes with the listener seen from outside.
 */
#include "core/MessageSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

class NullListener final : public NavigationRequestListener {
public:
    void onNavigationRequest(const Fields&) override {}
};

// Records each call of the reader together with the listener the base held at that moment.
class RecordingSource final : public MessageSource {
public:
    std::vector<std::string> calls;

protected:
    void startReading(NavigationRequestListener& listener) override {
        calls.push_back(std::string("start ") + (listener_is(&listener) ? "kept" : "not kept"));
    }
    void stopReading() override {
        calls.push_back(std::string("stop ") + (listener() != nullptr ? "kept" : "gone"));
    }

private:
    bool listener_is(NavigationRequestListener* l) const { return listener() == l; }
};

TEST(MessageSourceTest, HoldsTheListenerExactlyWhileTheReaderRuns) {
    NullListener listener;
    RecordingSource source;
    EXPECT_EQ(source.listener(), nullptr);
    source.start(listener);
    EXPECT_EQ(source.listener(), &listener);
    source.stop();
    EXPECT_EQ(source.listener(), nullptr);
    // "start kept" fails if the base stores the listener after startReading(), "stop kept" if it
    // clears it before stopReading().
    EXPECT_EQ(source.calls, (std::vector<std::string>{"start kept", "stop kept"}));
}

}  // namespace
}  // namespace kelvor
