#pragma once
// The stand-in navigation server: an HTTP peer on loopback that reads the client's framed
// requests (13-byte header, then the message) and answers in the client's chunked response
// form: sessions, the resource sync, keep-alive, audit, point lookups, plain fetches and
// routes over its generated city, with faults injected on request. Every request leaves one
// line in its log. Sessions end when unused for a while (the client then hears -61 and starts
// a new one).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/navserver/ServerOptions.h"

namespace kelvor {

class NavServer {
public:
    // Error codes the server's error chunks carry: each is the code whose text the client
    // shows says what happened.
    // A request the server cannot read ("The server could not read the request").
    static constexpr int32_t kErrBadRequest = -12;
    // A place inside the world that matches no street or house ("No address was found").
    static constexpr int32_t kErrNoAddress = -51;
    // A place too far from every road of the world ("The place lies outside the area that ...
    // covers").
    static constexpr int32_t kErrOutsideWorld = -55;
    // Two places that no road joins ("No route could be found between these places").
    static constexpr int32_t kErrNoRoute = -53;
    // A route too long for the route records ("The destination is too far away for a route").
    static constexpr int32_t kErrRouteTooLong = -54;
    // A route asked for by the id of an offer that is over ("The route could not be
    // calculated").
    static constexpr int32_t kErrRouteGone = -58;
    // Something the server has not got for the client now: a pack, a view, a form's content
    // ("The service is not available at the moment").
    static constexpr int32_t kErrNotServed = -31;
    static constexpr int32_t kErrNoContent = kErrNotServed;
    // An answer too large for its chunk ("The request could not be completed").
    static constexpr int32_t kErrAnswerTooLarge = -10;
    static constexpr int32_t kErrUnknownSession = -61;
    // The session id of a client that has none yet.
    static constexpr const char* kNoSession = "FF";
    // Paths below this answer plain fetches (a length-prefixed text, no framing).
    static constexpr const char* kFetchPath = "/fetch";
    // A request body beyond this is refused (HTTP 413): no message of the client comes near it.
    static constexpr size_t kMaxBodyBytes = 1024 * 1024;

    explicit NavServer(ServerOptions options);
    ~NavServer();
    NavServer(const NavServer&) = delete;
    NavServer& operator=(const NavServer&) = delete;

    // Binds 127.0.0.1 (options.port, or any free port for 0) and serves from a thread of its
    // own. The port, or -1 when it cannot bind.
    [[nodiscard]] int32_t start();
    // Binds and serves on the calling thread until stop(); -1 when it cannot bind.
    [[nodiscard]] int32_t run();
    // The two halves of run: bind answers the bound port (a free one for port 0) or -1;
    // serve answers 0 after stop(), -1 when serving failed.
    [[nodiscard]] int32_t bind();
    [[nodiscard]] int32_t serve();
    // Ends serving; a stalled answer is let go at once.
    void stop();
    int32_t port() const;

    // One line per request, oldest first, the last options.logLines of them:
    // "type=T sid=S bytes=N answers=A,B,...".
    std::vector<std::string> requestLog() const;
    // The state byte of each keep-alive (type 22) that was read whole, oldest first, the last
    // options.logLines of them.
    std::vector<int32_t> keepAliveStates() const;

    // A turn of a computed route, for tests that check guidance against it: the street turned
    // into, the side (-1 left, 1 right), the junction (metres of the world) and the route's
    // remaining distance there.
    struct Turn {
        std::string street;
        int32_t side = 0;
        int32_t x = 0;
        int32_t y = 0;
        int32_t remainingM = 0;

        bool operator==(const Turn&) const = default;
    };
    // The turns of each of the last options.routeTurnsKept routes computed, in the order the
    // routes were asked for.
    std::vector<std::vector<Turn>> routeTurns() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kelvor
