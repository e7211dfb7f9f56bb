// A test fixture with the real core over the test doubles' platform services (files in memory,
// a clock that only the test moves) talking over loopback HTTP (libcurl) to a stand-in server
// of its own. The fixture of a suite starts both in its constructor:
//
//     MySuite() { startOnLoopback(serverOptions(), StubbedProgram{}.table()); }
//     TEST_F(MySuite, X) { ASSERT_GT(port, 0); ASSERT_TRUE(openSession()); ... runUntil(...); }
//
// Files the core reads at start-up go into services.files() before startOnLoopback.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/curl/CurlHttpRequest.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {

class LoopbackCoreTest : public ::testing::Test {
public:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 320;
    static constexpr uint32_t kRunLimitMs = 30000;
    // The real time a run may take at most, far beyond any run that works.
    static constexpr std::chrono::seconds kRealLimit{120};

    // Makes the core over the table, for a test that needs its own subclass of the core.
    using CoreMaker = std::function<std::unique_ptr<NavigatorCoreImpl>(DeviceServices& device,
                                                                       ComponentFactories table)>;

    // Any free port, and the build's packs for the server's resource synchronisation.
    static ServerOptions serverOptions();

protected:
    ~LoopbackCoreTest() override;

    // Starts a server with options, then makes the core over table (through make when given),
    // initialises it at kWidth x kHeight and points its network manager at the server. port
    // stays -1 when the server could not start; the core is made all the same.
    void startOnLoopback(const ServerOptions& options, ComponentFactories table,
                         const CoreMaker& make = {});
    // Runs the scheduler, the clock moving on 10 ms whenever nothing is due, until done holds
    // or limitMs of the clock (or kRealLimit of real time) have passed; the clock's uptime then.
    uint32_t runUntil(const std::function<bool()>& done, uint32_t limitMs = kRunLimitMs);
    // The core's second start-up phase, run until the server session is open; whether it is.
    bool openSession();
    // The types of the requests the server logged, in order ("type=8", ...).
    std::vector<std::string> typesLogged() const;

    std::unique_ptr<NavServer> server;
    int32_t port = -1;
    FakeSysServices services;
    FakeDeviceServices device;
    std::unique_ptr<NavigatorCoreImpl> core;
    std::unique_ptr<CurlTransfers> transfers;
};

}  // namespace kelvor
