/*
 * Checks the texts TextFormatter makes for the screen: distances, speeds, clock times, compass
 * points, coordinates, wrapped or shortened lines and phone digits. The fixture loads the built
 * English text pack into a TextTable and gives it to one formatter, together with a fake
 * configuration and fake drawing services. Tests change that configuration between calls, so the
 * formatter has to read units, writing direction, reordering and fonts at the call and not once at
 * construction. Widths can be worked out by hand, as the default FixedWidthFont takes 6 pixels a
 * character.
 */
#include "ui/text/TextFormatter.h"

#include "foundation/String.h"
#include "foundation/TextTable.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/FakeUiConfig.h"
#include "tests/support/FixedWidthFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Macros and not constants, because the tests build their texts by joining neighbouring literals,
// which works on literals only.
#define ALEF u"\u05D0"
#define BET u"\u05D1"
#define GIMEL u"\u05D2"

// Turns a null string into a visible marker, so that a comparison tells null from empty: fitLine
// without a font must give "", while an unknown text id must give null.
std::u16string units(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// The English text pack the build makes from resources/texts/en.tsv.
std::vector<uint8_t> englishPack() {
    // The root macro has to expand to a string literal, as it is joined to the path here. A file
    // that cannot be opened gives an empty vector, which SetUp reports.
    std::ifstream in(KELVOR_RUNTIME_ROOT "/res/text_en.bin", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

class TextFormatterTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> pack = englishPack();
        // A fatal failure in SetUp keeps the test body from running, so a missing pack shows up
        // here and not as a row of wrong texts.
        ASSERT_FALSE(pack.empty());
        ASSERT_EQ(texts.load(pack.data(), static_cast<int32_t>(pack.size())), TextTable::kOk);
    }

    TextTable texts;
    FakeUiConfig config;
    FakeDrawingServices services;
    // Declared last because it is built from the three members above; members are constructed in
    // this order and destroyed in reverse.
    TextFormatter formatter{&texts, config, services};
};

TEST_F(TextFormatterTest, Distances) {
    // Short distances round to tens: 989 m gives 990 m, and 804 m, about 879 yards, gives 880 yd.
    // One decimal is kept up to 100.0, then whole units are cut, not rounded: INT_MAX metres are
    // 2147483.6 km and show 2147483. Unit mode 0 leaves the unit out, 1 spells it, 2 shortens it;
    // separator 0 puts nothing between number and unit. A negative distance needs isSigned, and
    // INT_MIN gives "--" even then, having no positive counterpart in 32 bits.
    const struct {
        bool metric;
        int32_t units;  // the unit system of the settings
        int32_t metres;
        int32_t unitMode;
        int32_t separator;
        bool isSigned;
        const char16_t* expected;
    } cases[] = {
        {true, 0, 989, 2, ' ', false, u"990 m"},
        {true, 0, 990, 2, ' ', false, u"1.0 km"},
        {true, 0, 99999, 2, ' ', false, u"100.0 km"},
        {true, 0, 100000, 2, ' ', false, u"100 km"},
        {true, 0, 0, 2, ' ', false, u"0 m"},
        {true, 0, -5, 2, ' ', false, u"--"},
        {true, 0, -5, 2, ' ', true, u"-10 m"},
        {true, 0, -1500, 2, ' ', true, u"-1.5 km"},
        {true, 0, INT_MIN, 2, ' ', true, u"--"},
        {true, 0, INT_MAX, 2, ' ', false, u"2147483 km"},
        {true, 0, 989, 1, ' ', false, u"990 metres"},
        {true, 0, 990, 1, 0, false, u"1.0kilometres"},
        {true, 0, 990, 0, ' ', false, u"1.0"},
        {false, 1, 804, 2, ' ', false, u"880 yd"},
        {false, 1, 805, 2, ' ', false, u"0.5 mi"},
        {false, 1, 160934, 2, ' ', false, u"100.0 mi"},
        {false, 1, 160935, 2, ' ', false, u"100 mi"},
        {false, 1, 804, 1, ' ', false, u"880 yards"},
        {false, 1, -5, 2, ' ', false, u"--"},
        {false, 1, INT_MIN, 2, ' ', true, u"--"},
        {false, 1, INT_MAX, 2, ' ', false, u"1334384 mi"},
        {false, 3, 100, 2, ' ', false, u"330 ft"},
        {false, 3, 161, 2, ' ', false, u"0.1 mi"},
        {false, 3, 100, 1, ' ', true, u"330 feet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.metres) + (c.metric ? " m metric" : " m imperial") +
                     ", unit mode " + std::to_string(c.unitMode));
        // Matters to the imperial rows, where the same 100 m would be yards under setting 1 and is
        // 330 ft under setting 3.
        config.units = c.units;
        EXPECT_EQ(units(formatDistanceText(formatter, c.metric, c.metres, c.unitMode, c.separator,
                                           c.isSigned)),
                  c.expected);
    }
    // The unit follows the number's own switch to kilometres.
    EXPECT_EQ(units(formatter.metricUnitText(989, 2)), u"m");
    EXPECT_EQ(units(formatter.metricUnitText(990, 2)), u"km");
}

TEST_F(TextFormatterTest, SpeedsClockAndCompass) {
    // Speeds are cut to whole units: 11 m/s is 39.6 km/h and 24.6 mph, shown as 39 and 24.
    EXPECT_EQ(units(formatter.formatSpeedKmh(11, ' ')), u"39 km/h");
    EXPECT_EQ(units(formatter.formatSpeedMph(11, ' ')), u"24 mph");
    EXPECT_EQ(units(formatter.formatSpeedKmh(11, 0)), u"39km/h");
    EXPECT_EQ(units(formatter.formatSpeedMph(-1, ' ')), u"--");
    // From tenths: 11.5 m/s is 41.4 km/h and 25.6 mph, not the whole metres' 39 and 24.
    EXPECT_EQ(units(formatter.formatSpeedKmhTenths(115, ' ')), u"41 km/h");
    EXPECT_EQ(units(formatter.formatSpeedMphTenths(115, ' ')), u"25 mph");
    EXPECT_EQ(units(formatter.formatSpeedKmhTenths(-1, ' ')), u"--");

    // 3725 seconds are 1 h 2 min 5 s. 90000 seconds are 25 hours, which modulo24 folds to 01:00;
    // without it the hours run on and may take three digits, as 360000 seconds do.
    const struct {
        int32_t seconds;
        bool modulo24;
        int32_t mode;
        const char16_t* expected;
    } clocks[] = {
        {3725, false, 0, u"01:02"}, {3725, false, 1, u"01:02:05"}, {3725, false, 2, u"01:02 h"},
        {90000, true, 0, u"01:00"}, {90000, false, 0, u"25:00"},   {0, false, 1, u"00:00:00"},
        {-1, false, 0, u"--:--"},   {360000, false, 0, u"100:00"},
    };
    for (const auto& c : clocks) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(units(formatter.formatClockTime(c.seconds, c.modulo24, c.mode)), c.expected);
    }

    // Each point owns 45 whole degrees, and the rows stand at the borders: north runs from 339
    // through 0 to 23, north-east from 24 to 68, east from 69.
    const struct {
        int32_t degrees;
        const char16_t* expected;
    } headings[] = {{23, u"north"},       {24, u"north-east"}, {68, u"north-east"},  {69, u"east"},
                    {158, u"south-east"}, {203, u"south"},     {248, u"south-west"}, {293, u"west"},
                    {338, u"north-west"}, {339, u"north"},     {-5, u"north"}};
    for (const auto& c : headings) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(units(formatter.compassPointText(c.degrees)), c.expected);
    }
}

TEST_F(TextFormatterTest, Coordinates) {
    const CoordinateFormatter& base = formatter;
    // Values are millionths of a degree: 48117300 is 48 degrees, 0.1173 x 60 gives 7 minutes, and
    // the remaining 0.038 x 60 gives 2 seconds, cut and not rounded. The sign shows only in the
    // letter, and latitude 0 counts as S. Right to left, the number groups are put in reverse
    // while the letter stays last.
    const struct {
        int32_t value;
        int32_t kind;
        bool leftToRight;
        const char16_t* expected;
    } cases[] = {
        {48117300, CoordinateFormatter::kLatitude, true, u"48 07'02\" N"},
        {0, CoordinateFormatter::kLatitude, true, u"0 00'00\" S"},
        {-122500000, CoordinateFormatter::kLongitude, true, u"122 30'00\" W"},
        {1, CoordinateFormatter::kLongitude, true, u"0 00'00\" E"},
        {48117300, CoordinateFormatter::kLatitude, false, u"\"02'07 48 N"},
        {INT_MIN, CoordinateFormatter::kLatitude, true, u"--"},
        {INT_MIN + 1, CoordinateFormatter::kLongitude, true, u"2147 29'01\" W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        config.leftToRight = c.leftToRight;
        EXPECT_EQ(units(base.formatCoordinate(c.value, c.kind)), c.expected);
    }
}

TEST_F(TextFormatterTest, DisplayOrderAndWrapping) {
    config.reorder = 2;
    const SharedString stored(ALEF BET u" (x)");
    EXPECT_EQ(units(formatter.toDisplayOrder(stored)), u"(x) " BET ALEF);
    EXPECT_EQ(units(formatter.displayText(stored)), u"(x) " BET ALEF);
    // The reordering must work on a copy, since the stored text is what later layouts start from.
    EXPECT_EQ(units(stored), ALEF BET u" (x)");
    EXPECT_EQ(units(formatter.textById(552)), u"north");
    // An unknown id gives null, not an empty text.
    EXPECT_TRUE(formatter.textById(99999).isNull());

    FixedWidthFont font;
    // Each line reordered on its own, the stored text untouched.
    const SharedString text(ALEF BET GIMEL u" " GIMEL BET u" abc,def");
    // 24 pixels hold 4 characters, so one letter and the three dots fill the line; in display
    // order the dots come first.
    const auto wrapped = formatter.wrapNewText(text, &font, 0, 24);
    ASSERT_EQ(wrapped->lineCount(), 1);  // a limit below 1 counts as 1
    EXPECT_EQ(units(wrapped->getText(true)), u"..." ALEF);
    EXPECT_EQ(units(text), ALEF BET GIMEL u" " GIMEL BET u" abc,def");
    const auto lines = formatter.wrapNewText(text, &font, 5, 24);
    // The limit of 5 is not reached: the text breaks at its spaces and after the comma, and the
    // spaces at the breaks are dropped.
    ASSERT_EQ(lines->lineCount(), 4);
    ASSERT_TRUE(lines->rewind());
    EXPECT_EQ(units(lines->nextLineText()), GIMEL BET ALEF);
    EXPECT_EQ(units(lines->nextLineText()), BET GIMEL);
    EXPECT_EQ(units(lines->nextLineText()), u"abc,");
    EXPECT_EQ(units(lines->nextLineText()), u"def");
    // wrapText reorders only when asked, laying out the stored text again.
    EXPECT_EQ(formatter.wrapText(*lines, &font, 5, 24, false), 4);
    EXPECT_EQ(units(lines->getText(true)), ALEF BET GIMEL);

    // 36 pixels hold exactly the 6 characters of "north-", so the break falls after the text's own
    // hyphen and none is added.
    const auto byId = formatter.wrapTextById(553, &font, 3, 36);
    ASSERT_TRUE(byId->rewind());
    EXPECT_EQ(units(byId->nextLineText()), u"north-");
    EXPECT_EQ(units(byId->nextLineText()), u"east");

    // One line, in the order given.
    config.reorder = 0;
    EXPECT_EQ(units(formatter.fitLine(SharedString(u"short"), &font, 60)), u"short");
    const SharedString title(u"a title too long");
    // 60 pixels hold 10 characters: 7 of the title and the three dots.
    EXPECT_EQ(units(formatter.fitLine(title, &font, 60)), u"a title...");
    EXPECT_EQ(units(title), u"a title too long");
    EXPECT_EQ(units(formatter.fitLine(title, nullptr, 60)), u"");
}

TEST_F(TextFormatterTest, WholeTextsAndTheFontThatHoldsThemWhole) {
    FixedWidthFont font;  // 6 pixels a character
    const struct {
        const char16_t* text;
        int32_t lines;
        int32_t width;
        bool whole;
    } cases[] = {
        {u"", 1, 60, true},
        {u"short", 1, 60, true},
        {u"a title too long", 1, 60, false},  // "..." on its one line
        {u"a title too long", 2, 60, true},   // "a title " / "too long"
        {u"a title too long", 0, 60, false},  // below 1 counts as 1
        {u"abcdefghijklmn", 2, 60, false},    // a word cut with a hyphen
        {u"a title too long", 2, 0, false},   // no room at all
    };
    for (const auto& c : cases) {
        // These texts are plain ASCII, so narrowing each 16-bit unit to a char for the trace loses
        // nothing.
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        EXPECT_EQ(formatter.fitsWhole(SharedString(c.text), &font, c.lines, c.width), c.whole);
    }

    // Plain fonts 10, 12 and 14 high, 4, 6 and 8 pixels a character; bold ones 10 and 12
    // high, 3 and 6 pixels.
    config.fonts[0] = std::make_unique<FixedWidthFont>(10, 4);
    config.fonts[1] = std::make_unique<FixedWidthFont>(12, 6);
    config.fonts[2] = std::make_unique<FixedWidthFont>(14, 8);
    // The empty slots after each style's fonts must be passed over when a smaller font is looked
    // for.
    config.fonts[3] = nullptr;
    config.fonts[4] = std::make_unique<FixedWidthFont>(10, 3, Font::kBold);
    config.fonts[5] = std::make_unique<FixedWidthFont>(12, 6, Font::kBold);
    config.fonts[6] = nullptr;
    // Fetched only after the slots are refilled, so that the pointers are those of the new fonts.
    Font* plain14 = config.font(2);
    Font* bold12 = config.font(5);
    const SharedString title(u"a title too long");  // 16 characters
    // The title needs 16 x 8 = 128, 16 x 6 = 96 or 16 x 4 = 64 pixels in the plain fonts, and a
    // width that matches exactly counts as fitting. At 40 pixels even the smallest font cuts it,
    // so shrinking gains nothing and the given font comes back. The bold case goes from 96 to 16 x
    // 3 = 48 and must not land on a plain font.
    const struct {
        const char* name;
        Font* font;
        int32_t width;
        Font* expected;
    } fonts[] = {
        {"fits as it is", plain14, 128, plain14},
        {"one step down", plain14, 96, config.font(1)},
        {"two steps down", plain14, 64, config.font(0)},
        {"cut in every size keeps its own", plain14, 40, plain14},
        {"the bold font steps to the bold one", bold12, 48, config.font(4)},
    };
    for (const auto& c : fonts) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatter.fittingFont(title, c.font, 1, c.width), c.expected);
    }
    // Null marks the end of the steps down.
    EXPECT_EQ(formatter.smallerFont(config.font(0)), nullptr);
    EXPECT_EQ(formatter.fittingFont(title, nullptr, 1, 60), nullptr);
}

TEST_F(TextFormatterTest, PhoneDigitsAndTextWidth) {
    // Digits, the plus and the star stay; spaces, brackets, the hyphen and the hash go.
    EXPECT_EQ(units(TextFormatter::phoneDigits(SharedString(u"+1 (555) 123-45*6#"))),
              u"+155512345*6");
    EXPECT_EQ(units(TextFormatter::phoneDigits(SharedString(u"none"))), u"");
    FixedWidthFont font;
    EXPECT_EQ(textWidth(&font, SharedString(u"abc")), 18);
    EXPECT_EQ(textWidth(&font, SharedString(u"")), 0);
    // A null string and a missing font both measure 0, so callers need no check of their own.
    EXPECT_EQ(textWidth(&font, SharedString()), 0);
    EXPECT_EQ(textWidth(nullptr, SharedString(u"abc")), 0);
}

}  // namespace
}  // namespace kelvor
