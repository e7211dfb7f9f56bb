// The sender against a stand-in program: a small reader laid in a temporary program root as the
// program's executable, which the shell starts and the process snapshot names "KelvorNav.exe".
#include "contacts_ext/NavigationRequestSender.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Start-up of a sanitized process on a loaded machine; well inside the sender's bound.
constexpr int kReaderBoundMs = 20000;

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class NavigationRequestSenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvor-sender-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ::setenv("KELVOR_ROOT", root_.c_str(), 1);
        ::setenv("KELVOR_TEST_READER_OUT", out().c_str(), 1);
        ::setenv("KELVOR_TEST_READER_DELAY_MS", "0", 1);
        ::unsetenv("KELVOR_TEST_READER_WAIT_MS");
        request_.fromAddress({u"", u"Main Street", u"Springfield", u"", u""});
    }
    void TearDown() override {
        sender_.close();
        ::unsetenv("KELVOR_ROOT");
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void layProgram() {
        fs::copy_file(KELVOR_REQUEST_READER, root_ / "kelvornav");
    }
    std::string out() const { return (root_ / "requests.txt").string(); }
    // Waits for the reader's file to hold text.
    bool delivered(const std::string& text) const {
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kReaderBoundMs);
        while (readText(out()).find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }
    std::string deviceLog() const { return readText(fs::path(device_.path()) / "log.txt"); }

    TempDeviceFolder device_;
    fs::path root_;
    NavigationRequest request_;
    NavigationRequestSender sender_;
    const std::string text_ = "VERSION=1.0|ACTION=NAVIGATE|CITY=Springfield|STREET=Main Street|";
};

TEST_F(NavigationRequestSenderTest, WithTheProgramRunningTheRequestIsWrittenAtOnce) {
    layProgram();
    ChildProcess program({(root_ / "kelvornav").string()}, {}, (root_ / "program.out").string());
    ASSERT_TRUE(program.waitForOutput("ready\n", kReaderBoundMs)) << program.output();
    ASSERT_TRUE(sender_.open());

    // Above the queue's 8192 bytes: refused at once, nothing reaches the reader.
    NavigationRequest large;
    large.fromAddress({u"", u"", std::u16string(4097 - 34, u'c'), u"", u""});
    EXPECT_FALSE(sender_.send(large));

    EXPECT_TRUE(sender_.send(request_));
    ASSERT_TRUE(program.wait(kReaderBoundMs));
    EXPECT_EQ(readText(out()), text_ + "\n");
    EXPECT_EQ(deviceLog().find("shell execute"), std::string::npos) << deviceLog();
}

TEST_F(NavigationRequestSenderTest, AProgramThatIsNotRunningIsStartedAndGetsTheRequest) {
    layProgram();
    // Longer than three writes take: the program opens its reader only after its session.
    ::setenv("KELVOR_TEST_READER_DELAY_MS", "1500", 1);
    ASSERT_TRUE(sender_.open());
    EXPECT_TRUE(sender_.send(request_));
    EXPECT_TRUE(delivered(text_));
    EXPECT_NE(deviceLog().find("shell execute:  \\Program Files\\Kelvor Navigator\\KelvorNav.exe"),
              std::string::npos)
        << deviceLog();
}

TEST_F(NavigationRequestSenderTest, AProgramThatCannotStartEndsTheSend) {
    ASSERT_TRUE(sender_.open());
    EXPECT_FALSE(sender_.send(request_));
    EXPECT_NE(deviceLog().find("shell execute"), std::string::npos);
}

TEST_F(NavigationRequestSenderTest, WithoutAWriteEndNothingIsSentAfterTheStart) {
    layProgram();
    ::setenv("KELVOR_TEST_READER_WAIT_MS", "1000", 1);
    EXPECT_FALSE(sender_.send(request_));
    // The program was started all the same.
    EXPECT_NE(deviceLog().find("shell execute"), std::string::npos);
}

}  // namespace
}  // namespace kelvor
