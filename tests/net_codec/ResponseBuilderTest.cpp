/*
 * Compares the bytes of server responses, request headers and fetch answers with expected hex
 * text. A response is put together by chained calls on a ResponseBuilder, and its compressed chunk
 * is unpacked with GzipReader before its content is compared. A request header is written to a
 * ByteStream and read back from the same one, then read from bytes that are cut short or begin
 * with another protocol number.
 */
#include "net/codec/ResponseBuilder.h"

#include "foundation/ByteStream.h"
#include "foundation/GzipReader.h"
#include "foundation/String.h"
#include "net/codec/RequestHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives two capital digits per byte with single spaces between them, so 77 becomes "4D" and no
// bytes give an empty string.
std::string hexOf(const Bytes& bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const uint8_t byte : bytes) {
        if (!out.empty()) out.push_back(' ');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0f]);
    }
    return out;
}

TEST(ResponseBuilderTest, WritesTheChunksOfAResponse) {
    const ResponseBuilder plain = ResponseBuilder(77)
                                      .plainChunk(5, Bytes{1, 2, 3})
                                      .serverError(-3, String("x"))
                                      .refused()
                                      .end();
    // After the five leading bytes, a chunk is a two-byte number, a four-byte length and its
    // content. The error's length of 4 covers FD for -3, the text length 00 01 and 78 for "x".
    EXPECT_EQ(hexOf(plain.bytes()),
              "00 00 00 00 4D "                 // version, client id
              "00 05 00 00 00 03 01 02 03 "     // answer 5
              "00 00 00 00 00 04 FD 00 01 78 "  // server error -3 "x"
              "00 64 00 00 00 00 "              // refused
              "00 01 00 00 00 00");             // end

    const ResponseBuilder compressed = ResponseBuilder(1).compressedChunk(9, Bytes{7, 8}, 42);
    const Bytes& bytes = compressed.bytes();
    // The slices below reach up to byte 14, so a shorter result has to end the test here.
    ASSERT_GT(bytes.size(), 14u);
    EXPECT_EQ(hexOf(Bytes(bytes.begin(), bytes.begin() + 6)), "00 00 00 00 01 01");
    const auto length =
        static_cast<size_t>(bytes[6] << 24 | bytes[7] << 16 | bytes[8] << 8 | bytes[9]);
    EXPECT_EQ(hexOf(Bytes(bytes.begin() + 10, bytes.begin() + 14)), "00 00 00 2A");
    // The length counts the packed data alone, not the four bytes of the value 42 (2A) that stand
    // before it.
    ASSERT_EQ(bytes.size(), 14 + length);
    Bytes inflated;
    ASSERT_EQ(GzipReader::decode(Bytes(bytes.begin() + 14, bytes.end()), inflated), 0);
    // Inside the packed data the chunk number is followed by a four-byte length of 2 and the two
    // content bytes.
    EXPECT_EQ(hexOf(inflated), "09 00 00 00 02 07 08");
}

TEST(ResponseBuilderTest, RequestHeaderReadsWhatItWrites) {
    RequestHeader written;
    written.clientId = -2;
    written.typeId = 21;
    written.chunkCount = 3;
    written.responseSeen = true;
    written.replyType = 15;
    ByteStream stream(16);
    ASSERT_EQ(written.write(stream), 0);
    ASSERT_EQ(stream.available(), RequestHeader::kSize);
    // Client id -2 gives FF FF FF FE, type 21 gives 15, the chunk count takes four bytes, and
    // reply type 15 gives 0F.
    EXPECT_EQ(hexOf(Bytes(stream.readPointer(), stream.readPointer() + stream.available())),
              "03 FF FF FF FE 15 00 00 00 03 01 0F 01");

    RequestHeader read;
    ASSERT_EQ(read.read(stream), 0);
    EXPECT_TRUE(read.isValid());
    EXPECT_EQ(read.clientId, -2);
    EXPECT_EQ(read.typeId, 21);
    EXPECT_EQ(read.chunkCount, 3);
    EXPECT_TRUE(read.responseSeen);
    EXPECT_EQ(read.replyType, 15);

    const uint8_t shortHeader[] = {3, 0, 0, 0, 1, 8};
    ByteStream cut(shortHeader, sizeof shortHeader);
    EXPECT_EQ(read.read(cut), ByteStream::kErrClosed);
    const uint8_t otherProtocol[RequestHeader::kSize] = {2, 0, 0, 0, 1, 8, 0, 0, 0, 0, 0, 0, 1};
    ByteStream other(otherProtocol, sizeof otherProtocol);
    // Reading a header with a foreign first byte still succeeds, so a caller has to ask isValid as
    // well as check the status.
    ASSERT_EQ(read.read(other), 0);
    EXPECT_FALSE(read.isValid());
}

TEST(ResponseBuilderTest, AFetchAnswerCountsItsTextAlone) {
    struct Case {
        size_t textBytes;
        size_t size;
        std::string head;  // the answer's first bytes (up to 5); empty for no answer
    };
    // The count takes two bytes and leaves itself out: 3 bytes of text make an answer of 5. 0xffff
    // is the largest text that fits, and one byte more gives no answer at all.
    const Case cases[] = {
        {0, 2, "00 00"},
        {3, 5, "00 03 61 61 61"},
        {0xffff, 0x10001, "FF FF 61 61 61"},
        {0x10000, 0, ""},
    };
    for (const Case& c : cases) {
        const Bytes answer = ResponseBuilder::fetchAnswer(Bytes(c.textBytes, 'a'));
        EXPECT_EQ(answer.size(), c.size) << c.textBytes;
        const Bytes head(answer.begin(), answer.begin() + std::min<ptrdiff_t>(answer.size(), 5));
        EXPECT_EQ(hexOf(head), c.head) << c.textBytes;
    }
}

}  // namespace
}  // namespace kelvor
