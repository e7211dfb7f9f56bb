// The core that the window application makes in these tests (createNavigatorCore): a FakeCore
// whose init makes a canvas that records every window operation as a line ("keyPressed(2)")
// and answers whether a pass is wanted as the test says. The last core made is reachable, so
// that a test sets its answers and reads its records.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ui/FakeCore.h"
#include "tests/support/ui/RecordingCanvasWidgets.h"
#include "ui/SysCanvas.h"

namespace kelvor {

class RecordingCanvas final : public SysCanvas {
public:
    RecordingCanvas(NavigatorCore& core, CanvasWidgets& widgets) : SysCanvas(core, widgets) {}

    // The recorded calls, one line each; cleared by take().
    std::vector<std::string> calls;
    // What every input and paint operation answers (true: a pass is wanted).
    bool answer = false;
    // Called inside every recorded operation, after recording.
    std::function<void()> onCall;

    std::string take();

    bool repaintAll() override { return record("repaintAll"); }
    bool pointerDragged(int32_t x, int32_t y) override { return record("pointerDragged", x, y); }
    bool pointerPressed(int32_t x, int32_t y) override { return record("pointerPressed", x, y); }
    bool pointerReleased(int32_t x, int32_t y) override { return record("pointerReleased", x, y); }
    bool keyPressed(int32_t code) override { return record("keyPressed", code); }
    bool keyReleased(int32_t code) override { return record("keyReleased", code); }
    bool sizeChanged(int32_t width, int32_t height) override {
        return record("sizeChanged", width, height);
    }
    // Never runs: the passes of these tests are the test's tasks alone.
    int32_t run() override { return Task::kWaitForWake; }

private:
    bool record(const char* name, int32_t first = INT32_MIN, int32_t second = INT32_MIN);
};

class TestCore final : public FakeCore {
public:
    TestCore();
    ~TestCore() override;

    // The last core that createNavigatorCore made; null before and after it is deleted.
    static TestCore* last;
    // Called at the end of every core's init, when set.
    static std::function<void(TestCore&)> onInit;

    void init(SysServices& services, int32_t width, int32_t height) override;

    SysServices* initServices = nullptr;
    RecordingCanvasWidgets widgets;
    std::unique_ptr<RecordingCanvas> recordingCanvas;
    // Called when the core is deleted.
    std::function<void()> onDelete;
};

}  // namespace kelvor
