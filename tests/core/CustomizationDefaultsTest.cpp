/*
 * Checks the built-in customization values and how a binary item stream changes them. A test
 * builds a stream with ItemWriter, puts it in the fake file store under the customization path,
 * loads it into a fresh CustomizationDefaults and reads the result back through the getters. The
 * stream is a row of item numbers, each followed directly by its value, so one value of the wrong
 * size would shift everything after it; many cases therefore end with a known item. Loading
 * applies items as they arrive and does not roll back, which is why failing loads are checked for
 * content as well as for their result.
 */
#include "core/CustomizationDefaults.h"

#include "foundation/ByteStream.h"
#include "tests/core/ItemWriter.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/FaultyFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// The loader looks for its file under this name, so a stream stored elsewhere would count as a
// missing file and leave the defaults.
const char* const kPath = "res/customization.bin";

// Null entries come out as "<null>", so that a comparison can tell them from empty strings.
std::vector<std::string> texts(const StringList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.size(); ++i) {
        out.push_back(list[i].isNull() ? "<null>" : list[i].toMultiByte().get());
    }
    return out;
}

std::string text(const String& s) { return s.isNull() ? "<null>" : s.toMultiByte().get(); }

TEST(CustomizationDefaultsTest, BuiltInDefaults) {
    const CustomizationDefaults config;
    for (int32_t item : {1, 2, 12, 17, 19, 73, 76, 78, 80, 82, 89}) {
        EXPECT_TRUE(config.flag(item)) << item;
    }
    EXPECT_FALSE(config.flag(81));
    const struct {
        int32_t item;
        const char* value;
    } strings[] = {{20, "base"}, {21, "GB--"}, {22, "de"}, {23, "de"}, {28, "Kelvor Navigator"},
                   {33, "NA"},   {34, "NA"},   {91, ""},   {94, ""}};
    for (const auto& s : strings) {
        EXPECT_EQ(text(config.text(s.item)), s.value) << s.item;
    }
    EXPECT_TRUE(config.text(29).startsWith(String("http://")));
    // The suffix has 16 characters, so a first match at length - 16 means that the address ends
    // with it and does not hold it earlier.
    EXPECT_EQ(config.text(29).indexOfStringFrom0(String("/vestrel/handset")),
              config.text(29).length() - 16);
    EXPECT_EQ(texts(config.list(31)), (std::vector<std::string>{"enuk", "fr", "it", "esmx"}));
    EXPECT_TRUE(texts(config.list(74)).empty());
    EXPECT_TRUE(texts(config.list(90)).empty());
    for (auto [item, value] : std::vector<std::pair<int32_t, int32_t>>{
             {24, 1}, {25, 0}, {26, 1}, {27, 0}, {30, 1}, {32, 1}, {77, 0}, {79, 0x445054}}) {
        EXPECT_EQ(config.value(item), value) << item;
    }
    // Indexed by colour number, not by item number. The two do not differ by a fixed offset: item
    // 40 sets colour 4, item 58 colour 23 and item 62 colour 28.
    const int32_t colours[CustomizationDefaults::kColourCount] = {
        0x445054, 0xFFFFFF, 2,        0xFFFFFF, 0xD6E0E3, 0x2B3B41, 0x2B3B41, 0x2B3B41,
        0xB4BCBF, 0x445054, 0x445054, 0xD3DADC, 0xFFB924, 0xFFB924, 0x9E0B0E, 0x2B3B41,
        0xFFFFFF, 0xFFB924, 0x2B3B41, 0x445054, 0xFFFFFF, 0x445054, 0,        1,
        8,        0xFFFFFF, 0xD6E0E3, 0x445054, 0x2B3B41};
    for (int32_t i = 0; i < CustomizationDefaults::kColourCount; ++i) {
        EXPECT_EQ(config.colour(i), colours[i]) << i;
    }
    EXPECT_TRUE(config.connectionRecord().textA.isNull());
}

TEST(CustomizationDefaultsTest, MissingFileKeepsTheDefaults) {
    FakeFileServices services;
    CustomizationDefaults config;
    // No file at all counts as success, unlike a file that is there but cannot be read whole.
    EXPECT_TRUE(config.loadCustomization(services));
    EXPECT_EQ(text(config.text(20)), "base");
}

TEST(CustomizationDefaultsTest, AFileThatDoesNotReadWholeFails) {
    ItemWriter writer;
    // Item 81 is used because its default is false, so a true flag proves that the item was
    // applied. It takes 4 + 1 = 5 bytes, and the half that arrives ends before item 21 is
    // complete.
    writer.int32(81).byte(1).int32(21).str("US--");  // the first half holds item 81 only
    const struct {
        const char* name;
        FaultyFile::Fault fault;
        bool flag81;
    } cases[] = {
        {"its size cannot be told", FaultyFile::Fault::kSizeUnknown, false},
        {"a read stops half way", FaultyFile::Fault::kShortRead, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileServices services;
        services.files().put(String(kPath), writer.bytes());
        // Each file the loader opens is now a faulty one over the same stored bytes. The fault is
        // captured by value, the services by reference.
        services.fileFactory = [&services, fault = c.fault] {
            return std::make_unique<FaultyFile>(services.files(), fault);
        };
        CustomizationDefaults config;
        EXPECT_FALSE(config.loadCustomization(services));
        EXPECT_EQ(config.flag(81), c.flag81);  // the items that arrived are applied
        EXPECT_EQ(text(config.text(21)), "GB--");
    }
}

TEST(CustomizationDefaultsTest, ItemStreams) {
    using Check = std::function<void(const CustomizationDefaults&)>;
    const auto defaultLanguages = [](const CustomizationDefaults& c) {
        EXPECT_EQ(texts(c.list(31)), (std::vector<std::string>{"enuk", "fr", "it", "esmx"}));
    };
    // The check runs whatever the load returned, so a failing case also pins down which items were
    // kept. Each case starts from new defaults, and nothing carries over from the one before.
    const struct {
        const char* name;
        std::function<void(ItemWriter&)> build;
        bool ok;
        Check check;
    } cases[] = {
        {"empty file", [](ItemWriter&) {}, true,
         [](const CustomizationDefaults& c) { EXPECT_EQ(text(c.text(20)), "base"); }},
        {"one of each kind",
         [](ItemWriter& w) {
             // Each value written here differs from the built-in one, so an item that was skipped
             // would show. Flag 12, for example, is true by default and is therefore written as 0.
             w.int32(12).byte(0);          // flag
             w.int32(25).byte(3);          // byte
             w.int32(24).int32(7);         // count
             w.int32(79).int32(0x123456);  // int
             w.int32(20).str("touch");     // string
             w.int32(40).int32(0xABCDEF);  // colour 4
             w.int32(58).int32(9);         // colour-table value 23
             w.int32(62).int32(0x010203);  // colour 28
             w.int32(91).str("http://s/session");
         },
         true,
         [](const CustomizationDefaults& c) {
             EXPECT_FALSE(c.flag(12));
             EXPECT_EQ(c.value(25), 3);
             EXPECT_EQ(c.value(24), 7);
             EXPECT_EQ(c.value(79), 0x123456);
             EXPECT_EQ(text(c.text(20)), "touch");
             EXPECT_EQ(c.colour(4), 0xABCDEF);
             // A colour can be read by its item number too: value(40) and colour(4) give the same
             // entry.
             EXPECT_EQ(c.value(40), 0xABCDEF);
             EXPECT_EQ(c.colour(23), 9);
             EXPECT_EQ(c.colour(28), 0x010203);
             EXPECT_EQ(text(c.text(91)), "http://s/session");
         }},
        {"repeated item: the last wins",
         [](ItemWriter& w) { w.int32(22).str("fr").int32(22).str("it"); }, true,
         [](const CustomizationDefaults& c) { EXPECT_EQ(text(c.text(22)), "it"); }},
        {"empty string item is an empty text", [](ItemWriter& w) { w.int32(28).str(""); }, true,
         [](const CustomizationDefaults& c) {
             // Item 28 has a non-empty default, so the empty text must come from the file, and it
             // must not turn into null.
             EXPECT_FALSE(c.text(28).isNull());
             EXPECT_EQ(c.text(28).length(), 0);
         }},
        {"dropped items consume their values",
         [](ItemWriter& w) {
             // The dropped items carry an int, a string, a byte and a string. If one of these
             // values were left unread, its bytes would be taken for the next item number and item
             // 21 would never get its text.
             w.int32(39).int32(0x11111111).int32(63).str("x").int32(65).byte(1);
             w.int32(72).str("y").int32(21).str("FR--");
         },
         true,
         [](const CustomizationDefaults& c) {
             EXPECT_EQ(c.colour(3), 0xFFFFFF);
             EXPECT_EQ(c.colour(4), 0xD6E0E3);
             EXPECT_EQ(text(c.text(21)), "FR--");
         }},
        {"language list replaced", [](ItemWriter& w) { w.int32(31).int32(2).str("he").str("ar"); },
         true,
         [](const CustomizationDefaults& c) {
             EXPECT_EQ(texts(c.list(31)), (std::vector<std::string>{"he", "ar"}));
         }},
        {"language list of count 0",
         [](ItemWriter& w) { w.int32(31).int32(0).int32(90).int32(1).str("apn"); }, true,
         [](const CustomizationDefaults& c) {
             EXPECT_TRUE(texts(c.list(31)).empty());
             EXPECT_EQ(texts(c.list(90)), (std::vector<std::string>{"apn"}));
         }},
        {"huge list count refused before anything is sized",
         [](ItemWriter& w) { w.int32(31).int32(0x7FFFFFFF).str("a"); }, false, defaultLanguages},
        {"negative list count", [](ItemWriter& w) { w.int32(74).int32(-1); }, false,
         [](const CustomizationDefaults& c) { EXPECT_TRUE(texts(c.list(74)).empty()); }},
        {"list with a cut string keeps the strings read",
         [](ItemWriter& w) { w.int32(74).int32(2).str("one").int32(0x00050061); }, false,
         [](const CustomizationDefaults& c) {
             EXPECT_EQ(texts(c.list(74)), (std::vector<std::string>{"one", ""}));
         }},
        {"full connection record",
         [](ItemWriter& w) {
             // The values come in the order textA, textB, flag, textC, count, textD, textE. An
             // empty text in the record is stored as null, whereas an empty text for item 28 stays
             // empty.
             w.int32(75).str("A").str("B").byte(1).str("").int32(5).str("D").str("E");
             w.int32(20).str("after");
         },
         true,
         [](const CustomizationDefaults& c) {
             const auto& r = c.connectionRecord();
             EXPECT_EQ(text(r.textA), "A");
             EXPECT_EQ(text(r.textB), "B");
             EXPECT_TRUE(r.flag);
             EXPECT_TRUE(r.textC.isNull());
             EXPECT_EQ(r.count, 5);
             EXPECT_EQ(text(r.textD), "D");
             EXPECT_EQ(text(r.textE), "E");
             EXPECT_EQ(text(c.text(20)), "after");
         }},
        {"connection record without its first text reads nothing more",
         [](ItemWriter& w) {
             w.int32(75).str("A").str("B").byte(1).str("C").int32(5).str("D").str("E");
             // An empty first text ends the record at once, so the next bytes are already item 20.
             // It also clears what the earlier full record had set, down to the flag and the
             // count.
             w.int32(75).str("").int32(20).str("next");
         },
         true,
         [](const CustomizationDefaults& c) {
             const auto& r = c.connectionRecord();
             EXPECT_TRUE(r.textA.isNull());
             EXPECT_TRUE(r.textB.isNull());
             EXPECT_FALSE(r.flag);
             EXPECT_EQ(r.count, 0);
             EXPECT_TRUE(r.textE.isNull());
             EXPECT_EQ(text(c.text(20)), "next");
         }},
        {"cut value fails, earlier items stay",
         [](ItemWriter& w) {
             // The length announces ten bytes but only two follow. Item 20 keeps its default
             // rather than taking "ab".
             w.int32(21).str("US--").int32(20).raw({0x00, 0x0A, 'a', 'b'});
         },
         false,
         [](const CustomizationDefaults& c) {
             EXPECT_EQ(text(c.text(21)), "US--");
             EXPECT_EQ(text(c.text(20)), "base");
         }},
        {"cut connection record changes nothing",
         [](ItemWriter& w) { w.int32(75).str("A").str("B").byte(1); }, false,
         [](const CustomizationDefaults& c) { EXPECT_TRUE(c.connectionRecord().textA.isNull()); }},
        {"unknown item 95 stops the load",
         [](ItemWriter& w) { w.int32(21).str("US--").int32(95).byte(0).int32(20).str("x"); }, false,
         [](const CustomizationDefaults& c) {
             EXPECT_EQ(text(c.text(21)), "US--");
             EXPECT_EQ(text(c.text(20)), "base");
         }},
        {"item 0 stops the load", [](ItemWriter& w) { w.int32(0).byte(1); }, false,
         [](const CustomizationDefaults& c) { EXPECT_EQ(text(c.text(20)), "base"); }},
        {"bytes left over that cannot hold an item number",
         [](ItemWriter& w) {
             // An item number takes four bytes. Two left over are an error, not a normal end,
             // although item 21 stays applied.
             w.int32(21).str("US--").raw({0x00, 0x00});
         },
         false, [](const CustomizationDefaults& c) { EXPECT_EQ(text(c.text(21)), "US--"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFileServices services;
        ItemWriter writer;
        c.build(writer);
        services.files().put(String(kPath), writer.bytes());
        CustomizationDefaults config;
        EXPECT_EQ(config.loadCustomization(services), c.ok);
        c.check(config);
    }
}

TEST(CustomizationDefaultsTest, ApplyItemRefusesItemsOutsideTheTable) {
    CustomizationDefaults config;
    // 0 and 95 lie just outside the table, whose last item is 94.
    for (int32_t item : {0, -1, 95, 1000}) {
        const uint8_t bytes[] = {1, 2, 3, 4};
        ByteStream stream(bytes, 4);
        EXPECT_FALSE(config.applyCustomizationItem(item, stream)) << item;
        // All four bytes are still there, so the item number is refused before anything is read
        // from the stream.
        EXPECT_EQ(stream.available(), 4) << item;
    }
    EXPECT_EQ(config.value(95), 0);
    EXPECT_TRUE(config.text(95).isNull());
    // Item 30 exists but holds a number, and asking for it as a list gives an empty one.
    EXPECT_TRUE(texts(config.list(30)).empty());
    // The last colour index is 28, so 29 is the first one outside and reads as 0.
    EXPECT_EQ(config.colour(29), 0);
}

}  // namespace
}  // namespace kelvor
