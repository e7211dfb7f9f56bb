// The phone's text message inbox through the services: messages whose subject holds the
// marker (and, with address messages on, those of the server's sender) reach the listener on
// the window thread, those there at start at once and those that arrive later after the
// store's notification; they leave the inbox only after the listener returned, others stay;
// stopping while a notification waits for the lock hands over nothing.
#include <windows.h>

#include "foundation/StringList.h"
#include "platform/InboxListener.h"
#include "platform/winapi/src/SmsRecord.h"
#include "tests/platform_wince/AppFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

constexpr auto kInboxBound = std::chrono::seconds(30);

std::string utf8(const String& text) {
    std::string out;
    for (int32_t i = 0; i < text.length(); ++i) {
        out += static_cast<char>(text.charAt(i));  // the tests' texts are ASCII
    }
    return out;
}

class RecordingInbox final : public InboxListener {
public:
    std::vector<bool> onMessagesReceived(const StringList& senders,
                                         const StringList& texts) override {
        std::vector<bool> handled;
        for (int32_t i = 0; i < senders.size(); ++i) {
            received.push_back(utf8(senders[i]) + " | " + utf8(texts[i]));
            handled.push_back(notHandled.count(utf8(senders[i])) == 0);
        }
        onWindowThread = onWindowThread && GetCurrentThreadId() == windowThread_;
        if (onCall) {
            onCall();
        }
        return handled;
    }

    std::vector<std::string> received;
    // Senders whose messages the listener answers it has not kept.
    std::set<std::string> notHandled;
    bool onWindowThread = true;
    std::function<void()> onCall;

private:
    const DWORD windowThread_ = GetCurrentThreadId();
};

class SmsInboxTest : public AppFixture {
protected:
    std::string inboxPath(const std::string& name) const {
        return device_.path() + "/" + SmsRecord::kInboxFolder + "/" + name;
    }
    // Puts a message into the inbox in one step, as the phone's store receives it.
    void receive(const std::string& name, const std::string& from, const std::string& subject) {
        std::filesystem::create_directories(device_.path() + "/" + SmsRecord::kInboxFolder);
        const std::string part = inboxPath("." + name);
        std::ofstream(part, std::ios::binary) << SmsRecord::formatInbox(from, subject, "");
        std::filesystem::rename(part, inboxPath(name));
    }
    bool inInbox(const std::string& name) const {
        return std::filesystem::exists(inboxPath(name));
    }
    void startListening() {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        app_->services()->StartListenInbox(String(u"KVR"), listener_);
    }
    static void pumpMessages() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    bool pumpUntilReceived(size_t count, std::chrono::milliseconds bound = kInboxBound) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (listener_.received.size() < count && std::chrono::steady_clock::now() < until) {
            pumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return listener_.received.size() >= count;
    }

    RecordingInbox listener_;
};

TEST_F(SmsInboxTest, MessagesThereAtStartAreHandedOverAtOnceAndOthersStay) {
    receive("1", "+447700900001", "Meet at KVR\n51.5,-0.1");
    receive("2", "+447700900002", "no marker here");
    ASSERT_TRUE(device_.write(std::string(SmsRecord::kInboxFolder) + "/3", "not a message"));
    startListening();
    EXPECT_EQ(listener_.received,
              std::vector<std::string>{"+447700900001 | KVR\n51.5,-0.1"});
    EXPECT_TRUE(listener_.onWindowThread);
    EXPECT_FALSE(inInbox("1"));
    EXPECT_TRUE(inInbox("2"));
    EXPECT_TRUE(inInbox("3"));
}

TEST_F(SmsInboxTest, AMessageThatArrivesLaterIsHandedOverOnTheWindowThreadThenDeleted) {
    startListening();
    bool presentWhileHanded = false;
    listener_.onCall = [&] { presentWhileHanded = inInbox("later"); };
    receive("later", "+447700900003", "KVR later");
    ASSERT_TRUE(pumpUntilReceived(1));
    EXPECT_EQ(listener_.received, std::vector<std::string>{"+447700900003 | KVR later"});
    EXPECT_TRUE(listener_.onWindowThread);
    EXPECT_TRUE(presentWhileHanded);
    EXPECT_FALSE(inInbox("later"));
}

TEST_F(SmsInboxTest, AddressMessagesOfTheServersSenderNeedTheFlagAndTheParameter) {
    // The sender is compared ignoring case, as the location message handler compares it.
    const struct {
        bool flag;
        const char* parameter;  // null: none
        const char* from;
        bool taken;
    } cases[] = {{true, "+4412345", "+4412345", true},
                 {false, "+4412345", "+4412345", false},
                 {true, nullptr, "+4412345", false},
                 {true, "KelvorNews", "KELVORNEWS", true}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        {
            // The earlier case's folder watch may read the configuration meanwhile.
            std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
            core_->placeData.addressSms = cases[i].flag;
            core_->placeData.params.clear();
            if (cases[i].parameter != nullptr) {
                core_->placeData.params[5] = String(cases[i].parameter);
            }
        }
        listener_.received.clear();
        const std::string name = "address" + std::to_string(i);
        receive(name, cases[i].from, "12 High Street, Leeds");
        receive("other" + std::to_string(i), "+4499999", "12 High Street, Leeds");
        startListening();
        if (cases[i].taken) {
            const std::string taken = std::string(cases[i].from) + " | 12 High Street, Leeds";
            EXPECT_EQ(listener_.received, std::vector<std::string>{taken}) << i;
        } else {
            EXPECT_TRUE(listener_.received.empty()) << i;
        }
        EXPECT_EQ(inInbox(name), !cases[i].taken) << i;
        EXPECT_TRUE(inInbox("other" + std::to_string(i))) << i;
        std::filesystem::remove(inboxPath(name));
    }
}

TEST_F(SmsInboxTest, AMessageTheListenerDidNotKeepStaysAndComesAgain) {
    listener_.notHandled = {"+447700900005"};
    receive("kept", "+447700900006", "KVR kept");
    receive("refused", "+447700900005", "KVR refused");
    startListening();
    EXPECT_EQ(listener_.received.size(), 2u);
    EXPECT_FALSE(inInbox("kept"));
    EXPECT_TRUE(inInbox("refused"));

    // The next notification hands it over again; kept this time, it leaves the inbox.
    listener_.notHandled.clear();
    receive("new", "+447700900007", "KVR new");
    ASSERT_TRUE(pumpUntilReceived(4));
    std::vector<std::string> again(listener_.received.begin() + 2, listener_.received.end());
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, (std::vector<std::string>{"+447700900005 | KVR refused",
                                               "+447700900007 | KVR new"}));
    EXPECT_FALSE(inInbox("refused"));
    EXPECT_FALSE(inInbox("new"));
}

TEST_F(SmsInboxTest, StoppingWhileANotificationWaitsForTheLockHandsOverNothing) {
    startListening();
    {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        receive("late", "+447700900004", "KVR late");
        // The notification has come and waits for the lock that the test holds.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const auto before = std::chrono::steady_clock::now();
        app_->services()->stopInbox();
        // A stop that waited for the notification would wait for ever (this test holds its
        // lock); a second is far more than one that does not wait takes on a loaded machine.
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    }
    EXPECT_FALSE(pumpUntilReceived(1, std::chrono::milliseconds(300)));
    EXPECT_TRUE(inInbox("late"));
}

}  // namespace
}  // namespace kelvor
