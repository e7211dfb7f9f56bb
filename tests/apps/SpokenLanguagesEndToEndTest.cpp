// A short road of the main road's world heard in French, German and Spanish: the program in
// process (as the main road's test runs it), on a fresh phone whose language is the pack's (its
// start checks its language pack with the stand-in server and so fetches that language's sound
// pack and texts in place of the English ones it was installed with), with the route type "Shortest
// route" chosen, driven as the main road is. The drive announces every turn of the route on its
// side, as the English drive does, and the arrival; the new route is announced as computed, never
// as the fastest. One process drives the three languages one after the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "core/Settings.h"
#include "foundation/ByteStream.h"
#include "foundation/TextTable.h"
#include "guidance/SoundTable.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/support/app/AppHarness.h"
#include "tools/navserver/CityWorld.h"
#include "ui/SysCanvas.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Only guards against a hang: every wait ends as soon as its screen or text comes.
constexpr uint32_t kScreenLimitMs = 60000;
constexpr uint32_t kDriveLimitMs = 240000;
constexpr int32_t kChoiceScreen = 4;
constexpr int32_t kMenu = 100;
constexpr int32_t kDestinationMenu = 600;
constexpr int32_t kAddressEntry = 601;
constexpr int32_t kResults = 602;
constexpr int32_t kRoutePlan = 300;
constexpr int32_t kGuidance = 400;
constexpr int32_t kKeyFaster = '*';
constexpr int kFasterPresses = 5;
constexpr int32_t kSampleAddresses = 12;
constexpr int64_t kShortRoadMinM = 900;
// The settings' state of a language pack the phone has not checked yet.
constexpr int32_t kPackUnchecked = 0;

// The phone's configuration: its language.
std::vector<uint8_t> languageItem(const char* language) {
    ByteStream items(64);
    if (items.writeInt(CustomizationDefaults::kItemUiLanguage) != ByteStream::kOk ||
        items.writeString(String(language)) != ByteStream::kOk) {
        return {};
    }
    return {items.readPointer(), items.readPointer() + items.available()};
}

// A phone whose language pack was never checked, as a fresh one (its start fetches the
// language's texts with its voice). The route type "Shortest route".
bool layLanguage(const AppHarness& app, std::string& failure) {
    PosixSysServices files(app.root());
    CustomizationDefaults config;
    (void)config.loadCustomization(files);
    Settings settings(config, files, files, nullptr);
    // The phone has no identity yet: only the settings file is read.
    (void)settings.load();
    if (settings.value(Settings::kTagTestDrive) != 1) {
        failure = "cannot read the harness's settings";
        return false;
    }
    settings.setValue(Settings::kTagRouteChoice, 1);
    settings.setValue(Settings::kTagLanguagePack, kPackUnchecked);
    settings.markDirty();
    if (!settings.save()) {
        failure = "cannot write the settings";
        return false;
    }
    return true;
}

// The texts waited for, in the language the phone shows: the start question, the menu's row
// that plans a route, the destination menu's address row and its question for the start.
constexpr int32_t kTextStartQuestion = 355;
constexpr int32_t kTextPlanRoute = 485;
constexpr int32_t kTextEnterAddress = 493;
constexpr int32_t kTextChooseStart = 104;
constexpr int32_t kTextArrived = 581;

std::string shownText(AppHarness& app, int32_t id) {
    std::string whole;
    app.act([&] {
        const std::unique_ptr<char[]> utf8 = app.core().textTable().getText(id).toMultiByte();
        whole = utf8 ? std::string(utf8.get()) : std::string();
    });
    return whole;
}

// The first or the last word of a text of the phone's pack (without its full stop): a line the
// screen draws holds it, however the screen wraps the text.
std::string firstWord(AppHarness& app, int32_t id) {
    const std::string whole = shownText(app, id);
    return whole.substr(0, whole.find(' '));
}
std::string lastWord(AppHarness& app, int32_t id) {
    std::string whole = shownText(app, id);
    if (!whole.empty() && whole.back() == '.') whole.pop_back();
    return whole.substr(whole.rfind(' ') + 1);
}

// From the start to guidance as the main road goes: the session's choice, the destination
// typed and picked, the drive from the second address.
bool toGuidance(AppHarness& app, const CityWorld& world, const CityWorld::Address& to,
                const CityWorld::Address& from) {
    const auto street = [&](const CityWorld::Address& a) {
        return world.streets().at(static_cast<size_t>(a.street)).name;
    };
    if (!app.waitForText(kChoiceScreen, firstWord(app, kTextStartQuestion), kScreenLimitMs)) {
        return false;
    }
    app.key(SysCanvas::kKeyLeftSoft);
    if (!app.waitForText(kMenu, firstWord(app, kTextPlanRoute), kScreenLimitMs)) return false;
    app.key(SysCanvas::kKeySelect);
    if (!app.waitForText(kDestinationMenu, firstWord(app, kTextEnterAddress), kScreenLimitMs)) {
        return false;
    }
    app.key(SysCanvas::kKeySelect);
    if (!app.waitForScreen(kAddressEntry, kScreenLimitMs) ||
        !app.enterAddress(world.cityName(), street(to), to.number)) {
        return false;
    }
    app.key(SysCanvas::kKeySelect);
    if (!app.waitForText(kResults, street(to), kScreenLimitMs)) return false;
    app.key(SysCanvas::kKeySelect);
    if (!app.waitForText(kRoutePlan, street(to), kScreenLimitMs) ||
        !app.openMenu(kScreenLimitMs)) {
        return false;
    }
    app.key(SysCanvas::kKeyUp);
    app.key(SysCanvas::kKeyUp);
    app.key(SysCanvas::kKeySelect);
    if (!app.waitForText(kDestinationMenu, firstWord(app, kTextChooseStart), kScreenLimitMs)) {
        return false;
    }
    app.key(SysCanvas::kKeyDown);
    app.key(SysCanvas::kKeySelect);
    if (!app.waitForScreen(kAddressEntry, kScreenLimitMs) ||
        !app.enterAddress(world.cityName(), street(from), from.number)) {
        return false;
    }
    app.key(SysCanvas::kKeySelect);
    if (!app.waitForText(kResults, street(from), kScreenLimitMs)) return false;
    app.key(SysCanvas::kKeySelect);
    return app.waitForScreen(kGuidance, kScreenLimitMs);
}

// A short road of the world with turns on it: of its sample addresses, the pair whose route
// (from the second to the first) is the shortest of those that change streets at least twice.
bool shortRoad(const CityWorld& world, std::vector<CityWorld::Address>& two) {
    const std::vector<CityWorld::Address> all = world.sampleAddresses(kSampleAddresses);
    int64_t best = -1;
    for (const CityWorld::Address& to : all) {
        for (const CityWorld::Address& from : all) {
            std::vector<CityWorld::Piece> pieces;
            if (to.street == from.street ||
                world.findRoute(from.place, to.place, pieces) != CityWorld::kOk) {
                continue;
            }
            int64_t metres = 0;
            int32_t changes = 0;
            for (size_t i = 0; i < pieces.size(); ++i) {
                metres += std::abs(pieces[i].toAlong - pieces[i].fromAlong);
                const auto streetOf = [&](size_t at) {
                    return world.edges()[static_cast<size_t>(pieces[at].edge)].street;
                };
                if (i > 0 && streetOf(i) != streetOf(i - 1)) ++changes;
            }
            if (changes >= 2 && metres >= kShortRoadMinM && (best < 0 || metres < best)) {
                best = metres;
                two = {to, from};
            }
        }
    }
    return best > 0;
}

std::vector<char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string clipName(const SoundTable& sounds, int32_t id) {
    const std::unique_ptr<char[]> bytes = sounds.clipPath(id).toMultiByte();
    std::string path = bytes ? bytes.get() : "";
    path = path.substr(path.find_last_of("\\/") + 1);
    return path.substr(0, path.find('.'));
}

// The sides of the turns a prompt announces (1 right, -1 left, 0 straight): its own turn's, and
// the next one's after "then" when it names one.
std::vector<int32_t> turnSides(const std::vector<std::string>& clips) {
    std::vector<int32_t> sides;
    bool sideSaid = false;
    for (const std::string& clip : clips) {
        if (clip == "conn_then") {
            sideSaid = false;
            continue;
        }
        for (const auto& [end, value] : {std::pair<const char*, int32_t>{"_right", 1},
                                         {"_left", -1},
                                         {"_straight", 0}}) {
            if (!sideSaid && clip.ends_with(end)) {
                sides.push_back(value);
                sideSaid = true;
            }
        }
    }
    return sides;
}

TEST(SpokenLanguagesEndToEnd, EachLanguageAnnouncesEveryTurnOfAShortRoad) {
    const CityWorld world(AppHarness::kWorldSeed);
    std::vector<CityWorld::Address> two;
    ASSERT_TRUE(shortRoad(world, two));
    for (const char* language : {"fr", "de", "es"}) {
        SCOPED_TRACE(language);
        AppHarness::Display display;
        display.customization = languageItem(language);
        AppHarness app(display);
        ASSERT_TRUE(app.ready()) << app.setupError();
        std::string failure;
        ASSERT_TRUE(layLanguage(app, failure)) << failure;
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(toGuidance(app, world, two[0], two[1]));
        // The start fetched the language's pack, the one the build made for it.
        const std::vector<char> fetched = fileBytes(fs::path(app.root()) / "res" / "sound.bin");
        EXPECT_FALSE(fetched.empty());
        EXPECT_TRUE(fetched ==
                    fileBytes(fs::path(KELVOR_LANGUAGE_PACKS) / language / "res" / "sound.bin"))
            << "the phone's sound pack is not the build's " << language << " one";
        const std::string texts = "text_" + std::string(language) + ".bin";
        EXPECT_TRUE(fs::exists(fs::path(app.root()) / "res" / texts)) << "no " << texts;
        for (int i = 0; i < kFasterPresses; ++i) app.key(kKeyFaster);
        const std::string arrivalWord = lastWord(app, kTextArrived);
        ASSERT_TRUE(
            app.waitUntil([&] { return app.drawnOn(kGuidance, arrivalWord); }, kDriveLimitMs))
            << arrivalWord;

        const SoundTable& sounds = *app.core().soundTable();
        ASSERT_TRUE(sounds.language().equals(language));
        const std::vector<std::vector<NavServer::Turn>> routes = app.routeTurns();
        ASSERT_EQ(routes.size(), 1u);
        const std::vector<NavServer::Turn>& turns = routes[0];
        ASSERT_FALSE(turns.empty());

        // What the driver heard up to the arrival, every clip of the pack: the route as computed,
        // each turn on its side, announced between the turn before it and itself (by the route
        // distance left when the prompt started), by a prompt of its own or after "then" in the
        // one before, and the arrival.
        const std::vector<std::vector<int32_t>> prompts = app.prompts();
        const std::vector<int32_t> promptLeft = app.promptDistances();
        ASSERT_EQ(prompts.size(), promptLeft.size());
        std::string heard;
        std::vector<std::string> kind;
        std::vector<bool> announced(turns.size(), false);
        bool arrived = false;
        for (size_t i = 0; i < prompts.size() && !arrived; ++i) {
            std::vector<std::string> clips;
            for (const int32_t id : prompts[i]) {
                clips.push_back(clipName(sounds, id));
                heard += clips.back() + " ";
                EXPECT_FALSE(clips.back().empty()) << "a sound the pack lacks in " << heard;
            }
            heard += "| ";
            if (!clips.empty() && clips[0] == "route_calculated") kind = clips;
            // On a short road the last turn's prompt may say the arrival after it.
            arrived = std::find(clips.begin(), clips.end(), "dest_reached") != clips.end();
            const std::vector<int32_t> sides = turnSides(clips);
            if (sides.empty()) continue;
            size_t next = 0;
            while (next < turns.size() && turns[next].remainingM >= promptLeft[i]) ++next;
            for (size_t k = 0; k < sides.size(); ++k, ++next) {
                if (next >= turns.size()) {
                    ADD_FAILURE() << "\"" << heard << "\" after the last turn";
                    break;
                }
                EXPECT_EQ(sides[k], turns[next].side) << heard << " for " << turns[next].street;
                announced[next] = true;
            }
        }
        EXPECT_EQ(kind, (std::vector<std::string>{"route_calculated", "route_follow"})) << heard;
        EXPECT_EQ(std::count(announced.begin(), announced.end(), true),
                  static_cast<std::ptrdiff_t>(turns.size()))
            << heard;
        EXPECT_TRUE(arrived) << heard;
    }
}

}  // namespace
}  // namespace kelvor
