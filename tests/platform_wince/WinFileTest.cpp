// The files of the phone layer: the file contract shared with the other services objects
// (tests/platform/FileContract.h), and the writes that make no progress.
#include "platform/wince/WinFile.h"

#include "platform/wince/WinApplication.h"
#include "platform/wince/WinSysServices.h"
#include "tests/platform/FileContract.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>

namespace kelvor {
namespace {

// The services get only a reference to the application, so its ownership goes out through keep,
// which the caller must hold for as long as it uses the services. The root is set before the
// application is made, and the 1 lets each call replace an earlier root.
std::unique_ptr<SysServices> makeWin(const std::string& root, std::shared_ptr<void>& keep) {
    setenv("KELVOR_ROOT", root.c_str(), 1);
    auto application = std::make_shared<WinApplication>();
    auto services = std::make_unique<WinSysServices>(*application);
    keep = application;
    return services;
}

INSTANTIATE_TEST_SUITE_P(Win, FileTest, ::testing::Values(FileBackend{"Win", true, &makeWin}),
                         fileBackendName);

TEST(WinFileTest, WriteEndsWhenACallFailsOrMakesNoProgress) {
    struct Case {
        const char* name;
        // What each call writes at most; -1 fails the call.
        int32_t perCall;
        bool written;
        int32_t calls;
    };
    // Ten bytes are to be written. At four per call they go as 4, 4 and 2, hence three calls.
    const Case cases[] = {
        {"all at once", 10, true, 1},
        {"in parts", 4, true, 3},
        {"a failing call", -1, false, 1},
        {"a call that writes nothing", 0, false, 1},
    };
    const uint8_t bytes[10] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t calls = 0;
        const bool written =
            WinFile::writeAll(bytes, 10, [&](const uint8_t*, DWORD length, DWORD& done) {
                ++calls;
                // The limit on calls ends a loop that would go on without progress: the test then
                // fails on its counts instead of hanging.
                if (c.perCall < 0 || calls > 10) {
                    return false;
                }
                // Takes the smaller of what is left and what a call may write. perCall is not
                // negative here, so the cast keeps its value.
                done =
                    length < static_cast<DWORD>(c.perCall) ? length : static_cast<DWORD>(c.perCall);
                return true;
            });
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace
}  // namespace kelvor
