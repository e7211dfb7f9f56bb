#pragma once
// What the guidance screen's and its widgets' tests share: FakeCore with every font a
// fixed-metric font 12 px high and 7 px per character, display scale 96, the texts the screen
// and widgets show, the real navigation session and display record, a settings reader that
// tests set, and a clock that runs the core's scheduler forward.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navigation/screens/GuidanceScreenContext.h"
#include "navigation/screens/TrafficDelaySource.h"
#include "tests/navigation/session/MainLoopFixture.h"
#include "tests/support/FixedWidthFont.h"
#include "ui/UiComponent.h"

namespace kelvor::test {

// A screen under id 400 or 401 with a route event ahead, as the widgets look for it.
class DelayScreen : public UiComponent, public TrafficDelaySource {
public:
    DelayScreen(NavigatorCore& core, int32_t id) : UiComponent(core, id) {}
    bool eventAhead() const override { return ahead; }
    int32_t trafficMinutes() const override { return minutes; }

    bool ahead = true;
    int32_t minutes = 7;
};

class GuidanceFixture : public ::testing::Test {
protected:
    static constexpr int32_t kFontHeight = 12;
    static constexpr int32_t kCharWidth = 7;

    GuidanceFixture() {
        for (auto& font : core.config.fonts) {
            font = std::make_unique<FixedWidthFont>(kFontHeight, kCharWidth);
        }
        core.config.scale = 96;
        EXPECT_TRUE(core.setTexts(
            "250\tGPS\n323\tArrive\n327\tleft\n345\t+<minutes> min\n506\tNav\n"
            "517\tSound off\n519\tSound "
            "on\n552\tN\n554\tE\n564\tmetres\n565\tm\n566\tkilometres\n567\tkm\n588\tNotice\n"));
    }

    // Runs the scheduler's timers over ms milliseconds, one millisecond at a time.
    void runFor(uint32_t ms) {
        for (uint32_t i = 0; i < ms; ++i) {
            core.services.advance(1);
            (void)core.scheduler().runPass();
        }
    }

    // A screen that is current under id and answers the widgets' traffic questions.
    DelayScreen& showDelayScreen(int32_t id) {
        delayScreens.push_back(std::make_unique<DelayScreen>(core, id));
        DelayScreen& screen = *delayScreens.back();
        core.components[id] = &screen;
        core.shown.push_back(&screen);
        return screen;
    }

    Font* font() { return core.config.fonts[0].get(); }

    FakeCore core;
    PlainPlaces places;
    NoStoredPosition stored;
    NavSession session{core.services, places, stored};
    FakeNavigationSettings settings;
    GuidanceScreenContext context{core, session, settings};
    NavStateRecord& state = session.displayState;
    std::vector<std::unique_ptr<DelayScreen>> delayScreens;
};

}  // namespace kelvor::test
