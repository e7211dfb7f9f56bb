// Builds the body of a server response: the version byte and client id, then chunks, each
// plain or gzipped, carrying an answer, a server error or the end of the response.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kelvor {

class ByteStream;
class String;

class ResponseBuilder {
public:
    // Chunk statuses besides answer types.
    static constexpr int32_t kStatusEnd = 1;
    static constexpr int32_t kStatusServerError = 0;
    static constexpr int32_t kStatusRefused = 100;
    // Chunk kinds: a plain chunk may carry any kind byte but this one.
    static constexpr int32_t kPlainKind = 0;
    static constexpr int32_t kCompressedKind = 1;

    explicit ResponseBuilder(int32_t clientId, int32_t version = 0);

    // A plain chunk: kind, status, length, payload. The length field is the payload's size
    // unless given (to describe a damaged response).
    ResponseBuilder& plainChunk(int32_t status, std::span<const uint8_t> payload);
    ResponseBuilder& plainChunkWithLength(int32_t status, int32_t length,
                                          std::span<const uint8_t> payload);
    // A compressed chunk whose gzip data holds status, length and payload.
    ResponseBuilder& compressedChunk(int32_t status, std::span<const uint8_t> payload,
                                     int32_t secondValue = 0);
    // A compressed chunk around gzip bytes as given, with a compressed length field that is
    // their size unless given.
    ResponseBuilder& compressedBytes(std::span<const uint8_t> gzip, int32_t secondValue = 0);
    ResponseBuilder& compressedBytesWithLength(int32_t length, std::span<const uint8_t> gzip,
                                               int32_t secondValue = 0);
    // A server error chunk: the code as a signed byte and the text.
    ResponseBuilder& serverError(int32_t code, const String& text);
    // The chunk that refuses the request without a payload.
    ResponseBuilder& refused();
    // The end of the response.
    ResponseBuilder& end();
    // Raw bytes appended as they are.
    ResponseBuilder& raw(std::span<const uint8_t> bytes);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    std::string str() const { return std::string(bytes_.begin(), bytes_.end()); }

    // The unread bytes of a stream, for payloads written with the project's own writers.
    static std::vector<uint8_t> unreadBytes(const ByteStream& stream);
    // The whole answer of a plain fetch: the text's byte count in 16 bits, then the text. The
    // count covers the text alone, not its own two bytes. A text longer than 65535 bytes has
    // no such form: empty.
    static std::vector<uint8_t> fetchAnswer(std::span<const uint8_t> text);
    // Status, length and payload, as a compressed chunk's gzip data holds them.
    static std::vector<uint8_t> chunkBody(int32_t status, std::span<const uint8_t> payload);

private:
    void appendByte(int32_t value);
    void appendInt(int32_t value);

    std::vector<uint8_t> bytes_;
};

}  // namespace kelvor
