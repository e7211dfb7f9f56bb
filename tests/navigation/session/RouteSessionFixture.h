#pragma once
// What the route session's, the NavHelper's and the itinerary's tests share: a request sender
// and a route data that record what they are asked, a navigation session that may keep a second
// route, and a fixture with a route session over FakeCore, the real main loop and a request
// queue whose pending requests the tests read (the queue is never run: answers are handed to
// the listeners directly, as the queue would).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "guidance/RouteData.h"
#include "navigation/messages/GuidanceRouteRequest.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/RouteSession.h"
#include "net/NetRequest.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/QueueFakes.h"

namespace kelvor::test {

class RecordingSender : public RequestSender {
public:
    void send(SharedRef<ServerMessage> message, RequestListener*) override {
        sent.push_back(message);
    }
    void reportError(int32_t code, const String&, int32_t durationMs) override {
        reports.push_back({code, durationMs});
    }

    std::vector<SharedRef<ServerMessage>> sent;
    std::vector<std::pair<int32_t, int32_t>> reports;
};

// A route data that records the patch operations it is asked for, one line each.
class RecordingRouteData : public RouteData {
public:
    explicit RecordingRouteData(TimeServices& time) : RouteData(time) {}

    void setTimeStamp(int32_t seconds) override { add("time " + std::to_string(seconds)); }
    void resetEventEntries(int32_t n) override { add("entries " + std::to_string(n)); }
    void resetMarks(int32_t n) override { add("marks " + std::to_string(n)); }
    RecordResult readEventEntries(std::span<const uint8_t> bytes, int32_t offset,
                                  int32_t length) override {
        return read("readEntries", bytes, offset, length);
    }
    RecordResult readMarks(std::span<const uint8_t> bytes, int32_t offset,
                           int32_t length) override {
        return read("readMarks", bytes, offset, length);
    }
    RecordResult readNameClips(std::span<const uint8_t> bytes, int32_t offset,
                               int32_t count) override {
        return read("readClips", bytes, offset, count);
    }
    RecordResult readClipIndex(std::span<const uint8_t> bytes, int32_t offset,
                               int32_t& consumed) override {
        consumed = 0;
        return read("readBlock", bytes, offset, static_cast<int32_t>(bytes.size()) - offset);
    }

    // "readMarks 7+3" for an offset of 7 and a length of 3.
    std::vector<std::string> calls;

private:
    void add(const std::string& line) { calls.push_back(line); }
    RecordResult read(const char* what, std::span<const uint8_t>, int32_t offset, int32_t n) {
        add(std::string(what) + " " + std::to_string(offset) + "+" + std::to_string(n));
        return kTaken;
    }
};

class SecondRoute : public NavSessionSettings {
public:
    explicit SecondRoute(bool on) : on_(on) {}
    bool alternativeRoutesEnabled() const override { return on_; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }

private:
    bool on_;
};

// The bytes a codec writer puts into a fresh stream.
template <typename Writer>
std::vector<uint8_t> bytesOf(Writer&& write) {
    ByteStream out(4096);
    EXPECT_EQ(write(out), ByteStream::kOk);
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

class RouteSessionFixture : public ::testing::Test {
protected:
    static constexpr const char* kTexts =
        "0\tOK\n78\tNo position\n82\tNo start\n83\tNo destination\n84\tSame places\n"
        "137\tRoute received\n138\tRecalculating\n146\tNo itinerary\n148\tWaiting for GPS\n"
        "158\tRouting\n159\tRouting with traffic\n";

    explicit RouteSessionFixture(bool secondRoute = false)
        : second(secondRoute), session{core.services, places, second} {
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        core.services.setUptime(100000);
        core.manager = &queue.manager;
        core.sender = &sender;
        core.loop = &loop;
        auto owned = std::make_unique<ScriptedSource>();
        source = owned.get();
        session.positionSource = std::move(owned);
        routeSession.attachMainLoop(&loop);
    }

    // A place of the city by coordinates.
    SharedRef<Location> place(int32_t latitude, int32_t longitude) {
        auto location = std::make_unique<AppLocation>(places, Location::kKindCoordinates);
        location->latitude = latitude;
        location->longitude = longitude;
        return SharedRef<Location>(std::move(location));
    }

    // The messages waiting in the queue, oldest first.
    std::vector<SharedRef<ServerMessage>> queued() const {
        std::vector<SharedRef<ServerMessage>> out;
        for (int32_t i = 0; i < queue.manager.pendingCount(); ++i) {
            out.push_back(queue.manager.pendingAt(i)->message());
        }
        return out;
    }
    const GuidanceRouteRequest* lastRouteRequest() const {
        const auto all = queued();
        return all.empty() ? nullptr : dynamic_cast<GuidanceRouteRequest*>(all.back().get());
    }

    // Hands an answer to listener as the queue would: a stream over exactly its bytes.
    static void answer(RequestListener& listener, const SharedRef<ServerMessage>& message,
                       int32_t type, const std::vector<uint8_t>& bytes) {
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        listener.onAnswer(message, type, stream, static_cast<int32_t>(bytes.size()));
    }

    // A valid fix at the session's newest position.
    void giveFix(int32_t latitude = 52001000, int32_t longitude = 13001000) {
        GpsFix fix;
        fix.status = GpsFix::kStatusValid;
        fix.latitude = latitude;
        fix.longitude = longitude;
        fix.stamp = static_cast<int32_t>(core.services.GetUptimeMillis());
        session.lastFix = fix;
        session.previousFix = fix;
        session.fixCount = 5;
        core.currentFix = true;
    }

    // The recorded calls of the core with the given name, in order.
    std::vector<std::string> callsOf(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& call : core.calls) {
            if (call.rfind(name + "(", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    FakeCore core;
    PlainPlaces places;
    SecondRoute second;
    NavSession session;
    FakeNavigationSettings settings;
    testing::TableConfigReader netConfig;
    SoundTable sounds{1, nullptr, 250, 28000};
    testing::QueueRig queue;
    RecordingSender sender;
    MainLoop loop{MainLoop::Parts{core, session, settings, sounds, nullptr, String("enus"), {}}};
    RouteSession routeSession{
        RouteSession::Parts{core, session, settings, netConfig, places, sounds, 0}};
    ScriptedSource* source = nullptr;
};

}  // namespace kelvor::test
