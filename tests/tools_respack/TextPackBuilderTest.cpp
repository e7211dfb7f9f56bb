/*
 * Builds text packs from lines of an id, a tab and a text, and reads them back through TextTable,
 * which also fills in the tags. Small sources written in the tests cover the pack's layout, the
 * escapes and the refusals. The tests with a parameter load the finished pack of each language
 * from the runtime tree instead and check that the texts hold their tags, each at most once.
 */
#include "tools/respack/TextPackBuilder.h"

#include "foundation/TextTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvor {
namespace {

std::u16string text(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// The pack's words are big-endian. Each byte is widened to unsigned before the shift, so a first
// byte of 0x80 or more does not run into the sign bit of an int.
uint32_t word(const std::vector<uint8_t>& bytes, size_t at) {
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

TEST(TextPackBuilderTest, BuildsAPackThatTheTextTableReadsBack) {
    // The literal is split after \x9F because the following e would otherwise be read as another
    // hex digit. The source also has a blank line, a CR LF line end and a last line with neither
    // text nor newline.
    const std::string source =
        "# comment line\n"
        "0\tOK\n"
        "\n"
        "2\tTwo lines:\\nsecond\\tand a tab, a backslash \\\\ here\r\n"
        "3\tOK\n"
        "5\tStra\xC3\x9F"
        "e \xE2\x86\x92 <target>\n"
        "6\t";
    TextPackBuilder builder;
    ASSERT_EQ(builder.addSource(source), TextPackBuilder::kOk) << builder.error();
    // The 7 is the free header word; that the pack also has seven texts, ids 0 to 6, is a
    // coincidence.
    const std::vector<uint8_t> pack = builder.build(7);
    TextTable table;
    ASSERT_EQ(table.load(pack.data(), static_cast<int32_t>(pack.size())), TextTable::kOk);

    EXPECT_EQ(table.headerWord(), 7);
    ASSERT_EQ(table.textCount(), 7);
    const std::u16string expected[] = {
        u"OK", u"", u"Two lines:\nsecond\tand a tab, a backslash \\ here",
        u"OK", u"", u"Straße → <target>",
        u"",
    };
    for (int32_t id = 0; id < 7; ++id) {
        EXPECT_EQ(text(table.readText(id)), expected[id]) << "id " << id;
    }
    // Id 7 is the first one past the highest given id, so it is null, unlike the ids 1 and 4 in
    // the gaps.
    EXPECT_EQ(text(table.readText(7)), u"<null>");
    EXPECT_EQ(text(table.getTextWithTag(5, "<target>", String("A1"))), u"Straße → A1");
    // Equal texts share one entry: ids 0 and 3, and the ids without a line (1, 4) with id 6.
    EXPECT_EQ(word(pack, 8 + 4 * 0), word(pack, 8 + 4 * 3));
    // The header word and the text count take 8 bytes, then follows one 4-byte word for each id,
    // so the word of id 4 is at 8 + 4 * 4 = 24. Equal words mean that both ids use the same stored
    // text.
    EXPECT_EQ(word(pack, 8 + 4 * 1), word(pack, 8 + 4 * 4));
    EXPECT_EQ(word(pack, 8 + 4 * 1), word(pack, 8 + 4 * 6));
    EXPECT_NE(word(pack, 8 + 4 * 0), word(pack, 8 + 4 * 2));
}

TEST(TextPackBuilderTest, EmptySourceGivesAnEmptyPack) {
    TextPackBuilder builder;
    ASSERT_EQ(builder.addSource("# nothing\n\n"), TextPackBuilder::kOk);
    const std::vector<uint8_t> pack = builder.build();
    // Two zero words: the header word, which is 0 when build gets no argument, and a text count of
    // 0.
    EXPECT_EQ(pack, std::vector<uint8_t>({0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(TextPackBuilderTest, RefusesBadLinesWithTheirLineNumber) {
    const struct {
        const char* name;
        std::string source;
        int32_t code;
        const char* errorStart;
    } cases[] = {
        {"no tab", "1\tok\n2 spaces\n", TextPackBuilder::kErrSyntax, "line 2:"},
        {"id not a number", "x1\tok\n", TextPackBuilder::kErrSyntax, "line 1:"},
        {"negative id", "-1\tok\n", TextPackBuilder::kErrSyntax, "line 1:"},
        {"id above the highest", "65536\tok\n", TextPackBuilder::kErrSyntax, "line 1:"},
        {"id given twice", "4\ta\n\n4\tb\n", TextPackBuilder::kErrDuplicate, "line 3:"},
        {"unknown escape", "1\ta\\qb\n", TextPackBuilder::kErrSyntax, "line 1:"},
        {"backslash at the end", "1\tab\\\n", TextPackBuilder::kErrSyntax, "line 1:"},
        {"4-byte sequence", "1\t\xF0\x9F\x98\x80\n", TextPackBuilder::kErrText, "line 1:"},
        {"malformed UTF-8", "1\t\xC3(\n", TextPackBuilder::kErrText, "line 1:"},
        {"text of 65536 bytes", "1\t" + std::string(65536, 'a') + "\n", TextPackBuilder::kErrText,
         "line 1:"},
    };
    for (const auto& c : cases) {
        TextPackBuilder builder;
        EXPECT_EQ(builder.addSource(c.source), c.code) << c.name;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the message begins with the line number.
        EXPECT_EQ(builder.error().rfind(c.errorStart, 0), 0u) << c.name << ": " << builder.error();
    }
    TextPackBuilder longest;
    // The highest id and the longest text are both still accepted, the counterpart to the two
    // cases with 65536 above.
    EXPECT_EQ(longest.addText(65535, std::string(65535, 'a')), TextPackBuilder::kOk);
}

// The search for doubled tags tries only the tags in this list, so a tag that is new in the texts
// has to be added here as well.
const char* const kTags[] = {
    "<app_name>", "<minutes>",  "<update-time>", "<sender>",       "<LOCATION>",
    "<DISTANCE>", "<target>",   "<MIDLET_NAME>", "<ADDRS_FOUND>",  "<language>",
    "<region>",   "<coord>",    "<avoid>",       "<TRANZ_ID>",     "<rms_id_num>",
    "<imei_num>", "<imsi_num>", "<version_num>", "<resource_num>",
};

// Each language's pack that the build lays in the runtime tree.
class LanguagePackTest : public testing::TestWithParam<const char*> {
protected:
    // The parameter is the language code, so "fr" loads res/text_fr.bin. If the file is missing or
    // does not load, the test body does not run.
    void SetUp() override {
        const std::string path =
            std::string(KELVOR_RUNTIME_ROOT "/res/text_") + GetParam() + ".bin";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "the build lays " << path;
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        ASSERT_EQ(table.load(bytes.data(), static_cast<int32_t>(bytes.size())), TextTable::kOk);
    }

    TextTable table;
};

// Each text that a caller fills in holds the tag that the caller replaces.
TEST_P(LanguagePackTest, TextsHoldTheTagsTheirCallersReplace) {
    // The ids are the same in each language, so a translation that loses or misspells a tag fails
    // for that language alone.
    const struct {
        const char* tag;
        std::vector<int32_t> ids;
    } uses[] = {
        {"<app_name>", {8,  9,  10, 13, 14, 15, 16, 18, 23, 25, 29, 31, 32, 33,  36, 37,
                        39, 44, 48, 54, 55, 57, 67, 68, 85, 86, 88, 93, 96, 115, 604}},
        {"<MIDLET_NAME>", {62}},
        {"<LOCATION>", {63}},
        {"<DISTANCE>", {70}},
        {"<sender>", {97}},
        {"<avoid>", {131}},
        {"<language>", {157}},
        {"<ADDRS_FOUND>", {163}},
        {"<imei_num>", {236}},
        {"<region>", {240}},
        {"<version_num>", {281}},
        {"<resource_num>", {283}},
        {"<rms_id_num>", {284}},
        {"<imsi_num>", {285}},
        {"<update-time>", {307}},
        {"<minutes>", {329, 345}},
        {"<coord>", {560, 561, 562, 563}},
        {"<target>", {584, 591}},
    };
    for (const auto& use : uses) {
        for (int32_t id : use.ids) {
            // The tag is replaced with a # and the result searched for it, which shows that the
            // replacement itself works on the text. It relies on these texts having no # of their
            // own.
            const String replaced = table.getTextWithTag(id, use.tag, String("#"));
            ASSERT_FALSE(replaced.isNull()) << "text " << id;
            EXPECT_GE(replaced.indexOfChar(u'#'), 0) << "text " << id << " lacks " << use.tag;
        }
    }
    // Shown both with and without the name filled in, so it holds no tag.
    EXPECT_LT(table.getText(28).indexOfChar(u'<'), 0);
}

// A replacement fills only the first occurrence of a tag, so no text holds one twice.
TEST_P(LanguagePackTest, NoTextHoldsATagTwice) {
    // Ensures that the loop has texts to look at; the table of tags above goes up to id 604.
    ASSERT_GT(table.textCount(), 600);
    for (int32_t id = 0; id < table.textCount(); ++id) {
        const String original = table.getText(id);
        for (const char* tag : kTags) {
            // Removing the tag a second time must change nothing. "<region> or <region>" would
            // become " or <region>" and then " or ", which differ, while a text with one tag or
            // none stays the same in the second pass.
            const String once = TextTable::replaceTagInString(original, tag, String(""));
            const String twice = TextTable::replaceTagInString(once, tag, String(""));
            EXPECT_TRUE(once.equals(twice)) << "text " << id << " holds " << tag << " twice";
        }
    }
    // A missing line reads as an empty text and not as an error, so a length above 0 is what shows
    // that these ids have one.
    for (int32_t id : {65, 372, 373, 374, 375, 376, 377}) {
        EXPECT_GT(table.getText(id).length(), 0) << "text " << id;
    }
}

// The language code becomes the end of the test name in place of a running number, so a failure
// names its language. A code added here needs its pack in the runtime tree.
INSTANTIATE_TEST_SUITE_P(Languages, LanguagePackTest, testing::Values("en", "fr", "de", "es"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

}  // namespace
}  // namespace kelvor
