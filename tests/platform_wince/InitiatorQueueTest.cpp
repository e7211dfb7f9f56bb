// The reader of the Contacts extension's requests on a running window application: requests
// written to the queue reach the listener on the window thread under the global lock, and
// stopping never waits for the reader. The test's thread is the window's: it runs the message
// loop while it waits.
#include "platform/wince/InitiatorQueue.h"

#include <msgqueue.h>

#include "platform/wince/WinApplication.h"
#include "tests/platform_wince/AppFixture.h"
#include "tests/platform_wince/TimerProbe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

constexpr auto kBound = std::chrono::seconds(30);

class RecordingRequests final : public NavigationRequestListener {
public:
    void onNavigationRequest(const Fields& fields) override {
        // Held by the reader: another thread cannot take it now.
        const bool locked =
            !std::async(std::launch::async, [] {
                 const bool taken = WinApplication::globalLock().try_lock();
                 if (taken) {
                     WinApplication::globalLock().unlock();
                 }
                 return taken;
             }).get();
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(fields);
        underGlobalLock_ = underGlobalLock_ && locked;
        onWindowThread_ = onWindowThread_ && GetCurrentThreadId() == windowThread_;
    }

    // Runs the window's messages until the count-th request came, up to the bound.
    bool waitFor(size_t count) {
        const auto until = std::chrono::steady_clock::now() + kBound;
        while (size() < count && std::chrono::steady_clock::now() < until) {
            pumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return size() >= count;
    }
    // Runs the window's messages for ms.
    static void pumpFor(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            pumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static void pumpMessages() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    bool onWindowThread() {
        std::lock_guard<std::mutex> lock(mutex_);
        return onWindowThread_;
    }
    size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_.size();
    }
    Fields at(size_t index) {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_.at(index);
    }
    bool underGlobalLock() {
        std::lock_guard<std::mutex> lock(mutex_);
        return underGlobalLock_;
    }

private:
    std::mutex mutex_;
    std::vector<Fields> requests_;
    bool underGlobalLock_ = true;
    bool onWindowThread_ = true;
    const DWORD windowThread_ = GetCurrentThreadId();
};

// Writes one message to the request queue, as the Contacts extension does.
bool writeRequest(const std::vector<uint8_t>& bytes) {
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, 8192, FALSE};
    const HANDLE writer = CreateMsgQueue(InitiatorQueue::kQueueName, &options);
    if (writer == nullptr) {
        return false;
    }
    std::vector<uint8_t> copy = bytes;
    const bool written = WriteMsgQueue(writer, copy.data(), static_cast<DWORD>(copy.size()), 2000,
                                       MSGQUEUE_MSGALERT) != FALSE;
    (void)CloseMsgQueue(writer);
    return written;
}

std::vector<uint8_t> bytesOf(const std::u16string& text) {
    std::vector<uint8_t> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

// For a reader of the test's own: delivers its requests as the window's pass does, until count
// came or boundMs passed.
bool deliverUntil(InitiatorQueue& reader, RecordingRequests& requests, size_t count,
                  int boundMs = 5000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (requests.size() < count && std::chrono::steady_clock::now() < until) {
        {
            std::lock_guard<GlobalLock> global(WinApplication::globalLock());
            reader.deliverPending();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return requests.size() >= count;
}

// Until the reader has handled count messages, up to the bound.
bool handledBy(const InitiatorQueue& reader, uint32_t count) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (reader.messagesHandled() < count && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return reader.messagesHandled() >= count;
}

bool readersEnd() {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (InitiatorQueue::runningReaders() > 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return InitiatorQueue::runningReaders() == 0;
}

class InitiatorQueueTest : public AppFixture {
protected:
    void TearDown() override {
        AppFixture::TearDown();
        EXPECT_TRUE(readersEnd());
    }

    std::string deviceLog() const {
        std::ifstream file(device_.path() + "/log.txt");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    RecordingRequests requests_;
};

TEST_F(InitiatorQueueTest, TheListenerGetsTheFieldsUnderTheGlobalLockAndTheLoopIsWoken) {
    {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        app_->services()->StartContactRequestListener(requests_);
        KillTimer(window_, WinApplication::kTimerId);
    }
    ASSERT_TRUE(writeRequest(bytesOf(u"VERSION=1.0|ACTION=NAVIGATE|CITY=Paris|STREET=Main|")));
    // The reader wakes the loop; the request waits for the window thread.
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (standInTimerPeriod(window_, WinApplication::kTimerId) == 0 &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(standInTimerPeriod(window_, WinApplication::kTimerId),
              WinApplication::kShortestDelayMs);
    EXPECT_EQ(requests_.size(), 0u);
    ASSERT_TRUE(requests_.waitFor(1));

    const NavigationRequestListener::Fields fields = requests_.at(0);
    NavigationRequestListener::Fields expected;
    expected[NavigationRequestListener::kVersion] = String(u"1.0");
    expected[NavigationRequestListener::kAction] = String(u"NAVIGATE");
    expected[NavigationRequestListener::kCity] = String(u"Paris");
    expected[NavigationRequestListener::kStreet] = String(u"Main");
    EXPECT_EQ(fields, expected);
    EXPECT_TRUE(requests_.underGlobalLock());
    EXPECT_TRUE(requests_.onWindowThread());
    EXPECT_NE(deviceLog().find("window activated"), std::string::npos) << deviceLog();
}

TEST_F(InitiatorQueueTest, MessagesOfAnyLengthAreReadAsTheirWholeUnits) {
    std::vector<uint8_t> odd = bytesOf(u"CITY=Rome|");
    odd.push_back('S');
    const std::vector<uint8_t> cut = bytesOf(u"CITY=Oslo|STREET=Gate");
    std::vector<uint8_t> noise(8192);
    for (size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    // The slots a request does not name stay null.
    const struct {
        std::vector<uint8_t> bytes;
        bool checked;
        String city;
    } cases[] = {
        {odd, true, String(u"Rome")},  // the odd byte is no unit
        {{}, true, String()},          // an empty message is an empty request
        {cut, true, String(u"Oslo")},  // a last field that no bar closes is ignored
        {noise, false, String()},
    };
    app_->services()->StartContactRequestListener(requests_);
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_TRUE(writeRequest(cases[i].bytes)) << i;
        ASSERT_TRUE(requests_.waitFor(i + 1)) << i;
        const NavigationRequestListener::Fields fields = requests_.at(i);
        if (cases[i].checked) {
            EXPECT_EQ(fields[NavigationRequestListener::kCity], cases[i].city) << i;
            EXPECT_EQ(fields[NavigationRequestListener::kStreet], String()) << i;
        }
    }
}

TEST_F(InitiatorQueueTest, AMessageWithoutAListenerIsReadAndDropped) {
    InitiatorQueue reader(*app_);
    ASSERT_TRUE(reader.startQueue());
    ASSERT_TRUE(writeRequest(bytesOf(u"CITY=Dropped|")));
    ASSERT_TRUE(handledBy(reader, 1));
    reader.start(requests_);
    ASSERT_TRUE(writeRequest(bytesOf(u"CITY=Taken|")));
    ASSERT_TRUE(deliverUntil(reader, requests_, 1));
    EXPECT_FALSE(deliverUntil(reader, requests_, 2, 100));
    ASSERT_EQ(requests_.size(), 1u);
    EXPECT_EQ(requests_.at(0)[NavigationRequestListener::kCity], String(u"Taken"));
}

TEST_F(InitiatorQueueTest, StoppingWhileTheReaderWaitsEndsIt) {
    InitiatorQueue reader(*app_);
    reader.start(requests_);
    EXPECT_EQ(InitiatorQueue::runningReaders(), 1);
    reader.stop();
    EXPECT_TRUE(readersEnd());
    // Started again, it reads again.
    reader.start(requests_);
    ASSERT_TRUE(writeRequest(bytesOf(u"CITY=Again|")));
    EXPECT_TRUE(deliverUntil(reader, requests_, 1));
}

TEST_F(InitiatorQueueTest, StoppingUnderTheGlobalLockReturnsAtOnceAndTheRequestGoesNowhere) {
    auto reader = std::make_unique<InitiatorQueue>(*app_);
    reader->start(requests_);
    {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        ASSERT_TRUE(writeRequest(bytesOf(u"CITY=Late|")));
        // The reader has the message and waits for the lock.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Would never return if stopping waited for the reader, which waits for this lock.
        reader.reset();
    }
    EXPECT_TRUE(readersEnd());
    RecordingRequests::pumpFor(200);
    EXPECT_EQ(requests_.size(), 0u);
}

TEST_F(InitiatorQueueTest, AFloodOfRequestsHoldsNoMoreThanTheBoundForTheWindowThread) {
    InitiatorQueue reader(*app_);
    reader.start(requests_);
    for (int i = 0; i < 12; ++i) {
        ASSERT_TRUE(writeRequest(bytesOf(u"CITY=C" + std::u16string(1, u'a' + i) + u"|"))) << i;
    }
    // The reader takes each message at once; the window thread has not run meanwhile.
    ASSERT_TRUE(handledBy(reader, 12));
    EXPECT_TRUE(deliverUntil(reader, requests_, InitiatorQueue::kMaxPendingRequests));
    EXPECT_FALSE(deliverUntil(reader, requests_, InitiatorQueue::kMaxPendingRequests + 1, 100));
    ASSERT_EQ(requests_.size(), InitiatorQueue::kMaxPendingRequests);
    EXPECT_EQ(requests_.at(0)[NavigationRequestListener::kCity], String(u"Ca"));
}

}  // namespace
}  // namespace kelvor
