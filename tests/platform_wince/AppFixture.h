// A window application on a fresh program root and device folder, initialised over TestCore,
// for the tests of the application and its services; torn down with its window, and with the
// quit message that destroying the window leaves in the thread's queue.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/wince/WinApplication.h"
#include "platform/wince/WinSysServices.h"
#include "tests/platform_wince/TestCore.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {

// A temporary program root named by KELVOR_ROOT while the object lives.
class TempProgramRoot {
public:
    TempProgramRoot() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvor-root-XXXXXX");
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
        setenv("KELVOR_ROOT", path_.c_str(), 1);
    }
    ~TempProgramRoot() {
        unsetenv("KELVOR_ROOT");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempProgramRoot(const TempProgramRoot&) = delete;
    TempProgramRoot& operator=(const TempProgramRoot&) = delete;

    const std::string& path() const { return path_; }
    // The file's content; empty when it cannot be read.
    std::string read(const std::string& name) const {
        std::ifstream file(path_ + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app_ = std::make_unique<WinApplication>();
        ASSERT_TRUE(app_->init(nullptr, SW_SHOW));
        core_ = TestCore::last;
        ASSERT_NE(core_, nullptr);
        canvas_ = core_->recordingCanvas.get();
        window_ = app_->getWindow();
    }

    void TearDown() override {
        if (IsWindow(window_)) {
            DestroyWindow(window_);
        }
        app_.reset();
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    TempDeviceFolder device_;
    TempProgramRoot root_;
    std::unique_ptr<WinApplication> app_;
    TestCore* core_ = nullptr;
    RecordingCanvas* canvas_ = nullptr;
    HWND window_ = nullptr;
};

}  // namespace kelvor
