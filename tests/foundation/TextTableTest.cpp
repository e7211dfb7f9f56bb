/*
 * Checks TextTable with packs assembled byte by byte: loading, lookup by id, damaged data, tag
 * replacement, suffixes and a fallback table. entry() encodes one text, pack() sets the header
 * word, the count and the offsets before the entries, and load() reads the result. Offsets count
 * from the first byte behind the offset list, and an entry takes four bytes plus its UTF-8 length,
 * which is how the offsets written in the tests come about. A bad index refuses the whole pack,
 * but a bad entry costs only its own text.
 */
#include "foundation/TextTable.h"

#include "foundation/ByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

std::u16string text(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// One entry of a pack: unit count, byte length, bytes.
Bytes entry(int32_t units, const Bytes& utf8) {
    Bytes e(4 + utf8.size());
    // Both numbers are 16 bits wide, high byte first. The unit count comes from the caller and is
    // not checked here. For "Hello" the prefix is 0, 5, 0, 5, and the entry is 9 bytes long.
    e[0] = static_cast<uint8_t>(units >> 8);
    e[1] = static_cast<uint8_t>(units);
    e[2] = static_cast<uint8_t>(utf8.size() >> 8);
    e[3] = static_cast<uint8_t>(utf8.size());
    std::copy(utf8.begin(), utf8.end(), e.begin() + 4);
    return e;
}

Bytes utf8(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A pack with the given header word and count, the offsets as given, then the data bytes.
Bytes pack(uint32_t count, const std::vector<uint32_t>& offsets, const Bytes& data) {
    ByteStream s(64);
    EXPECT_EQ(s.writeInt(0x01020304), 0);
    // The count is written as given, not taken from offsets.size(), so a test can claim more texts
    // than the pack holds.
    EXPECT_EQ(s.writeInt(static_cast<int32_t>(count)), 0);
    for (uint32_t offset : offsets) {
        EXPECT_EQ(s.writeInt(static_cast<int32_t>(offset)), 0);
    }
    EXPECT_EQ(s.write(data.data(), static_cast<int32_t>(data.size())), 0);
    // Copies the bytes out, since the stream's buffer ends with this function.
    return Bytes(s.readPointer(), s.readPointer() + s.available());
}

TEST(TextTableTest, LooksUpTextsByIdWithSharedOffsetsAndNullOutsideTheTable) {
    Bytes data = entry(5, utf8("Hello"));  // offset 0
    // Seven units but 11 bytes: two letters of 2 bytes each, a sign of 3 and four of 1. With the
    // prefix that is 15, so the next entry starts at 9 + 15 = 24. The literal is split to keep the
    // e out of the hex escape.
    const Bytes second = entry(7, utf8("Gr\xC3\xBC\xC3\x9F"
                                       "e \xE2\x82\xAC"));  // offset 9
    data.insert(data.end(), second.begin(), second.end());
    const Bytes empty = entry(0, {});  // offset 24
    data.insert(data.end(), empty.begin(), empty.end());
    // Ids 0 and 2 share offset 0, which the format allows.
    const Bytes bytes = pack(4, {0, 9, 0, 24}, data);

    TextTable table;
    ASSERT_EQ(table.load(bytes.data(), static_cast<int32_t>(bytes.size())), TextTable::kOk);
    EXPECT_EQ(table.headerWord(), 0x01020304);
    EXPECT_EQ(table.textCount(), 4);

    const struct {
        // With four texts, 4 is the first id outside the table. A negative id must be refused
        // before it is used as an index.
        int32_t id;
        std::u16string expected;
    } cases[] = {
        {0, u"Hello"},  {1, u"Grüße €"}, {2, u"Hello"},          {3, u""},
        {4, u"<null>"}, {-1, u"<null>"}, {INT32_MIN, u"<null>"},
    };
    // Looks the texts up through the interface too; without a fallback, getText() and readText()
    // agree.
    const TextSource& source = table;
    for (const auto& c : cases) {
        EXPECT_EQ(text(table.readText(c.id)), c.expected) << "id " << c.id;
        EXPECT_EQ(text(source.getText(c.id)), c.expected) << "id " << c.id;
    }
}

// Entries that point or reach past the pack, or hold bytes the decoder refuses, read as a
// missing text; the other ids of the same pack still read.
TEST(TextTableTest, MalformedEntriesReadAsMissingTexts) {
    // Takes 4 + 2 = 6 bytes, so the damaged entry behind it starts at offset 6.
    const Bytes good = entry(2, utf8("ok"));
    const struct {
        const char* name;
        uint32_t offset;
        // Covers three kinds of damage: an offset outside the data, a prefix or length that
        // reaches past the end, and bytes that do not decode. The four-byte sequence is valid
        // UTF-8, but this decoder refuses it. In the cut sequence the stated length is right and
        // the last character lacks its third byte.
        Bytes bad;  // placed after the good entry
    } cases[] = {
        {"offset past the end", 1000, {}},
        {"offset near 2^32", 0xFFFFFFFFu, {}},
        {"prefix cut at the end", 6, {0x00, 0x02, 0x00}},
        {"length past the end", 6, entry(3, utf8("abc"))},
        {"4-byte sequence", 6, entry(2, {0xF0, 0x9F, 0x98, 0x80})},
        {"stray continuation byte", 6, entry(1, {0x80})},
        {"overlong form", 6, entry(1, {0xC0, 0xAF})},
        {"cut sequence", 6, entry(1, {0xE2, 0x82})},
    };
    for (const auto& c : cases) {
        Bytes data = good;
        data.insert(data.end(), c.bad.begin(), c.bad.end());
        Bytes bytes = pack(2, {0, c.offset}, data);
        if (std::string(c.name) == "length past the end") {
            bytes.pop_back();  // the entry claims one byte more than remains
        }
        TextTable table;
        // Loading still succeeds, because both offsets are present; the damage shows only when the
        // text is read.
        ASSERT_EQ(table.load(bytes.data(), static_cast<int32_t>(bytes.size())), TextTable::kOk);
        EXPECT_EQ(text(table.readText(1)), u"<null>") << c.name;
        EXPECT_EQ(text(table.readText(0)), u"ok") << c.name;
    }
}

// The index must fit into the bytes that are there: a count of 3 needs 12 bytes of offsets, but
// only 8 follow. For a count of 2^30, 4 * 2^30 is 2^32, which wraps to 0 in 32 bits and would pass
// a size check done in that width.
TEST(TextTableTest, PacksWhoseIndexDoesNotFitAreRefusedAndLeaveTheTableEmpty) {
    const Bytes one = pack(1, {0}, entry(1, utf8("a")));
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"no bytes", {}},
        {"header cut", {0, 0, 0, 0, 0, 0, 0}},
        {"count larger than the index", pack(3, {0, 0}, {})},
        {"count near 2^32", pack(0xFFFFFFFFu, {0}, {})},
        {"count of 2^30 (4 x N wraps in 32 bits)", pack(0x40000000u, {0}, entry(1, utf8("a")))},
    };
    for (const auto& c : cases) {
        TextTable table;
        // Loads a good pack first, so the checks below show that a refused one also removes the
        // texts already there.
        ASSERT_EQ(table.load(one.data(), static_cast<int32_t>(one.size())), TextTable::kOk);
        EXPECT_EQ(table.load(c.bytes.data(), static_cast<int32_t>(c.bytes.size())),
                  TextTable::kErrMalformed)
            << c.name;
        EXPECT_EQ(table.textCount(), 0) << c.name;
        EXPECT_EQ(text(table.readText(0)), u"<null>") << c.name;
    }
    // A null pointer is refused even though the length of 8 would be enough for a header.
    TextTable table;
    EXPECT_EQ(table.load(nullptr, 8), TextTable::kErrMalformed);
}

TEST(TextTableTest, LoadingCopiesTheBytes) {
    Bytes bytes = pack(1, {0}, entry(3, utf8("abc")));
    TextTable table;
    ASSERT_EQ(table.load(bytes.data(), static_cast<int32_t>(bytes.size())), TextTable::kOk);
    // Overwrites the caller's bytes after loading. A table that still pointed at them would no
    // longer find "abc".
    bytes.assign(bytes.size(), 0xFF);
    EXPECT_EQ(text(table.readText(0)), u"abc");
}

// Each row runs through both replaceTag() and replaceTagInString(), which must agree. The match is
// exact, including case. In "a <min <minutes>" the search has to go on after the first few units
// matched and then failed. A null value leaves the tag in place, while an empty one removes it, so
// both blanks around it remain.
TEST(TextTableTest, ReplacesTheFirstOccurrenceOfATag) {
    const SharedString five(u"5");
    const struct {
        const char* name;
        std::u16string text;
        const char* tag;
        std::u16string value;  // u"<null>" for a null value
        std::u16string expected;
    } cases[] = {
        {"between words", u"Arrival in <minutes> min", "<minutes>", u"5", u"Arrival in 5 min"},
        {"absent tag", u"Arrival in <minutes> min", "<sender>", u"5", u"Arrival in <minutes> min"},
        {"only the first of two", u"<target> or <target>", "<target>", u"A7", u"A7 or <target>"},
        {"at the start", u"<coord> here", "<coord>", u"N 1", u"N 1 here"},
        {"at the end", u"From <sender>", "<sender>", u"Ann", u"From Ann"},
        {"whole text", u"<avoid>", "<avoid>", u"tolls", u"tolls"},
        {"after a partial match", u"a <min <minutes>", "<minutes>", u"9", u"a <min 9"},
        {"text shorter than the tag", u"<min", "<minutes>", u"9", u"<min"},
        {"empty value removes the tag", u"x <region> y", "<region>", u"", u"x  y"},
        {"null value leaves the text", u"x <region> y", "<region>", u"<null>", u"x <region> y"},
        {"missing tag leaves the text", u"x <region> y", nullptr, u"EU", u"x <region> y"},
        {"empty tag is never found", u"x <region> y", "", u"EU", u"x <region> y"},
        {"case matters", u"x <LOCATION> y", "<location>", u"here", u"x <LOCATION> y"},
        {"non-ASCII around the tag", u"Ä <language> €", "<language>", u"Deutsch", u"Ä Deutsch €"},
    };
    for (const auto& c : cases) {
        const bool nullValue = c.value == u"<null>";
        // Keeps null and empty apart: no value gives a null string, and an empty one is built with
        // length 0.
        const SharedString value =
            nullValue ? SharedString()
                      : (c.value.empty() ? SharedString(0) : SharedString(c.value.c_str()));
        const String stringValue = nullValue ? String() : String(c.value.c_str());
        EXPECT_EQ(text(TextTable::replaceTag(SharedString(c.text.c_str()), c.tag, value)),
                  c.expected)
            << c.name;
        EXPECT_EQ(text(TextTable::replaceTagInString(String(c.text.c_str()), c.tag, stringValue)),
                  c.expected)
            << c.name;
    }
}

// Every tag the system passes is found and replaced the same way.
TEST(TextTableTest, ReplacesEveryPlaceholderTagTheSystemPasses) {
    // The tags mix upper and lower case, hyphens and underscores, none of which may get special
    // treatment.
    const char* const tags[] = {
        "<app_name>", "<minutes>",  "<update-time>", "<sender>",       "<LOCATION>",
        "<DISTANCE>", "<target>",   "<MIDLET_NAME>", "<ADDRS_FOUND>",  "<language>",
        "<region>",   "<coord>",    "<avoid>",       "<TRANZ_ID>",     "<rms_id_num>",
        "<imei_num>", "<imsi_num>", "<version_num>", "<resource_num>",
    };
    for (const char* tag : tags) {
        // Builds "Before ", the tag and " after", so the tag has text on both sides.
        const String source = String(String("Before "), tag).append(" after");
        EXPECT_EQ(text(TextTable::replaceTagInString(source, tag, String("V"))), u"Before V after")
            << tag;
    }
}

TEST(TextTableTest, TextsWithATagOrASuffixFromThePack) {
    // Takes 4 + 6 = 10 bytes, which is the offset of the second text.
    Bytes data = entry(6, utf8("Go now"));                        // 0: six units
    const Bytes tagged = entry(19, utf8("Wait <minutes> min."));  // 1, offset 10
    data.insert(data.end(), tagged.begin(), tagged.end());
    const Bytes bytes = pack(2, {0, 10}, data);
    TextTable table;
    ASSERT_EQ(table.load(bytes.data(), static_cast<int32_t>(bytes.size())), TextTable::kOk);

    const SharedString suffixed = table.readTextWithSuffix(0, String(u"!?"));
    // Six units plus two: the joined text has no spare unit between or behind the parts.
    EXPECT_EQ(suffixed.length(), 8);
    EXPECT_EQ(text(suffixed), u"Go now!?");
    EXPECT_EQ(text(table.readTextWithSuffix(0, String())), u"Go now");
    EXPECT_EQ(text(table.readTextWithSuffix(0, String(u""))), u"Go now");
    // Id 2 is outside the pack. The missing text stays null and does not turn into the bare
    // suffix.
    EXPECT_EQ(text(table.readTextWithSuffix(2, String(u"!?"))), u"<null>");

    EXPECT_EQ(text(table.readTextWithTag(1, "<minutes>", SharedString(u"12"))), u"Wait 12 min.");
    // With a null value the text comes back with its tag, as it does with a null tag below.
    EXPECT_EQ(text(table.readTextWithTag(1, "<minutes>", SharedString())), u"Wait <minutes> min.");
    EXPECT_EQ(text(table.readTextWithTagString(1, "<minutes>", String(u"3"))), u"Wait 3 min.");
    EXPECT_EQ(text(table.readTextWithTagString(1, nullptr, String(u"3"))), u"Wait <minutes> min.");
    EXPECT_EQ(text(table.getTextWithTag(1, "<minutes>", String(u"45"))), u"Wait 45 min.");
    EXPECT_EQ(text(table.getTextWithTag(5, "<minutes>", String(u"45"))), u"<null>");
}

// A pack that lacks ids (past its end, empty, malformed) shows the installed texts for those
// ids, one by one; its own texts stay, and an id neither holds stays missing.
TEST(TextTableTest, TheFallbackStandsInForEachTextAPackLacks) {
    Bytes english = entry(2, utf8("Go"));                          // 0
    for (const char* word : {"Wait <minutes>", "Stop", "Turn"}) {  // 1, 2, 3
        // The words are ASCII, so the byte count is also the unit count. The entries take 6, 18, 8
        // and 8 bytes, which gives the offsets 0, 6, 24 and 32 and an end at 40, well before 99.
        const Bytes more = entry(static_cast<int32_t>(std::string(word).size()), utf8(word));
        english.insert(english.end(), more.begin(), more.end());
    }
    const Bytes englishPack = pack(5, {0, 6, 24, 32, 99}, english);  // id 4 malformed in both
    // Takes 4 + 5 = 9 bytes, so the empty entry starts at 9 and the data ends at 13.
    Bytes french = entry(5, utf8("Allez"));
    const Bytes emptyText = entry(0, {});  // offset 9
    french.insert(french.end(), emptyText.begin(), emptyText.end());
    const Bytes frenchPack = pack(3, {0, 9, 99}, french);  // 1 empty, 2 malformed, 3 past the end

    auto fallback = std::make_unique<TextTable>();
    ASSERT_EQ(fallback->load(englishPack.data(), static_cast<int32_t>(englishPack.size())),
              TextTable::kOk);
    TextTable table;
    // The table takes ownership of the loaded fallback. It is set before the main pack is loaded,
    // so load() must leave it in place.
    table.setFallback(std::move(fallback));
    ASSERT_EQ(table.load(frenchPack.data(), static_cast<int32_t>(frenchPack.size())),
              TextTable::kOk);
    const struct {
        int32_t id;
        // Id 1 exists in the French pack, but with a fallback its empty text counts as lacking. Id
        // 4 is past that pack's three texts and malformed in the fallback, and id 9 is outside
        // both.
        std::u16string expected;
    } cases[] = {{0, u"Allez"}, {1, u"Wait <minutes>"}, {2, u"Stop"},
                 {3, u"Turn"},  {4, u"<null>"},         {9, u"<null>"}};
    for (const auto& c : cases) {
        EXPECT_EQ(text(table.getText(c.id)), c.expected) << "id " << c.id;
    }
    // Suffix and tag are applied to the text the fallback supplies, not only to the pack's own.
    EXPECT_EQ(text(table.readTextWithSuffix(2, String(u"!"))), u"Stop!");
    EXPECT_EQ(text(table.getTextWithTag(1, "<minutes>", String(u"5"))), u"Wait 5");
}

}  // namespace
}  // namespace kelvor
