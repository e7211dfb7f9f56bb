// The languages a demo phone offers, picked as a user picks them, with the real program: on a
// fresh phone (English) the user goes Menu > Preferences > Settings > Language and picks
// Français; the program fetches the language's packs, asks for a restart and ends on OK. Each
// start after that shows the start question and the menu with their texts, and a route planned
// there is announced in the language's voice; the user then picks the next language the same
// way: Deutsch, Español, and English (UK), the way back, which shows and speaks English again.
// One start of Español runs with its text pack deleted: the texts are still shown and the voice
// stays Spanish. Nothing is laid by hand: every pack comes from the stand-in server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"
#include "tools/promptclips/PlayedPrompts.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// A guard time only: a sanitized program on a loaded machine ends well within it.
constexpr int kRunLimitMs = 300000;
constexpr uint32_t kWorldSeed = 7;
// Down the settings list past its last row; the language row is the one above it.
constexpr int kPastSettingsEnd = 30;
// Up the language list past its first row.
constexpr int kPastLanguagesTop = 6;

struct Language {
    const char* code;
    const char* name;  // as the settings row and the language list show it
    int row;           // on the language list, from 0
    // Where the build lays the language's voice (a phone root: res/sound.bin and res/s/).
    std::string soundRoot;
};

const Language kEnglishUk{"enuk", "English (UK)", 0, KELVOR_RUNTIME_ROOT};
const Language kFrench{"fr", "Fran\u00e7ais", 1, KELVOR_SOUND_PACKS "/fr"};
const Language kGerman{"de", "Deutsch", 2, KELVOR_SOUND_PACKS "/de"};
const Language kSpanish{"es", "Espa\u00f1ol", 3, KELVOR_SOUND_PACKS "/es"};

// What the start question, the menu's rows and its soft keys draw, and the question's answer keys.
const char* const kShownTexts[] = {
    "Press OK to start", "navigating",         "OK",           "Exit",  "Plan route",
    "My position",       "Points of interest", "Address book", "Inbox", "Preferences"};

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

// From the start question to the menu.
std::string toMenu() { return PlatformRun::kToMenu; }

// From the menu: a route to the first address from the second, planned as the main road plans
// it, until guidance names the start point's street; then back to the menu, the route ended.
std::string routeAndBack(const std::vector<PlatformRun::Address>& two) {
    const auto typed = [](const PlatformRun::Address& a) {
        return "0 wait-text Cross street 60000\n500 shot entry\n0 type " + a.city +
               "\n0 wait-text " + a.city +
               " 10000\n0 key DOWN\n0 wait-text Postal code 10000\n0 type " + a.street +
               "\n0 wait-text " + a.street +
               " 10000\n0 key DOWN\n0 wait-text House num 10000\n0 key DOWN\n"
               "0 wait-text Search 10000\n0 key DOWN\n0 wait-text Search 10000\n0 type " +
               a.number + "\n0 wait-text " + a.number +
               " 10000\n0 key DOWN\n0 key RETURN\n0 wait-text Results 60000\n500 shot results\n0 "
               "key RETURN\n";
    };
    return "500 shot menu\n" + std::string(PlatformRun::kToDestinationMenu) +
           "500 shot destinations\n0 key RETURN\n" + typed(two[0]) +
           "0 wait-text No preferences 60000\n500 shot plan\n0 key F1\n0 wait-text Itinerary "
           "10000\n0 key "
           "UP\n"
           "0 key UP\n0 key RETURN\n0 wait-text Choose where 60000\n500 shot from\n0 key DOWN\n0 "
           "key RETURN\n" +
           typed(two[1]) + "0 wait-text Calculating 60000\n0 wait-text " + two[1].street +
           " 60000\n500 shot guidance\n"
           "0 key F1\n0 key UP\n0 key RETURN\n0 wait-text A route is active 60000\n500 shot end\n0 "
           "key F1\n"
           "0 wait-text Plan route 60000\n500 shot menu-again\n";
}

// From the menu: Preferences (its last row), Settings, the language row (showing the current
// language's name), the language list, the language's row; the restart message's OK ends the
// program.
// Each screen is shot half a second after its text came, by when it takes keys.
std::string pick(const Language& current, const Language& next) {
    const std::string shot = std::string("500 shot ") + next.code + "-";
    return shot + "100\n" + repeated("0 key DOWN\n", 5) + "0 key RETURN\n" +
           "0 wait-text Help 10000\n" + shot + "8\n0 key RETURN\n0 wait-text Route type 10000\n" +
           shot + "settings\n" + repeated("0 key DOWN\n", kPastSettingsEnd) + "0 key UP\n" +
           "0 wait-text " + current.name + " 10000\n" + shot + "language-row\n" +
           "0 key RETURN\n0 wait-text Deutsch 10000\n" + shot + "216\n" +
           repeated("0 key UP\n", kPastLanguagesTop) + repeated("0 key DOWN\n", next.row + 1) +
           shot + "216-picked\n0 key RETURN\n0 wait-text restart 60000\n" + shot +
           "restart\n0 key F1\n";
}

std::vector<char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LanguagesEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(run.ready()); }
    void TearDown() override {
        if (::testing::Test::HasFailure()) run.keep();
    }

    // One start of the program on script: what the start before it drew, played and logged is
    // cleared first, so that the checks read this start's.
    void start(const std::string& script) {
        std::error_code ignored;
        fs::remove(run.device() / "log" / "texts", ignored);
        fs::remove_all(run.device() / "played", ignored);
        fs::remove(run.device() / "log.txt", ignored);
        ASSERT_TRUE(run.runProgram(script, kRunLimitMs)) << "kelvornav did not end";
        EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
        // Every line of the script ran: a failed one is reported in the device's log.
        EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
            << run.deviceText("log.txt");
    }

    // The start question and the menu were drawn with their texts, none of them a missing one.
    void expectTextsShown() {
        const std::vector<PlatformRun::Drawn> drawn =
            PlatformRun::drawnTexts(run.deviceText("log/texts"));
        for (const char* text : kShownTexts) {
            EXPECT_LT(PlatformRun::findText(drawn, text), drawn.size()) << "no \"" << text << "\"";
        }
        EXPECT_EQ(PlatformRun::findText(drawn, "***NULL***"), drawn.size());
    }

    // The pick fetched the language's packs: its text pack, and its voice, the sound pack the
    // build made for it.
    void expectPacksHeld(const Language& language) {
        EXPECT_TRUE(
            fs::exists(run.root() / "res" / ("text_" + std::string(language.code) + ".bin")));
        EXPECT_EQ(fileBytes(run.root() / "res" / "sound.bin"),
                  fileBytes(fs::path(language.soundRoot) / "res" / "sound.bin"))
            << "the phone's sound pack is not the " << language.code << " one";
    }

    // The route was announced in the language's voice: every prompt played is that pack's clips,
    // one of them saying the route was calculated; once the next language was picked (when one
    // was), its clips have taken their place and the prompts after that are the next one's.
    void expectVoiceHeard(const Language& language, const Language* next = nullptr) {
        PlayedPrompts clips;
        ASSERT_TRUE(clips.loadPack(fs::path(language.soundRoot) / "res" / "s"));
        PlayedPrompts nextClips;
        ASSERT_TRUE(next == nullptr || nextClips.loadPack(fs::path(next->soundRoot) / "res" / "s"));
        const std::vector<std::vector<std::string>> played =
            clips.splitPlayed(run.device() / "played");
        const std::vector<std::vector<std::string>> playedNext =
            next != nullptr ? nextClips.splitPlayed(run.device() / "played") : played;
        std::string heard;
        bool calculated = false;
        bool picked = false;
        for (size_t i = 0; i < played.size(); ++i) {
            const auto whole = [](const std::vector<std::string>& prompt) {
                return !prompt.empty() && prompt.back() != "?";
            };
            picked |= next != nullptr && !whole(played[i]);
            const std::vector<std::string>& prompt = picked ? playedNext[i] : played[i];
            for (const std::string& clip : prompt) heard += clip + " ";
            heard += picked ? "(next) | " : "| ";
            EXPECT_TRUE(whole(prompt)) << heard;
            calculated |= !picked && whole(prompt) && prompt.front() == "route_calculated";
        }
        EXPECT_TRUE(calculated) << heard;
    }

    PlatformRun run{builtPrograms()};
};

TEST_F(LanguagesEndToEnd, EachOfferedLanguageShowsItsTextsAndSpeaksItsVoice) {
    std::string failure;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, failure)) << failure;
    const std::vector<PlatformRun::Address> two = run.addresses(2, kWorldSeed);
    ASSERT_EQ(two.size(), 2u);

    // The fresh phone is English; its settings row names plain English.
    const Language english{"en", "English", -1, KELVOR_RUNTIME_ROOT};
    start(toMenu() + pick(english, kFrench));
    expectTextsShown();

    // Each language in turn: its texts, a route in its voice, then the next one picked.
    const Language* const order[] = {&kFrench, &kGerman, &kSpanish};
    for (size_t i = 0; i < std::size(order); ++i) {
        const Language& language = *order[i];
        SCOPED_TRACE(language.code);
        expectPacksHeld(language);
        const bool last = i + 1 == std::size(order);
        start(toMenu() + routeAndBack(two) + (last ? "0 quit\n" : pick(language, *order[i + 1])));
        expectTextsShown();
        expectVoiceHeard(language, last ? nullptr : order[i + 1]);
    }

    // Spanish without its text pack: the texts are still there, the voice is still Spanish; the
    // way back to English is picked from there.
    {
        SCOPED_TRACE("es without its texts");
        ASSERT_TRUE(fs::remove(run.root() / "res" / "text_es.bin"));
        start(toMenu() + routeAndBack(two) + pick(kSpanish, kEnglishUk));
        expectTextsShown();
        expectVoiceHeard(kSpanish, &kEnglishUk);
    }

    // English (UK): English texts and the English voice again.
    SCOPED_TRACE("enuk");
    expectPacksHeld(kEnglishUk);
    start(toMenu() + routeAndBack(two) + "0 quit\n");
    expectTextsShown();
    expectVoiceHeard(kEnglishUk);
}

}  // namespace
}  // namespace kelvor
