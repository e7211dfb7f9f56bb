/*
 * Checks that a capture file read one buffer at a time gives the same fixes as
 * DriveFixes::fromNmea gives for the whole bytes at once. The tests write their text to a
 * CaptureFile or take the shared captures, drain the reader with readAll and compare the two
 * lists. Since next() returns false both at the end and on a failure, failed() is what tells the
 * two apart.
 */
#include "tools/replay/CaptureReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/replay/DriveFixes.h"

namespace kelvor {
namespace {

std::vector<GpsFix> readAll(CaptureReader& reader) {
    std::vector<GpsFix> fixes;
    GpsFix fix;
    while (reader.next(fix)) {
        fixes.push_back(fix);
    }
    return fixes;
}

// A capture file in the test's temporary folder, removed at the end.
class CaptureFile {
public:
    // The running test's name is part of the file name, so this must be constructed inside a test,
    // and two live files in one test would share a path.
    explicit CaptureFile(const std::string& bytes)
        : path_(std::filesystem::temp_directory_path() /
                ("capture-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log")) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on file
        // before a reader opens it.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~CaptureFile() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

std::string rmc(int32_t second) {
    char body[96];
    std::snprintf(body, sizeof body,
                  "GPRMC,1015%02d.00,A,4800.0000,N,01100.0000,E,10.0,90.0,120710,,", second % 60);
    // The checksum is the XOR of the characters between "$" and "*", both left out, written as two
    // hex digits.
    uint8_t sum = 0;
    for (const char* c = body; *c != 0; ++c) {
        sum ^= static_cast<uint8_t>(*c);
    }
    char line[128];
    std::snprintf(line, sizeof line, "$%s*%02X\r\n", body, sum);
    return line;
}

TEST(CaptureReaderTest, AFileReadABufferAtATimeGivesTheFixesOfTheWholeBytes) {
    // Sentences, a comment line holding a sentence and a long line of noise laid across the
    // reader's buffer borders: only the uncommented sentences complete fixes.
    std::string capture;
    int32_t expected = 0;
    for (int32_t i = 0; capture.size() < 3 * CaptureReader::kBufferBytes; ++i) {
        // The comment case is tested first: i = 71 meets both conditions and becomes a comment,
        // not noise.
        if (i % 11 == 5) {
            capture += "#" + rmc(i);
        } else if (i % 17 == 3) {
            capture += std::string(300, 'x') + "\n";
        } else {
            capture += rmc(i);
            ++expected;
        }
    }
    // The padding stops 10 bytes short of a buffer border. The newline, "#" and 8 of the 20 "z"
    // end that buffer, so the commented sentence comes in the next one and the reader must still
    // know that it is inside a comment. Of the two sentences added, rmc(2) alone counts.
    const std::string commentAcross =
        std::string(CaptureReader::kBufferBytes - 10 - capture.size() % CaptureReader::kBufferBytes,
                    'y') +
        "\n#" + std::string(20, 'z') + rmc(1);
    capture += commentAcross + rmc(2);
    ++expected;
    const std::vector<uint8_t> bytes(capture.begin(), capture.end());
    const std::vector<GpsFix> whole = DriveFixes::fromNmea(bytes);
    EXPECT_EQ(whole.size(), static_cast<size_t>(expected));

    const CaptureFile file(capture);
    CaptureReader reader(file.path());
    ASSERT_TRUE(reader.isOpen());
    EXPECT_EQ(readAll(reader), whole);
    EXPECT_FALSE(reader.failed());
    // Rewound, the same fixes again.
    ASSERT_TRUE(reader.rewind());
    EXPECT_EQ(readAll(reader), whole);
}

TEST(CaptureReaderTest, TheSharedCapturesReadTheSameFromTheFile) {
    const std::filesystem::path folder = std::filesystem::path(KELVOR_TESTDATA_DIR) / "nmea";
    if (!std::filesystem::exists(folder)) {
        GTEST_SKIP() << "no test data at " << folder;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".log") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        CaptureReader reader(entry.path().string());
        EXPECT_EQ(readAll(reader), DriveFixes::fromNmea(bytes)) << entry.path();
    }
}

TEST(CaptureReaderTest, ACaptureThatCannotBeReadGivesNoFix) {
    GpsFix fix;
    CaptureReader missing("/nonexistent/capture.log");
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.next(fix));
    EXPECT_FALSE(missing.rewind());
    // A folder opens but does not read: that is a failure, not an empty capture.
    const std::string folder = std::filesystem::temp_directory_path().string();
    CaptureReader unreadable(folder);
    EXPECT_FALSE(unreadable.next(fix));
    EXPECT_TRUE(unreadable.failed());
    std::vector<GpsFix> fixes;
    EXPECT_FALSE(DriveFixes::readCapture(folder, fixes));
    // An empty capture reads, and holds nothing.
    const CaptureFile empty("");
    EXPECT_TRUE(DriveFixes::readCapture(empty.path(), fixes));
    EXPECT_TRUE(fixes.empty());
}

}  // namespace
}  // namespace kelvor
