// Text messages sent through the services: the phone's text protocol gets the recipient's
// address type, class 1, the port header and the text; one message at a time; the result
// reaches the listener on the window thread after the loop was woken; a sender stopped at
// teardown reports to no one.
#include <sms.h>
#include <windows.h>

#include "platform/SmsListener.h"
#include "platform/winapi/src/SmsRecord.h"
#include "tests/platform_wince/AppFixture.h"
#include "tests/platform_wince/TimerProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

// Limit for waits that should succeed; they end as soon as their condition holds, so only a
// failing test spends it.
constexpr auto kBound = std::chrono::seconds(30);

// Empties the calling thread's queue and returns without blocking, so callers can check their own
// condition and deadline between rounds.
void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// Runs the window's messages until done says so or the bound passed; whether it did.
template <class Done>
bool pumpUntil(Done done, std::chrono::milliseconds bound = kBound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (!done() && std::chrono::steady_clock::now() < until) {
        pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Asked once more after the loop, so a condition met by the last round of messages still
    // counts when the time is up. The predicate runs many times and must not change anything.
    return done();
}

// Records each report as "sent" or "failed N", and whether every one came on the window
// thread.
class RecordingSms final : public SmsListener {
public:
    void onSmsSent() override { record("sent"); }
    void onSmsFailed(int32_t code) override { record("failed " + std::to_string(code)); }

    std::vector<std::string> reports;
    bool onWindowThread = true;

private:
    void record(const std::string& report) {
        reports.push_back(report);
        // Once false it stays false, so a single report on another thread is not hidden by later
        // ones.
        onWindowThread = onWindowThread && GetCurrentThreadId() == windowThread_;
    }
    // Taken when the listener is constructed, which therefore has to happen on the thread that
    // owns the window.
    const DWORD windowThread_ = GetCurrentThreadId();
};

class SmsSendTest : public AppFixture {
protected:
    // Reads the whole file afresh at each call. A file that cannot be opened gives empty text to
    // the parser.
    std::vector<SmsRecord> outbox() const {
        std::ifstream file(device_.path() + "/" + SmsRecord::kOutbox, std::ios::binary);
        std::stringstream content;
        content << file.rdbuf();
        return SmsRecord::parseOutbox(content.str());
    }
    // Pumps no messages while it waits, so nothing is dispatched to the window in the meantime.
    // That lets a test wait for the send itself while it holds the global lock.
    bool waitForOutbox(size_t count) const {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (outbox().size() < count && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return outbox().size() >= count;
    }

    RecordingSms listener_;
};

// The port stands high byte first in the header: 16792 is 0x4198, giving 0x41, 0x98, and port 1
// gives 0, 1. Port -1 gives no header at all. Only a leading plus makes the address international,
// so "12+3" stays unknown, and an empty text is still sent.
TEST_F(SmsSendTest, EachMessageCarriesItsAddressTypeClassHeaderAndText) {
    const struct {
        std::u16string recipient;
        int32_t port;
        std::u16string text;
        uint32_t addressType;
        std::vector<uint8_t> header;
        std::string text8;
    } cases[] = {
        {u"+447700900123", 16792, u"KVR\nM\u00fcnchen \u0141\u00f3d\u017a", SMSAT_INTERNATIONAL,
         {5, 4, 0x41, 0x98, 0, 0}, "KVR\nM\u00fcnchen \u0141\u00f3d\u017a"},
        {u"07700900123", -1, u"plain", SMSAT_UNKNOWN, {}, "plain"},
        {u"12+3", 1, u"", SMSAT_UNKNOWN, {5, 4, 0, 1, 0, 0}, ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        app_->services()->SendSms(String(cases[i].recipient.c_str()), cases[i].port,
                                  String(cases[i].text.c_str()), listener_);
        // The next message may start only after this report, since a send during another one fails
        // as busy. Reports and outbox entries pile up over the cases, hence i + 1.
        ASSERT_TRUE(pumpUntil([&] { return listener_.reports.size() == i + 1; })) << i;
        EXPECT_EQ(listener_.reports[i], "sent") << i;
        const std::vector<SmsRecord> sent = outbox();
        ASSERT_EQ(sent.size(), i + 1) << i;
        std::string recipient8(cases[i].recipient.begin(), cases[i].recipient.end());
        EXPECT_EQ(sent[i].to, recipient8) << i;
        EXPECT_EQ(sent[i].addressType, cases[i].addressType) << i;
        EXPECT_EQ(sent[i].messageClass, 1u) << i;
        EXPECT_EQ(sent[i].header, cases[i].header) << i;
        EXPECT_EQ(sent[i].text, cases[i].text8) << i;
    }
    EXPECT_TRUE(listener_.onWindowThread);
}

TEST_F(SmsSendTest, ASecondMessageWhileOneIsSentFailsAsBusyAndTheFirstCompletes) {
    RecordingSms second;
    {
        // The first sender cannot report while the test holds the lock.
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        app_->services()->SendSms(String(u"+1"), -1, String(u"first"), listener_);
        app_->services()->SendSms(String(u"+2"), -1, String(u"second"), second);
        // Checked before any message is pumped: the busy failure is reported from within SendSms,
        // not through the window's loop.
        EXPECT_EQ(second.reports, std::vector<std::string>{"failed 2"});
    }
    ASSERT_TRUE(pumpUntil([&] { return !listener_.reports.empty(); }));
    EXPECT_EQ(listener_.reports, std::vector<std::string>{"sent"});
    ASSERT_EQ(outbox().size(), 1u);
    EXPECT_EQ(outbox()[0].text, "first");
    // Free again once the first was reported.
    app_->services()->SendSms(String(u"+2"), -1, String(u"second"), second);
    // Two reports, because the busy failure is still the first entry.
    ASSERT_TRUE(pumpUntil([&] { return second.reports.size() == 2; }));
    EXPECT_EQ(second.reports[1], "sent");
}

TEST_F(SmsSendTest, ARefusingNetworkFailsTheMessageWithOneAfterBothTries) {
    // Has to be in place before the send, which runs on its own thread.
    ASSERT_TRUE(device_.write("sms.txt", "fail 1\n"));
    app_->services()->SendSms(String(u"+447700900123"), 16792, String(u"x"), listener_);
    ASSERT_TRUE(pumpUntil([&] { return !listener_.reports.empty(); }));
    EXPECT_EQ(listener_.reports, std::vector<std::string>{"failed 1"});
    EXPECT_TRUE(outbox().empty());
    std::ifstream log(device_.path() + "/log.txt");
    std::stringstream text;
    text << log.rdbuf();
    // The port message, then the plain one.
    EXPECT_EQ(text.str(), "sms: send refused\nsms: send refused\n");
}

TEST_F(SmsSendTest, TheResultWakesTheLoopAndWaitsForTheWindowThread) {
    {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        // With the old timer gone, a period seen later can only have been set after this point.
        KillTimer(window_, WinApplication::kTimerId);
        app_->services()->SendSms(String(u"+1"), -1, String(u"x"), listener_);
    }
    const auto until = std::chrono::steady_clock::now() + kBound;
    // Only watches the timer and dispatches nothing, so the report cannot be delivered yet; the
    // empty list checked below depends on that.
    while (standInTimerPeriod(window_, WinApplication::kTimerId) == 0 &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(standInTimerPeriod(window_, WinApplication::kTimerId),
              WinApplication::kShortestDelayMs);
    EXPECT_TRUE(listener_.reports.empty());
    ASSERT_TRUE(pumpUntil([&] { return !listener_.reports.empty(); }));
    EXPECT_EQ(listener_.reports, std::vector<std::string>{"sent"});
}

TEST_F(SmsSendTest, TeardownWhileTheSenderWaitsForTheLockReportsToNoOne) {
    {
        // Held from before the send until the application is gone, so the sender cannot report in
        // between. Its thread gets the lock only after the teardown and then has to find no one to
        // report to.
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        app_->services()->SendSms(String(u"+1"), -1, String(u"late"), listener_);
        // Sent: the thread now waits for the lock that the test holds.
        ASSERT_TRUE(waitForOutbox(1));
        DestroyWindow(window_);
        app_.reset();
    }
    // The condition is never true, so this pumps for the full 200 ms and its result is of no
    // interest. Without it the check below could pass before the released thread had run.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_TRUE(listener_.reports.empty());
}

}  // namespace
}  // namespace kelvor
