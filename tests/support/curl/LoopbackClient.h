#pragma once
// The client side of a test against the stand-in server on loopback: the request queue over the
// test's platform services and scheduler, whose HTTP requests go out through libcurl. It opens a
// session (the server answers -61 to any other request under an id it does not know) and
// carries one request at a time, running the scheduler on the test's clock until it ends.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/SharedRef.h"
#include "guidance/RouteData.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "net/RequestListener.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"
#include "tests/support/curl/CurlHttpRequest.h"

namespace kelvor {

class ServerMessage;

class LoopbackClient final : public NetworOwner {
public:
    // What one request heard: its answers (type and bytes) and how it ended.
    struct Heard {
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> answers;
        bool done = false;
        bool failed = false;
        int32_t code = 0;
    };

    // The services' HTTP requests go to the server on 127.0.0.1:port from now on.
    LoopbackClient(FakeSysServices& services, Scheduler& scheduler, int32_t port);
    ~LoopbackClient() override;

    // Submits the message at priority 50 and runs the scheduler, the clock moving on 10 ms
    // whenever nothing is due, until the request ends or limitMs have passed.
    Heard exchange(SharedRef<ServerMessage> message, uint32_t limitMs = 30000);
    // The same through another request queue (a whole core's, say) on that scheduler and clock.
    static Heard exchangeOn(NetworManager& manager, Scheduler& scheduler, FakeSysServices& services,
                            SharedRef<ServerMessage> message, uint32_t limitMs = 30000);
    // A session request; its answer 11 gives the session id (after the action byte), which the
    // queue then sends with every request. False when no session came.
    bool openSession();

    NetworManager& manager() { return manager_; }
    const String& sessionId() const { return sessionId_; }

    NetworkServices& network() override { return services_; }
    TimeServices& time() override { return services_; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& netConfig() const override { return config; }
    bool chooseConnection() override { return false; }
    void provisionConnection() override {}

    testing::TableConfigReader config;

private:
    FakeSysServices& services_;
    Scheduler& scheduler_;
    CurlTransfers transfers_;
    NetworManager manager_;
    String sessionId_;
};

// Hands a route's answers to route as the route session does: answer 5 the header (record 1),
// each answer 6 a data block (record 2), answer 36 the point tile table (record 4); other
// answers are skipped. The first refusal, kNotLoaded without a header, else kTaken.
RouteData::RecordResult takeRouteAnswers(RouteData& route, const LoopbackClient::Heard& heard);

}  // namespace kelvor
