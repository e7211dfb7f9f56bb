// In each language the prompts and the screens name the same things with the same words: the
// kind of route, the notices, the traffic alert and the arrival that the voice speaks are those
// of the texts the screens show beside them.
#include "tools/respack/SourceRows.h"
#include "tools/respack/TextPackBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// A file that does not open gives an empty string and no error here; the lookups in the test then
// fail on the missing ids and names. Binary mode keeps the UTF-8 bytes and line ends as they are.
std::string sourceText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Letter case does not matter where a word begins a sentence on the screen.
std::string lowered(std::string text) {
    // Only the ASCII letters change. The bytes of a UTF-8 sequence are all above 0x7F and pass
    // through untouched, so an accented letter has to have the same case in the text, the clip and
    // the table of the test.
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// What one language shows and speaks, read from the sources rather than from the built packs.
struct Language {
    // Text id to the words on the screen.
    std::map<int32_t, std::string> texts;
    std::map<std::string, std::string> clips;  // clip name: the words it speaks
};

// Reads both sources of a language. The checks are EXPECTs since the function returns a value;
// after a failure it goes on and returns what it could read.
Language load(const std::string& code) {
    Language language;
    TextPackBuilder texts;
    const std::string root = std::string(KELVOR_SOURCE_DIR) + "/resources/";
    EXPECT_EQ(texts.addSource(sourceText(root + "texts/" + code + ".tsv")), TextPackBuilder::kOk)
        << code << ": " << texts.error();
    language.texts = texts.texts();
    std::vector<SourceRows::Row> rows;
    std::string error;
    EXPECT_TRUE(SourceRows::split(sourceText(root + "sounds/" + code + "/clips.tsv"), rows, error))
        << code << ": " << error;
    // The first field is the clip name and the second its words. Shorter rows are passed over, and
    // a clip dropped that way is reported by the test when a case asks for it.
    for (const SourceRows::Row& row : rows) {
        if (row.fields.size() >= 2) language.clips[row.fields[0]] = row.fields[1];
    }
    return language;
}

TEST(SpokenAndShownWordsTest, PromptsSayWhatTheScreensShow) {
    // A row passes if its words occur anywhere in both the text and the clip. Where other words
    // may stand between them there are two rows, as for the French and Spanish 328, and a stem
    // such as "retras" leaves the ending open. Text 328 is checked against two clips because the
    // voice speaks in two parts what the screen shows in one.
    const struct {
        const char* language;
        int32_t text;
        const char* clip;
        const char* words;  // in both, letter case aside
    } cases[] = {
        {"en", 268, "route_shortest", "shortest route"},
        {"en", 138, "notice_recalculating", "recalculating"},
        {"en", 81, "notice_gps_lost", "gps signal"},
        {"en", 196, "notice_alternatives", "alternative routes"},
        {"en", 328, "event_ahead", "traffic event"},
        {"en", 328, "traffic_on_route", "on your route"},
        {"en", 329, "traffic_delay", "delay"},
        {"fr", 268, "route_shortest", "itin\u00e9raire le plus court"},
        {"fr", 138, "notice_recalculating", "recalcul de l'itin\u00e9raire"},
        {"fr", 81, "notice_gps_lost", "signal gps"},
        {"fr", 196, "notice_alternatives", "autres itin\u00e9raires"},
        {"fr", 328, "event_ahead", "incident"},
        {"fr", 328, "event_ahead", "de circulation"},
        {"fr", 328, "traffic_on_route", "sur votre itin\u00e9raire"},
        {"fr", 329, "traffic_delay", "retard"},
        {"fr", 447, "route_avoiding_traffic", "bouchons"},
        {"fr", 581, "dest_reached", "vous \u00eates arriv\u00e9"},
        {"de", 268, "route_shortest", "k\u00fcrzeste route"},
        {"de", 138, "notice_recalculating", "route wird neu berechnet"},
        {"de", 81, "notice_gps_lost", "gps-signal"},
        {"de", 196, "notice_alternatives", "alternativrouten"},
        {"de", 328, "event_ahead", "st\u00f6rung"},
        {"de", 328, "traffic_on_route", "auf ihrer route"},
        {"de", 329, "traffic_delay", "zeitverlust"},
        {"de", 447, "route_avoiding_traffic", "umfahren"},
        {"de", 581, "dest_reached", "ziel erreicht"},
        {"es", 268, "route_shortest", "ruta m\u00e1s corta"},
        {"es", 138, "notice_recalculating", "recalculando la ruta"},
        {"es", 81, "notice_gps_lost", "se\u00f1al gps"},
        {"es", 196, "notice_alternatives", "rutas alternativas"},
        {"es", 328, "event_ahead", "incidencia"},
        {"es", 328, "event_ahead", "de tr\u00e1fico"},
        {"es", 328, "traffic_on_route", "en su ruta"},
        {"es", 329, "traffic_delay", "retras"},
        {"es", 581, "dest_reached", "ha llegado"},
    };
    // Each language is loaded at its first case and kept, so its files are read once for all its
    // rows.
    std::map<std::string, Language> languages;
    for (const auto& c : cases) {
        if (languages.count(c.language) == 0) languages[c.language] = load(c.language);
        const Language& language = languages[c.language];
        const auto text = language.texts.find(c.text);
        const auto clip = language.clips.find(c.clip);
        // These two must stop the test, because the checks below dereference the iterators.
        ASSERT_NE(text, language.texts.end()) << c.language << " text " << c.text;
        ASSERT_NE(clip, language.clips.end()) << c.language << " clip " << c.clip;
        // Only the text is lowered, not the words it is searched for, so the words in the table
        // have to be written in lower case: "Shortest route" there would never be found.
        EXPECT_NE(lowered(text->second).find(c.words), std::string::npos)
            << c.language << " text " << c.text << " \"" << text->second << "\" lacks " << c.words;
        // The clip gets the same search as the text, so rewording only one of the two sources
        // fails here and the message shows the words that no longer match.
        EXPECT_NE(lowered(clip->second).find(c.words), std::string::npos)
            << c.language << " clip " << c.clip << " \"" << clip->second << "\" lacks " << c.words;
    }
}

}  // namespace
}  // namespace kelvor
