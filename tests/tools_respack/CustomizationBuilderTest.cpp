/*
 * Checks that what the builder writes is what CustomizationDefaults reads. Items enter the builder
 * as a number with fields through addItem, or as tab-separated lines through addSource; build
 * serialises them, and the configuration applies them singly from a stream or together from a
 * file. The first test walks the builder's whole item range, so the kinds on the writing side and
 * the types on the reading side have to change together. The others cover the source syntax, the
 * short form of the record, refused lines and the file in the runtime tree.
 */
#include "tools/respack/CustomizationBuilder.h"

#include "core/CustomizationDefaults.h"
#include "foundation/ByteStream.h"
#include "tests/support/FakeFileServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using Kind = CustomizationBuilder::Kind;

// Null gets a marker of its own, so it never passes for an empty text.
std::u16string text(const String& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

std::vector<std::u16string> texts(const StringList& list) {
    std::vector<std::u16string> out;
    for (const String& s : list) {
        out.push_back(text(s));
    }
    return out;
}

// A value of the item's kind, as its fields in a source line.
std::vector<std::string> sampleFields(Kind kind) {
    // A new kind needs a case here, or the empty list at the end goes to addItem as its value. The
    // numbers use the width of their kinds: 200 is beyond a signed byte, and 70000 does not fit
    // into 16 bits.
    switch (kind) {
        case Kind::Flag:
            return {"0"};
        case Kind::Byte:
            return {"200"};
        case Kind::Count:
            return {"70000"};
        case Kind::Int:
            return {"0x123456"};
        case Kind::Text:
            return {"t"};
        case Kind::List:
            return {"a", "b"};
        case Kind::Record:
            // The seven fields of a record in order: two texts, a flag, a text, a count and two
            // more texts.
            return {"A", "B", "1", "C", "5", "D", "E"};
    }
    return {};
}

// The configuration reads every item that the builder writes, consuming exactly its bytes.
TEST(CustomizationBuilderTest, EveryItemIsWrittenInTheTypeTheConfigurationReads) {
    for (int32_t item = CustomizationBuilder::kFirstItem; item <= CustomizationBuilder::kLastItem;
         ++item) {
        CustomizationBuilder builder;
        ASSERT_EQ(builder.addItem(item, sampleFields(CustomizationBuilder::kindOf(item))),
                  CustomizationBuilder::kOk)
            << "item " << item << ": " << builder.error();
        const Bytes bytes = builder.build();
        ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t number = 0;
        // The item number comes before the value and has to be taken off the stream first, since
        // applyCustomizationItem is given it as an argument and reads on from the value.
        ASSERT_EQ(stream.readInt(number), ByteStream::kOk);
        EXPECT_EQ(number, item);
        CustomizationDefaults config;
        EXPECT_TRUE(config.applyCustomizationItem(item, stream)) << "item " << item;
        // A mismatch in type shows as a remainder: if four bytes were written and one was read,
        // three would be left.
        EXPECT_EQ(stream.available(), 0) << "item " << item;
    }
}

TEST(CustomizationBuilderTest, SourceLoadsThroughTheCustomizationFile) {
    // Besides plain values this holds a CRLF ending, hex numbers, the escapes \t and \\, and an
    // arrow in raw UTF-8. Items need not ascend, as 74 stands before 32. Item 74 without fields is
    // an empty list, while item 93 ends in a tab and so has one field, an empty text.
    const std::string source =
        "# a comment\n"
        "1\t0\n"
        "20\tkelvor\n"
        "22\tfr\r\n"
        "25\t0x7f\n"
        "28\tTwo\\tparts \xE2\x86\x92 \\\\ end\n"
        "31\tenuk\tfr\n"
        "74\n"
        "32\t2\n"
        "35\t0xFFEEDD\n"
        "75\tap\tuser\t1\t\t3\tdns\tproxy\n"
        "93\t\n";
    CustomizationBuilder builder;
    ASSERT_EQ(builder.addSource(source), CustomizationBuilder::kOk) << builder.error();
    FakeFileServices services;
    services.files().put(String("res/customization.bin"), builder.build());
    CustomizationDefaults config;
    ASSERT_TRUE(config.loadCustomization(services));

    EXPECT_EQ(config.value(1), 0);
    EXPECT_EQ(text(config.text(20)), u"kelvor");
    EXPECT_EQ(text(config.text(22)), u"fr");
    EXPECT_EQ(config.value(25), 0x7f);
    EXPECT_EQ(text(config.text(28)), u"Two\tparts \u2192 \\ end");
    EXPECT_EQ(texts(config.list(31)), (std::vector<std::u16string>{u"enuk", u"fr"}));
    EXPECT_TRUE(config.list(74).isEmpty());
    EXPECT_EQ(config.value(32), 2);
    EXPECT_EQ(config.value(35), 0xFFEEDD);
    const CustomizationDefaults::ConnectionRecord& record = config.connectionRecord();
    EXPECT_EQ(text(record.textA), u"ap");
    EXPECT_EQ(text(record.textB), u"user");
    EXPECT_TRUE(record.flag);
    EXPECT_EQ(record.count, 3);
    EXPECT_EQ(text(record.textD), u"dns");
    EXPECT_EQ(text(record.textE), u"proxy");
    // The length also rules out null, which text() would turn into the six characters of its
    // marker.
    EXPECT_EQ(text(config.text(93)).size(), 0u);
    EXPECT_EQ(text(config.text(21)), u"GB--");  // not in the source: the default stands
}

TEST(CustomizationBuilderTest, EmptyRecordIsOneEmptyText) {
    CustomizationBuilder builder;
    // A single empty field is the short form of the record. The result is the item number as four
    // bytes, high byte first, and two zero bytes for the empty text; none of the other six fields
    // is written.
    ASSERT_EQ(builder.addItem(75, {""}), CustomizationBuilder::kOk) << builder.error();
    EXPECT_EQ(builder.build(), (Bytes{0, 0, 0, 75, 0, 0}));
}

TEST(CustomizationBuilderTest, RefusesBadLinesWithTheirNumber) {
    // Item errors are numbers outside the range (0 and 95) and an item given twice. Value errors
    // include a flag of 2, a byte of 256, a negative count, 0x100000000 as the first number past
    // 32 bits, and a text with two fields or none. A record is refused if its first text is empty
    // but others follow, or if it stops after a first text that is not empty.
    const struct {
        const char* line;
        int32_t status;
    } cases[] = {
        {"x\t1", CustomizationBuilder::kErrSyntax},
        {"12\tyes\\q", CustomizationBuilder::kErrSyntax},
        {"0\t1", CustomizationBuilder::kErrItem},
        {"95\t1", CustomizationBuilder::kErrItem},
        {"12\t1\n12\t0", CustomizationBuilder::kErrItem},
        {"12\t2", CustomizationBuilder::kErrValue},
        {"12", CustomizationBuilder::kErrValue},
        {"25\t256", CustomizationBuilder::kErrValue},
        {"24\t-1", CustomizationBuilder::kErrValue},
        {"35\t0x100000000", CustomizationBuilder::kErrValue},
        {"35\tblue", CustomizationBuilder::kErrValue},
        {"20\ta\tb", CustomizationBuilder::kErrValue},
        {"20", CustomizationBuilder::kErrValue},
        {"75\t\tuser\t1\t\t3\tdns\tproxy", CustomizationBuilder::kErrValue},
        {"75\tap\tuser\t2\t\t3\tdns\tproxy", CustomizationBuilder::kErrValue},
        {"75\tap", CustomizationBuilder::kErrValue},
    };
    for (const auto& c : cases) {
        CustomizationBuilder builder;
        const std::string source = std::string("# first line\n") + c.line + "\n";
        EXPECT_EQ(builder.addSource(source), c.status) << c.line;
        EXPECT_NE(builder.error().find("line "), std::string::npos) << c.line;
    }
}

// The file that the build lays into the runtime tree from resources/customization.tsv.
TEST(CustomizationBuilderTest, RuntimeFileAppliesWhole) {
    const std::filesystem::path path =
        std::filesystem::path(KELVOR_RUNTIME_ROOT) / "res" / "customization.bin";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FakeFileServices services;
    // Stored under the same name as in the source test, the one loadCustomization looks for.
    services.files().put(String("res/customization.bin"), bytes);
    CustomizationDefaults config;
    EXPECT_TRUE(config.loadCustomization(services));
    EXPECT_EQ(text(config.text(CustomizationDefaults::kItemTitle)), u"Kelvor Navigator");
}

}  // namespace
}  // namespace kelvor
