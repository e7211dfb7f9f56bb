// The languages a demo phone offers, picked as a user picks them, with the real program: on a
// fresh phone (English) the user goes Menu > Preferences > Settings > Language and picks
// Français; the program fetches the language's packs, asks for a restart and ends on OK. Each
// start after that shows the start question and the menu in the language's words (the script
// waits for them on every screen it passes), and a route planned there is announced in the
// language's voice; the user then picks the next language the same way: Deutsch, Español, and
// English (UK), the way back, which shows and speaks English again. One start of Español runs
// with its text pack deleted: the start fetches it again, and the texts and the voice stay
// Spanish. Nothing is laid by hand: every pack comes from the stand-in server.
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

// What the script waits for and what the start question and the menu show, in one language:
// parts of texts that a screen draws on one line at any size (a word of a text the screen may
// wrap: the plan's "Aucune préférence" stands on two lines).
struct Words {
    const char* startQuestion;
    const char* planRoute;
    const char* enterAddress;
    const char* crossStreet;
    const char* postalCode;
    const char* houseNumber;
    const char* search;
    const char* results;
    const char* noPreferences;
    const char* itinerary;
    const char* chooseWhere;
    const char* calculating;
    const char* routeActive;
    const char* help;
    const char* routeType;
    const char* restart;
    // The start question's parts, its answer keys and the menu's rows.
    std::vector<const char*> shown;
};

const Words kEnglishWords{
    "navigating",
    "Plan route",
    "Enter an address",
    "Cross street",
    "Postal code",
    "House num",
    "Search",
    "Results",
    "No preferences",
    "Itinerary",
    "Choose where",
    "Calculating",
    "A route is active",
    "Help",
    "Route type",
    "restart",
    {"Press OK to start", "navigating", "OK", "Exit", "Plan route", "My position",
     "Points of interest", "Address book", "Inbox", "Preferences"}};
const Words kFrenchWords{
    "Appuyez",
    "Planifier",
    "Saisir une",
    "transversale",
    "Code postal",
    "Num\u00e9ro",
    "Rechercher",
    "R\u00e9sultats",
    "pr\u00e9f\u00e9rence",
    "Feuille de route",
    "Choisissez",
    "Calcul de",
    "Un itin\u00e9raire",
    "Aide",
    "d'itin",
    "Red\u00e9marrez",
    {"Appuyez sur OK", "OK", "Quitter", "Planifier", "Ma position", "Points d'int", "Carnet",
     "Messages re\u00e7us", "Pr\u00e9f\u00e9rences"}};
const Words kGermanWords{"Dr\u00fccken",
                         "Route planen",
                         "Adresse eingeben",
                         "Querstra\u00dfe",
                         "Postleitzahl",
                         "Hausn",
                         "Suchen",
                         "Ergebnisse",
                         "Vorlieben",
                         "Wegbeschreibung",
                         "W\u00e4hlen Sie",
                         "berechnet",
                         "aktiv",
                         "Hilfe",
                         "Routentyp",
                         "starten",
                         {"Dr\u00fccken Sie OK", "OK", "Beenden", "Route planen", "Meine Position",
                          "Sonderziele", "Adressbuch", "Posteingang", "Vorlieben"}};
const Words kSpanishWords{"Pulse",
                          "Planificar",
                          "Introducir una",
                          "transversal",
                          "digo postal",
                          "N\u00famero",
                          "Buscar",
                          "Resultados",
                          "preferencias",
                          "Indicaciones",
                          "Elija",
                          "Calculando",
                          "activa",
                          "Ayuda",
                          "Tipo de ruta",
                          "Reinicie",
                          {"Pulse Aceptar", "Aceptar", "Salir", "Planificar", "Mi posici\u00f3n",
                           "Puntos de inter", "Libreta", "Bandeja", "Preferencias"}};

struct Language {
    const char* code;
    const char* name;  // as the settings row and the language list show it
    int row;           // on the language list, from 0
    // Where the build lays the language's voice (a phone root: res/sound.bin and res/s/).
    std::string soundRoot;
    const Words* words;
};

const Language kEnglishUk{"enuk", "English (UK)", 0, KELVOR_RUNTIME_ROOT, &kEnglishWords};
const Language kFrench{"fr", "Fran\u00e7ais", 1, KELVOR_LANGUAGE_PACKS "/fr", &kFrenchWords};
const Language kGerman{"de", "Deutsch", 2, KELVOR_LANGUAGE_PACKS "/de", &kGermanWords};
const Language kSpanish{"es", "Espa\u00f1ol", 3, KELVOR_LANGUAGE_PACKS "/es", &kSpanishWords};

std::string repeated(const std::string& line, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += line;
    return out;
}

std::string waitFor(const char* text, int ms) {
    return std::string("0 wait-text ") + text + " " + std::to_string(ms) + "\n";
}

// From the start question to the menu.
std::string toMenu(const Words& w) {
    return waitFor(w.startQuestion, 60000) + "0 key F1\n" + waitFor(w.planRoute, 60000);
}

// From the menu: a route to the first address from the second, planned as the main road plans
// it, until guidance names the start point's street; then back to the menu, the route ended.
std::string routeAndBack(const Words& w, const std::vector<PlatformRun::Address>& two) {
    const auto typed = [&](const PlatformRun::Address& a) {
        return waitFor(w.crossStreet, 60000) + "500 shot entry\n0 type " + a.city + "\n" +
               waitFor(a.city.c_str(), 10000) + "0 key DOWN\n" + waitFor(w.postalCode, 10000) +
               "0 type " + a.street + "\n" + waitFor(a.street.c_str(), 10000) + "0 key DOWN\n" +
               waitFor(w.houseNumber, 10000) + "0 key DOWN\n" + waitFor(w.search, 10000) +
               "0 key DOWN\n" + waitFor(w.search, 10000) + "0 type " + a.number + "\n" +
               waitFor(a.number.c_str(), 10000) + "0 key DOWN\n0 key RETURN\n" +
               waitFor(w.results, 60000) + "500 shot results\n0 key RETURN\n";
    };
    return "500 shot menu\n0 key RETURN\n" + waitFor(w.enterAddress, 60000) +
           "500 shot destinations\n0 key RETURN\n" + typed(two[0]) +
           waitFor(w.noPreferences, 60000) + "500 shot plan\n0 key F1\n" +
           waitFor(w.itinerary, 10000) + "0 key UP\n0 key UP\n0 key RETURN\n" +
           waitFor(w.chooseWhere, 60000) + "500 shot from\n0 key DOWN\n0 key RETURN\n" +
           typed(two[1]) + waitFor(w.calculating, 60000) + waitFor(two[1].street.c_str(), 60000) +
           "500 shot guidance\n0 key F1\n0 key UP\n0 key RETURN\n" + waitFor(w.routeActive, 60000) +
           "500 shot end\n0 key F1\n" + waitFor(w.planRoute, 60000) + "500 shot menu-again\n";
}

// From the menu, in the words shown: Preferences (its last row), Settings, the language row
// (showing the current language's name), the language list, the language's row; the restart
// message's OK ends the program.
// Each screen is shot half a second after its text came, by when it takes keys.
std::string pick(const Words& w, const Language& current, const Language& next) {
    const std::string shot = std::string("500 shot ") + next.code + "-";
    return shot + "100\n" + repeated("0 key DOWN\n", 5) + "0 key RETURN\n" +
           waitFor(w.help, 10000) + shot + "8\n0 key RETURN\n" + waitFor(w.routeType, 10000) +
           shot + "settings\n" + repeated("0 key DOWN\n", kPastSettingsEnd) + "0 key UP\n" +
           waitFor(current.name, 10000) + shot + "language-row\n" + "0 key RETURN\n" +
           waitFor("Deutsch", 10000) + shot + "216\n" + repeated("0 key UP\n", kPastLanguagesTop) +
           repeated("0 key DOWN\n", next.row + 1) + shot + "216-picked\n0 key RETURN\n" +
           waitFor(w.restart, 60000) + shot + "restart\n0 key F1\n";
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

    // The start question and the menu were drawn with their texts in the language's words, none
    // of them a missing one.
    void expectTextsShown(const Words& w) {
        const std::vector<PlatformRun::Drawn> drawn =
            PlatformRun::drawnTexts(run.deviceText("log/texts"));
        for (const char* text : w.shown) {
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
    const Language english{"en", "English", -1, KELVOR_RUNTIME_ROOT, &kEnglishWords};
    start(toMenu(kEnglishWords) + pick(kEnglishWords, english, kFrench));
    expectTextsShown(kEnglishWords);

    // Each language in turn: its texts, a route in its voice, then the next one picked.
    const Language* const order[] = {&kFrench, &kGerman, &kSpanish};
    for (size_t i = 0; i < std::size(order); ++i) {
        const Language& language = *order[i];
        const Words& w = *language.words;
        SCOPED_TRACE(language.code);
        expectPacksHeld(language);
        const bool last = i + 1 == std::size(order);
        start(toMenu(w) + routeAndBack(w, two) +
              (last ? "0 quit\n" : pick(w, language, *order[i + 1])));
        expectTextsShown(w);
        expectVoiceHeard(language, last ? nullptr : order[i + 1]);
    }

    // Spanish without its text pack: the start fetches it again with the language's packs, so
    // the Spanish texts are shown and the voice is still Spanish; the way back to English is
    // picked from there.
    {
        SCOPED_TRACE("es without its texts");
        ASSERT_TRUE(fs::remove(run.root() / "res" / "text_es.bin"));
        start(toMenu(kSpanishWords) + routeAndBack(kSpanishWords, two) +
              pick(kSpanishWords, kSpanish, kEnglishUk));
        expectTextsShown(kSpanishWords);
        expectVoiceHeard(kSpanish, &kEnglishUk);
    }

    // English (UK): English texts and the English voice again.
    SCOPED_TRACE("enuk");
    expectPacksHeld(kEnglishUk);
    start(toMenu(kEnglishWords) + routeAndBack(kEnglishWords, two) + "0 quit\n");
    expectTextsShown(kEnglishWords);
    expectVoiceHeard(kEnglishUk);
}

}  // namespace
}  // namespace kelvor
