/*
 * Drives a byte stream whose reader states how many bytes it wants and learns through a listener
 * that they are there, that the stream closed short of them or that a wait period ran out. The
 * tests write and expect in varying order, run scheduler passes by hand and then compare the
 * recorded reports. Time comes from a fake clock that the tests advance themselves, which lets
 * them check the time-out to the millisecond. The threaded test also needs real time, for the
 * deadline of its polling loop.
 */
#include "foundation/KVAsyncStream.h"

#include "foundation/Scheduler.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

struct Report {
    int32_t code;  // 0 for data ready, else the failure code
    int32_t expected;
    bool operator==(const Report&) const = default;
};

class RecordingListener : public KVAsyncStream::Listener {
public:
    // Records before it calls onReady, so the list keeps the order of the calls even when the
    // callback deletes the stream. With onReady empty the listener only records.
    void onDataReady(KVAsyncStream& stream, int32_t expected) override {
        reports.push_back({0, expected});
        if (onReady) {
            onReady(stream, expected);
        }
    }
    void onStreamFailed(int32_t code, int32_t expected) override {
        reports.push_back({code, expected});
    }

    std::vector<Report> reports;
    std::function<void(KVAsyncStream&, int32_t)> onReady;
};

class KVAsyncStreamTest : public ::testing::Test {
public:
    void write(int32_t n) {
        const std::vector<uint8_t> bytes(static_cast<size_t>(n), 0xAB);
        ASSERT_EQ(stream->write(bytes.data(), n), 0);
    }
    void runPasses(int32_t passes = 3) {
        for (int32_t i = 0; i < passes; ++i) {
            (void)scheduler.runPass();  // the delay matters to the platform only
        }
    }

    // Declaration order matters: the stream's initialiser uses the scheduler and the listener, so
    // both must come first. Members are destroyed in reverse, so the stream goes while both still
    // exist.
    FakeClock clock{1000};
    Scheduler scheduler{clock};
    RecordingListener listener;
    std::unique_ptr<KVAsyncStream> stream = [this] {
        auto s = std::make_unique<KVAsyncStream>(scheduler, nullptr, 16);
        s->setListener(&listener);
        return s;
    }();
};

TEST_F(KVAsyncStreamTest, EachOutcomeReachesTheListenerOnce) {
    struct Case {
        const char* name;
        std::function<void(KVAsyncStreamTest&)> steps;
        std::vector<Report> reports;
    };
    const Case cases[] = {
        {"bytes there before expect",
         [](KVAsyncStreamTest& t) {
             t.write(10);
             EXPECT_EQ(t.stream->expect(10), 10);
         },
         {{0, 10}}},
        {"bytes arrive after expect",
         [](KVAsyncStreamTest& t) {
             EXPECT_EQ(t.stream->expect(10), 0);
             t.write(4);
             t.runPasses();
             t.write(6);
         },
         {{0, 10}}},
        {"closed short of the expected bytes",
         [](KVAsyncStreamTest& t) {
             t.write(4);
             t.stream->expect(10);
             t.stream->close();
         },
         {{KVAsyncStream::kErrClosedShort, 10}}},
        {"expect on a stream already closed short",
         [](KVAsyncStreamTest& t) {
             t.write(4);
             t.stream->close();
             t.stream->expect(10);
         },
         {{KVAsyncStream::kErrClosedShort, 10}}},
        {"closing with enough bytes reports nothing more",
         [](KVAsyncStreamTest& t) {
             t.write(4);
             t.stream->expect(4);
             t.stream->close();
         },
         {{0, 4}}},
        {"nothing expected, nothing reported",
         [](KVAsyncStreamTest& t) {
             t.write(8);
             t.stream->expect(-1);
             t.stream->close();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stream drops the bytes, expectation and closed state of the case before. The
        // listener is shared, so its reports have to be cleared by hand.
        stream = std::make_unique<KVAsyncStream>(scheduler, nullptr, 16);
        stream->setListener(&listener);
        listener.reports.clear();
        c.steps(*this);
        runPasses();
        EXPECT_EQ(listener.reports, c.reports);
    }
}

TEST_F(KVAsyncStreamTest, AReportedChunkIsNotReportedAgainByLaterWrites) {
    stream->expect(4);
    write(4);
    runPasses();
    ASSERT_EQ(listener.reports, (std::vector<Report>{{0, 4}}));

    // The reader has not asked for more: bytes that arrive now wait for its next expect.
    write(4);
    runPasses();
    write(4);
    runPasses();
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(stream->expected(), KVAsyncStream::kNothingExpected);

    // The three unread writes add up to 4 + 4 + 4 = 12 bytes, so this expectation is met without a
    // further write.
    stream->expect(12);
    runPasses();
    EXPECT_EQ(listener.reports, (std::vector<Report>{{0, 4}, {0, 12}}));
}

TEST_F(KVAsyncStreamTest, AListenerThatExpectsBytesAlreadyThereIsCalledAgainWithoutAWake) {
    // Three 4-byte blocks are there; the reader takes one per report and asks for the next.
    write(12);
    listener.onReady = [](KVAsyncStream& s, int32_t expected) {
        uint8_t block[4];
        ASSERT_EQ(s.read(block, expected), 0);
        // The reads leave 8, 4 and then 0 bytes, which gives three reports from a single pass. At
        // 0 the callback must not ask again, as nobody writes more.
        if (s.available() > 0) {
            s.expect(4);
        }
    };
    stream->expect(4);
    (void)scheduler.runPass();
    EXPECT_EQ(listener.reports, (std::vector<Report>{{0, 4}, {0, 4}, {0, 4}}));
    EXPECT_EQ(stream->available(), 0);
}

TEST_F(KVAsyncStreamTest, SilenceOfTheWaitPeriodReportsATimeOut) {
    stream->expect(8);
    // Written before the timer starts, since a write would stop it. Three bytes fall short of the
    // 8 expected, so no data report gets in the way.
    write(3);
    EXPECT_EQ(stream->startWaitTimer(5000), 1);
    clock.advance(3000);
    runPasses();
    // Already running: not restarted, so it still runs out 5000 ms after its start.
    EXPECT_EQ(stream->startWaitTimer(5000), 0);
    clock.advance(1999);
    runPasses();
    EXPECT_TRUE(listener.reports.empty());
    clock.advance(1);
    runPasses();
    EXPECT_EQ(listener.reports, (std::vector<Report>{{KVAsyncStream::kErrTimedOut, 8}}));
    // The bytes that did arrive stay readable.
    EXPECT_EQ(stream->available(), 3);
}

TEST_F(KVAsyncStreamTest, AWriteStopsTheWaitTimer) {
    stream->expect(8);
    ASSERT_EQ(stream->startWaitTimer(5000), 1);
    clock.advance(4999);
    runPasses();
    // Comes 1 ms before the limit. Two of 8 bytes are too few for a data report, so an empty list
    // after another 10000 ms shows that the timer stopped and did not merely start over.
    write(2);
    clock.advance(10000);
    runPasses();
    EXPECT_TRUE(listener.reports.empty());
    // The reader starts it again when it wants one.
    EXPECT_EQ(stream->startWaitTimer(5000), 1);
}

TEST_F(KVAsyncStreamTest, AStreamDeletedInsideItsOwnReportIsNotTouchedAgain) {
    // The reader drops the stream in its callback and sets a new expectation first, which
    // would make the run ask to run again.
    listener.onReady = [this](KVAsyncStream& s, int32_t) {
        // The 4 bytes are still unread, so this expectation is already met when the stream goes
        // away. After the reset the reference s dangles and must not be used.
        s.expect(1);
        stream.reset();
    };
    write(4);
    stream->expect(4);
    runPasses();
    EXPECT_FALSE(stream);
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(scheduler.runPass(), Scheduler::kNothingPending);
}

TEST_F(KVAsyncStreamTest, BytesFromAnotherThreadReachTheReader) {
    // The writer stands for a platform callback: it reaches the stream under the lock that
    // the scheduler's passes also hold.
    constexpr int32_t kBlocks = 50;
    // Guards received as well as the stream: onReady runs inside runPass, so it appends with the
    // lock held, and the loop below reads the size under the same lock.
    std::mutex lock;
    std::vector<uint8_t> received;
    listener.onReady = [&](KVAsyncStream& s, int32_t expected) {
        const size_t at = received.size();
        received.resize(at + static_cast<size_t>(expected));
        ASSERT_EQ(s.read(received.data() + at, expected), 0);
        if (received.size() < kBlocks * 4) {
            s.expect(4);
        }
    };
    {
        const std::lock_guard<std::mutex> hold(lock);
        stream->expect(4);
    }
    std::thread writer([&] {
        for (int32_t i = 0; i < kBlocks; ++i) {
            const uint8_t block[4] = {static_cast<uint8_t>(i), 1, 2, 3};
            {
                const std::lock_guard<std::mutex> hold(lock);
                ASSERT_EQ(stream->write(block, 4), 0);
            }
            std::this_thread::yield();
        }
    });
    // The deadline turns a lost wake-up into a failed test instead of an endless loop. Each round
    // releases the lock before it sleeps so that the writer can get in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool done = false;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        {
            const std::lock_guard<std::mutex> hold(lock);
            (void)scheduler.runPass();
            done = received.size() == kBlocks * 4;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    // Joined before the assertion: ASSERT_TRUE returns on failure, and destroying a thread that is
    // still joinable ends the process.
    writer.join();
    ASSERT_TRUE(done);
    for (int32_t i = 0; i < kBlocks; ++i) {
        EXPECT_EQ(received[static_cast<size_t>(i) * 4], i);
    }
    EXPECT_EQ(listener.reports.size(), static_cast<size_t>(kBlocks));
}

}  // namespace
}  // namespace kelvor
