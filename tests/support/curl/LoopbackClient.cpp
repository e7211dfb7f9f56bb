/*
 * Drives a request queue against a server on loopback by running the scheduler in the calling
 * thread. The constructor points the services' HTTP factory at the curl transfers, and exchangeOn
 * submits a message and turns the scheduler until its listener marks the request as done or
 * failed. The answers come back as copied bytes, which openSession searches for a session id and
 * takeRouteAnswers feeds into a route.
 */
#include "tests/support/curl/LoopbackClient.h"

#include <string>

#include "foundation/ByteStream.h"
#include "net/ServerMessage.h"
#include "net/ServerRequest.h"

namespace kelvor {

namespace {

// Writes into a Heard it does not own. Both live in the frame of exchangeOn, so the queue must be
// finished with the listener before that method returns.
class HeardListener final : public RequestListener {
public:
    explicit HeardListener(LoopbackClient::Heard& heard) : heard_(heard) {}
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t code, const String&) override {
        heard_.failed = true;
        heard_.code = code;
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t type, ByteStream& stream,
                  int32_t) override {
        // The readable bytes are copied, as the answers are read after the exchange is over, when
        // the stream may be gone.
        heard_.answers.emplace_back(
            type,
            std::vector<uint8_t>(stream.readPointer(), stream.readPointer() + stream.available()));
    }
    void onRequestDone(const SharedRef<ServerMessage>&) override { heard_.done = true; }

private:
    LoopbackClient::Heard& heard_;
};

constexpr int32_t kSessionAnswer = 11;

}  // namespace

// transfers_ is declared before manager_ and so destroyed after it, which lets requests still held
// by the queue take themselves off the transfer list.
LoopbackClient::LoopbackClient(FakeSysServices& services, Scheduler& scheduler, int32_t port)
    : services_(services),
      scheduler_(scheduler),
      transfers_(scheduler),
      manager_(*this, String(("http://127.0.0.1:" + std::to_string(port)).c_str()), 2, 45000,
               900000) {
    scheduler_.addTask(manager_, NetworManager::kTaskPriority);
    services_.httpFactory = [this](HttpListener& listener, const String& url,
                                   ByteStream& response) {
        return transfers_.create(listener, url, response);
    };
}

// The factory captured this object, so it must not remain in the services, which live on.
LoopbackClient::~LoopbackClient() { services_.httpFactory = nullptr; }

LoopbackClient::Heard LoopbackClient::exchange(SharedRef<ServerMessage> message, uint32_t limitMs) {
    return exchangeOn(manager_, scheduler_, services_, std::move(message), limitMs);
}

LoopbackClient::Heard LoopbackClient::exchangeOn(NetworManager& manager, Scheduler& scheduler,
                                                 FakeSysServices& services,
                                                 SharedRef<ServerMessage> message,
                                                 uint32_t limitMs) {
    Heard heard;
    HeardListener listener(heard);
    manager.submit(message, &listener, 50);
    const uint32_t start = services.GetUptimeMillis();
    // The unsigned difference stays right when the uptime wraps: from 0xFFFFFFF0 to 0x00000010 it
    // gives 32.
    while (!heard.done && !heard.failed && services.GetUptimeMillis() - start < limitMs) {
        // A pass that returns 0 leaves the clock alone, so the limit counts the test's time and
        // not the real time a transfer takes.
        if (scheduler.runPass() != 0) {
            services.advance(10);
        }
    }
    // On running out of time the request has to be cancelled, because listener and heard end with
    // this frame. The caller then sees both done and failed false.
    if (!heard.done && !heard.failed) {
        manager.cancelRequests(message);
    }
    return heard;
}

bool LoopbackClient::openSession() {
    const Heard heard = exchange(SharedRef<ServerMessage>(std::make_unique<ServerRequest>()));
    for (const auto& [type, bytes] : heard.answers) {
        // The first session answer decides: if it cannot be read the result is false, without a
        // look at later ones, and the old id stays.
        if (type != kSessionAnswer) {
            continue;
        }
        ByteStream reply(bytes.data(), static_cast<int32_t>(bytes.size()));
        int8_t action = 0;
        String id;
        // The action byte is not used, but it stands before the id and has to be read to reach it.
        if (reply.readByte(action) != 0 || reply.readString(id) != 0) {
            return false;
        }
        sessionId_ = id;
        manager_.setSessionId(id);
        return true;
    }
    return false;
}

RouteData::RecordResult takeRouteAnswers(RouteData& route, const LoopbackClient::Heard& heard) {
    bool header = false;
    for (const auto& [type, bytes] : heard.answers) {
        int32_t record = 0;
        switch (type) {
            case 5:
                record = RouteData::kHeaderRecord;
                header = true;
                // A header starts the route afresh, so records taken before it, from an earlier
                // route or an earlier header, are dropped.
                route.clear();
                break;
            case 6:
                record = RouteData::kDataBlock;
                break;
            case 36:
                record = RouteData::kPointTable;
                break;
            default:
                // This continues the loop over the answers, not the switch, so an unknown type
                // does not reach receiveRecord with record 0.
                continue;
        }
        const RouteData::RecordResult result = route.receiveRecord(record, bytes);
        if (result != RouteData::kTaken) {
            return result;
        }
    }
    return header ? RouteData::kTaken : RouteData::kNotLoaded;
}

}  // namespace kelvor
