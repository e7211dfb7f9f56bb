/*
 * Assembles response bytes in a single growing buffer. The constructor lays down the header, and
 * each chunk call appends behind it and returns the builder, so the order of calls is the order on
 * the wire. The plain chunk calls, including errors, refusals and the end, meet in
 * plainChunkWithLength, and the compressed ones in compressedBytesWithLength. Nothing adds the end
 * chunk by itself: the caller must call end().
 */
#include "net/codec/ResponseBuilder.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "net/codec/GzipWriter.h"

namespace kelvor {

ResponseBuilder::ResponseBuilder(int32_t clientId, int32_t version) {
    appendByte(version);
    appendInt(clientId);
}

void ResponseBuilder::appendByte(int32_t value) { bytes_.push_back(static_cast<uint8_t>(value)); }

void ResponseBuilder::appendInt(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    // High byte first: 0x01020304 is appended as 01 02 03 04. The unsigned copy lets a negative
    // value go out as its bit pattern.
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes_.push_back(static_cast<uint8_t>(bits >> shift));
    }
}

ResponseBuilder& ResponseBuilder::raw(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ResponseBuilder& ResponseBuilder::plainChunk(int32_t status, std::span<const uint8_t> payload) {
    return plainChunkWithLength(status, static_cast<int32_t>(payload.size()), payload);
}

// The length is written as given and never compared with the payload, which is what lets a caller
// describe a chunk that is cut short.
ResponseBuilder& ResponseBuilder::plainChunkWithLength(int32_t status, int32_t length,
                                                       std::span<const uint8_t> payload) {
    appendByte(kPlainKind);
    appendByte(status);
    appendInt(length);
    return raw(payload);
}

std::vector<uint8_t> ResponseBuilder::fetchAnswer(std::span<const uint8_t> text) {
    if (text.size() > 0xffff) {
        return {};
    }
    std::vector<uint8_t> answer;
    answer.reserve(text.size() + 2);
    // High byte first: a text of 300 bytes starts with 0x01 0x2C.
    answer.push_back(static_cast<uint8_t>(text.size() >> 8));
    answer.push_back(static_cast<uint8_t>(text.size()));
    answer.insert(answer.end(), text.begin(), text.end());
    return answer;
}

std::vector<uint8_t> ResponseBuilder::chunkBody(int32_t status, std::span<const uint8_t> payload) {
    ResponseBuilder body(0);
    // The constructor has already put five header bytes in the buffer; chunk data must start at
    // its status, so they are dropped.
    body.bytes_.clear();
    body.appendByte(status);
    body.appendInt(static_cast<int32_t>(payload.size()));
    body.raw(payload);
    return body.bytes_;
}

ResponseBuilder& ResponseBuilder::compressedChunk(int32_t status, std::span<const uint8_t> payload,
                                                  int32_t secondValue) {
    // Status and payload length go inside the gzip data; outside it stand only the kind, the
    // compressed length and the second value.
    return compressedBytes(GzipWriter::compress(chunkBody(status, payload)), secondValue);
}

ResponseBuilder& ResponseBuilder::compressedBytes(std::span<const uint8_t> gzip,
                                                  int32_t secondValue) {
    return compressedBytesWithLength(static_cast<int32_t>(gzip.size()), gzip, secondValue);
}

ResponseBuilder& ResponseBuilder::compressedBytesWithLength(int32_t length,
                                                            std::span<const uint8_t> gzip,
                                                            int32_t secondValue) {
    appendByte(kCompressedKind);
    appendInt(length);
    appendInt(secondValue);
    return raw(gzip);
}

ResponseBuilder& ResponseBuilder::serverError(int32_t code, const String& text) {
    ByteStream payload(64);
    (void)payload.writeByte(code);    // a growable stream takes it
    (void)payload.writeString(text);  // a text too long for its length goes without it
    return plainChunk(kStatusServerError, unreadBytes(payload));
}

// Six bytes in all: kind 0, status 100 and a 32-bit length of 0.
ResponseBuilder& ResponseBuilder::refused() { return plainChunk(kStatusRefused, {}); }

ResponseBuilder& ResponseBuilder::end() { return plainChunk(kStatusEnd, {}); }

std::vector<uint8_t> ResponseBuilder::unreadBytes(const ByteStream& stream) {
    // Copies from the read position on, so bytes already read are left out and the result does not
    // depend on the stream's lifetime.
    return std::vector<uint8_t>(stream.readPointer(), stream.readPointer() + stream.available());
}

}  // namespace kelvor
