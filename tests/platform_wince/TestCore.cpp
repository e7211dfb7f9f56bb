/*
 * Gives the window application a core that tests can steer and observe. Each new core puts itself
 * in last, and its init hands a recording canvas to the base class before calling onInit. The
 * canvas gathers lines until take() returns and clears them.
 */
#include "tests/platform_wince/TestCore.h"

#include "core/api/NavigatorCoreFactory.h"

namespace kelvor {

TestCore* TestCore::last = nullptr;
std::function<void(TestCore&)> TestCore::onInit;

std::string RecordingCanvas::take() {
    std::string text;
    for (const std::string& line : calls) {
        text += line + "\n";
    }
    calls.clear();
    return text;
}

// INT32_MIN marks an argument that was not given, so the lines read "repaintAll()",
// "keyPressed(2)" or "pointerPressed(10,20)".
bool RecordingCanvas::record(const char* name, int32_t first, int32_t second) {
    std::string line = name;
    line += "(";
    if (first != INT32_MIN) {
        line += std::to_string(first);
    }
    if (second != INT32_MIN) {
        line += "," + std::to_string(second);
    }
    calls.push_back(line + ")");
    if (onCall) {
        onCall();
    }
    return answer;
}

TestCore::TestCore() { last = this; }

TestCore::~TestCore() {
    if (onDelete) {
        onDelete();
    }
    // Goes after onDelete, which can still read the records, and before the widgets it refers to.
    recordingCanvas.reset();
    // A newer core may have taken the place already and must stay reachable.
    if (last == this) {
        last = nullptr;
    }
}

void TestCore::init(SysServices& services, int32_t width, int32_t height) {
    FakeCore::init(services, width, height);
    initServices = &services;
    recordingCanvas = std::make_unique<RecordingCanvas>(*this, widgets);
    recordingCanvas->setup(width, height);
    canvas = recordingCanvas.get();
    if (onInit) {
        onInit(*this);
    }
}

std::unique_ptr<NavigatorCore> createNavigatorCore(DeviceServices& device) {
    (void)device;
    return std::make_unique<TestCore>();
}

}  // namespace kelvor
