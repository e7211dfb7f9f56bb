/*
 * Steps through a server response as a state machine: each step reads the bytes it waited for,
 * sets the next state and waits again, and the stream's owner calls onBytes when they have come.
 * Plain and compressed chunks take different ways to the same fields, chunkStatus_, chunkLength_
 * and payloadStream_, and meet in handleStatus. An answer halts the machine until finishAnswer;
 * the end chunk or a failure stops it.
 */
#include "net/ResponseReader.h"

#include "net/ResponseStream.h"
#include "platform/NetworkServices.h"

namespace kelvor {

// The stream, network and owner are kept by reference and must outlive the reader. Until start is
// called the state is Stopped, so onBytes does nothing.
ResponseReader::ResponseReader(ResponseStream& stream, NetworkServices& network, Owner& owner)
    : stream_(stream), network_(network), owner_(owner) {}

ResponseReader::~ResponseReader() = default;

void ResponseReader::start() { waitFor(State::Version, 1); }

// The state names the step that onBytes will run once n bytes are there. For a chunk without
// payload n is 0.
void ResponseReader::waitFor(State next, int32_t n) {
    state_ = next;
    (void)stream_.waitFor(n);  // the stream reports when the bytes are there
}

const uint8_t* ResponseReader::payloadBytes() const {
    return payloadStream_ != nullptr ? payloadStream_->readPointer() : nullptr;
}

void ResponseReader::stop() {
    state_ = State::Stopped;
    stream_.stopWaiting();
}

void ResponseReader::fail(int32_t code, const String& text) {
    // Stopping comes before the call, so the owner already finds isStopped true when it hears of
    // the failure.
    stop();
    owner_.onResponseFailed(code, text);
}

void ResponseReader::failRead(int32_t status) {
    fail(kErrUnreadable,
         String(String("Unexpected error while reading from HTTP stream: "), status));
}

void ResponseReader::onBytes() {
    int32_t status = ByteStream::kOk;
    switch (state_) {
        case State::Version: {
            uint8_t version = 0;
            if ((status = stream_.readByte(version)) != ByteStream::kOk) {
                return failRead(status);
            }
            if (version != 0) {
                return fail(kErrUnreadable, String(String("Unknown header version: "), version));
            }
            // The client id and the first chunk's kind byte.
            return waitFor(State::ClientId, 5);
        }
        case State::ClientId: {
            int32_t clientId = 0;
            if ((status = stream_.readInt(clientId)) != ByteStream::kOk) {
                return failRead(status);
            }
            owner_.onClientId(clientId);
            // The kind byte was among the five bytes waited for, so this wait asks for one that is
            // already there.
            return waitFor(State::Kind, 1);
        }
        case State::Kind: {
            uint8_t kind = 0;
            if ((status = stream_.readByte(kind)) != ByteStream::kOk) {
                return failRead(status);
            }
            // Only kind 1 means compressed; every other value is read as a plain chunk.
            if (kind == kCompressedKind) {
                return waitFor(State::CompressedHeader, 8);
            }
            return waitFor(State::ChunkHeader, 5);
        }
        case State::ChunkHeader: {
            int8_t chunkStatus = 0;
            int32_t length = 0;
            if ((status = stream_.readByte(chunkStatus)) != ByteStream::kOk ||
                (status = stream_.readInt(length)) != ByteStream::kOk) {
                return failRead(status);
            }
            if (length < 0 || length > kMaxChunkLength) {
                return fail(kErrUnreadable, String(String("Bad chunk length: "), length));
            }
            chunkStatus_ = chunkStatus;
            chunkLength_ = length;
            return waitFor(State::Payload, length);
        }
        case State::Payload:
            payloadStream_ = &stream_;
            return handleStatus();
        case State::CompressedHeader: {
            int32_t length = 0;
            int32_t secondValue = 0;  // the platform's gunzip has no use for it
            if ((status = stream_.readInt(length)) != ByteStream::kOk ||
                (status = stream_.readInt(secondValue)) != ByteStream::kOk) {
                return failRead(status);
            }
            if (length < 0 || length > kMaxChunkLength) {
                return fail(kErrUnreadable,
                            String(String("Bad compressed chunk length: "), length));
            }
            compressedLength_ = length;
            return waitFor(State::Compressed, length);
        }
        case State::Compressed:
            return inflateChunk();
        // While the owner has an answer, arriving bytes move nothing on; only finishAnswer does.
        case State::Answer:
        case State::Stopped:
            return;
    }
}

void ResponseReader::inflateChunk() {
    // Cleared first because it may still point into the previous decompressed_, which the next
    // assignment destroys.
    payloadStream_ = nullptr;
    decompressed_ = network_.Gunzip(stream_, compressedLength_);
    // The response stream must pass the compressed bytes here, since finishAnswer will take the
    // payload from decompressed_ and leave the response stream alone.
    int32_t taken = compressedLength_;
    (void)stream_.takeBytes(taken);  // the bytes were waited for, so all of them are taken
    if (!decompressed_) {
        return fail(kErrUnreadable, String("Compressed chunk does not inflate"));
    }
    int8_t chunkStatus = 0;
    int32_t length = 0;
    // The inflated bytes begin with the same status and length as a plain chunk's header. No more
    // bytes will follow them, so the length must fit what is left: of 20 inflated bytes 15 remain
    // after the header, and a length of 16 fails.
    if (decompressed_->readByte(chunkStatus) != ByteStream::kOk ||
        decompressed_->readInt(length) != ByteStream::kOk || length < 0 ||
        length > decompressed_->available()) {
        return fail(kErrUnreadable, String("Compressed chunk shorter than its length"));
    }
    chunkStatus_ = chunkStatus;
    chunkLength_ = length;
    payloadStream_ = decompressed_.get();
    handleStatus();
}

void ResponseReader::handleStatus() {
    switch (chunkStatus_) {
        case kStatusEnd:
            stop();
            owner_.onResponseEnd();
            return;
        case kStatusServerError:
            return readServerError();
        case kStatusRefused:
            return fail(kErrRefused, String("chunk 100"));
        default:
            // Set before the call so that the owner may call finishAnswer from inside
            // onChunkAnswer; in another state that call would be ignored.
            state_ = State::Answer;
            owner_.onChunkAnswer(chunkStatus_);
            return;
    }
}

void ResponseReader::readServerError() {
    // Read from a view of the payload alone, so a text longer than the chunk is an error and
    // not a read into the next chunk.
    ByteStream payload(payloadBytes(), chunkLength_);
    // The code is a signed byte: 0xDE reads as -34, for which networkErrorText gives back the
    // server's text.
    int8_t code = 0;
    String text;
    int32_t status = payload.readByte(code);
    if (status == ByteStream::kOk) {
        status = payload.readString(text);
    }
    if (status != ByteStream::kOk) {
        return failRead(status);
    }
    fail(code, text);
}

void ResponseReader::finishAnswer() {
    // A reader stopped while the answer was being handled stays stopped.
    if (state_ != State::Answer) {
        return;
    }
    // A view made over payloadBytes does not move payloadStream_, so the full length is passed
    // over here.
    int32_t skipped = chunkLength_;
    (void)payloadStream_->takeBytes(skipped);  // the whole payload is there: it was waited for
    waitFor(State::Kind, 1);
}

}  // namespace kelvor
