// Arbitrary server responses, arriving in pieces whose sizes the input chooses, must never
// crash or hang the response reader: once the body has ended, the request has ended with
// exactly one done or failure report, after one answer report per answer chunk.
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "net/NetConfigReader.h"
#include "net/NetRequest.h"
#include "net/RequestHost.h"
#include "net/RequestListener.h"
#include "net/ServerMessage.h"
#include "platform/posix/PosixSysServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace kelvor;

// Fixed, neutral values for whatever the request asks of its configuration, so that a run varies
// only with the fuzzer's input.
class NoConfig final : public NetConfigReader {
public:
    String configText(int32_t) const override { return String(); }
    bool configFlag(int32_t) const override { return false; }
    int32_t settingValue(int32_t) const override { return 0; }
    int32_t clientByte() const override { return 0; }
    int32_t baseSize() const override { return 100; }
    bool mapDetail() const override { return false; }
};

class Host final : public RequestHost {
public:
    NetworkServices& network() override { return services_; }
    TimeServices& time() override { return services_; }
    Scheduler& scheduler() override { return scheduler_; }
    const NetConfigReader& config() const override { return config_; }
    String serverBaseUrl() const override { return String("http://server"); }
    String sessionId() const override { return String("FF"); }
    int32_t clientId() const override { return clientId_; }
    void setClientId(int32_t clientId) override { clientId_ = clientId; }
    int32_t highPriorityTimeoutMs() const override { return 45000; }
    int32_t lowPriorityTimeoutMs() const override { return 900000; }
    // No attempt is repeated, so every failure is final.
    int32_t attemptLimit() const override { return 0; }
    // The request handed over is destroyed on return and only the count stays; the closing check
    // demands that this count is still zero.
    void queue(std::unique_ptr<NetRequest>) override { ++queued; }
    void onRequestFinished(NetRequest&) override { ++finished; }

    // Drives the scheduler by hand until a pass returns a delay other than 0 or 5. It never sleeps
    // between passes, and after 10000 passes without such a delay it aborts, which turns an
    // endless loop into a crash the fuzzer can report.
    void runPasses() {
        for (int i = 0; i < 10000; ++i) {
            const uint32_t delay = scheduler_.runPass();
            if (delay != 0 && delay != 5) {
                return;
            }
        }
        std::abort();  // work that never ends
    }

    int finished = 0;
    int queued = 0;

private:
    // Must stay declared before scheduler_, which is constructed from it; members are initialised
    // in declaration order.
    PosixSysServices services_{"/nonexistent-fuzz-root"};
    Scheduler scheduler_{services_};
    NoConfig config_;
    int32_t clientId_ = -1;
};

class Message final : public ServerMessage {
public:
    int32_t write(ByteStream& stream) const override { return stream.writeByte(1); }
    int32_t typeId() const override { return 22; }
    int32_t replyType() const override { return 0; }
};

class Listener final : public RequestListener {
public:
    // toRead comes from the input's first byte, so it lies between 0 and 255 and is independent of
    // the length of any answer.
    explicit Listener(int32_t toRead) : toRead_(toRead) {}
    void onRequestFailed(const SharedRef<ServerMessage>&, int32_t, const String&) override {
        ++finals;
    }
    void onAnswer(const SharedRef<ServerMessage>&, int32_t, ByteStream& stream,
                  int32_t length) override {
        // An answer may not follow the final report, and the stream must hold exactly the
        // announced payload when it is handed over.
        if (finals != 0 || length < 0 || length != stream.available()) {
            std::abort();
        }
        // Sized by the bytes asked for, not by length: with toRead_ 10 and a payload of 3, the
        // read asks for 7 bytes more than there are, yet the buffer could take them all.
        std::vector<uint8_t> bytes(static_cast<size_t>(toRead_));
        (void)stream.read(bytes.data(), toRead_);  // reading past the payload must fail soft
        ++answers;
    }
    void onRequestDone(const SharedRef<ServerMessage>&) override { ++finals; }

    int answers = 0;
    int finals = 0;

private:
    int32_t toRead_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    // Host and listener are declared before the request that refers to them, so they are destroyed
    // after it.
    Host host;
    Listener listener(data[0]);
    NetRequest request(host, SharedRef<ServerMessage>(std::make_unique<Message>()), &listener, 50);
    request.onHttpStatus(200);
    ResponseStream& response = request.responseStream();
    size_t at = 1;
    while (at < size) {
        // The first byte of each piece sets the length of the piece that follows it.
        const size_t piece = data[at] % 64;
        ++at;
        // Cuts the last piece at the input's end: with size 10, at 8 and piece 6, n is 2. A piece
        // of 0 makes an empty write, and the loop still advances past its length byte.
        const size_t n = piece < size - at ? piece : size - at;
        (void)response.write(data + at, static_cast<int32_t>(n));
        at += n;
        // Running the scheduler between pieces lets work start on a partly arrived body, so chunks
        // split at any point are exercised.
        host.runPasses();
    }
    (void)response.close();
    host.runPasses();
    // Exactly one final report must have reached both host and listener, whether the body was well
    // formed or not.
    if (!request.isFinished() || host.finished != 1 || host.queued != 0 || listener.finals != 1 ||
        listener.answers != request.chunkCount()) {
        std::abort();
    }
    return 0;
}
