// What the fuzz targets that drive a handler through the request queue share: the queue's owner
// on the test platform (the queue is never run: a target hands the answers in itself) and a
// request sender that sends nothing.
#pragma once

#include "core/api/RequestSender.h"
#include "foundation/Scheduler.h"
#include "net/NetworOwner.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"

namespace kelvor::fuzz {

class QueueOwner final : public NetworOwner {
public:
    NetworkServices& network() override { return platform; }
    TimeServices& time() override { return platform; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& netConfig() const override { return config; }
    bool chooseConnection() override { return true; }
    void provisionConnection() override {}

    FakeSysServices platform{1000};
    testing::TableConfigReader config;

private:
    Scheduler scheduler_{platform};
};

class Sender final : public RequestSender {
public:
    void send(SharedRef<ServerMessage>, RequestListener*) override {}
    void reportError(int32_t, const String&, int32_t) override {}
};

}  // namespace kelvor::fuzz
