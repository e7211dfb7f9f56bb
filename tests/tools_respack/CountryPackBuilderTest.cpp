/*
 * Checks country packs by giving them to the CountryTable that reads them. Tab-separated source
 * goes through addSource, which fetches flag images by callback; build turns the collected
 * countries into bytes, and the table parses these back into groups and entries. The fake flags
 * end in a tag byte, so a flag can be followed from its file name in the source to the parsed
 * entry. Refused lines and the group limit are tested on the builder alone, and the last test
 * loads the pack that lies in the runtime tree.
 */
#include "tools/respack/CountryPackBuilder.h"

#include "core/CountryTable.h"
#include "foundation/ByteStream.h"
#include "tests/support/FakeImage.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// A null string becomes a visible marker, so a comparison tells it apart from an empty one.
std::u16string text(const String& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// The eight signature bytes of a PNG and then the tag: png('g') is nine bytes long and its back()
// is 'g'. There is no picture data, so this serves only where images are not decoded.
Bytes png(uint8_t tag) { return Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', tag}; }

// Flag files that the builder's loader finds, and how often each was asked for.
struct Flags {
    std::map<std::string, Bytes> files;
    std::map<std::string, int> loads;

    // The returned function points back at this object, so the Flags must outlive it. A request is
    // counted before the lookup, which means that names without a file are counted too.
    CountryPackBuilder::ImageLoader loader() {
        return [this](const std::string& name, Bytes& bytes) {
            ++loads[name];
            const auto found = files.find(name);
            if (found == files.end()) {
                return false;
            }
            bytes = found->second;
            return true;
        };
    }
};

// The countries of one group as "name/second/region/flag tag" lines (tag '-' for no flag).
std::vector<std::string> describe(const CountryTable& table, const String& group) {
    std::vector<std::string> out;
    Vector<CountryEntry*> entries;
    // An unknown group gives an empty list, which then fails the comparison with the expected
    // lines.
    if (!table.getGroupEntries(group, entries)) {
        return out;
    }
    for (CountryEntry* entry : entries) {
        const SharedRef<Image> image = entry->getImage();
        // The cast relies on the table's images being FakeImage objects, as they are when it is
        // set up with FakeSysServices. The last source byte is the tag that png() appended.
        const std::string tag =
            image ? std::string(1, static_cast<char>(
                                       static_cast<FakeImage*>(image.get())->sourceBytes().back()))
                  : "-";
        // Null and empty texts both come out as nothing here, unlike in text(), so
        // "Gibraltar//GI--/g" does not say which of the two the second text was.
        const auto utf8 = [](const String& s) {
            return s.isNull() ? std::string() : std::string(s.toMultiByte().get());
        };
        out.push_back(utf8(entry->getName()) + "/" + utf8(entry->getSecondText()) + "/" +
                      utf8(entry->getRegionCode()) + "/" + tag);
    }
    return out;
}

TEST(CountryPackBuilderTest, BuildsATableThatTheCountryTableReads) {
    Flags flags;
    flags.files = {{"gb.png", png('g')}, {"fr.png", png('f')}, {"us.png", png('u')}};
    // The lines mix the forms a source may take: a comment, a blank line, a CRLF ending, an empty
    // second text, an empty flag and the escape \t inside a field. Europe is taken up again after
    // North America. The literal is split before "aise" because a hex escape takes every hex digit
    // that follows, and the 'a' would become part of \xA7.
    const std::string source =
        "# group, name, second text, region, flag\n"
        "Europe\tUnited Kingdom\tUK\tGB--\tgb.png\r\n"
        "\n"
        "North America\tUnited States\t\tUS--\tus.png\n"
        "Europe\tFrance\tR\xC3\xA9publique\\tfran\xC3\xA7"
        "aise\tFR--\tfr.png\n"
        "Europe\tGibraltar\t\tGI--\tgb.png\n"
        "Europe\tNowhere\t\tNO--\t\n";
    CountryPackBuilder builder;
    ASSERT_EQ(builder.addSource(source, flags.loader()), CountryPackBuilder::kOk)
        << builder.error();
    EXPECT_EQ(flags.loads["gb.png"], 1);  // one image, shared by two countries

    const Bytes pack = builder.build();
    FakeSysServices services;
    CountryTable table(services, services);
    ByteStream stream(pack.data(), static_cast<int32_t>(pack.size()));
    ASSERT_TRUE(table.parse(stream, static_cast<int32_t>(pack.size())));
    // Nothing may be left over: builder and table have to agree on the size of every field.
    EXPECT_EQ(stream.available(), 0);

    StringList groups;
    table.getGroupNames(groups);
    // Groups come in the order of their first line, and later Europe lines join the existing group
    // instead of opening a second one.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(text(groups[0]), u"Europe");
    EXPECT_EQ(text(groups[1]), u"North America");
    // Entries keep the source order. The two characters \t of the source have become a real tab,
    // and the country without a flag file shows '-'.
    EXPECT_EQ(describe(table, String("Europe")),
              (std::vector<std::string>{"United Kingdom/UK/GB--/g",
                                        "France/R\xC3\xA9publique\tfran\xC3\xA7"
                                        "aise/FR--/f",
                                        "Gibraltar//GI--/g", "Nowhere//NO--/-"}));
    EXPECT_EQ(describe(table, String("North America")),
              (std::vector<std::string>{"United States//US--/u"}));
}

TEST(CountryPackBuilderTest, RefusesBadSourcesWithTheLine) {
    Flags flags;
    flags.files = {{"ok.png", png('o')}, {"bmp.png", Bytes{'B', 'M', 0, 0}}, {"big.png", png('b')}};
    // Growing the vector keeps the PNG signature at its start, so the size, one byte over the
    // maximum, is the only reason to refuse this image.
    flags.files["big.png"].resize(CountryPackBuilder::kMaxImageBytes + 1);
    // The syntax cases in order: a field too few, a field too many, an empty group, an empty name,
    // an unknown escape, and a UTF-8 lead byte followed by a tab. The image cases are a file the
    // loader lacks, one without the PNG signature and one that is too big.
    const struct {
        const char* line;
        int32_t status;
    } cases[] = {
        {"Europe\tFrance\tFR--\tok.png", CountryPackBuilder::kErrSyntax},
        {"Europe\tFrance\t\tFR--\tok.png\textra", CountryPackBuilder::kErrSyntax},
        {"\tFrance\t\tFR--\tok.png", CountryPackBuilder::kErrSyntax},
        {"Europe\t\t\tFR--\tok.png", CountryPackBuilder::kErrSyntax},
        {"Europe\tFran\\ce\t\tFR--\tok.png", CountryPackBuilder::kErrSyntax},
        {"Europe\tFran\xC3\t\tFR--\tok.png", CountryPackBuilder::kErrSyntax},
        {"Europe\tFrance\t\tFR--\tmissing.png", CountryPackBuilder::kErrImage},
        {"Europe\tFrance\t\tFR--\tbmp.png", CountryPackBuilder::kErrImage},
        {"Europe\tFrance\t\tFR--\tbig.png", CountryPackBuilder::kErrImage},
    };
    for (const auto& c : cases) {
        CountryPackBuilder builder;
        const std::string source = std::string("# first line\n") + c.line + "\n";
        EXPECT_EQ(builder.addSource(source, flags.loader()), c.status) << c.line;
        // rfind with position 0 tests for a prefix. The comment line put in front makes the bad
        // line number 2, so comments have to be counted as lines.
        EXPECT_EQ(builder.error().rfind("line 2: ", 0), 0u) << builder.error();
    }
}

TEST(CountryPackBuilderTest, RefusesMoreGroupsThanTheTableCounts) {
    CountryPackBuilder builder;
    for (int32_t i = 0; i < CountryPackBuilder::kMaxGroups; ++i) {
        // A literal + a temporary string makes g++ 12 at -O3 warn falsely (restrict): append
        // instead.
        const CountryPackBuilder::Country country{std::string("G").append(std::to_string(i)), "C",
                                                  "", "XX--", ""};
        // The flag name is empty, so no image is needed and the loader may be null.
        ASSERT_EQ(builder.addCountry(country, nullptr), CountryPackBuilder::kOk);
    }
    // The limit is on groups, not countries: G0 exists already and still accepts a country when
    // the count is full, whereas a new name is refused.
    EXPECT_EQ(builder.addCountry({"G0", "More", "", "XX--", ""}, nullptr), CountryPackBuilder::kOk);
    EXPECT_EQ(builder.addCountry({"One too many", "C", "", "XX--", ""}, nullptr),
              CountryPackBuilder::kErrLimit);
}

// The table that the build lays into the runtime tree from resources/countries.
TEST(CountryPackBuilderTest, RuntimeTableLoadsWithAFlagForEveryCountry) {
    const std::filesystem::path path =
        std::filesystem::path(KELVOR_RUNTIME_ROOT) / "res" / "countries.bin";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    const Bytes pack{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    FakeSysServices services;
    // load() takes no path, so the pack must lie under the name the table asks for.
    services.files().put(String("res/countries.bin"), pack);
    CountryTable table(services, services);
    ASSERT_TRUE(table.load());
    StringList groups;
    table.getGroupNames(groups);
    ASSERT_GT(groups.size(), 0);
    CountryEntry home;
    ASSERT_TRUE(table.findEntryByName(String("United Kingdom"), home));
    EXPECT_EQ(text(home.getRegionCode()), u"GB--");
    for (const String& group : groups) {
        Vector<CountryEntry*> entries;
        ASSERT_TRUE(table.getGroupEntries(group, entries));
        for (CountryEntry* entry : entries) {
            // Codes are four characters long, with shorter ones filled up by dashes as in "GB--".
            EXPECT_EQ(entry->getRegionCode().length(), 4);
            const SharedRef<Image> flag = entry->getImage();
            ASSERT_TRUE(flag);
            const Bytes& bytes = static_cast<FakeImage*>(flag.get())->sourceBytes();
            // Comparing the first four bytes is enough to tell that real PNG data came through.
            EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{0x89, 'P', 'N', 'G'}));
        }
    }
}

}  // namespace
}  // namespace kelvor
