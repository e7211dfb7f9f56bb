// The probe that a live walk of the program asks what the screen in front shows: an address
// entry's empty boxes are reported by the words over them, which the walk reads to know what
// to type where.
#include "apps/screencheck/ScreenProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/HomeHandler.h"
#include "core/NavigatorCoreImpl.h"
#include "navigation/screens/MapBrowseScreen.h"
#include "tests/support/app/AppHarness.h"
#include "tools/navserver/CityWorld.h"
#include "ui/ScreenStack.h"
#include "ui/SysCanvas.h"
#include "ui/TextView.h"

namespace kelvor {
namespace {

constexpr uint32_t kScreenLimitMs = 20000;

// The text of each row line of a report ("row INDEX KIND FOCUSABLE DISABLED PICTURE HEIGHT
// TEXT"), in order.
std::vector<std::string> rowTexts(const std::string& report) {
    std::vector<std::string> texts;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("row ", 0) != 0) continue;
        std::istringstream fields(line);
        std::string word;
        for (int i = 0; i < 7; ++i) fields >> word;
        std::string text;
        std::getline(fields, text);
        texts.push_back(text.empty() ? text : text.substr(1));
    }
    return texts;
}

// The program started and its session question answered: the main menu in front.
class ScreenProbeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(app.ready()) << app.setupError();
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(app.waitForText(4, "Press OK", kScreenLimitMs));
        app.key(SysCanvas::kKeyLeftSoft);
        ASSERT_TRUE(
            app.waitForText(NavigatorCoreImpl::kMenuScreenId, "Plan route", kScreenLimitMs));
    }

    AppHarness app;
};

TEST_F(ScreenProbeTest, AnEmptyBoxIsReportedByTheWordsOverIt) {
    app.act([&] {
        dynamic_cast<HomeHandler&>(*app.core().createHandler(NavigatorCoreImpl::kMenuScreenId))
            .searchAddress();
    });
    ASSERT_TRUE(app.waitForScreen(600, kScreenLimitMs));
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForScreen(601, kScreenLimitMs));

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("probe-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string report;
    app.act([&] { report = ScreenProbe(app.core(), folder.string(), nullptr).report(); });
    std::filesystem::remove_all(folder);

    const std::vector<std::string> rows = rowTexts(report);
    ASSERT_GE(rows.size(), 3u) << report;
    EXPECT_EQ(rows[1], "City") << report;
    EXPECT_EQ(rows[2], "Street") << report;
    // Its right soft key is the canvas's Back, the rows its view shows are told, and its back
    // key (a list's) has no meaning of its own.
    EXPECT_NE(report.find("\nback 1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nview 0 6\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("backkey"), std::string::npos) << report;
}

TEST_F(ScreenProbeTest, TheMenusBackKeyHasAMeaningOfItsOwn) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("probe-menu-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string report;
    app.act([&] { report = ScreenProbe(app.core(), folder.string(), nullptr).report(); });
    std::filesystem::remove_all(folder);
    EXPECT_NE(report.find("\nbackkey 1\n"), std::string::npos) << report;
}

TEST_F(ScreenProbeTest, AMenuSlidingInIsWorkNotDone) {
    // The keys a walk sends after its answer would be lost on a menu still sliding in.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("probe-slide-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        ScreenProbe probe(app.core(), folder.string(), nullptr);
        bool sliding = false;
        bool busy = true;
        // The start's requests done first: the menu stands idle.
        ASSERT_TRUE(app.waitUntil([&] { return !probe.busy(); }, kScreenLimitMs));
        const auto menu = [&] {
            return dynamic_cast<const TextView*>(app.core().getCanvas()->menuInUse());
        };
        // Opened as its soft key opens it, and asked under the same lock: the passes after a
        // key run until no work is due at once, and where each takes longer than a step of the
        // slide (10 ms, a loaded machine's) they run the whole slide before the test could ask.
        app.act([&] {
            sliding = app.core().getCanvas()->openMenu() && menu() != nullptr && menu()->isOpen() &&
                      menu()->isSliding();
            busy = probe.busy();
        });
        EXPECT_TRUE(sliding);
        EXPECT_TRUE(busy);
        // Once it stands, the probe answers.
        ASSERT_TRUE(app.waitUntil(
            [&] { return menu() != nullptr && menu()->isOpen() && !menu()->isSliding(); },
            kScreenLimitMs));
        app.act([&] { busy = probe.busy(); });
        EXPECT_FALSE(busy);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(ScreenProbeTest, TheMapsZoomChooserIsWorkNotDone) {
    // The chooser closes by itself a while after its last key: a walk's next key would act on
    // it one time and on the map the next.
    // The destination's map from the route plan: an address searched, its place chosen.
    const CityWorld world(AppHarness::kWorldSeed);
    const CityWorld::Address address = world.sampleAddresses(1).at(0);
    app.act([&] {
        dynamic_cast<HomeHandler&>(*app.core().createHandler(NavigatorCoreImpl::kMenuScreenId))
            .searchAddress();
    });
    ASSERT_TRUE(app.waitForScreen(600, kScreenLimitMs));
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForScreen(601, kScreenLimitMs));
    ASSERT_TRUE(app.enterAddress(world.cityName(),
                                 world.streets().at(static_cast<size_t>(address.street)).name,
                                 address.number));
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForScreen(602, kScreenLimitMs));
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitForScreen(300, kScreenLimitMs));
    app.key(SysCanvas::kKeyDown);
    app.key(SysCanvas::kKeyDown);
    app.key(SysCanvas::kKeySelect);
    ASSERT_TRUE(app.waitUntil(
        [&] {
            return dynamic_cast<const MapBrowseScreen*>(
                       app.core().screenStack()->currentScreen()) != nullptr;
        },
        kScreenLimitMs));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("probe-zoom-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        ScreenProbe probe(app.core(), folder.string(), nullptr);
        const auto open = [&] {
            const auto* map =
                dynamic_cast<const MapBrowseScreen*>(app.core().screenStack()->currentScreen());
            return map != nullptr && map->isPopupOpen();
        };
        ASSERT_TRUE(app.waitUntil([&] { return !probe.busy(); }, kScreenLimitMs));
        // Asked after the pass that took the key's release, from which the chooser stays 800 ms:
        // the passes after a key run until no work is due at once, which on a loaded machine
        // could outlast that.
        app.press('#');
        app.release('#');
        bool busy = false;
        ASSERT_TRUE(app.waitUntil(
            [&] {
                if (app.core().getCanvas()->queuedEvents() > 0) return false;
                busy = open() && probe.busy();
                return true;
            },
            kScreenLimitMs));
        EXPECT_TRUE(busy);
        // Once it closed itself, the probe answers.
        ASSERT_TRUE(app.waitUntil([&] { return !probe.busy(); }, kScreenLimitMs));
        bool closed = false;
        app.act([&] { closed = !open(); });
        EXPECT_TRUE(closed);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kelvor
