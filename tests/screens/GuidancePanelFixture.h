#pragma once
// What the guidance panel screens' tests share: FakeCore with every font 12 px high and 7 px
// per character, display scale 96, a real canvas (the program's default bar, menu and popup)
// over a recording back buffer, the images the screens load, the real navigation session and
// display record, settings the tests set, and a recording drive behind the screen whose
// toggles act on those settings as the route session's do.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "navigation/screens/GuidanceScreenContext.h"
#include "navigation/session/NavigationSettings.h"
#include "screens/GuidancePanelScreen.h"
#include "screens/GuidanceSoftKeyBar.h"
#include "tests/navigation/screens/RecordingGuidanceLink.h"
#include "tests/support/FixedWidthFont.h"
#include "tests/support/RecordingGraphics.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/Command.h"
#include "ui/Panel.h"
#include "ui/StandardCanvasWidgets.h"
#include "ui/SysCanvas.h"
#include "ui/TextElement.h"

namespace kelvor::screentest {

class PanelSettings final : public NavigationSettings {
public:
    bool night = false;
    int32_t dimension = 0;
    bool online = false;
    bool traffic = false;
    bool testDrive = false;
    int32_t screenId = 400;

    bool nightMode() const override { return night; }
    int32_t viewDimension() const override { return dimension; }
    void setViewDimension(int32_t value) override { dimension = value; }
    bool onlineConfiguration() const override { return online; }
    bool trafficOption() const override { return traffic; }
    bool testDriveMode() const override { return testDrive; }
    int32_t guidanceScreenId() const override { return screenId; }
    void setGuidanceScreenId(int32_t id) override { screenId = id; }

    bool connectionChoiceEnabled() const override { return false; }
    bool routeSessionFlag() const override { return false; }
    int32_t unitSetting() const override { return 0; }
    int32_t keepBacklight() const override { return 0; }
    bool autoRerouteOff() const override { return false; }
    bool gpsConfigured() const override { return true; }
    int32_t viewMode() const override { return 1; }
    int32_t displayOption() const override { return 0; }
    bool siblingScreens() const override { return false; }
    int32_t streetIndent() const override { return 0; }
    bool sharedConfirmCommand() const override { return false; }
    int32_t idleTimeMs() const override { return 0; }
    int32_t reportPeriodMs() const override { return 60000; }
    int32_t mapOverlayMode() const override { return 0; }
    std::array<int32_t, 2> lastPosition() const override { return {0, 0}; }
    void storeLastPosition(int32_t, int32_t) override {}
    bool trafficDisabled() const override { return false; }
    void switchTrafficOff() override {}
    bool trafficDetail() const override { return false; }
    int32_t routePreference() const override { return 0; }
    int32_t requestPreference() const override { return 0; }
    bool extraPreference() const override { return false; }
    std::array<bool, 2> reportOptions() const override { return {}; }
    bool firstRouteDone() const override { return false; }
    void setFirstRouteDone(bool) override {}
    void setDisplayOption(int32_t) override {}
    bool soundOption() const override { return false; }
    int32_t routeUpdatePreference() const override { return 0; }
    void setReportPeriodMs(int32_t) override {}
    String applicationName() const override { return String("Kelvor"); }
};

// The drive's toggles change the settings that the screen reads back.
class ToggleLink final : public test::RecordingGuidanceLink {
public:
    explicit ToggleLink(PanelSettings& settings) : settings_(settings) {}
    void toggleDisplayMode() override {
        RecordingGuidanceLink::toggleDisplayMode();
        settings_.dimension = settings_.dimension != 0 ? 0 : 1;
    }
    void toggleViewSetting() override {
        RecordingGuidanceLink::toggleViewSetting();
        settings_.night = !settings_.night;
    }

private:
    PanelSettings& settings_;
};

class NoPosition final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

class NoPlaces final : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

class GuidancePanelFixture : public ::testing::Test {
public:
    static constexpr int32_t kScale = 96;
    static constexpr int32_t kFontHeight = 12;
    static constexpr int32_t kCharWidth = 7;
    // Sizes of the images the fixture gives: the cells 30 x 30, the reroute image 40 x 40, the
    // menu button 20 x 16.
    static constexpr int32_t kCellSize = 30;
    static constexpr int32_t kRerouteSize = 40;
    static constexpr int32_t kMenuWidth = 20;
    static constexpr int32_t kMenuHeight = 16;

    // The fonts come from makeFont (by the configuration's font index) when it is given,
    // before the canvas is laid out with them.
    using FontMaker = std::function<std::unique_ptr<Font>(int32_t index)>;

    explicit GuidancePanelFixture(int32_t width = 240, int32_t height = 320,
                                  const FontMaker& makeFont = nullptr)
        : canvas(core, widgets) {
        for (int32_t i = 0; i < UiConfig::kFontCount; ++i) {
            core.config.fonts[i] =
                makeFont ? makeFont(i) : std::make_unique<FixedWidthFont>(kFontHeight, kCharWidth);
        }
        core.config.scale = kScale;
        EXPECT_TRUE(core.setTexts(
            "180\tOptions\n323\tArrive\n327\tleft\n340\tTraffic\n343\tLive\n344\tOff\n"
            "374\tOK\n375\tCancel\n376\tSelect\n377\tBack\n410\tExit\n412\tMenu\n"
            "509\tNight\n510\tDay\n517\tSound off\n519\tSound on\n536\t3D\n537\t2D\n"
            "564\tmetres\n565\tm\n566\tkilometres\n567\tkm\n588\tNotice\n"));
        for (int32_t id = GuidancePanelScreen::kImage2DOn;
             id <= GuidancePanelScreen::kImageTrafficListDisabled; ++id) {
            core.images[id] = test::fakeImage(kCellSize, kCellSize);
        }
        core.images[GuidancePanelScreen::kImageReroute] =
            test::fakeImage(kRerouteSize, kRerouteSize);
        for (int32_t id :
             {GuidanceSoftKeyBar::kMenuUpImage, GuidanceSoftKeyBar::kMenuDownImage,
              GuidanceSoftKeyBar::kMenuUpNightImage, GuidanceSoftKeyBar::kMenuDownNightImage}) {
            core.images[id] = test::fakeImage(kMenuWidth, kMenuHeight);
        }
        core.canvas = &canvas;
        core.services.setBackBuffer(width, height);
        canvas.setup(width, height);
        core.calls.clear();
    }

    // Screen 400 (mode 5) or 401 (mode 6), initialised.
    std::unique_ptr<GuidancePanelScreen> make(int32_t id) {
        auto screen = std::make_unique<GuidancePanelScreen>(id == 401 ? 6 : 5, context, id, link);
        screen->init();
        return screen;
    }
    // make, then shown on the canvas.
    std::unique_ptr<GuidancePanelScreen> shown(int32_t id) {
        auto screen = make(id);
        screen->show();
        settle();
        return screen;
    }

    // Scheduler passes until nothing is due now.
    void settle() {
        for (int i = 0; i < 50 && core.scheduler().runPass() == 0; ++i) {
        }
    }
    // The clock moves on by ms, one millisecond at a time, running what becomes due.
    void runFor(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            core.services.advance(1);
            (void)core.scheduler().runPass();
        }
    }
    // The core's calls of that name since the last clear, one "name(args)" each.
    std::vector<std::string> callsOf(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& call : core.calls) {
            if (call.rfind(name + "(", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }
    // Opens the panel through the left soft key, as the canvas hands keys over, and forgets
    // what the drive was asked so far.
    void openPanel() {
        (void)canvas.keyPressed(SysCanvas::kKeyLeftSoft);
        (void)canvas.keyReleased(SysCanvas::kKeyLeftSoft);
        settle();
        runFor(500);
        link.calls.clear();
    }
    // A pen tap in the middle of the panel's cell.
    void tapCell(const Panel& panel, int32_t cell) {
        const UiElement* element = panel.cell(cell);
        ASSERT_NE(element, nullptr);
        const int32_t x = (element->left() + element->right()) / 2;
        const int32_t y = panel.gridOffset() + (element->top() + element->bottom()) / 2;
        (void)canvas.pointerPressed(x, y);
        (void)canvas.pointerReleased(x, y);
        settle();
    }
    RecordingGraphics& surface() { return *core.services.backBuffer; }

    FakeCore core;
    StandardCanvasWidgets widgets;
    SysCanvas canvas;
    NoPlaces places;
    NoPosition stored;
    NavSession session{core.services, places, stored};
    PanelSettings settings;
    GuidanceScreenContext context{core, session, settings};
    ToggleLink link{settings};
};

}  // namespace kelvor::screentest
