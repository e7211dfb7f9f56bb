/*
 * Drives the whole request queue over fake HTTP and a fake clock. A message's body is its id, so
 * the ids posted, in order, show what the queue chose to send. A test submits messages with
 * priorities, runs passes until one goes out, then plays the server or lets time go by, and
 * compares that order and the listeners' logs with what is expected. Together the tests follow a
 * request through choice by priority, interruption, resuming, retries and their limits,
 * cancelling, and the wait for a usable connection.
 */
#include "net/NetworManager.h"

#include "net/NetRequest.h"
#include "net/codec/ResponseBuilder.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using Events = std::vector<std::string>;
using testing::idMessage;
using testing::QueueRig;
using testing::RecordingListener;

// Every attempt fails at once with a network error; the clock time of each is kept.
void failEveryAttempt(QueueRig& rig, std::vector<uint32_t>& sendTimes) {
    // The rig and the list are captured by reference and used again at each send, so both must
    // outlive the running of the rig. The time is noted before the error is reported, as the
    // moment of sending.
    rig.owner.platform.httpResponder = [&rig, &sendTimes](FakeHttpExchange& http) {
        sendTimes.push_back(rig.owner.platform.GetUptimeMillis());
        http.reportConnectionError(HttpListener::kConnectionUnavailable);
    };
}

std::vector<uint32_t> gapsOf(const std::vector<uint32_t>& times) {
    std::vector<uint32_t> gaps;
    // Unsigned subtraction gives the right distance even across a wrap: from 0xFFFFFF00 to 0x100
    // it is 0x200, or 512 ms. Fewer than two times give an empty list.
    for (size_t i = 1; i < times.size(); ++i) {
        gaps.push_back(times[i] - times[i - 1]);  // the clock may wrap between them
    }
    return gaps;
}

TEST(NetworManagerTest, SendsOneRequestAtATimeHighestPriorityFirst) {
    struct Case {
        std::vector<int32_t> priorities;  // of messages 1, 2, 3 in submission order
        const char* order;
    };
    // The highest priority goes first, and equal priorities keep the order of submission, as the
    // two requests at 50 in the first row and the three at 10 in the last row show.
    const Case cases[] = {
        {{10, 50, 50}, "2 3 1"},
        {{50, 10, 60}, "3 1 2"},
        {{10, 10, 10}, "1 2 3"},
    };
    for (const Case& c : cases) {
        QueueRig rig;
        // Given its full size at once, because the queue is handed the address of each element and
        // a growing vector would move them.
        std::vector<RecordingListener> listeners(c.priorities.size());
        for (size_t i = 0; i < c.priorities.size(); ++i) {
            rig.manager.submit(idMessage(static_cast<uint8_t>(i + 1)), &listeners[i],
                               c.priorities[i]);
        }
        // The first pass comes after all the submits, so the order results from choosing among
        // pending requests and not from interrupting an active one.
        rig.runPasses();
        EXPECT_EQ(rig.sent().size(), 1u) << c.order;
        rig.answerEach();
        EXPECT_EQ(rig.sentIds(), c.order);
        for (const RecordingListener& listener : listeners) {
            EXPECT_EQ(listener.events, Events{"done"}) << c.order;
        }
    }
}

TEST(NetworManagerTest, AMoreUrgentRequestInterruptsTheActiveOne) {
    struct Case {
        int32_t activePriority;
        int32_t newPriority;
        const char* order;
    };
    // Interrupting takes a strictly higher priority, so a second request at 50 waits for the first
    // one. In the first row the copy of message 1 is queued at 10 + 5 = 15, below 50, and goes out
    // again once message 2 is done.
    const Case cases[] = {
        {10, 50, "1 2 1"},
        // The resumed copy (15) then goes before the request that interrupted it.
        {10, 11, "1 1 2"},
        {50, 50, "1 2"},
        {50, 10, "1 2"},
    };
    for (const Case& c : cases) {
        const bool interrupts = c.newPriority > c.activePriority;
        QueueRig rig;
        RecordingListener first;
        RecordingListener second;
        const SharedRef<ServerMessage> message = idMessage(1);
        rig.manager.submit(message, &first, c.activePriority);
        rig.runPasses();
        rig.manager.submit(idMessage(2), &second, c.newPriority);
        rig.runPasses();
        EXPECT_EQ(rig.sent().front()->cancelled(), interrupts) << c.order;
        if (interrupts) {
            // A copy resumes it, before fresh requests of its own base priority.
            const NetRequest* copy = rig.manager.activeRequest();
            // Where the copy is found depends on the newcomer: against 11 its 15 wins and it is
            // active again, against 50 it is the one request left pending.
            if (copy->message() != message) {
                ASSERT_EQ(rig.manager.pendingCount(), 1) << c.order;
                copy = rig.manager.pendingAt(0);
            }
            EXPECT_EQ(copy->effectivePriority(), c.activePriority + 5) << c.order;
            // An interruption is not a failure, so it uses up none of the copy's attempts.
            EXPECT_EQ(copy->attempts(), 0) << c.order;
        }
        rig.answerEach();
        EXPECT_EQ(rig.sentIds(), c.order);
        EXPECT_EQ(first.events, Events{"done"}) << c.order;
        EXPECT_EQ(second.events, Events{"done"}) << c.order;
    }
}

TEST(NetworManagerTest, AResumedRequestTellsTheServerWhatItAlreadyHas) {
    struct Case {
        const char* name;
        std::function<void(QueueRig&, RecordingListener&)> stop;
    };
    // Each step has to end with the resumed request as the last exchange, because the checks read
    // its body from there. After a network error that takes the 3000 ms retry wait; after an
    // interruption, message 2 must be finished first.
    const Case cases[] = {
        {"a network error after two answers",
         [](QueueRig& rig, RecordingListener&) {
             rig.last().reportConnectionError(HttpListener::kConnectionUnavailable);
             rig.runPasses();
             rig.runFor(3000);
         }},
        {"interrupted after two answers",
         [](QueueRig& rig, RecordingListener& urgent) {
             rig.manager.submit(idMessage(2), &urgent, 50);
             rig.runPasses();
             rig.last().respond(ResponseBuilder(7).end().str());
             rig.runPasses();
         }},
    };
    for (const Case& c : cases) {
        QueueRig rig;
        RecordingListener listener;
        RecordingListener urgent;
        rig.manager.submit(idMessage(1), &listener, 10);
        rig.runPasses();
        rig.last().askTimeout();
        rig.last().reportStatus(200);
        rig.last().reportBytes(
            ResponseBuilder(7).plainChunk(5, Bytes{1}).plainChunk(5, Bytes{2}).str());
        // This pass hands both answers to the listener. The chunk count covers delivered answers,
        // so without the pass the resumed header would not say 2.
        rig.runPasses();
        c.stop(rig, urgent);

        const std::vector<uint8_t>& body = rig.last().body();
        ASSERT_EQ(body.size(), 14u) << c.name;
        EXPECT_EQ(body.back(), 1) << c.name;
        // Chunk count 2, response seen.
        EXPECT_EQ(testing::hexOf(std::span<const uint8_t>(body.data() + 6, 5)), "00 00 00 02 01")
            << c.name;
        // The server carries on with the third answer alone, and the listener hears 1, 2 and 3
        // once each although they came over two exchanges.
        rig.last().respond(ResponseBuilder(7).plainChunk(5, Bytes{3}).end().str());
        rig.runPasses();
        EXPECT_EQ(listener.events,
                  (Events{"answer 5 1 01", "answer 5 1 02", "answer 5 1 03", "done"}))
            << c.name;
    }
}

TEST(NetworManagerTest, AFailedAttemptIsRetriedAtBasePriorityPlusFive) {
    QueueRig rig;
    RecordingListener first;
    RecordingListener second;
    rig.manager.submit(idMessage(1), &first, 50);
    rig.manager.submit(idMessage(2), &second, 50);
    rig.runPasses();
    rig.last().reportStatus(503);
    rig.runPasses();

    // The retry goes before the fresh request of the same base priority, after its wait.
    ASSERT_NE(rig.manager.activeRequest(), nullptr);
    // The request stays the active one while it waits, so message 2 is not slipped in during those
    // 3000 ms, although nothing is being transferred.
    EXPECT_EQ(rig.manager.activeRequest()->effectivePriority(), 55);
    EXPECT_EQ(rig.manager.activeRequest()->attempts(), 1);
    rig.runFor(2999);
    EXPECT_EQ(rig.sentIds(), "1");
    rig.runFor(1);
    EXPECT_EQ(rig.sentIds(), "1 1");
    rig.answerEach();
    EXPECT_EQ(rig.sentIds(), "1 1 2");
    EXPECT_EQ(first.events, Events{"done"});
    EXPECT_EQ(second.events, Events{"done"});
}

TEST(NetworManagerTest, AUserRequestIsTriedThreeTimes) {
    QueueRig rig;
    std::vector<uint32_t> sendTimes;
    failEveryAttempt(rig, sendTimes);
    RecordingListener listener;
    rig.manager.submit(idMessage(1), &listener, 50);
    rig.runFor(60000, 1000);
    // The sends are at 0, 3000 and 9000 ms, and the third failure is final. The rest of the minute
    // is there for a fourth attempt, which must not come.
    EXPECT_EQ(gapsOf(sendTimes), (std::vector<uint32_t>{3000, 6000}));
    EXPECT_EQ(listener.events, Events{"failed -1 Network error"});
    EXPECT_EQ(rig.manager.activeRequest(), nullptr);
}

TEST(NetworManagerTest, ABackgroundRequestIsRetriedForItsTimeBudget) {
    struct Case {
        uint32_t startMs;  // the clock at the first failure
        int32_t budgetMs;  // the manager's low-priority time-out
    };
    // The waits grow by 3000 ms up to 30000 and stay there. The first ten add up to 165000 ms, and
    // 24 more of 30000 reach 885000. That is within a budget of 900000, so one more attempt
    // follows at 915000 and is the last; with 884000 the attempt at 885000 is already over it. The
    // third start time reaches 2^31 after 100000 ms, and the fourth wraps to 0 after the same
    // time, so both cross in the middle of the retries.
    const Case cases[] = {
        {1000, 900000},
        // A first failure at clock 0 counts from 0: an attempt 885000 ms after it is the last.
        {0, 884000},
        // Across 2^31 and across the wrap of the 32-bit clock.
        {0x80000000u - 100000u, 900000},
        {0xFFFFFFFFu - 99999u, 900000},
    };
    for (const Case& c : cases) {
        QueueRig rig(c.startMs, c.budgetMs);
        std::vector<uint32_t> sendTimes;
        failEveryAttempt(rig, sendTimes);
        RecordingListener listener;
        rig.manager.submit(idMessage(1), &listener, 10);
        rig.runPasses();
        // Long enough for the last attempt, 915000 ms after the first, and for another wait of
        // 30000 after it.
        rig.runFor(1000000, 1000);

        ASSERT_GE(sendTimes.size(), 3u) << c.startMs;
        EXPECT_EQ(sendTimes.front(), c.startMs);
        const std::vector<uint32_t> gaps = gapsOf(sendTimes);
        for (size_t i = 0; i < gaps.size(); ++i) {
            EXPECT_EQ(gaps[i], i < 10 ? 3000 * (i + 1) : 30000) << c.startMs << " gap " << i;
        }
        // Final at the first attempt more than the budget after the first failure.
        const auto budget = static_cast<uint32_t>(c.budgetMs);
        EXPECT_GT(sendTimes.back() - sendTimes.front(), budget) << c.startMs;
        EXPECT_LE(sendTimes[sendTimes.size() - 2] - sendTimes.front(), budget) << c.startMs;
        EXPECT_EQ(listener.events, Events{"failed -1 Network error"}) << c.startMs;
    }
}

TEST(NetworManagerTest, ARequestRaisedPastTheAttemptLimitEndsAtItsNextFailure) {
    QueueRig rig;
    std::vector<uint32_t> sendTimes;
    failEveryAttempt(rig, sendTimes);
    RecordingListener listener;
    const SharedRef<ServerMessage> message = idMessage(1);
    rig.manager.submit(message, &listener, 10);
    rig.runPasses();
    rig.runFor(9000, 1000);
    // With sends at 0, 3000 and 9000 ms the request has failed three times, which at priority 50
    // would have been the end. At priority 10 it is still waiting to try again.
    ASSERT_EQ(sendTimes.size(), 3u);
    ASSERT_EQ(rig.manager.activeRequest()->attempts(), 3);
    rig.manager.setPriority(message, 50);
    rig.runFor(60000, 1000);
    // The limit is looked at when a failure arrives, not when the priority changes. The raised
    // request therefore still makes its fourth attempt, and the failure of that one is final.
    EXPECT_EQ(sendTimes.size(), 4u);
    EXPECT_EQ(listener.events, Events{"failed -1 Network error"});
}

TEST(NetworManagerTest, RetryCapEndsARequestWhoseEveryAttemptDropsAfterOneAnswer) {
    struct Case {
        const char* name;
        int32_t priority;
        uint32_t answerToDropMs;  // how long each attempt streams answers before it drops
        size_t attempts;
    };
    // An answer sets the count of failures in a row back, so neither the limit of three nor the
    // growing wait can stop these requests. Two caps on the whole request do: a total number of
    // failures and a total time. In the slow case a cycle lasts 203000 ms; the division gives the
    // full cycles that fit into the time, and the 1 added is the attempt that runs over it.
    const Case cases[] = {
        {"user request, quick drops: the failure count ends it", 50, 0,
         NetRequest::kMaxTotalFailures},
        {"background request, quick drops", 10, 0, NetRequest::kMaxTotalFailures},
        // Each cycle is 200 s of answers and a 3 s wait: the time runs out first.
        {"background request, slow drops: the time ends it", 10, 200000,
         NetRequest::kMaxRequestMs / 203000 + 1},
    };
    for (const Case& c : cases) {
        QueueRig rig;
        RecordingListener listener;
        rig.manager.submit(idMessage(1), &listener, c.priority);
        rig.runPasses();
        // The loop ends when a failure brings no new exchange, as last() is then the one already
        // closed. The bound of 1000 stops the test itself if neither cap takes effect.
        for (size_t attempt = 0; attempt < 1000 && rig.last().active(); ++attempt) {
            rig.last().askTimeout();
            rig.last().reportStatus(200);
            rig.last().reportBytes(ResponseBuilder(7).plainChunk(5, Bytes{1}).str());
            rig.runPasses();
            // An answer every 10 s keeps the silence limit away, so the attempt ends by the drop
            // below and not by a time-out. For 200000 ms that makes 20 further answers; for 0 the
            // loop is skipped and the attempt has one.
            for (uint32_t streamed = 0; streamed < c.answerToDropMs; streamed += 10000) {
                rig.runFor(10000, 1000);
                rig.last().reportBytes(ResponseBuilder(7).plainChunk(5, Bytes{1}).str());
                rig.runPasses();
            }
            rig.last().reportConnectionError(HttpListener::kConnectionUnavailable);
            rig.runPasses();
            // A single step is enough each time, because the answer in each attempt brings the
            // wait back to its shortest.
            rig.runFor(NetRequest::kRetryStepMs);
        }
        EXPECT_EQ(rig.sent().size(), c.attempts) << c.name;
        ASSERT_FALSE(listener.events.empty()) << c.name;
        EXPECT_EQ(listener.events.back(), "failed -1 Network error") << c.name;
        EXPECT_EQ(rig.manager.activeRequest(), nullptr) << c.name;
    }
}

TEST(NetworManagerTest, AResponseThatDoesNotComeIsNotRetried) {
    struct Case {
        int32_t priority;
        uint32_t periodMs;
    };
    // A server that sends its status and then nothing ends the request for good at both
    // priorities, unlike a lost connection, which is tried again. Just the length of the wait
    // differs.
    const Case cases[] = {{50, 45000}, {10, 900000}};
    for (const Case& c : cases) {
        QueueRig rig;
        RecordingListener first;
        RecordingListener second;
        rig.manager.submit(idMessage(1), &first, c.priority);
        rig.manager.submit(idMessage(2), &second, c.priority);
        rig.runPasses();
        rig.last().askTimeout();
        rig.last().reportStatus(200);
        rig.runFor(c.periodMs - 1);
        EXPECT_TRUE(first.events.empty()) << c.priority;
        rig.runFor(1);
        EXPECT_EQ(first.events, Events{"failed -3 Request timeout"}) << c.priority;
        rig.answerEach();
        // A retry would have gone out before message 2, with its bonus of 5, and the list would
        // read "1 1 2".
        EXPECT_EQ(rig.sentIds(), "1 2") << c.priority;
        EXPECT_EQ(second.events, Events{"done"}) << c.priority;
    }
}

TEST(NetworManagerTest, CancelledAndDroppedRequestsCallNoListener) {
    struct Case {
        const char* name;
        // Submits the cancelled message (id 2) and others, and brings the queue to the
        // moment of the cancel.
        std::function<void(QueueRig&, const SharedRef<ServerMessage>&, RequestListener*,
                           RequestListener*)>
            setUp;
        Events heardBefore;
        bool drop;  // dropPending instead of cancelRequests
        const char* sent;
    };
    const auto submit = [](QueueRig& rig, uint8_t id, RequestListener* listener, int32_t p) {
        rig.manager.submit(idMessage(id), listener, p);
    };
    // Cancelling goes by message and not by request. One call therefore has to reach both of two
    // pending entries, the active request together with a pending one, a request waiting to retry,
    // and the copy an interruption left behind.
    const Case cases[] = {
        {"two pending side by side",
         [&](QueueRig& rig, const SharedRef<ServerMessage>& m, RequestListener* l,
             RequestListener* others) {
             submit(rig, 1, others, 50);
             rig.manager.submit(m, l, 10);
             rig.manager.submit(m, l, 10);
             submit(rig, 3, others, 10);
             rig.runPasses();
         },
         {},
         false,
         "1 3"},
        {"active, in the middle of its response",
         [&](QueueRig& rig, const SharedRef<ServerMessage>& m, RequestListener* l,
             RequestListener* others) {
             rig.manager.submit(m, l, 50);
             submit(rig, 3, others, 10);
             rig.runPasses();
             rig.last().reportStatus(200);
             rig.last().reportBytes(ResponseBuilder(7).plainChunk(5, Bytes{1}).str());
             // The pass delivers the first answer, which is why this case expects something to
             // have been heard; the cancel must hold back whatever would come after it.
             rig.runPasses();
         },
         {"answer 5 1 01"},
         false,
         "2 3"},
        {"its whole response arrived but not yet handed over",
         [&](QueueRig& rig, const SharedRef<ServerMessage>& m, RequestListener* l,
             RequestListener*) {
             rig.manager.submit(m, l, 50);
             rig.runPasses();
             // No pass follows, so the answer and the end have arrived without a call to the
             // listener. The cancel has to win over a response that is already complete.
             rig.last().respond(ResponseBuilder(7).plainChunk(5, Bytes{1}).end().str());
         },
         {},
         false,
         "2"},
        {"waiting to retry",
         [&](QueueRig& rig, const SharedRef<ServerMessage>& m, RequestListener* l,
             RequestListener*) {
             rig.manager.submit(m, l, 50);
             rig.runPasses();
             rig.last().reportConnectionError(HttpListener::kConnectionUnavailable);
             // Of the 3000 ms before the retry 1000 have gone by, so the cancel meets a request
             // that has no open exchange but is still going to be sent again.
             rig.runFor(1000);
         },
         {},
         false,
         "2"},
        {"active, and pending again",
         [&](QueueRig& rig, const SharedRef<ServerMessage>& m, RequestListener* l,
             RequestListener*) {
             rig.manager.submit(m, l, 50);
             rig.runPasses();
             // The lower priority does not interrupt, so the same message is now active and
             // pending at the same time.
             rig.manager.submit(m, l, 10);
         },
         {},
         false,
         "2"},
        {"interrupted, its copy pending",
         [&](QueueRig& rig, const SharedRef<ServerMessage>& m, RequestListener* l,
             RequestListener* others) {
             rig.manager.submit(m, l, 10);
             rig.runPasses();
             submit(rig, 1, others, 50);
             // After this pass message 1 is active and the copy of message 2 is pending at 15. The
             // exchange of the first attempt stays in the sent list, hence "2 1".
             rig.runPasses();
         },
         {},
         false,
         "2 1"},
        {"dropped while pending",
         [&](QueueRig& rig, const SharedRef<ServerMessage>& m, RequestListener* l,
             RequestListener* others) {
             submit(rig, 1, others, 50);
             rig.manager.submit(m, l, 10);
             // Message 3 gets the watched listener too, because dropping has to silence all that
             // is pending. Message 1 is active by the time of the drop and is left to finish.
             submit(rig, 3, l, 10);
             rig.runPasses();
         },
         {},
         true,
         "1"},
    };
    for (const Case& c : cases) {
        QueueRig rig;
        RecordingListener others;
        // Released right after the cancel, as owners do: a later call would be caught.
        auto listener = std::make_unique<RecordingListener>();
        const SharedRef<ServerMessage> message = idMessage(2);
        c.setUp(rig, message, listener.get(), &others);
        if (c.drop) {
            rig.manager.dropPending();
        } else {
            rig.manager.cancelRequests(message);
        }
        EXPECT_EQ(listener->events, c.heardBefore) << c.name;
        listener.reset();
        for (int32_t i = 0; i < rig.manager.pendingCount(); ++i) {
            EXPECT_FALSE(rig.manager.pendingAt(i)->message() == message) << c.name;
        }
        rig.answerEach();
        // A minute is longer than the first retry wait, so a request that had survived the cancel
        // would be sent now and show up in the list of ids. The second round of answers completes
        // whatever was sent in that time.
        rig.runFor(60000);
        rig.answerEach();
        EXPECT_EQ(rig.sentIds(), c.sent) << c.name;
        // The other listeners may have heard nothing but "done": removing one message must not
        // cost its neighbours a failure.
        for (const std::string& event : others.events) {
            EXPECT_EQ(event, "done") << c.name;
        }
    }
}

TEST(NetworManagerTest, ANewBasePriorityKeepsTheBonus) {
    QueueRig rig;
    RecordingListener listener;
    const SharedRef<ServerMessage> background = idMessage(1);
    const SharedRef<ServerMessage> urgent = idMessage(2);
    rig.manager.submit(background, &listener, 10);
    rig.runPasses();
    rig.manager.submit(urgent, &listener, 50);
    rig.runPasses();
    ASSERT_EQ(rig.manager.pendingAt(0)->effectivePriority(), 15);

    // The new value replaces the base alone, and the 5 earned by being interrupted are added
    // again: 50 + 5 = 55.
    rig.manager.setPriority(background, 50);
    EXPECT_EQ(rig.manager.pendingAt(0)->basePriority(), 50);
    EXPECT_EQ(rig.manager.pendingAt(0)->effectivePriority(), 55);
    // This request was neither interrupted nor retried, so it has no bonus and its effective
    // priority is the plain 20. Lowering it works while it is active.
    rig.manager.setPriority(urgent, 20);
    EXPECT_EQ(rig.manager.activeRequest()->effectivePriority(), 20);
    // A null message matches no request, so the 99 must not end up anywhere.
    rig.manager.setPriority(SharedRef<ServerMessage>(), 99);
    EXPECT_EQ(rig.manager.pendingAt(0)->effectivePriority(), 55);
}

TEST(NetworManagerTest, AConnectionThatIsNotUsableIsChosenOrProvisionedFirst) {
    struct Case {
        bool choiceShown;
        int32_t choices;
        int32_t provisions;
        int32_t stateAfterSubmits;
    };
    // If the user can be shown a choice, the first submit puts the manager into the choosing
    // state, and the second just joins the queue without asking again. If not, each submit asks
    // and then falls back on provisioning, so both counts reach 2 and the queue goes on running.
    const Case cases[] = {
        {true, 1, 0, NetworManager::kStateChoosingConnection},
        {false, 2, 2, NetworManager::kStateRunning},
    };
    for (const Case& c : cases) {
        QueueRig rig;
        rig.owner.platform.destinationValid = false;
        rig.owner.choiceShown = c.choiceShown;
        RecordingListener listener;
        rig.manager.submit(idMessage(1), &listener, 10);
        rig.manager.submit(idMessage(2), &listener, 50);
        rig.runPasses();
        EXPECT_EQ(rig.owner.choices, c.choices);
        EXPECT_EQ(rig.owner.provisions, c.provisions);
        EXPECT_EQ(rig.manager.state(), c.stateAfterSubmits);
        if (c.choiceShown) {
            // The requests pile up until the user has chosen.
            rig.runFor(10000);
            EXPECT_TRUE(rig.sent().empty());
            // Setting the running state is what tells the manager that the choice is over. Both
            // requests were held back until now, so the one at 50 goes first although it was
            // submitted second.
            rig.manager.setEnabled(NetworManager::kStateRunning);
        }
        rig.answerEach();
        EXPECT_EQ(rig.sentIds(), "2 1") << c.choiceShown;
        EXPECT_EQ(listener.events, (Events{"done", "done"})) << c.choiceShown;
    }
}

TEST(NetworManagerTest, AMessageThatAnswersItselfNeverReachesTheServer) {
    QueueRig rig;
    RecordingListener local;
    RecordingListener remote;
    const SharedRef<ServerMessage> first = idMessage(1);
    const SharedRef<ServerMessage> second = idMessage(2);
    first->setLocalAnswer(true);
    second->setLocalAnswer(true);
    rig.manager.submit(first, &local, 50);
    rig.manager.submit(second, nullptr, 50);  // runs to its end telling nobody
    rig.manager.submit(idMessage(3), &remote, 50);
    // Messages 1 and 2 open no exchange, so there is nothing here to answer for them. They still
    // have to make way for message 3, or the queue would stand still behind them.
    rig.answerEach();
    // A local answer reaches the listener by the same two calls as one from the server, an answer
    // and then "done".
    EXPECT_EQ(local.events, (Events{"answer 7 1 01", "done"}));
    EXPECT_EQ(rig.sentIds(), "3");
    EXPECT_EQ(remote.events, Events{"done"});
}

}  // namespace
}  // namespace kelvor
