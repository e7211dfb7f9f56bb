// What the screens' suites share: a FakeCore whose canvas is a real SysCanvas (soft-key bar,
// command menu and popup box of the program) over a back buffer of the chosen size, display
// scale 96, the texts the dialogs show, a settings reader whose answers the test sets, and the
// dialog model, registered as the general handler (handler -1).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "navigation/session/NavigationSettings.h"
#include "screens/DialogModel.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/StandardCanvasWidgets.h"
#include "ui/SysCanvas.h"

namespace kelvor::screentest {

// Answers what the screens read of the settings and the configuration; the rest answers the
// defaults of a fresh installation.
class ScreenSettings final : public NavigationSettings {
public:
    bool connectionChoice = false;
    bool routeSession = false;
    bool online = false;
    bool sharedConfirm = false;
    int32_t layoutMode = 1;
    // Server parameters by id; absent ids answer null.
    std::map<int32_t, String> params;
    bool helpEntry2 = true;
    bool imsiLine = true;
    bool imeiLine = true;
    bool aboutParagraph = true;
    String version{"4.57.42.01.08"};
    String resourceVersion{"r1"};
    int64_t id = -1;
    String imsiText;
    String imeiText;

    bool driveFrom = true;
    bool sendBySms = true;
    bool traffic = false;
    bool trafficOff = false;
    bool switchOffAllowed = true;
    int32_t routeParamsText = 440;
    int32_t units = 0;  // 0 metric, else imperial

    bool connectionChoiceEnabled() const override { return connectionChoice; }
    bool routeSessionFlag() const override { return routeSession; }
    bool driveFromOffered() const override { return driveFrom; }
    bool sendBySmsEnabled() const override { return sendBySms; }
    int32_t routeParamsTextId() const override { return routeParamsText; }
    bool onlineConfiguration() const override { return online; }
    bool sharedConfirmCommand() const override { return sharedConfirm; }
    int32_t menuLayoutMode() const override { return layoutMode; }
    String serverParam(int32_t param) const override {
        const auto found = params.find(param);
        return found != params.end() ? found->second : String();
    }
    bool helpEntry2Enabled() const override { return helpEntry2; }
    bool showImsi() const override { return imsiLine; }
    bool showImei() const override { return imeiLine; }
    bool aboutParagraphEnabled() const override { return aboutParagraph; }
    String versionText() const override { return version; }
    String resourceVersionText() const override { return resourceVersion; }
    int64_t storedId() const override { return id; }
    String imsi() const override { return imsiText; }
    String imei() const override { return imeiText; }

    int32_t unitSetting() const override { return units; }
    int32_t keepBacklight() const override { return 0; }
    bool autoRerouteOff() const override { return false; }
    bool testDriveMode() const override { return false; }
    bool gpsConfigured() const override { return true; }
    bool nightMode() const override { return false; }
    int32_t viewMode() const override { return 2; }
    int32_t viewDimension() const override { return 0; }
    int32_t displayOption() const override { return 0; }
    int32_t guidanceScreenId() const override { return 400; }
    int32_t idleTimeMs() const override { return 0; }
    int32_t reportPeriodMs() const override { return 60000; }
    int32_t mapOverlayMode() const override { return 0; }
    std::array<int32_t, 2> lastPosition() const override { return {0, 0}; }
    void storeLastPosition(int32_t, int32_t) override {}
    bool trafficOption() const override { return traffic; }
    bool trafficDisabled() const override { return trafficOff; }
    bool trafficSwitchOffAllowed() const override { return switchOffAllowed; }
    void switchTrafficOff() override {}
    bool trafficDetail() const override { return false; }
    int32_t routePreference() const override { return 0; }
    int32_t requestPreference() const override { return 0; }
    bool extraPreference() const override { return false; }
    std::array<bool, 2> reportOptions() const override { return {}; }
    bool firstRouteDone() const override { return false; }
    void setFirstRouteDone(bool) override {}
    void setViewDimension(int32_t) override {}
    void setDisplayOption(int32_t) override {}
    bool soundOption() const override { return false; }
    int32_t routeUpdatePreference() const override { return 0; }
    void setReportPeriodMs(int32_t) override {}
    void setGuidanceScreenId(int32_t) override {}
};

// The texts drawn on graphics by one drawing operation (drawChars unless named), in order, each
// as "text@x,y".
inline std::vector<std::string> drawnTexts(const RecordingGraphics& graphics,
                                           const std::string& operation = "drawChars") {
    std::vector<std::string> texts;
    const std::string prefix = operation + "(\"";
    for (const std::string& op : graphics.ops()) {
        if (op.rfind(prefix, 0) != 0) {
            continue;
        }
        const size_t end = op.find("\",", prefix.size());
        const size_t yEnd = op.find(',', op.find(',', end + 2) + 1);
        texts.push_back(op.substr(prefix.size(), end - prefix.size()) + "@" +
                        op.substr(end + 2, yEnd - end - 2));
    }
    return texts;
}

struct ScreenFixture {
    static constexpr int32_t kScale = 96;
    // What a test changes in the core before the canvas is set up with its fonts.
    using Prepare = std::function<void(FakeCore&)>;

    explicit ScreenFixture(int32_t width = 240, int32_t height = 320,
                           const Prepare& prepare = nullptr)
        : canvas(core, widgets), model(core, settings, nullptr) {
        (void)core.setTexts(
            "39\t<app_name> could not place the call.\n67\tExit <app_name>?\n"
            "74\tNo phone number.\n364\tSettings\n372\tYes\n373\tNo\n374\tOK\n375\tCancel\n"
            "376\tSelect\n377\tBack\n410\tExit\n412\tMenu\n");
        core.config.scale = kScale;
        if (prepare) {
            prepare(core);
        }
        core.canvas = &canvas;
        core.services.setBackBuffer(width, height);
        canvas.setup(width, height);
        core.handlers[DialogModel::kHandlerId] = &model;
        core.calls.clear();
    }

    // Runs scheduler passes until nothing is due now.
    void settle() {
        for (int i = 0; i < 50 && core.scheduler().runPass() == 0; ++i) {
        }
    }
    // Moves the clock on by ms, then runs what became due.
    void advance(uint32_t ms) {
        core.services.advance(ms);
        settle();
    }
    // The calls recorded since the last take, one per line.
    std::string takeCalls() {
        const std::string text = core.callText();
        core.calls.clear();
        return text;
    }

    FakeCore core;
    StandardCanvasWidgets widgets;
    SysCanvas canvas;
    ScreenSettings settings;
    DialogModel model;
};

}  // namespace kelvor::screentest
