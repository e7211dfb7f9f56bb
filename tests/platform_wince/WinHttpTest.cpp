// The HTTP request of the phone layer against the stand-in server on loopback, over the
// stand-in's internet functions and connection manager, with a fresh device folder whose data
// connection is up and whose chosen destination is the Internet network.

#include <connmgr.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ByteStream.h"
#include "foundation/ConnectionId.h"
#include "foundation/Scheduler.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "net/RequestHost.h"
#include "net/ServerRequest.h"
#include "platform/HttpListener.h"
#include "platform/HttpRequest.h"
#include "platform/wince/HttpRequestState.h"
#include "platform/wince/WinHttpRequest.h"
#include "platform/wince/WinNetworkSession.h"
#include "tests/platform_wince/AppFixture.h"
#include "tests/platform_wince/ForwardingProxy.h"
#include "tests/support/FakeHttpExchange.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/NetFakes.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {
namespace {

using testing::textOf;

// Copies the GUID's in-memory bytes, with no conversion through text, so the ids compare as the
// platform lays them out. It reads ConnectionId::kSize bytes from the GUID, which must therefore
// be no more than the 16 that a GUID has.
ConnectionId idOf(const GUID& guid) {
    ConnectionId id;
    std::memcpy(id.bytes(), &guid, ConnectionId::kSize);
    return id;
}

// A destination network that is none of the platform's own.
constexpr GUID kOwnNetwork = {
    0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
// Has to match kOwnNetwork digit for digit: the first two bytes of its last member form the group
// 4444, and the other six form the twelve fives. The proxy entries are written with this text
// while the chosen destination is set from the GUID.
constexpr const char* kOwnNetworkText = "{11111111-2222-3333-4444-555555555555}";

// Waits (bounded, so that a fault fails the test instead of hanging it) until done holds.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    // The steady clock keeps the limit right even if the system time is changed during a test.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        {
            // done runs under the global lock, so a predicate may read an Exchange or run the
            // scheduler directly. The lock's scope ends before the sleep, which leaves the workers
            // a gap in which to take it.
            std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
            if (done()) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The predicate is not tried again after the last sleep, so a false means that it had not held
    // at the last look before the limit.
    return false;
}

// The requester's side: what reaches the listener and the stream, in order. Consecutive
// writes show as one "write" event; their sizes are kept apart.
class Exchange final : public HttpListener, public ByteStream {
public:
    Exchange() : ByteStream(16) {}

    void onHttpStatus(int32_t status) override { add("status " + std::to_string(status)); }
    void onConnectionError(int32_t code) override { add("error " + std::to_string(code)); }
    // Recorded like the other calls because its place tells how far a request came: a request that
    // fails for want of a data connection reports its error without this event, while a refused
    // connection to the server reports it afterwards.
    int32_t timeoutFor() override {
        add("timeoutFor");
        return 1;
    }
    int32_t writeBytes(const void* bytes, int32_t n) override {
        // How many pieces an answer takes depends on its length and on the reads, so folding them
        // lets the tests compare whole event lists. Three writes after "status 200" leave the list
        // at "status 200", "write".
        if (events.empty() || events.back() != "write") add("write");
        writes.push_back(n);
        body.append(static_cast<const char*>(bytes), static_cast<size_t>(n));
        return kOk;
    }
    int32_t close() override {
        add("close");
        return 0;
    }
    // True once the last event is one that nothing should follow: a close, an error, or a status
    // other than 200. A lone "status 200" is not an end, since the body and the close are still to
    // come; "status 404" is, because no close follows it. It reads events without locking, so call
    // it under the global lock, as waitUntil does.
    bool ended() const {
        return !events.empty() &&
               (events.back() == "close" || events.back().rfind("error", 0) == 0 ||
                (events.back().rfind("status", 0) == 0 && events.back() != "status 200"));
    }

    // A worker may still be adding to this while a test runs, so until the exchange is over it is
    // read under the global lock, through waitUntil or the fixture's events().
    std::vector<std::string> events;
    std::vector<int32_t> writes;
    std::string body;

private:
    void add(const std::string& event) { events.push_back(event); }
};

// The URL and body of a session request as the client frames it.
struct Post {
    std::string url;
    std::vector<uint8_t> body;
};

// Lets a real NetRequest send itself to a fake host and takes the URL and body that the fake
// platform recorded, so the framing is the client's own and nothing goes over the network. The
// results are copied into the Post, as the host and its recorded request end with this function.
// If no request was made, both are empty.
Post sessionPost(const std::string& baseUrl) {
    testing::FakeRequestHost host;
    host.baseUrl = String(baseUrl.c_str());
    testing::RecordingListener listener;
    NetRequest request(host, SharedRef<ServerMessage>(std::make_unique<ServerRequest>()), &listener,
                       50);
    request.send();
    const FakeHttpExchange* http = host.platform.lastRequest();
    return http == nullptr ? Post{} : Post{textOf(http->url()), http->body()};
}

class WinHttpTest : public AppFixture {
protected:
    void SetUp() override {
        // The base comes first because the lines below use its device folder and core. Tests that
        // need another connection state overwrite connmgr.txt or the chosen network after this.
        AppFixture::SetUp();
        ASSERT_TRUE(device_.write("connmgr.txt", "status 16\n"));
        core_->userSettings.setConnection(idOf(IID_DestNetInternet));
    }

    // The order matters: the workers have to be done before the base takes the application down,
    // and the states are counted last, when the test's own request objects are gone as well.
    // server_ is still there during the wait if the test has not reset it, so a worker in the
    // middle of an exchange can finish.
    void TearDown() override {
        // Every worker of the test has ended and freed its state.
        EXPECT_TRUE(waitUntil([] { return HttpRequestState::runningWorkers() == 0; }));
        AppFixture::TearDown();
        EXPECT_EQ(HttpRequestState::liveCount(), 0);
    }

    // Replaces the previous server, if there is one, and points baseUrl_ at the port that start()
    // returned. Tests that loop over cases call it once per case, so each case has its own request
    // log. A failed assertion here leaves only this helper, with baseUrl_ unchanged.
    void startServer(ServerOptions options = ServerOptions()) {
        server_ = std::make_unique<NavServer>(std::move(options));
        const int32_t port = server_->start();
        ASSERT_GT(port, 0);
        baseUrl_ = "http://127.0.0.1:" + std::to_string(port);
    }

    // Posts a session request to url (the server's own when empty) and waits until the
    // exchange ends or, for one that ends without a report, until the worker is done.
    std::unique_ptr<HttpRequest> post(Exchange& exchange, const std::string& url = "",
                                      int32_t timeoutMs = -2) {
        // The body is the session request's even when url names another address. This function
        // returns as soon as send has returned; waiting for the outcome is left to the caller,
        // usually with waitUntil and exchange.ended().
        const Post session = sessionPost(baseUrl_);
        // The exchange goes in twice, once as listener and once as stream, which is what puts both
        // kinds of call into one ordered list. It has to outlive the request's use of it, so the
        // tests declare it before the request.
        std::unique_ptr<HttpRequest> request = app_->services()->CreateHttpRequest(
            exchange, String((url.empty() ? session.url : url).c_str()), exchange);
        EXPECT_NE(request, nullptr);
        if (request == nullptr) return nullptr;
        // -2 stands for "leave the time-out as created", so setOption is not called for it. The
        // cast relies on this platform's services making WinHttpRequest objects.
        if (timeoutMs != -2) static_cast<WinHttpRequest&>(*request).setOption(timeoutMs);
        request->addHeader(String("Content-Type"), String("application/octet-stream"));
        EXPECT_TRUE(request->send(session.body.data(), static_cast<int32_t>(session.body.size())));
        return request;
    }

    // Returns a copy made under the lock, so the comparison that follows cannot meet a worker that
    // is adding an event.
    std::vector<std::string> events(const Exchange& exchange) {
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        return exchange.events;
    }

    // Reads the whole log as it is now; a log that does not exist gives an empty string.
    std::string deviceLog() const {
        std::ifstream file(device_.path() + "/log.txt");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    std::unique_ptr<NavServer> server_;
    std::string baseUrl_;
};

using Events = std::vector<std::string>;

TEST_F(WinHttpTest, TheAnswerArrivesInPiecesAfterOneStatusThenTheStreamCloses) {
    startServer();
    // A plain fetch answers a text that repeats the long path: several reads long.
    const std::string path = "/fetch/" + std::string(700, 'x');
    Exchange exchange;
    const auto request = post(exchange, baseUrl_ + path);
    ASSERT_TRUE(waitUntil([&] { return exchange.ended(); }));
    EXPECT_EQ(events(exchange), (Events{"timeoutFor", "status 200", "write", "close"}));
    EXPECT_NE(exchange.body.find("Fetched " + path), std::string::npos);
    // The path is 7 + 700 = 707 characters and the answer holds it at least once. With at most 256
    // bytes to a write that takes three writes or more, as two carry only 512.
    ASSERT_GT(exchange.writes.size(), 2u);
    for (const int32_t n : exchange.writes) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 256);
    }
    EXPECT_EQ(server_->requestLog().size(), 1u);
}

// The session request through the client's own request object, its reader and the queue's
// contract, with this platform's request underneath.
class WinRequestHost final : public RequestHost {
public:
    // One services object serves as network and as clock, and the scheduler is built over it too,
    // so it has to outlive this host.
    explicit WinRequestHost(WinSysServices& services) : services_(services), scheduler_(services) {}
    NetworkServices& network() override { return services_; }
    TimeServices& time() override { return services_; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& config() const override { return config_; }
    String serverBaseUrl() const override { return baseUrl; }
    String sessionId() const override { return String("FF"); }
    int32_t clientId() const override { return -1; }
    void setClientId(int32_t) override {}
    int32_t highPriorityTimeoutMs() const override { return 45000; }
    int32_t lowPriorityTimeoutMs() const override { return 900000; }
    int32_t attemptLimit() const override { return 0; }
    // Nothing is queued here: a request handed over is destroyed when this returns, since the
    // pointer is taken by value. The test owns its one request and drives it itself.
    void queue(std::unique_ptr<NetRequest>) override {}
    void onRequestFinished(NetRequest&) override {}

    // Set it before the request is sent; serverBaseUrl() returns whatever it holds at the time of
    // the call.
    String baseUrl;

private:
    WinSysServices& services_;
    Scheduler scheduler_;
    testing::TableConfigReader config_;
};

TEST_F(WinHttpTest, TheClientsSessionRequestIsAnsweredThroughThisRequest) {
    startServer();
    WinRequestHost host(*app_->services());
    host.baseUrl = String(baseUrl_.c_str());
    testing::RecordingListener listener;
    std::unique_ptr<NetRequest> request;
    {
        // Building and sending the request happen under the global lock, the same lock that
        // waitUntil holds while it runs the scheduler's passes.
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        request = std::make_unique<NetRequest>(
            host, SharedRef<ServerMessage>(std::make_unique<ServerRequest>()), &listener, 50);
        request->send();
    }
    // No other thread runs this scheduler, so the predicate runs a pass itself each time before it
    // looks at the listener. Without those passes the reader would not get its turn and "done"
    // would not arrive.
    ASSERT_TRUE(waitUntil([&] {
        (void)host.scheduler().runPass();
        return !listener.events.empty() && listener.events.back() == "done";
    }));
    ASSERT_GE(listener.events.size(), 2u);
    EXPECT_EQ(listener.events.front().rfind("answer 11 ", 0), 0u) << listener.events.front();
    // The request is destroyed here by hand because the lock, declared last, would be released
    // first at the end of the test, and the request would then be destroyed without it.
    std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
    request.reset();
}

TEST_F(WinHttpTest, FaultsOfTheServerAndTheConnectionReachTheListenerAsTheirCodes) {
    struct Case {
        const char* name;
        std::function<void(ServerOptions&)> set;
        int32_t timeoutMs;  // -2: as created
        std::string url;    // empty: the server's own; "<base>" is replaced by its address
        Events events;
    };
    // Opening a server and closing it again gives a port at which nothing listens. The number is
    // read while the server is still open.
    LoopbackServer closed;
    const std::string nobody = "http://127.0.0.1:" + std::to_string(closed.port()) + "/srv";
    closed.close();
    // The table pins the codes: -1 for a connection or request that fails, -3 for silence longer
    // than the receive time-out. The over-long path has no "timeoutFor" because it fails before
    // the listener is asked.
    const Case cases[] = {
        {"404", [](ServerOptions& o) { o.httpStatus = 404; }, -2, "", {"timeoutFor", "status 404"}},
        {"500", [](ServerOptions& o) { o.httpStatus = 500; }, -2, "", {"timeoutFor", "status 500"}},
        {"200 without a body",
         [](ServerOptions& o) { o.httpStatus = 200; },
         -2,
         "",
         {"timeoutFor", "status 200", "close"}},
        {"no status line within the receive time-out",
         [](ServerOptions& o) { o.holdMs = 60000; },
         500,
         "",
         {"timeoutFor", "error -3"}},
        {"the answer falls silent past the receive time-out",
         [](ServerOptions& o) {
             // Nine bytes get through, which yields the status and a write. The silence of 60 s
             // then outlasts the 500 ms time-out of this case, so the error comes from the
             // client's side and not from the server letting go.
             o.stallAfter = 9;
             o.stallMs = 60000;
         },
         500,
         "",
         {"timeoutFor", "status 200", "write", "error -3"}},
        {"nothing listens", [](ServerOptions&) {}, -2, nobody, {"timeoutFor", "error -1"}},
        {"a path too long for the object name",
         [](ServerOptions&) {},
         -2,
         "<base>/" + std::string(3000, 'a'),
         {"error -1"}},
        {"https inside a plain URL",
         [](ServerOptions&) {},
         -2,
         "<base>/srv/https?sid=FF",
         {"timeoutFor", "status 200", "write", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions options;
        c.set(options);
        startServer(options);
        std::string url = c.url;
        // Drops the six characters of "<base>" and puts the address in front. It can only be done
        // here, since the port is not known until the case's server has started.
        if (url.rfind("<base>", 0) == 0) url = baseUrl_ + url.substr(6);
        Exchange exchange;
        auto request = post(exchange, url, c.timeoutMs);
        EXPECT_TRUE(waitUntil([&] { return exchange.ended(); }));
        // Waiting for the worker as well as for the end of the exchange means that an event sent
        // after the supposed last one would show up in the comparison below.
        EXPECT_TRUE(waitUntil([] { return HttpRequestState::runningWorkers() == 0; }));
        EXPECT_EQ(events(exchange), c.events);
        request.reset();
        server_.reset();
    }
}

TEST_F(WinHttpTest, AnAnswerCutShortIsReportedAsAFailedConnection) {
    // Two ways to lose an answer after nine bytes: the server falls silent for 200 ms and then
    // lets go, or it closes at once. Both have to look the same to the listener.
    const std::function<void(ServerOptions&)> faults[] = {
        [](ServerOptions& o) {
            o.stallAfter = 9;
            o.stallMs = 200;
        },
        [](ServerOptions& o) { o.closeAfter = 9; },
    };
    for (const auto& fault : faults) {
        ServerOptions options;
        fault(options);
        startServer(options);
        Exchange exchange;
        auto request = post(exchange);
        // When the server lets go, the cut is reported at once, as a connection that failed.
        ASSERT_TRUE(waitUntil([&] { return exchange.ended(); }));
        ASSERT_TRUE(waitUntil([] { return HttpRequestState::runningWorkers() == 0; }));
        EXPECT_EQ(events(exchange), (Events{"timeoutFor", "status 200", "write", "error -1"}));
        // The bytes that came before the cut still reach the stream, so a reader has to be ready
        // for a partial body followed by an error.
        EXPECT_EQ(exchange.body.size(), 9u);
        request.reset();
        server_.reset();
    }
}

// The request queue over this platform's request: what the client runs.
class WinNetworOwner final : public NetworOwner {
public:
    explicit WinNetworOwner(WinSysServices& services) : services_(services), scheduler_(services) {}
    NetworkServices& network() override { return services_; }
    TimeServices& time() override { return services_; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& netConfig() const override { return config_; }
    // Connection choice and provisioning are stubbed out: this owner reports that none was chosen
    // and sets nothing up, so the network chosen in SetUp stays in use.
    bool chooseConnection() override { return false; }
    void provisionConnection() override {}

private:
    WinSysServices& services_;
    Scheduler scheduler_;
    testing::TableConfigReader config_;
};

TEST_F(WinHttpTest, TheQueueTriesAnAnswerCutShortAgainAfterItsRetryWait) {
    // The server treats each request alike, so the second attempt is cut short too. The test needs
    // only to see that attempt arrive, not to see it succeed.
    const std::function<void(ServerOptions&)> faults[] = {
        [](ServerOptions& o) { o.closeAfter = 10; },
        [](ServerOptions& o) {
            o.stallAfter = 10;
            o.stallMs = 300;
        },
    };
    for (const auto& fault : faults) {
        ServerOptions options;
        fault(options);
        startServer(options);
        WinNetworOwner owner(*app_->services());
        testing::RecordingListener listener;
        auto manager = std::make_unique<NetworManager>(owner, String(baseUrl_.c_str()), 2, 45000,
                                                       900000);
        {
            std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
            // The scheduler gets the manager by reference and runs it from the passes in the wait
            // below. The task is added and the message submitted under one hold of the lock, so no
            // pass falls between them.
            owner.scheduler().addTask(*manager, NetworManager::kTaskPriority);
            manager->submit(SharedRef<ServerMessage>(std::make_unique<ServerRequest>()), &listener,
                            50);
        }
        // The second attempt follows the first failure's wait of 3 s, far within the queue's
        // 45 s wait for an answer, which would otherwise end the request as timed out.
        EXPECT_TRUE(waitUntil(
            [&] {
                (void)owner.scheduler().runPass();
                // One submitted message and two entries in the server's log mean that the queue
                // sent it again by itself.
                return server_->requestLog().size() >= 2;
            },
            20000));
        // The first failure stays inside the queue: the listener hears of neither an answer nor an
        // error while the message is still being tried.
        EXPECT_TRUE(listener.events.empty());
        {
            std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
            // The manager goes before the owner whose scheduler it was added to, and under the
            // lock. A worker it had started may still be running, hence the wait that follows
            // before the server is dropped.
            manager.reset();
        }
        EXPECT_TRUE(waitUntil([] { return HttpRequestState::runningWorkers() == 0; }));
        server_.reset();
    }
}

TEST_F(WinHttpTest, ACancelledRequestCallsNothingAndItsStateGoesWithItsWorker) {
    struct Case {
        const char* name;
        std::function<void(ServerOptions&)> set;
        Events before;  // what arrived before the cancel
    };
    const Case cases[] = {
        {"while sending", [](ServerOptions& o) { o.holdMs = 60000; }, {"timeoutFor"}},
        {"while the answer stalls",
         [](ServerOptions& o) {
             o.stallAfter = 9;
             o.stallMs = 60000;
         },
         {"timeoutFor", "status 200", "write"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerOptions options;
        c.set(options);
        startServer(options);
        Exchange exchange;
        auto request = post(exchange);
        // Waits for the exact list, so that the cancel falls at the intended point: after the
        // request has begun but before any answer, or after the first bytes of one.
        ASSERT_TRUE(waitUntil([&] { return exchange.events == c.before; }));
        request->cancel();
        // The server keeps quiet for 60 s, so the worker is still blocked at this point.
        // Cancelling neither waits for it nor frees the state under it.
        EXPECT_EQ(HttpRequestState::liveCount(), 1);  // the worker still holds it
        server_->stop();                              // lets the worker go
        // The request object still exists here, so a count of zero also shows that the cancelled
        // request no longer keeps the state alive.
        ASSERT_TRUE(waitUntil([] { return HttpRequestState::liveCount() == 0; }));
        // The worker's blocked call has returned by now, and its outcome was not passed on: the
        // list is the one from before the cancel.
        EXPECT_EQ(events(exchange), c.before);
        request.reset();
        server_.reset();
    }
}

TEST_F(WinHttpTest, ARequestCancelledBeforeItsDataConnectionFailedHearsNothing) {
    startServer();
    // An empty id means that no network is chosen. Without the cancel this request would report
    // "error -2", as the connection manager tests below expect.
    core_->userSettings.setConnection(ConnectionId());
    Exchange exchange;
    {
        // The worker needs the global lock to read the chosen network: it fails after the
        // cancel.
        std::lock_guard<GlobalLock> lock(WinApplication::globalLock());
        // Declared after the lock, so the request is also destroyed before the lock is released.
        // The worker then finds it both cancelled and gone.
        auto request = post(exchange);
        request->cancel();
    }
    // The wait stands outside the block above because the worker cannot go on until the lock has
    // been released.
    ASSERT_TRUE(waitUntil([] { return HttpRequestState::liveCount() == 0; }));
    EXPECT_TRUE(events(exchange).empty());
}

TEST_F(WinHttpTest, ACoreThatIsExitingHearsNothing) {
    startServer();
    // Set before the post, so that the worker finds the flag from its start. Even "timeoutFor",
    // the first call of an ordinary exchange, has to stay out.
    core_->exiting = true;
    Exchange exchange;
    auto request = post(exchange);
    // No event is expected, so ended() would not become true; the end of the worker is what the
    // test can wait for.
    ASSERT_TRUE(waitUntil([] { return HttpRequestState::runningWorkers() == 0; }));
    EXPECT_TRUE(events(exchange).empty());
    core_->exiting = false;
}

TEST_F(WinHttpTest, TwoRequestsAtOnceBothGetTheirAnswers) {
    // Not connected yet: both workers meet in the connection manager and the session.
    ASSERT_TRUE(device_.write("connmgr.txt", ""));
    startServer();
    Exchange upload;
    // This is the second requester's exchange; the HTTP server itself is server_.
    Exchange server;
    auto first = post(upload);
    auto second = post(server);
    ASSERT_TRUE(waitUntil([&] { return upload.ended() && server.ended(); }));
    EXPECT_EQ(events(upload), (Events{"timeoutFor", "status 200", "write", "close"}));
    EXPECT_EQ(events(server), (Events{"timeoutFor", "status 200", "write", "close"}));
    EXPECT_EQ(server_->requestLog().size(), 2u);
}

// The connection manager before any HTTP traffic.
class ConnMgrTest : public WinHttpTest {};

TEST_F(ConnMgrTest, NoDataConnectionGivesMinusTwoWithoutTraffic) {
    struct Case {
        const char* name;
        bool chosen;
        const char* modules;
        const char* connmgr;
    };
    // Each case breaks one step: choosing a network, loading the connection manager's library, or
    // establishing the connection. The first two keep "status 16", so a connection that is already
    // up does not hide the fault.
    const Case cases[] = {
        {"no network chosen", false, "", "status 16\n"},
        {"no cellcore.dll", true, "missing cellcore.dll\n", "status 16\n"},
        {"establishment refused", true, "", "establish 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core_->userSettings.setConnection(c.chosen ? idOf(IID_DestNetInternet) : ConnectionId());
        // Both files are written in each case, even when empty, so that nothing carries over: the
        // third case's empty text brings back the library that the second case had taken away.
        ASSERT_TRUE(device_.write("modules.txt", c.modules));
        ASSERT_TRUE(device_.write("connmgr.txt", c.connmgr));
        startServer();
        Exchange exchange;
        auto request = post(exchange);
        ASSERT_TRUE(waitUntil([&] { return exchange.ended(); }));
        EXPECT_EQ(events(exchange), (Events{"error -2"}));
        // The error alone would not show that the request stopped in time; the empty log shows
        // that nothing reached the server.
        EXPECT_TRUE(server_->requestLog().empty());
        ASSERT_TRUE(waitUntil([] { return HttpRequestState::runningWorkers() == 0; }));
        request.reset();
        server_.reset();
    }
}

TEST_F(ConnMgrTest, AConnectionIsEstablishedOnceAndTheSessionServesTheNextRequest) {
    struct Case {
        const char* name;
        const char* file;
        size_t establishments;
    };
    const Case cases[] = {
        {"connected already", "status 16\n", 0},
        {"established by the first request", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, since the count below covers the whole log.
        ASSERT_TRUE(device_.write("log.txt", ""));
        ASSERT_TRUE(device_.write("connmgr.txt", c.file));
        // Closes the session of the case before. If it stayed open, the second case could be
        // served by it and would log no establishment.
        app_->services()->CloseNetworkSession();
        startServer();
        Exchange first;
        auto one = post(first);
        ASSERT_TRUE(waitUntil([&] { return first.ended(); }));
        // Taken after the first answer and compared after the second: the same handle shows that
        // the session was kept and not opened anew.
        const HINTERNET session = WinNetworkSession::instance().session();
        ASSERT_NE(session, nullptr);
        Exchange second;
        auto two = post(second);
        ASSERT_TRUE(waitUntil([&] { return second.ended(); }));
        EXPECT_EQ(events(second), (Events{"timeoutFor", "status 200", "write", "close"}));
        EXPECT_EQ(WinNetworkSession::instance().session(), session);
        const std::string log = deviceLog();
        size_t count = 0;
        // Counts the log's establishment lines by searching on from one character past the last
        // hit. Both requests are in the log by then, so a count of 1 also shows that the second
        // request established nothing.
        for (size_t at = log.find("connmgr: establish"); at != std::string::npos;
             at = log.find("connmgr: establish", at + 1)) {
            ++count;
        }
        EXPECT_EQ(count, c.establishments) << log;
        if (c.establishments == 1) {
            // The text is the GUID of the Internet destination chosen in SetUp, so this checks
            // which network was asked for and not just that one was.
            EXPECT_NE(log.find("connmgr: establish {436EF144-B4FB-4863-A041-8F905A62C572}"),
                      std::string::npos);
        }
        server_.reset();
    }
}

TEST_F(ConnMgrTest, TheDestinationsProxyCarriesTheRequest) {
    ForwardingProxy proxy;
    ASSERT_NE(proxy.port(), 0);
    // Two entries for the same network. The first has type 2 and an address that is not the test
    // proxy's, so taking it by mistake would keep the request from passing through the proxy; the
    // second, of type 1, has the right address.
    const std::string entries =
        "<wap-provisioningdoc><characteristic type=\"CM_ProxyEntries\">"
        "<characteristic type=\"HTTP-" +
        std::string(kOwnNetworkText) +
        "\">"
        "<parm name=\"SrcId\" value=\"" +
        kOwnNetworkText +
        "\"/>"
        "<parm name=\"Proxy\" value=\"127.0.0.1:1\"/><parm name=\"Type\" value=\"2\"/>"
        "</characteristic>"
        "<characteristic type=\"HTTP-" +
        kOwnNetworkText +
        "\">"
        "<parm name=\"SrcId\" value=\"" +
        kOwnNetworkText +
        "\"/>"
        "<parm name=\"Proxy\" value=\"" +
        proxy.address() +
        "\"/><parm name=\"Type\" value=\"1\"/>"
        "</characteristic></characteristic></wap-provisioningdoc>";
    // An entry that qualifies by its type but names no proxy: the request is expected to go
    // straight to the server.
    const std::string noProxy =
        "<wap-provisioningdoc><characteristic type=\"CM_ProxyEntries\">"
        "<characteristic type=\"HTTP-" +
        std::string(kOwnNetworkText) +
        "\">"
        "<parm name=\"Type\" value=\"1\"/></characteristic></characteristic></wap-provisioningdoc>";
    struct Case {
        const char* name;
        ConnectionId destination;
        std::string connmgr;
        std::string entries;
        bool throughProxy;
    };
    const Case cases[] = {
        {"a built-in network's proxy", idOf(IID_DestNetInternet),
         "proxy {436EF144-B4FB-4863-A041-8F905A62C572} " + proxy.address() + "\n", "", true},
        {"a built-in network without one", idOf(IID_DestNetInternet), "", "", false},
        {"the own network's proxy entry", idOf(kOwnNetwork), "", entries, true},
        {"an entry without a proxy", idOf(kOwnNetwork), "", noProxy, false},
    };
    // The folder has to exist before the loop writes the entries file into it.
    std::filesystem::create_directories(device_.path() + "/provisioning");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The proxy belongs to the destination and each case changes that, so the session of the
        // case before must not serve this one.
        app_->services()->CloseNetworkSession();
        core_->userSettings.setConnection(c.destination);
        ASSERT_TRUE(device_.write("connmgr.txt", c.connmgr));
        ASSERT_TRUE(device_.write("provisioning/CM_ProxyEntries.xml", c.entries));
        startServer();
        // The proxy lives through all the cases and its list keeps growing, so only the difference
        // counts: the third case starts with the first case's one line and ends with two.
        const size_t proxied = proxy.requestLines().size();
        Exchange exchange;
        auto request = post(exchange);
        ASSERT_TRUE(waitUntil([&] { return exchange.ended(); }));
        EXPECT_EQ(events(exchange), (Events{"timeoutFor", "status 200", "write", "close"}));
        // Holds with and without the proxy: the proxy has to pass the request on, and the request
        // must not arrive twice.
        EXPECT_EQ(server_->requestLog().size(), 1u);
        EXPECT_EQ(proxy.requestLines().size() - proxied, c.throughProxy ? 1u : 0u);
        server_.reset();
    }
}

TEST(ProxyEntryTest, TheFirstEntryOfTheIdWithATypeBeginningWithOneGivesItsProxy) {
    // The id carries its braces, as it stands after "HTTP-" in an entry's type.
    const std::u16string id = u"{11111111-2222-3333-4444-555555555555}";
    auto entry = [&](const std::u16string& parms) {
        return u"<characteristic type=\"HTTP-" + id + u"\">" + parms + u"</characteristic>";
    };
    struct Case {
        const char* name;
        std::u16string answer;
        bool found;
        std::u16string proxy;
    };
    // What decides is the first character of Type, so "10" qualifies and "2" does not, and the
    // order of the parms plays no part. An entry without a Type is passed over, while one that
    // qualifies counts as found even if its proxy is missing or its value is not closed; the proxy
    // is then empty.
    const Case cases[] = {
        {"qualifying",
         entry(u"<parm name=\"Proxy\" value=\"p:8080\"/><parm name=\"Type\" value=\"1\"/>"), true,
         u"p:8080"},
        {"type 2 skipped, then type 1x",
         entry(u"<parm name=\"Proxy\" value=\"a:1\"/><parm name=\"Type\" value=\"2\"/>") +
             entry(u"<parm name=\"Type\" value=\"10\"/><parm name=\"Proxy\" value=\"b:2\"/>"),
         true, u"b:2"},
        {"no Type", entry(u"<parm name=\"Proxy\" value=\"a:1\"/>"), false, u""},
        {"no Proxy", entry(u"<parm name=\"Type\" value=\"1\"/>"), true, u""},
        {"another id",
         u"<characteristic type=\"HTTP-{99999999-2222-3333-4444-555555555555}\">"
         u"<parm name=\"Proxy\" value=\"a:1\"/><parm name=\"Type\" value=\"1\"/></characteristic>",
         false, u""},
        {"lower-case id, unclosed value",
         u"<characteristic type=\"HTTP-{11111111-2222-3333-4444-555555555555}\">"
         u"<parm name=\"Type\" value=\"1\"/><parm name=\"Proxy\" value=\"c:3/></characteristic>",
         true, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts with a leftover text so that a found entry without a proxy must really clear it;
        // starting from an empty string would not show the difference.
        std::u16string proxy = u"earlier";
        EXPECT_EQ(WinSysServices::findProxyEntry(c.answer, id, proxy), c.found);
        // The proxy is compared only when an entry was found; what it holds otherwise is left open
        // here.
        if (c.found) {
            EXPECT_EQ(proxy, c.proxy);
        }
    }
}

}  // namespace
}  // namespace kelvor
