/*
 * Checks the table of countries and their flags by building packs in memory, parsing them and
 * asking the table for groups and entries. PackWriter writes the fields in the order the parser
 * reads them, so a pack can be made whole, cut short or given false counts. Flags come back
 * through fake images that keep their source bytes, which lets a test see exactly which flag an
 * entry got. The rest covers decoding once, entries that outlive the table, and loads that must
 * leave nothing behind when they fail.
 */
#include "core/CountryTable.h"

#include "foundation/ByteStream.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Shows a null string as <null>, so it cannot pass for an empty one in a comparison.
std::u16string text(const String& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// Writes the pack's records with the project's own stream writer.
class PackWriter {
public:
    // Takes a wider type than it writes so that tests can pass counts such as -1 and 65535.
    // Returning the writer lets calls be chained, and the chain runs left to right, which is the
    // order of the bytes.
    PackWriter& int16(int32_t v) {
        EXPECT_EQ(stream_.writeShort(v), ByteStream::kOk);
        return *this;
    }
    PackWriter& int8(int32_t v) {
        EXPECT_EQ(stream_.writeByte(v), ByteStream::kOk);
        return *this;
    }
    PackWriter& str(const char* s) {
        EXPECT_EQ(stream_.writeString(String(s)), ByteStream::kOk);
        return *this;
    }
    // An image is its length in 16 bits followed by that many raw bytes.
    PackWriter& image(const Bytes& bytes) {
        int16(static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(stream_.write(bytes.data(), static_cast<int32_t>(bytes.size())), ByteStream::kOk);
        return *this;
    }
    PackWriter& entry(const char* name, const char* second, const char* region, int32_t image) {
        return str(name).str(second).str(region).int16(image);
    }
    // Returns a copy, so the bytes stay valid after a temporary writer, as in samplePack, is gone.
    Bytes bytes() const {
        return Bytes(stream_.readPointer(), stream_.readPointer() + stream_.available());
    }

private:
    // 64 is only the starting size: samplePack writes more than that, and each write must still
    // report kOk.
    ByteStream stream_{64};
};

// The two flags differ in length and in their last bytes, so a mixed-up index or a wrong offset
// shows in the comparison.
const Bytes kFlagA = {0x89, 'P', 'N', 'G', 1, 2, 3};
const Bytes kFlagB = {0x89, 'P', 'N', 'G', 4, 5};

// Two flags; "Europe" (3 countries, one without a valid flag index), "Asia" (1), a second
// "Europe" and an empty group.
Bytes samplePack() {
    // The layout is an image count, the images, a group count in one byte, then for each group its
    // name, a 16-bit entry count and the entries. An entry is three strings and a flag index. With
    // two flags only 0 and 1 are valid, so both 2 and -1 mean no flag.
    return PackWriter()
        .int16(2)
        .image(kFlagA)
        .image(kFlagB)
        .int8(4)
        .str("Europe")
        .int16(3)
        .entry("France", "France", "FR--", 0)
        .entry("Germany", "Deutschland", "DE--", 1)
        .entry("Atlantis", "", "AT--", 2)
        .str("Asia")
        .int16(1)
        .entry("Japan", "Nippon", "JP--", -1)
        .str("Europe")
        .int16(1)
        .entry("Germany", "Germany again", "XX--", 0)
        .str("Empty")
        .int16(0)
        .bytes();
}

class CountryTableTest : public ::testing::Test {
protected:
    bool parse(const Bytes& pack) {
        ByteStream stream(pack.data(), static_cast<int32_t>(pack.size()));
        return table.parse(stream, static_cast<int32_t>(pack.size()));
    }
    std::vector<std::u16string> groupNames() const {
        StringList names;
        table.getGroupNames(names);
        std::vector<std::u16string> out;
        for (const String& name : names) {
            out.push_back(text(name));
        }
        return out;
    }
    // The cast relies on the images being made by FakeSysServices. An entry without an image gives
    // an empty list, which no flag equals.
    Bytes imageBytes(CountryEntry& entry) {
        const SharedRef<Image> image = entry.getImage();
        return image ? static_cast<FakeImage*>(image.get())->sourceBytes() : Bytes{};
    }

    // Declared before table because the table's constructor takes it, and members are built in
    // order of declaration.
    FakeSysServices services;
    CountryTable table{services, services};
};

TEST_F(CountryTableTest, ListsGroupsAndFindsCountries) {
    ASSERT_TRUE(parse(samplePack()));
    EXPECT_TRUE(table.isLoaded());
    // The empty group has no name to list.
    EXPECT_EQ(groupNames(), (std::vector<std::u16string>{u"Europe", u"Asia", u"Europe"}));

    Vector<CountryEntry*> europe;
    ASSERT_TRUE(table.getGroupEntries(String("Europe"), europe));
    ASSERT_EQ(europe.size(), 3);  // the first group of that name
    // Atlantis has index 2, one past the last flag. The entry is still listed and available, only
    // without an image.
    const struct {
        const char16_t* name;
        const char16_t* region;
        Bytes flag;
    } expected[] = {
        {u"France", u"FR--", kFlagA}, {u"Germany", u"DE--", kFlagB}, {u"Atlantis", u"AT--", {}}};
    for (int32_t i = 0; i < 3; ++i) {
        CountryEntry& entry = *europe[i];
        EXPECT_EQ(text(entry.getKey()), u"Europe");
        EXPECT_EQ(text(entry.getName()), expected[i].name);
        EXPECT_EQ(text(entry.getRegionCode()), expected[i].region);
        EXPECT_TRUE(entry.isAvailable());
        EXPECT_EQ(imageBytes(entry), expected[i].flag) << "entry " << i;
    }
    Vector<CountryEntry*> none;
    // A group with no entries is answered like an unknown name: false, with nothing added to the
    // list.
    EXPECT_FALSE(table.getGroupEntries(String("Empty"), none));
    EXPECT_FALSE(table.getGroupEntries(String("Africa"), none));
    EXPECT_EQ(none.size(), 0);

    CountryEntry found;
    ASSERT_TRUE(table.findEntryByName(String("Germany"), found));
    EXPECT_EQ(text(found.getSecondText()), u"Deutschland");  // the earlier group's
    ASSERT_TRUE(table.findEntryByName(String("Japan"), found));
    EXPECT_EQ(text(found.getKey()), u"Asia");
    EXPECT_FALSE(found.getImage());  // index -1: no flag
    EXPECT_FALSE(table.findEntryByName(String("Narnia"), found));
    EXPECT_EQ(text(found.getName()), u"Japan");  // untouched
}

TEST_F(CountryTableTest, FlagIsDecodedOnceAndSharedByCopies) {
    ASSERT_TRUE(parse(samplePack()));
    CountryEntry france;
    ASSERT_TRUE(table.findEntryByName(String("France"), france));
    const SharedRef<Image> first = france.getImage();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getWidth(), services.decodedWidth);
    CountryEntry copy;
    copy.assign(france);
    // The copy gives the very same image and the count stays at 1, so assign shares the decoded
    // flag and does not decode it again.
    EXPECT_TRUE(copy.getImage() == first);
    EXPECT_EQ(services.imagesMade, 1);

    // Bytes that do not decode give no image, and are tried again on the next call.
    CountryEntry germany;
    ASSERT_TRUE(table.findEntryByName(String("Germany"), germany));
    services.imagesDecode = false;
    EXPECT_FALSE(germany.getImage());
    services.imagesDecode = true;
    EXPECT_TRUE(germany.getImage());
}

TEST_F(CountryTableTest, EntriesOutliveTheirTable) {
    CountryEntry kept;
    {
        // Uses a table of its own, since the fixture's would live until the test ends and prove
        // nothing about lifetime.
        CountryTable scratch(services, services);
        const Bytes pack = samplePack();
        ByteStream stream(pack.data(), static_cast<int32_t>(pack.size()));
        ASSERT_TRUE(scratch.parse(stream, static_cast<int32_t>(pack.size())));
        ASSERT_TRUE(scratch.findEntryByName(String("Germany"), kept));
    }
    // The table and the buffer it parsed are gone; the flag bytes are still the entry's.
    EXPECT_EQ(imageBytes(kept), kFlagB);
    EXPECT_EQ(text(kept.getRegionCode()), u"DE--");
}

TEST_F(CountryTableTest, EmptyTableLoadsWithNoGroups) {
    // No images and no groups is still a complete table, so it counts as loaded.
    ASSERT_TRUE(parse(PackWriter().int16(0).int8(0).bytes()));
    EXPECT_TRUE(table.isLoaded());
    EXPECT_TRUE(groupNames().empty());
}

TEST_F(CountryTableTest, EveryCutTableFailsAndAnswersNothing) {
    const Bytes pack = samplePack();
    // Tries every length from 0 to one byte short. The longest cut loses only half of the last
    // group's count of 0, and even that must fail the whole table.
    for (size_t cut = 0; cut < pack.size(); ++cut) {
        ASSERT_TRUE(parse(pack));  // a failed parse also drops what was loaded before
        const Bytes part(pack.begin(), pack.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(parse(part)) << "cut at " << cut;
        EXPECT_FALSE(table.isLoaded());
        EXPECT_TRUE(groupNames().empty());
        Vector<CountryEntry*> entries;
        // Asia and Japan lie complete in the longer cuts, yet must not be found: a table loads
        // entirely or not at all.
        EXPECT_FALSE(table.getGroupEntries(String("Asia"), entries));
        CountryEntry entry;
        EXPECT_FALSE(table.findEntryByName(String("Japan"), entry));
    }
}

TEST_F(CountryTableTest, MalformedTablesDoNotLoad) {
    // Counts and lengths must be checked against the bytes that follow. One pack promises 30000
    // images and holds one of length 0; another promises 65535 entries and holds one. A group
    // count of 200 would be -56 if read as a signed byte, and neither reading may load.
    const struct {
        const char* label;
        Bytes pack;
    } cases[] = {
        {"negative image count", PackWriter().int16(-1).int8(0).bytes()},
        {"negative image length", PackWriter().int16(1).int16(-2).int8(0).bytes()},
        {"image count beyond the data", PackWriter().int16(30000).int16(0).int8(0).bytes()},
        {"group count beyond the data", PackWriter().int16(0).int8(200).str("A").int16(0).bytes()},
        {"entry count beyond the data",
         PackWriter().int16(0).int8(1).str("A").int16(65535).entry("B", "", "", 0).bytes()},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(parse(c.pack)) << c.label;
        EXPECT_FALSE(table.isLoaded()) << c.label;
    }
}

TEST_F(CountryTableTest, LoadsThePackFile) {
    EXPECT_FALSE(table.load()) << "missing";
    services.files().put(String("res/countries.bin"), Bytes{});
    EXPECT_FALSE(table.load()) << "empty";
    services.files().put(String("res/countries.bin"), samplePack());
    ASSERT_TRUE(table.load());
    EXPECT_EQ(groupNames().size(), 3u);
    // Set after a successful load, so the last check shows that failing to open the file also
    // drops the table loaded before.
    services.createFileFails = true;
    EXPECT_FALSE(table.load());
    EXPECT_FALSE(table.isLoaded());
}

}  // namespace
}  // namespace kelvor
