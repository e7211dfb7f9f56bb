#include "tests/support/app/LoopbackCoreTest.h"

#include <chrono>
#include <utility>

#include "core/Settings.h"
#include "foundation/Scheduler.h"
#include "net/NetworManager.h"

namespace kelvor {

ServerOptions LoopbackCoreTest::serverOptions() {
    ServerOptions options;
    options.port = 0;
    options.resFolder = std::string(KELVOR_RUNTIME_ROOT) + "/res";
    return options;
}

LoopbackCoreTest::~LoopbackCoreTest() {
    // The core's requests go before the transfers that carry them, and those before the server.
    core.reset();
    services.httpFactory = nullptr;
    transfers.reset();
    if (server) {
        server->stop();
    }
}

void LoopbackCoreTest::startOnLoopback(const ServerOptions& options, ComponentFactories table,
                                       const CoreMaker& make) {
    server = std::make_unique<NavServer>(options);
    port = server->start();
    core = make ? make(device, std::move(table))
                : std::make_unique<NavigatorCoreImpl>(device, std::move(table));
    core->init(services, kWidth, kHeight);
    transfers = std::make_unique<CurlTransfers>(core->scheduler());
    services.httpFactory = [this](HttpListener& listener, const String& url, ByteStream& response) {
        return transfers->create(listener, url, response);
    };
    core->settings().setText(Settings::kTagServerUrl,
                             String(("http://127.0.0.1:" + std::to_string(port)).c_str()));
    core->createNetworkManager();
}

uint32_t LoopbackCoreTest::runUntil(const std::function<bool()>& done, uint32_t limitMs) {
    const uint32_t start = services.GetUptimeMillis();
    // The clock moves only when nothing is due: a core that keeps itself busy (a request that
    // renews its session for ever) would never reach limitMs. The real time bounds it too, so
    // that such a fault fails the test instead of hanging it.
    const auto realEnd = std::chrono::steady_clock::now() + kRealLimit;
    while (!done() && services.GetUptimeMillis() - start < limitMs &&
           std::chrono::steady_clock::now() < realEnd) {
        if (core->scheduler().runPass() != 0) {
            services.advance(10);
        }
    }
    return services.GetUptimeMillis();
}

bool LoopbackCoreTest::openSession() {
    core->start(0);
    runUntil([this] { return core->settings().hasRegistration(); });
    return core->settings().hasRegistration() &&
           !core->networManager()->sessionId().equals(NavServer::kNoSession);
}

std::vector<std::string> LoopbackCoreTest::typesLogged() const {
    std::vector<std::string> types;
    for (const std::string& line : server->requestLog()) {
        types.push_back(line.substr(0, line.find(' ')));
    }
    return types;
}

}  // namespace kelvor
