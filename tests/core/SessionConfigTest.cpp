/*
 * Checks the values a session starts with and how they change through its setters, using
 * configurations and drawing services made in the test. A SessionConfig is built from a
 * CustomizationDefaults, so the language test applies its items to the configuration first. Fonts
 * exist only after createFonts, which also settles the reorder mode from the two language
 * directions. Server parameters are handed over as parallel arrays and looked up by id, with a
 * placeholder text where there is no value.
 */
#include "core/SessionConfig.h"

#include "core/CustomizationDefaults.h"
#include "foundation/ByteStream.h"
#include "tests/core/ItemWriter.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

// Gives a null string its own text, so that a failed comparison tells null from empty. The
// converted characters are copied into the result before the temporary that holds them ends.
std::string text(const String& s) { return s.isNull() ? "<null>" : s.toMultiByte().get(); }

// A configuration whose user-interface and voice languages (items 22 and 23) are given.
void setLanguages(CustomizationDefaults& config, const char* ui, const char* voice) {
    ItemWriter w;
    w.int32(22).str(ui).int32(23).str(voice);
    const std::vector<uint8_t> bytes = w.bytes();
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The loop reads the item number and applyCustomizationItem reads the value behind it. It must
    // consume exactly that value, or the next number read would not be 23.
    for (int32_t i = 0; i < 2; ++i) {
        int32_t item = 0;
        ASSERT_EQ(stream.readInt(item), ByteStream::kOk);
        ASSERT_TRUE(config.applyCustomizationItem(item, stream));
    }
}

TEST(SessionConfigTest, InitialValues) {
    const CustomizationDefaults config;
    const SessionConfig session(config);
    EXPECT_TRUE(session.numbersWhole());
    EXPECT_EQ(session.routeUpdateIntervalMs(), 600000u);
    EXPECT_EQ(text(session.applicationName()), "Kelvor Navigator");
    // The title is empty but not null, two states that the text comparison alone would have to
    // tell apart.
    EXPECT_FALSE(session.defaultTitle().isNull());
    EXPECT_EQ(session.defaultTitle().length(), 0);
    EXPECT_EQ(session.clipMicrosPerByte(), 0);
    EXPECT_EQ(session.clipFixedMicros(), 0);
    EXPECT_EQ(session.reorderMode(), 0);
    EXPECT_EQ(session.font(0), nullptr);
    // An index just past the end gives null, like a font not yet made, instead of reading outside
    // the array.
    EXPECT_EQ(session.font(SessionConfig::kFontCount), nullptr);
}

// An empty voice language takes over the user-interface language and with it the direction. The
// reorder mode 2 survives createFonts if either language runs right to left, as with "de" and
// "ar". With "enus" and "fr" both run left to right, and it drops to 0.
TEST(SessionConfigTest, LanguagesAndTheirDirections) {
    const struct {
        const char* ui;
        const char* voice;
        const char* expectedVoice;
        bool uiLeftToRight;
        bool secondLeftToRight;
        int32_t modeAfterFonts;  // the reorder mode 2 set before the fonts are made
    } cases[] = {
        {"he", "fr", "fr", false, true, 2}, {"enus", "fr", "fr", true, true, 0},
        {"de", "ar", "ar", true, false, 2}, {"ar", "", "ar", false, false, 2},
        {"u2", "", "u2", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ui) + "/" + c.voice);
        CustomizationDefaults config;
        setLanguages(config, c.ui, c.voice);
        SessionConfig session(config);
        EXPECT_EQ(text(session.uiLanguage()), c.ui);
        EXPECT_EQ(text(session.voiceLanguage()), c.expectedVoice);
        EXPECT_EQ(session.uiLeftToRight(), c.uiLeftToRight);
        EXPECT_EQ(session.secondLeftToRight(), c.secondLeftToRight);
        session.setReorderMode(2);
        FakeDrawingServices services;
        session.createFonts(services);
        EXPECT_EQ(session.reorderMode(), c.modeAfterFonts);
    }
}

// The requests are compared as one list, so an extra, missing or reordered font fails the test
// even if every kept font looks right.
TEST(SessionConfigTest, FontsAreCreatedWithTheirStylesAndSizesInOrder) {
    const CustomizationDefaults config;
    SessionConfig session(config);
    FakeSysServices services;
    session.createFonts(services);
    constexpr int32_t kBold = Font::kBold;
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {0, 8}, {0, 0}, {0, 16}, {0, 36}, {kBold, 8}, {kBold, 0}, {kBold, 16}, {0, 36}, {kBold, 0},
    };
    std::vector<std::pair<int32_t, int32_t>> asked;
    for (const FakeDrawingServices::FontRequest& request : services.fontRequests) {
        asked.emplace_back(request.style, request.sizeCode);
    }
    EXPECT_EQ(asked, expected);
    // Each kept font is the one made for its place.
    for (int32_t i = 0; i <= SessionConfig::kFontCount; ++i) {
        // The index kFontCount stands for the further font, which is kept outside the numbered
        // ones but was requested after them, so its expected entry follows theirs.
        const Font* font = i < SessionConfig::kFontCount ? session.font(i) : session.furtherFont();
        ASSERT_NE(font, nullptr) << i;
        EXPECT_EQ(std::make_pair(font->getStyle(), font->getSize()), expected[i]) << i;
    }
}

// Having a parameter and having a value for it are separate questions. Ids 7 and 9 count as
// present, yet reading them gives the placeholder, as one value is null and the other lies beyond
// the shorter array.
TEST(SessionConfigTest, ServerParameters) {
    const CustomizationDefaults config;
    SessionConfig session(config);
    EXPECT_EQ(text(session.getServerParam(42)), "*** Server param 42 ***");

    CountedArray<int16_t> ids(5);
    CountedArray<String> values(4);
    ids[0] = 14;
    values[0] = String("2");
    ids[1] = 7;                             // a null value
    // Ids are signed 16-bit numbers, so 40000 arrives as 40000 - 65536 = -25536. The lookup does
    // not convert: asking for 40000 finds nothing, and asking for -25536 finds "wide".
    ids[2] = static_cast<int16_t>(-25536);  // sent as 40000
    values[2] = String("wide");
    ids[3] = 14;  // a second 14: the first one counts
    values[3] = String("3");
    ids[4] = 9;  // beyond the values
    session.setServerParams(std::move(ids), std::move(values));

    const struct {
        int32_t id;
        bool has;
        const char* value;
    } cases[] = {
        {14, true, "2"},
        {7, true, "*** Server param 7 ***"},
        {9, true, "*** Server param 9 ***"},
        {40000, false, "*** Server param 40000 ***"},
        {-25536, true, "wide"},
        {42, false, "*** Server param 42 ***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(session.hasServerParam(c.id), c.has);
        EXPECT_EQ(text(session.getServerParam(c.id)), c.value);
    }
}

}  // namespace
}  // namespace kelvor
