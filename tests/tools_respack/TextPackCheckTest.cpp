/*
 * Checks that a translation of numbered texts fits its reference: the same ids, no empty text, and
 * the same angle-bracketed tags under each id. compare() takes the reference first and the
 * translation second and returns a code, while error() gives a message that starts with the id at
 * fault.
 */
#include "tools/respack/TextPackCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

const TextPackCheck::Texts kEnglish = {
    {8, "Your session has expired. Please restart <app_name>."},
    {63, "Delete <LOCATION>?"},
    {307, "Traffic updated at <update-time>"},
    {374, "OK"},
};

TEST(TextPackCheckTest, AcceptsATranslationWithEveryIdAndItsTags) {
    // Word order may change between languages: in id 63 the tag moves from the end to the front,
    // and the text must still pass.
    const TextPackCheck::Texts german = {
        {8, "Ihre Sitzung ist abgelaufen. Bitte starten Sie <app_name> neu."},
        {63, "<LOCATION> löschen?"},
        {307, "Verkehr aktualisiert um <update-time>"},
        {374, "OK"},
    };
    TextPackCheck check;
    EXPECT_EQ(check.compare(kEnglish, german), TextPackCheck::kOk) << check.error();
}

TEST(TextPackCheckTest, RefusesAMissingIdAnExtraOneOrChangedTags) {
    const struct {
        const char* name;
        int32_t id;
        const char* text;  // null: the id is left out
        int32_t code;
        const char* errorStart;
    } cases[] = {
        {"id left out", 63, nullptr, TextPackCheck::kErrMissing, "id 63:"},
        {"empty text", 374, "", TextPackCheck::kErrMissing, "id 374:"},
        {"id the reference lacks", 9, "Extra", TextPackCheck::kErrExtra, "id 9:"},
        {"tag dropped", 8, "Sitzung abgelaufen.", TextPackCheck::kErrTags, "id 8:"},
        {"tag translated", 63, "<LIEU> löschen?", TextPackCheck::kErrTags, "id 63:"},
        {"tag's case changed", 63, "<location> löschen?", TextPackCheck::kErrTags, "id 63:"},
        {"tag given twice", 307, "<update-time> <update-time>", TextPackCheck::kErrTags, "id 307:"},
        {"tag added", 374, "OK <app_name>", TextPackCheck::kErrTags, "id 374:"},
    };
    for (const auto& c : cases) {
        // Starting from a full copy of the reference and altering one id ties the expected code to
        // that id alone.
        TextPackCheck::Texts translation = kEnglish;
        if (c.text == nullptr) {
            translation.erase(c.id);
        } else {
            translation[c.id] = c.text;
        }
        TextPackCheck check;
        EXPECT_EQ(check.compare(kEnglish, translation), c.code) << c.name;
        // rfind() limited to position 0 is a prefix test: a message that names the id further on
        // gives npos and fails.
        EXPECT_EQ(check.error().rfind(c.errorStart, 0), 0u) << c.name << ": " << check.error();
    }
}

TEST(TextPackCheckTest, TagsAreAngleBracketedWords) {
    // In "<<minutes>>" the inner bracket opens the tag, giving "<minutes>". Spaces inside, an
    // empty pair or an unclosed bracket give no tag.
    const struct {
        const char* text;
        std::vector<std::string> tags;
    } cases[] = {
        {"<coord> N", {"<coord>"}},
        {"a < b > c", {}},
        {"<<minutes>> and <update-time>", {"<minutes>", "<update-time>"}},
        {"<> <unclosed", {}},
        {"<rms_id_num><ADDRS_FOUND>", {"<rms_id_num>", "<ADDRS_FOUND>"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextPackCheck::tagsOf(c.text), c.tags) << c.text;
    }
}

}  // namespace
}  // namespace kelvor
