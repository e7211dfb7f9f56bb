#include "platform/posix/PosixFile.h"

#include "foundation/String.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

namespace kelvor {
namespace {

TEST(PosixFileTest, RefusesWhatIsNotARegularFile) {
    std::string pattern = std::filesystem::temp_directory_path() / "kelvor-posix-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    std::filesystem::create_directory(root / "folder");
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

}  // namespace
}  // namespace kelvor
