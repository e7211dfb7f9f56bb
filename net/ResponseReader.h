// Reads a server response as it arrives: the version byte and the client id, then chunk
// after chunk, plain or gzipped, each an answer, a server error or the end. It asks its
// stream for exactly the bytes each step needs and never reads ahead of them; every length
// the server sends is checked before the reader waits for it or reads by it.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/ByteStream.h"
#include "foundation/String.h"

namespace kelvor {

class ResponseStream;
class NetworkServices;

class ResponseReader {
public:
    // What the reader tells the request that reads.
    class Owner {
    public:
        virtual ~Owner() = default;
        // The client id the server gave in the response header.
        virtual void onClientId(int32_t clientId) = 0;
        // An answer chunk is whole (payloadBytes, chunkLength); reading waits until
        // finishAnswer.
        virtual void onChunkAnswer(int32_t answerType) = 0;
        // The end chunk: the response is over.
        virtual void onResponseEnd() = 0;
        // A server error chunk (its code and text), a refusing chunk (-60), or a response the
        // reader cannot read (-2). Reading has stopped.
        virtual void onResponseFailed(int32_t code, const String& text) = 0;
    };

    // Chunk statuses besides answer types.
    static constexpr int32_t kStatusEnd = 1;
    static constexpr int32_t kStatusServerError = 0;
    static constexpr int32_t kStatusRefused = 100;
    static constexpr int32_t kCompressedKind = 1;
    // Codes of onResponseFailed besides the server's own.
    static constexpr int32_t kErrUnreadable = -2;
    static constexpr int32_t kErrRefused = -60;
    // The largest chunk, plain or compressed, that the reader takes: an answer of the phone's
    // size is far smaller; a larger length is damage, and waiting for it would hold the
    // request until its time-out while the stream grows.
    static constexpr int32_t kMaxChunkLength = 4 * 1024 * 1024;

    ResponseReader(ResponseStream& stream, NetworkServices& network, Owner& owner);
    ~ResponseReader();

    ResponseReader(const ResponseReader&) = delete;
    ResponseReader& operator=(const ResponseReader&) = delete;

    // The response status was 200: reading starts at the version byte.
    void start();
    // The bytes the reader waited for are there: one step.
    void onBytes();
    // The answer handed to the owner: its type, payload length and bytes. The bytes stay
    // valid until the stream is next written, so a view over them is made just before use.
    int32_t chunkStatus() const { return chunkStatus_; }
    int32_t chunkLength() const { return chunkLength_; }
    const uint8_t* payloadBytes() const;
    // The answer was handled: its payload is passed over, whatever the handler read, and
    // reading goes on with the next chunk.
    void finishAnswer();
    // No more reading, whatever arrives.
    void stop();
    bool isStopped() const { return state_ == State::Stopped; }

private:
    enum class State : int32_t {
        Version = 0,
        ClientId = 1,
        Kind = 2,
        ChunkHeader = 3,
        Payload = 4,
        CompressedHeader = 5,
        Compressed = 6,
        Answer = 7,
        Stopped = 8,
    };

    void waitFor(State next, int32_t n);
    void inflateChunk();
    void handleStatus();
    void readServerError();
    void fail(int32_t code, const String& text);
    void failRead(int32_t status);

    ResponseStream& stream_;
    NetworkServices& network_;
    Owner& owner_;
    State state_ = State::Stopped;
    int32_t chunkStatus_ = -1;
    int32_t chunkLength_ = 0;
    int32_t compressedLength_ = 0;
    // Where the current chunk's payload is read: the response stream, or decompressed_.
    ByteStream* payloadStream_ = nullptr;
    std::unique_ptr<ByteStream> decompressed_;
};

}  // namespace kelvor
