// Doubles of the request queue's suites: an owner over the fake platform services, messages
// that say which they are in the body they write, and a queue registered with the scheduler
// whose clock the test runs.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "net/ServerMessage.h"
#include "net/codec/ResponseBuilder.h"
#include "tests/support/FakeHttpExchange.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor::testing {

class FakeNetworOwner final : public NetworOwner {
public:
    explicit FakeNetworOwner(uint32_t startMs) : platform(startMs) {}

    NetworkServices& network() override { return platform; }
    TimeServices& time() override { return platform; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& netConfig() const override { return configReader; }
    bool chooseConnection() override {
        ++choices;
        return choiceShown;
    }
    void provisionConnection() override { ++provisions; }

    FakeSysServices platform;
    TableConfigReader configReader;
    bool choiceShown = true;
    int32_t choices = 0;
    int32_t provisions = 0;

private:
    Scheduler scheduler_{platform};
};

// A message whose body is its one id byte, with a URL of its own when one is given.
class IdMessage final : public ServerMessage {
public:
    IdMessage(uint8_t id, String ownUrl) : id_(id), ownUrl_(std::move(ownUrl)) {}
    int32_t write(ByteStream& stream) const override { return stream.writeByte(id_); }
    int32_t typeId() const override { return 22; }
    int32_t replyType() const override { return 0; }
    String text() const override { return ownUrl_; }
    // A canned answer of type 7: the id byte.
    int32_t writeSampleReply(ByteStream& stream) const override {
        (void)stream.writeByte(id_);
        return 7;
    }

private:
    uint8_t id_;
    String ownUrl_;
};

inline SharedRef<ServerMessage> idMessage(uint8_t id, String ownUrl = String()) {
    return SharedRef<ServerMessage>(std::make_unique<IdMessage>(id, std::move(ownUrl)));
}

// A queue with the usual limits (2 attempts, 45000 and 900000 ms), its clock at startMs.
struct QueueRig {
    explicit QueueRig(uint32_t startMs = 1000, int32_t lowPriorityTimeoutMs = 900000)
        : owner(startMs),
          manager(owner, String("http://nav.example/srv"), 2, 45000, lowPriorityTimeoutMs) {
        owner.scheduler().addTask(manager, NetworManager::kTaskPriority);
    }

    // Passes until the scheduler has nothing to do at once.
    void runPasses() {
        for (int32_t i = 0; i < 1000; ++i) {
            const uint32_t delay = owner.scheduler().runPass();
            if (delay != 0 && delay != 5) {
                return;
            }
        }
        ADD_FAILURE() << "the scheduler never came to rest";
    }
    // Lets the clock run ms forward, a pass at every step of step ms.
    void runFor(uint32_t ms, uint32_t step = 500) {
        for (uint32_t spent = 0; spent < ms; spent += step) {
            owner.platform.advance(step < ms - spent ? step : ms - spent);
            runPasses();
        }
    }

    std::vector<std::shared_ptr<FakeHttpExchange>>& sent() { return owner.platform.httpRequests; }
    FakeHttpExchange& last() { return *owner.platform.httpRequests.back(); }
    // The id of the message each attempt posted, in order ("2 3 1").
    std::string sentIds() {
        std::string ids;
        for (const auto& http : sent()) {
            if (!ids.empty()) ids.push_back(' ');
            ids += http->body().empty() ? std::string("?") : std::to_string(http->body().back());
        }
        return ids;
    }
    // Answers the last attempt with an end and lets the queue go on, until nothing new is sent.
    void answerEach() {
        runPasses();
        for (size_t answered = 0; answered < sent().size();) {
            answered = sent().size();
            int32_t talking = 0;
            for (const auto& http : sent()) {
                talking += http->active() ? 1 : 0;
            }
            EXPECT_LE(talking, 1) << "requests talk to the server side by side";
            if (last().active()) {
                last().respond(ResponseBuilder(7).end().str());
            }
            runPasses();
        }
    }

    FakeNetworOwner owner;
    NetworManager manager;
};

}  // namespace kelvor::testing
