// Reading and replacing a whole file through the files role: what arrives, what is left
// behind and how each failure is told.
#include "platform/FileServices.h"

#include "foundation/String.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/FaultyFile.h"
#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using Status = FileServices::ReadStatus;

// Copies by the string's length, so zero bytes inside the text are kept.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Each case runs on a fresh set of files in memory. The path, the limit or an injected fault
// decides the outcome, and both the status and the bytes left in the caller's vector are checked.
TEST(FileServicesTest, ReadWholeFileTellsEachOutcome) {
    struct Case {
        const char* name;
        const char* path;
        std::optional<std::string> content;  // none: no file there
        std::optional<FaultyFile::Fault> fault;
        bool noFileObject;
        // The limit is inclusive: six bytes pass with a limit of 6 and are too large with 5. An
        // empty file passes even with 0.
        int32_t maxBytes;
        Status status;
        std::string bytes;
    };
    const Case cases[] = {
        {"the whole file", "data/f", "abcdef", {}, false, 100, Status::kOk, "abcdef"},
        {"exactly the limit", "data/f", "abcdef", {}, false, 6, Status::kOk, "abcdef"},
        {"an empty file", "data/f", "", {}, false, 0, Status::kOk, ""},
        {"a missing file", "data/other", "abcdef", {}, false, 100, Status::kMissing, ""},
        {"a name that leaves the root", "../f", "abcdef", {}, false, 100, Status::kMissing, ""},
        {"no file object", "data/f", "abcdef", {}, true, 100, Status::kMissing, ""},
        {"one byte over the limit", "data/f", "abcdef", {}, false, 5, Status::kTooLarge, ""},
        {"a size that cannot be told", "data/f", "abcdef", FaultyFile::Fault::kSizeUnknown, false,
         100, Status::kTooLarge, ""},
        {"a read that stops early", "data/f", "abcdef", FaultyFile::Fault::kShortRead, false, 100,
         Status::kShortRead, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileServices files;
        if (c.content) {
            files.files().put(String("data/f"), *c.content);
        }
        if (c.fault) {
            // The factory is stored in files, so its reference to files stays valid for as long as
            // it can be called; the fault is copied into it.
            files.fileFactory = [&files, fault = *c.fault] {
                return std::make_unique<FaultyFile>(files.files(), fault);
            };
        }
        files.createFileFails = c.noFileObject;
        // The vector starts with old bytes to show that they are gone after every outcome,
        // failures included.
        Bytes bytes = bytesOf("left from before");
        EXPECT_EQ(files.readWholeFile(String(c.path), c.maxBytes, bytes), c.status);
        // A short read keeps the part that arrived, "abc" of "abcdef"; the other failures leave
        // the vector empty.
        EXPECT_EQ(bytes, bytesOf(c.bytes));
    }
}

TEST(FileServicesTest, ReadWholeFileReadsARealFile) {
    TempDeviceFolder root;
    std::string content(300000, '\0');
    for (size_t i = 0; i < content.size(); ++i) {
        // The values step by 7 and wrap at 256, so all 256 byte values occur before the pattern
        // repeats. Zero bytes are among them, and a lost or shifted piece shows up in the
        // comparison.
        content[i] = static_cast<char>(i * 7);
    }
    ASSERT_TRUE(root.write("big.bin", content));
    PosixSysServices posix(root.path());
    Bytes bytes;
    EXPECT_EQ(posix.readWholeFile(String("big.bin"), 300000, bytes), Status::kOk);
    EXPECT_EQ(bytes, bytesOf(content));
    // One byte below the size. The vector still holds the content of the read before and has to
    // come back empty.
    EXPECT_EQ(posix.readWholeFile(String("big.bin"), 299999, bytes), Status::kTooLarge);
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(posix.readWholeFile(String("none.bin"), 300000, bytes), Status::kMissing);
}

// Each case makes the replacement fail in another way. Afterwards the old content must be intact
// and no second file may be left, so a half-written new file has to be cleaned up as well.
TEST(FileServicesTest, ReplaceWholeKeepsTheOldFileWhenAStepFails) {
    const Bytes bytes = bytesOf("new content");
    struct Case {
        const char* name;
        std::optional<FaultyFile::Fault> fault;
        bool noFileObject;
        bool writesFail;
        const char* path;
    };
    const Case cases[] = {
        {"a write that fails half-way", FaultyFile::Fault::kHalfWrite, false, false, "data/f"},
        {"every write failing", {}, false, true, "data/f"},
        {"no file object", {}, true, false, "data/f"},
        {"a name that leaves the root", {}, false, false, "data/../../f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileServices files;
        // The old content is stored before any failure is switched on.
        files.files().put(String("data/f"), "old content");
        if (c.fault) {
            files.fileFactory = [&files, fault = *c.fault] {
                return std::make_unique<FaultyFile>(files.files(), fault);
            };
        }
        files.createFileFails = c.noFileObject;
        files.files().setWritesFail(c.writesFail);
        EXPECT_FALSE(files.replaceWholeFile(String(c.path), bytes.data(),
                                            static_cast<int32_t>(bytes.size())));
        EXPECT_EQ(files.files().text(String("data/f")), "old content");
        // The complete list of names, so a leftover under whatever name fails the test.
        EXPECT_EQ(files.files().names(), std::vector<std::string>{"data/f"});
    }
}

TEST(FileServicesTest, ReplaceWholeTakesThePlaceOfARealFile) {
    TempDeviceFolder root;
    // The old file is much longer than the new content, 5000 bytes against 5, so a tail that
    // survived would show in the comparison below.
    ASSERT_TRUE(root.write("f", std::string(5000, 'x')));
    PosixSysServices posix(root.path());
    const Bytes bytes = bytesOf("short");
    EXPECT_TRUE(posix.replaceWholeFile(String("f"), bytes.data(), 5));
    Bytes read;
    EXPECT_EQ(posix.readWholeFile(String("f"), 100, read), Status::kOk);
    EXPECT_EQ(read, bytes);
    // No file named f.new may stay beside the target after a successful replacement.
    EXPECT_EQ(posix.readWholeFile(String("f.new"), 100, read), Status::kMissing);
    // A file that did not exist yet, in a folder that did not either.
    EXPECT_TRUE(posix.replaceWholeFile(String("res/p/a.bin"), bytes.data(), 0));
    // A length of 0 still creates the file: kOk with no bytes differs from kMissing.
    EXPECT_EQ(posix.readWholeFile(String("res/p/a.bin"), 100, read), Status::kOk);
    EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace kelvor
