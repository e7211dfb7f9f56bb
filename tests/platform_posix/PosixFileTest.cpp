/*
 * Checks on a real file system which names PosixFile refuses to open and when it gives its
 * descriptors back. Each test works in a temporary folder of its own and removes it at the end.
 * The descriptor test compares counts taken before and after reopening, so nothing else in the
 * process may open or close files meanwhile.
 */
#include "platform/posix/PosixFile.h"

#include "foundation/String.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>

namespace kelvor {
namespace {

TEST(PosixFileTest, RefusesWhatIsNotARegularFile) {
    std::string pattern = std::filesystem::temp_directory_path() / "kelvor-posix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    std::filesystem::create_directory(root / "folder");
    // Opening a pipe can block until the other end is opened, so the refusal must also come
    // without waiting.
    ASSERT_EQ(mkfifo((root / "pipe").c_str(), 0600), 0);

    PosixFile file(root.string());
    for (const char* name : {"folder", "pipe"}) {
        for (const int32_t mode : {File::kRead, File::kCreateOrEmpty, File::kAppendOrCreate}) {
            SCOPED_TRACE(::testing::Message() << name << " mode " << mode);
            EXPECT_FALSE(file.open(String(name), mode));
        }
    }
    std::filesystem::remove_all(root);
}

// The descriptors this process holds open.
long openDescriptors() {
    // Reading this folder takes a descriptor itself, which is counted in each call, so only the
    // difference between two counts means something.
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
}

TEST(PosixFileTest, ReopeningClosesTheOldHandle) {
    std::string pattern = std::filesystem::temp_directory_path() / "kelvor-posix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    {
        // The inner block destroys the file object before its folder is removed.
        PosixFile file(root.string());
        ASSERT_TRUE(file.open(String("a.txt"), File::kCreateOrEmpty));
        const long before = openDescriptors();
        for (int32_t i = 0; i < 5; ++i) {
            // The names alternate b, a, b, a, b, so every open moves to another file; a descriptor
            // kept each time would raise the count by five.
            ASSERT_TRUE(file.open(String(i % 2 == 0 ? "b.txt" : "a.txt"), File::kCreateOrEmpty));
        }
        EXPECT_EQ(openDescriptors(), before);
        // A failed open does not keep the old one either.
        EXPECT_FALSE(file.open(String("missing.txt"), File::kRead));
        // One fewer than before: the old file is closed and the failed open added none.
        EXPECT_EQ(openDescriptors(), before - 1);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace kelvor
