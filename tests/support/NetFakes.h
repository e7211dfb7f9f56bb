// Doubles the server request suites share: a request host over the fake platform services and
// a scheduler on their clock, a table of configuration items and settings, a listener that
// records what it hears, and hex forms of bytes.
#pragma once

#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "net/NetConfigReader.h"
#include "net/NetRequest.h"
#include "net/RequestHost.h"
#include "net/RequestListener.h"
#include "tests/support/FakeSysServices.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelvor::testing {

inline std::string hexOf(std::span<const uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const uint8_t byte : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0f]);
    }
    return out;
}

// The unread bytes of a stream in hex ("03 FF 00").
inline std::string hexOf(const ByteStream& stream) {
    return hexOf(
        std::span<const uint8_t>(stream.readPointer(), static_cast<size_t>(stream.available())));
}

inline std::string textOf(const String& text) {
    const std::unique_ptr<char[]> utf8 = text.toMultiByte();
    return utf8 ? std::string(utf8.get()) : std::string("(null)");
}

class TableConfigReader final : public NetConfigReader {
public:
    String configText(int32_t item) const override {
        const auto found = texts.find(item);
        return found != texts.end() ? found->second : String();
    }
    bool configFlag(int32_t item) const override {
        const auto found = flags.find(item);
        return found != flags.end() && found->second;
    }
    int32_t settingValue(int32_t tag) const override {
        const auto found = settings.find(tag);
        return found != settings.end() ? found->second : 0;
    }

    int32_t clientByte() const override { return client; }
    int32_t baseSize() const override { return size; }
    bool mapDetail() const override { return detail; }

    std::map<int32_t, String> texts;
    std::map<int32_t, bool> flags;
    std::map<int32_t, int32_t> settings;
    int32_t client = 0;
    int32_t size = 100;
    bool detail = false;
};

class FakeRequestHost final : public RequestHost {
public:
    NetworkServices& network() override { return platform; }
    TimeServices& time() override { return platform; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& config() const override { return configReader; }
    String serverBaseUrl() const override { return baseUrl; }
    String sessionId() const override { return session; }
    int32_t clientId() const override { return client; }
    void setClientId(int32_t clientId) override { client = clientId; }
    int32_t highPriorityTimeoutMs() const override { return 45000; }
    int32_t lowPriorityTimeoutMs() const override { return 900000; }
    int32_t attemptLimit() const override { return limit; }
    void queue(std::unique_ptr<NetRequest> request) override {
        queued.push_back(std::move(request));
    }
    void onRequestFinished(NetRequest& request) override { finished.push_back(&request); }

    // Passes until the scheduler has nothing to do at once.
    void runPasses() {
        for (int32_t i = 0; i < 1000; ++i) {
            const uint32_t delay = scheduler_.runPass();
            if (delay != 0 && delay != 5) {
                return;
            }
        }
    }
    // Lets the clock run ms forward, a pass at every step of step ms.
    void runFor(uint32_t ms, uint32_t step = 500) {
        for (uint32_t spent = 0; spent < ms; spent += step) {
            platform.advance(step < ms - spent ? step : ms - spent);
            runPasses();
        }
    }

    FakeSysServices platform{1000};
    TableConfigReader configReader;
    String baseUrl = String("http://nav.example/srv");
    String session = String("FF");
    int32_t client = -1;
    // With no attempts allowed, a request's first failed attempt is final: the framing is
    // seen alone here; the queue's tests cover retries.
    int32_t limit = 0;
    std::vector<NetRequest*> finished;
    // Retry copies the requests handed back.
    std::vector<std::unique_ptr<NetRequest>> queued;

private:
    Scheduler scheduler_{platform};
};

// Records what a request tells its listener, one line each. An answer line holds the type,
// the length and the payload bytes the listener read (it reads toRead of them, all when -1).
class RecordingListener final : public RequestListener {
public:
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t code,
                         const String& text) override {
        events.push_back("failed " + std::to_string(code) + " " + textOf(text));
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t answerType, ByteStream& stream,
                  int32_t length) override {
        const int32_t wanted = toRead < 0 ? length : toRead;
        std::vector<uint8_t> bytes(static_cast<size_t>(wanted));
        const int32_t status = stream.read(bytes.data(), wanted);
        // Appended piece by piece: g++ 12 at -O3 warns falsely (restrict) on a literal + a
        // temporary string.
        std::string line = "answer ";
        line.append(std::to_string(answerType)).append(" ").append(std::to_string(length));
        if (status != 0) {
            line.append(" read ").append(std::to_string(status));
        } else if (wanted > 0) {
            line.append(" ").append(hexOf(bytes));
        }
        events.push_back(line);
    }
    void onRequestDone(const SharedRef<ServerMessage>&) override { events.push_back("done"); }

    std::vector<std::string> events;
    int32_t toRead = -1;
};

}  // namespace kelvor::testing
