/*
 * Tests decoding of gzip data into byte vectors and streams. Helpers build members with zlib, or
 * by hand where a header needs optional fields, and others join or damage them. The decoder must
 * join consecutive members, pass through input that is not gzip, give no output when data is
 * damaged or too long, and cope with files from the gzip tool. The stream variant is checked for
 * leaving its input's read position alone.
 */
#include "foundation/GzipReader.h"

#include "foundation/ByteStream.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// One gzip member as zlib's deflate writes it.
Bytes zlibGzip(const Bytes& data, int level = 9) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer around the data.
    EXPECT_EQ(deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer covers zlib's worst case, so one deflate call with Z_FINISH can complete. The
    // vector is cut to the bytes really written afterwards.
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Raw deflate data, for members whose header the test writes itself.
Bytes rawDeflate(const Bytes& data) {
    z_stream zs{};
    // Negative window bits give bare deflate data with no header or trailer, so the caller can
    // supply both.
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&zs, static_cast<uLong>(data.size())) + 32);
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

void appendLe32(Bytes& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first, as the gzip trailer needs: 0x12345678 is stored as 78 56 34 12.
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// A member whose header carries an extra field, a name, a comment and a header CRC.
Bytes memberWithEveryHeaderField(const Bytes& data) {
    // The flags byte announces an extra field (4), a name (8), a comment (16) and a header CRC
    // (2). The format fixes the order in which they follow, whatever the order of the flags here.
    Bytes out = {0x1f, 0x8b, 8, 4 | 8 | 16 | 2, 0, 0, 0, 0, 0, 3};
    // The extra field starts with its length, 3, as two bytes with the low one first.
    out.insert(out.end(), {3, 0, 'a', 'b', 'c'});
    for (const char c : std::string("name.txt")) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    for (const char c : std::string("a comment")) out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    // The header CRC covers the bytes before it, so it has to be computed before its own bytes are
    // appended. Only the low 16 bits of the CRC-32 are stored.
    const uLong headerCrc = crc32(0, out.data(), static_cast<uInt>(out.size()));
    out.push_back(static_cast<uint8_t>(headerCrc));
    out.push_back(static_cast<uint8_t>(headerCrc >> 8));
    const Bytes deflated = rawDeflate(data);
    out.insert(out.end(), deflated.begin(), deflated.end());
    // The trailer describes the uncompressed data: first its CRC-32, then its length.
    appendLe32(out, static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
    appendLe32(out, static_cast<uint32_t>(data.size()));
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes withByteFlipped(Bytes bytes, size_t fromEnd) {
    // The position counts back from the end, where 1 is the last byte; 0 would index past the
    // vector. XOR with a non-zero value always changes the byte.
    bytes[bytes.size() - fromEnd] ^= 0x5a;
    return bytes;
}

Bytes decoded(const Bytes& input, int32_t& status,
              int32_t maxOutput = GzipReader::kDefaultMaxOutput) {
    // The vector starts with a stray byte, so a decode that appends or leaves old content behind
    // is noticed, also when it fails.
    Bytes out = {0xee};
    status = GzipReader::decode(input, out, maxOutput);
    return out;
}

TEST(GzipReaderTest, DecodesMembersAndPassesOtherBytesThrough) {
    const Bytes text = bytesOf("Turn left onto Harbour Street, then keep right.");
    const Bytes other = bytesOf("and a second member");
    struct Case {
        const char* name;
        Bytes input;
        Bytes expected;
    };
    // Input counts as gzip only when both magic bytes are there; 0x1f alone or followed by 0x8c
    // comes back unchanged. Zero bytes after the last member are neither decoded nor copied to the
    // output.
    const Case cases[] = {
        {"one member", zlibGzip(text), text},
        {"two members back to back", concat(zlibGzip(text), zlibGzip(other)), concat(text, other)},
        {"an empty member before a full one", concat(zlibGzip({}), zlibGzip(other)), other},
        {"every optional header field", memberWithEveryHeaderField(text), text},
        {"zero padding after the last member", concat(zlibGzip(text), Bytes(8, 0)), text},
        {"plain bytes", text, text},
        {"the first magic byte alone", {0x1f}, {0x1f}},
        {"the first magic byte, then another", {0x1f, 0x8c, 1}, {0x1f, 0x8c, 1}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        int32_t status = 1;
        EXPECT_EQ(decoded(c.input, status), c.expected) << c.name;
        EXPECT_EQ(status, GzipReader::kOk) << c.name;
    }
}

TEST(GzipReaderTest, DamagedDataFailsWithNoOutput) {
    const Bytes text = bytesOf("Keep left at the fork and follow the signs to the ring road.");
    const Bytes good = zlibGzip(text);
    Bytes badMethod = good;
    // Byte 2 of the header is the compression method and byte 3 the flags, where 0x20 is a bit the
    // format reserves.
    badMethod[2] = 7;
    Bytes reservedFlag = good;
    reservedFlag[3] = 0x20;
    struct Case {
        const char* name;
        Bytes input;
    };
    // The last eight bytes are the trailer, so counting back 8 hits the CRC, 4 the length, and 12
    // the deflate data before it. The plain header is ten bytes long, so a cut at 14 leaves four
    // bytes of data. In the last case the text of the good first member must be dropped too.
    const Case cases[] = {
        {"CRC-32 does not match", withByteFlipped(good, 8)},
        {"length does not match", withByteFlipped(good, 4)},
        {"deflate data damaged", withByteFlipped(good, 12)},
        {"cut inside the trailer", Bytes(good.begin(), good.end() - 1)},
        {"cut inside the data", Bytes(good.begin(), good.begin() + 14)},
        {"header alone", Bytes(good.begin(), good.begin() + 10)},
        {"method other than deflate", badMethod},
        {"reserved header flag", reservedFlag},
        {"good member, then a damaged one", concat(good, withByteFlipped(good, 8))},
    };
    for (const Case& c : cases) {
        int32_t status = 0;
        EXPECT_TRUE(decoded(c.input, status).empty()) << c.name;
        EXPECT_EQ(status, GzipReader::kErrCorrupt) << c.name;
    }
}

TEST(GzipReaderTest, OutputIsCapped) {
    int32_t status = 0;
    const Bytes thousand(1000, 'x');
    // The cap is inclusive: 1000 bytes pass a limit of 1000, and 1001 fail.
    EXPECT_EQ(decoded(zlibGzip(thousand), status, 1000), thousand);
    EXPECT_EQ(status, GzipReader::kOk);
    EXPECT_TRUE(decoded(zlibGzip(Bytes(1001, 'x')), status, 1000).empty());
    EXPECT_EQ(status, GzipReader::kErrTooLarge);
    EXPECT_TRUE(decoded(Bytes(1001, 'x'), status, 1000).empty()) << "plain bytes count too";
    EXPECT_EQ(status, GzipReader::kErrTooLarge);

    // A bomb: some kilobytes that claim 32 MB.
    const Bytes bomb = zlibGzip(Bytes(32u << 20, 0), 1);
    ASSERT_LT(bomb.size(), 200000u);
    // No limit is passed, so the default one has to stop the 32 MB.
    EXPECT_TRUE(decoded(bomb, status).empty());
    EXPECT_EQ(status, GzipReader::kErrTooLarge);
}

TEST(GzipReaderTest, DecodesWhatTheGzipToolWrites) {
    if (std::system("gzip --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no gzip tool";
    }
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gzipreader-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Bytes text;
    for (int i = 0; i < 5000; ++i) {
        // The phrase repeats every 9 bytes, and its characters move up by one every 900, so the
        // text compresses well without being uniform.
        text.push_back(static_cast<uint8_t>("route 66 "[i % 9] + (i / 900)));
    }
    {
        // The inner scope closes the file, which flushes it to disk before the tool reads it.
        std::ofstream file(dir / "route.txt", std::ios::binary);
        file.write(reinterpret_cast<const char*>(text.data()), static_cast<long>(text.size()));
    }
    // The tool stores the file name in the header; two runs appended make two members.
    const std::string command =
        "cd '" + dir.string() +
        "' && gzip -c -9 route.txt > route.gz && gzip -c -1 route.txt >> route.gz";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream file(dir / "route.gz", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The bytes are in memory before the directory is removed.
    const Bytes gz((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::filesystem::remove_all(dir);

    int32_t status = 1;
    EXPECT_EQ(decoded(gz, status), concat(text, text));
    EXPECT_EQ(status, GzipReader::kOk);
}

TEST(GzipReaderTest, GunzipReadsAtTheReadPositionWithoutMovingIt) {
    const Bytes text = bytesOf("payload");
    const Bytes member = zlibGzip(text);
    ByteStream input(64);
    // These bytes go on both sides of the member, so decoding has to start at the read position
    // and stop after the given size.
    const uint8_t before[] = {9, 9, 9};
    ASSERT_EQ(input.write(before, 3), 0);
    ASSERT_EQ(input.write(member.data(), static_cast<int32_t>(member.size())), 0);
    ASSERT_EQ(input.write(before, 3), 0);
    uint8_t skipped[3];
    ASSERT_EQ(input.read(skipped, 3), 0);

    const auto size = static_cast<int32_t>(member.size());
    std::unique_ptr<ByteStream> out = GzipReader::gunzip(input, size);
    ASSERT_NE(out, nullptr);
    // The position is still 3, the bytes read above; a caller that wants to go past the member
    // must skip it itself.
    EXPECT_EQ(input.readPosition(), 3);
    EXPECT_TRUE(out->isClosed());
    ASSERT_EQ(out->available(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(Bytes(out->readPointer(), out->readPointer() + out->available()), text);

    // The member and three trailing bytes are left, size + 3 in all, so this asks for exactly one
    // too many.
    EXPECT_EQ(GzipReader::gunzip(input, size + 4), nullptr) << "more than is there";
    EXPECT_EQ(GzipReader::gunzip(input, 0), nullptr) << "nothing to inflate";
    EXPECT_EQ(GzipReader::gunzip(input, size - 1), nullptr) << "a cut member";
}

}  // namespace
}  // namespace kelvor
