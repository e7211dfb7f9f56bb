/*
 * Checks a table that turns numbers, texts and phrase keys into lists of clip indexes, and clip
 * indexes into paths and play times. A small writer builds each pack in memory, a helper loads it
 * and sets the language, and the tests then query the result. Loading comes first, since clip
 * sizes are matched to the pack's names and the spoken forms are looked up in its number table.
 * Failure cases check both the returned status and what the table or the output array still holds
 * afterwards.
 */
#include "guidance/SoundTable.h"

#include "foundation/ByteStream.h"
#include "tests/support/FakeFileServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// The parts of a sound pack, written in the pack's layout by the test's own writer so that
// single fields can be made wrong.
struct Pack {
    int32_t version = 2;
    // Clip indexes by position; -1 marks a position without a clip.
    std::vector<int16_t> fixed;
    std::vector<int16_t> numbers;
    // Pairs of number and clip, for numbers that have a word of their own.
    std::vector<std::pair<int16_t, int16_t>> specials;
    // Pairs of key and packed clip list, as made by phrase().
    std::vector<std::pair<int32_t, uint64_t>> phrases;
    std::vector<std::string> names;  // UTF-8 bytes as stored
    int32_t nameUnits = -1;          // F; -1: the bytes' length summed (all ASCII)

    // Writes the version, the counts, then the tables in the order of their counts. The version
    // takes 4 bytes and each count 2, so the header is 16 bytes in version 2 and 14 in version 1,
    // which has no count of specials. Each name follows its own byte length, so a reader can step
    // over a name without understanding its content.
    Bytes bytes() const {
        ByteStream s(256);
        EXPECT_EQ(s.writeInt(version), 0);
        EXPECT_EQ(s.writeShort(static_cast<int32_t>(fixed.size())), 0);
        EXPECT_EQ(s.writeShort(static_cast<int32_t>(numbers.size())), 0);
        if (version >= 2) {
            EXPECT_EQ(s.writeShort(static_cast<int32_t>(specials.size())), 0);
        }
        EXPECT_EQ(s.writeShort(static_cast<int32_t>(phrases.size())), 0);
        EXPECT_EQ(s.writeShort(static_cast<int32_t>(names.size())), 0);
        int32_t units = 0;
        for (const std::string& name : names) {
            units += static_cast<int32_t>(name.size());
        }
        // The reader takes this as the room for all names together, in UTF-16 units. Summing bytes
        // is exact only for ASCII; a test with longer sequences sets its own figure.
        EXPECT_EQ(s.writeShort(nameUnits >= 0 ? nameUnits : units), 0);
        for (int16_t v : fixed) EXPECT_EQ(s.writeShort(v), 0);
        for (int16_t v : numbers) EXPECT_EQ(s.writeShort(v), 0);
        if (version >= 2) {
            // The keys come as one block and the clips as another, not as alternating pairs.
            for (const auto& [key, clip] : specials) EXPECT_EQ(s.writeShort(key), 0);
            for (const auto& [key, clip] : specials) EXPECT_EQ(s.writeShort(clip), 0);
        }
        for (const auto& [key, value] : phrases) {
            EXPECT_EQ(s.writeInt(key), 0);
            // The 64-bit value goes out as its high half and then its low half.
            EXPECT_EQ(s.writeInt(static_cast<int32_t>(value >> 32)), 0);
            EXPECT_EQ(s.writeInt(static_cast<int32_t>(value)), 0);
        }
        for (const std::string& name : names) {
            EXPECT_EQ(s.writeShort(static_cast<int32_t>(name.size())), 0);
            EXPECT_EQ(s.write(name.data(), static_cast<int32_t>(name.size())), 0);
        }
        // Copied out because the stream and its buffer end with this call.
        return Bytes(s.readPointer(), s.readPointer() + s.available());
    }
};

// A phrase value of the given clips (count in bits 0-3).
uint64_t phrase(const std::vector<uint8_t>& clips) {
    // Clip k sits in the eight bits from 4 + 8k, so {1, 2} gives 2 | 1 << 4 | 2 << 12 = 0x2012.
    // Seven clips end at bit 59 and an eighth would not fit. Each clip is widened to 64 bits
    // before the shift, which reaches 52 for the seventh.
    uint64_t value = clips.size();
    for (size_t k = 0; k < clips.size(); ++k) {
        value |= uint64_t{clips[k]} << (4 + 8 * k);
    }
    return value;
}

std::u16string units(const StringRep& s) {
    return s.isNull() ? u"<null>" : std::u16string(s.chars(), static_cast<size_t>(s.length()));
}

// Takes the count separately because an output array may be longer than the number of clips
// written to it.
std::vector<int32_t> first(const IntArray& out, int32_t count) {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < count; ++i) v.push_back(out[i]);
    return v;
}

// Loads the pack, fails the test if that does not succeed, and then sets the language. The pack's
// bytes are gone when this returns, so every later query relies on the table having kept its own
// copy. The last two constructor arguments are the play time per byte and the fixed part of each
// clip, both in microseconds.
std::unique_ptr<SoundTable> loaded(const Pack& pack, const char* language = "enus",
                                   int32_t numbersWhole = 1) {
    auto table = std::make_unique<SoundTable>(numbersWhole, nullptr, 250, 28000);
    const Bytes bytes = pack.bytes();
    EXPECT_EQ(table->loadPack(bytes.data(), static_cast<int32_t>(bytes.size())), SoundTable::kOk);
    table->setLanguage(String(language));
    return table;
}

TEST(SoundTableTest, ReadsEveryTableOfAVersion2Pack) {
    Pack pack;
    pack.fixed = {3, -1, 0};
    pack.numbers = {7, 8};
    // The keys are not in ascending order, and both must still be found.
    pack.specials = {{17, 2}, {-5, 1}};
    pack.phrases = {{0x10, phrase({1, 2})}, {0x1000021, phrase({0, 3, 2})}};
    pack.names = {"a", "ab", "b", "turn_left"};
    auto owned = loaded(pack);
    SoundTable& table = *owned;

    EXPECT_EQ(table.version(), 2);
    EXPECT_EQ(table.clipNameCount(), 4);
    EXPECT_EQ(table.numberClipCount(), 2);
    EXPECT_EQ(table.phraseCount(), 2);
    // Position 1 holds -1 itself, while 3 and -1 lie outside the table; all three read the same to
    // the caller.
    const std::pair<int32_t, int32_t> fixed[] = {{0, 3}, {1, -1}, {2, 0}, {3, -1}, {-1, -1}};
    for (const auto& [index, clip] : fixed) {
        EXPECT_EQ(table.clipAt(index), clip) << index;
    }
    EXPECT_EQ(table.specialNumberClip(17), 2);
    EXPECT_EQ(table.specialNumberClip(-5), 1);
    EXPECT_EQ(table.specialNumberClip(18), -1);

    IntArray out;
    ASSERT_TRUE(table.phraseClips(0x1000021, out));
    EXPECT_EQ(first(out, out.count()), (std::vector<int32_t>{0, 3, 2}));
    ASSERT_TRUE(table.phraseClips(0x10, out));
    EXPECT_EQ(first(out, out.count()), (std::vector<int32_t>{1, 2}));
}

TEST(SoundTableTest, Version1HasNoSpecialNumbers) {
    Pack pack;
    pack.version = 1;
    pack.fixed = {1};
    pack.numbers = {4};
    pack.specials = {{17, 2}};  // not written in version 1
    pack.phrases = {{5, phrase({1})}};
    pack.names = {"x", "y"};
    auto owned = loaded(pack);
    SoundTable& table = *owned;

    EXPECT_EQ(table.version(), 1);
    EXPECT_EQ(table.clipAt(0), 1);
    EXPECT_EQ(table.specialNumberClip(17), -1);
    EXPECT_EQ(table.clipForNumber(0, false), 4);
    IntArray out;
    EXPECT_TRUE(table.phraseClips(5, out));
    EXPECT_EQ(units(table.clipPath(1)), u"y");
}

TEST(SoundTableTest, ClipPathsPutPrefixAndSuffixAroundTheName) {
    Pack pack;
    pack.names = {"a", "ab", "b", "\xC3\xA9t\xE2\x82\xAC", "..\\data\\x", "../x"};  // é t €
    // The names hold 1 + 2 + 1 + 3 + 9 + 4 = 20 units but 23 bytes, since the fourth name has 6
    // bytes for its 3 characters.
    pack.nameUnits = 20;
    auto owned = loaded(pack);
    SoundTable& table = *owned;
    table.setClipPrefix(String("res\\s\\"));
    table.setClipSuffix(String(".mp3"));
    table.setClipPrefix(String());  // null keeps the old value

    // Ids 4 and 5 are names that begin with a step to the parent folder: they keep their place in
    // the list but give no path. The remaining null cases lie outside the six names.
    const std::pair<int32_t, std::u16string> cases[] = {
        {0, u"res\\s\\a.mp3"}, {1, u"res\\s\\ab.mp3"},  {3, u"res\\s\\\u00e9t\u20ac.mp3"},
        {4, u"<null>"},        {5, u"<null>"},          {6, u"<null>"},
        {-1, u"<null>"},       {0x00FFFFFF, u"<null>"},
    };
    for (const auto& [id, path] : cases) {
        EXPECT_EQ(units(table.clipPath(id)), path) << id;
    }
}

TEST(SoundTableTest, FindsClipNamesByBinarySearchWithShorterNamesFirst) {
    Pack pack;
    // Listed in ascending order, which a binary search depends on. The pairs a and ab, num_1 and
    // num_10 share a prefix, so comparing only the common part would not tell them apart; num_ is
    // a prefix of two names and a name of none.
    pack.names = {"a", "ab", "abc", "b", "num_1", "num_10", "z"};
    auto owned = loaded(pack);
    SoundTable& table = *owned;
    const std::pair<const char*, int32_t> cases[] = {
        {"a", 0}, {"ab", 1}, {"abc", 2}, {"b", 3},   {"num_1", 4}, {"num_10", 5},
        {"z", 6}, {"", -1},  {"aa", -1}, {"zz", -1}, {"num_", -1},
    };
    for (const auto& [name, index] : cases) {
        EXPECT_EQ(table.indexOfClipName(String(name)), index) << name;
    }
}

TEST(SoundTableTest, AnEmptyNameListLoadsAndHasNoPaths) {
    Pack pack;
    pack.fixed = {0};
    auto owned = loaded(pack);
    SoundTable& table = *owned;
    EXPECT_EQ(table.clipNameCount(), 0);
    // The clip index is returned as stored, even though no name exists for it.
    EXPECT_EQ(table.clipAt(0), 0);
    EXPECT_TRUE(table.clipPath(0).isNull());
    EXPECT_EQ(table.indexOfClipName(String("a")), -1);
}

TEST(SoundTableTest, ABrokenNameEndsWhereItBreaksAndTheNextNameStillReads) {
    Pack pack;
    pack.names = {
        "ab\x80z",            // a continuation byte cannot begin a sequence
        "c\xC3",              // a sequence cut by the name's end
        "d\xE2\x82",          // the same, three bytes
        "e\xC3x",             // a continuation byte of the wrong form
        "f\xF0\x9F\x98\x80",  // four-byte sequences are not read
        "g",
    };
    // More than the 18 bytes stored, so the unit limit stays out of play and the broken sequences
    // alone decide where a name ends.
    pack.nameUnits = 32;
    auto owned = loaded(pack);
    SoundTable& table = *owned;
    const std::u16string names[] = {u"ab", u"c", u"d", u"e", u"f", u"g"};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(units(table.clipPath(i)), names[i]) << i;
    }
}

TEST(SoundTableTest, RefusesAPackThatRunsPastItsBytesOrItsNameLength) {
    Pack good;
    good.fixed = {1, 2};
    good.numbers = {3};
    good.specials = {{11, 1}};
    good.phrases = {{1, phrase({1})}};
    good.names = {"ab", "cd"};
    // The pack is 46 bytes: 16 of header, 4 of fixed clips, 2 of numbers, 4 of specials, 12 for
    // the phrase and 8 for the two names.
    const Bytes whole = good.bytes();

    Pack tooFewUnits = good;
    tooFewUnits.nameUnits = 3;  // the names hold 4 units
    const Bytes overlong = tooFewUnits.bytes();

    // The cut at 9 falls inside the header. At 20 the fixed clips are complete but the numbers are
    // missing, and at 30 the phrase has its 4-byte key but no value. The last cut takes one byte
    // from the second name.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"header cut", Bytes(whole.begin(), whole.begin() + 9)},
        {"tables cut", Bytes(whole.begin(), whole.begin() + 20)},
        {"phrase cut", Bytes(whole.begin(), whole.begin() + 30)},
        {"name cut", Bytes(whole.begin(), whole.end() - 1)},
        {"names longer than F", overlong},
    };
    for (const auto& c : cases) {
        SoundTable table(1, nullptr, 250, 28000);
        EXPECT_EQ(table.loadPack(c.bytes.data(), static_cast<int32_t>(c.bytes.size())),
                  SoundTable::kErrMalformed)
            << c.what;
        // These queries show that tables read before the fault are not kept: at the cut after 30
        // bytes the fixed clips and numbers had already been complete.
        EXPECT_EQ(table.clipAt(0), -1) << c.what;
        EXPECT_TRUE(table.clipPath(0).isNull()) << c.what;
        EXPECT_EQ(table.clipForNumber(0, false), -1) << c.what;
        IntArray out;
        EXPECT_FALSE(table.phraseClips(1, out)) << c.what;
    }
    SoundTable table(1, nullptr, 250, 28000);
    EXPECT_EQ(table.loadPack(whole.data(), static_cast<int32_t>(whole.size())), SoundTable::kOk);
    EXPECT_EQ(table.loadPack(nullptr, 0), SoundTable::kErrMalformed);
    EXPECT_EQ(table.clipAt(0), -1);  // a failed load also drops the tables held before
}

TEST(SoundTableTest, PhrasesAreFoundByKeyAndABadCountIsRefused) {
    Pack pack;
    // Keys are signed and listed in ascending order, so -7 comes first.
    pack.phrases = {
        {-7, phrase({9})},
        {0x20, phrase({1, 2, 3, 4, 5, 6, 255})},
        {0x30, phrase({}) | 8},  // eight clips do not fit the value
        {0x40, 0},
    };
    auto owned = loaded(pack);
    SoundTable& table = *owned;
    const struct {
        int32_t key;
        bool found;
        std::vector<int32_t> clips;
    } cases[] = {
        {-7, true, {9}},     {0x20, true, {1, 2, 3, 4, 5, 6, 255}},
        {0x30, false, {42}}, {0x40, true, {}},
        {0x21, false, {42}}, {-8, false, {42}},
    };
    for (const auto& c : cases) {
        // The 42 tells a refusal from an empty answer. Key 0x30, with its count of 8, and the
        // unknown keys leave it in place, while key 0x40 is found with no clips and shrinks the
        // array to nothing.
        IntArray out(1);
        out[0] = 42;
        EXPECT_EQ(table.phraseClips(c.key, out), c.found) << c.key;
        EXPECT_EQ(first(out, out.count()), c.clips) << c.key;
    }

    // One entry and no entries are the smallest tables the search can meet; key 0 in the empty one
    // must not match by chance.
    Pack single;
    single.phrases = {{0x1234, phrase({4})}};
    IntArray out;
    EXPECT_TRUE(loaded(single)->phraseClips(0x1234, out));
    EXPECT_FALSE(loaded(Pack{})->phraseClips(0, out));
}

// Builds a clip size file: the number of entries, then a name and a size for each. cutAtEnd drops
// that many bytes from the end while the count still promises every entry.
Bytes sizesFile(const std::vector<std::pair<std::string, int32_t>>& entries, int32_t cutAtEnd = 0) {
    ByteStream s(64);
    EXPECT_EQ(s.writeInt(static_cast<int32_t>(entries.size())), 0);
    for (const auto& [name, size] : entries) {
        EXPECT_EQ(s.writeString(String(name.c_str())), 0);
        EXPECT_EQ(s.writeInt(size), 0);
    }
    return Bytes(s.readPointer(), s.readPointer() + s.available() - cutAtEnd);
}

TEST(SoundTableTest, ClipSizesGiveEachClipItsPlayTime) {
    Pack pack;
    pack.names = {"a", "b", "c", "d"};
    auto owned = loaded(pack);
    SoundTable& table = *owned;
    FakeFileServices services;
    // The entries are in another order than the pack's names, so they have to be matched by name;
    // zz belongs to no clip and does no harm. The size of d gives 2000000000 x 250 = 500000000000
    // us, which needs 64-bit arithmetic before it becomes 500000000 ms plus 28.
    services.files().put(String("res/sound_size.bin"),
                         sizesFile({{"b", 4000}, {"zz", 100}, {"a", 0}, {"d", 2000000000}}));

    ASSERT_TRUE(table.loadClipSizes(&services));
    const std::pair<int32_t, int32_t> cases[] = {
        {0, 28},         // no bytes: the fixed part alone
        {1, 1028},       // 4000 x 250 us + 28 ms
        {2, 0},          // no entry
        {3, 500000028},  // far past 32-bit microseconds
        {4, 0},          // not a clip
        {-1, 0},
    };
    for (const auto& [id, ms] : cases) {
        EXPECT_EQ(table.durationOf(id), ms) << id;
    }
}

TEST(SoundTableTest, ClipSizesFailWithoutTheFileOrWithAnEntryCut) {
    Pack pack;
    pack.names = {"a", "b"};
    FakeFileServices services;
    {
        auto owned = loaded(pack);
        SoundTable& table = *owned;
        EXPECT_FALSE(table.loadClipSizes(nullptr));
        // Has to come before the first put, because all the blocks share these file services.
        EXPECT_FALSE(table.loadClipSizes(&services));
        EXPECT_EQ(table.durationOf(0), 0);
    }
    {
        auto owned = loaded(pack);
        SoundTable& table = *owned;
        // Two bytes less leave the size of b half read, so the load fails but a keeps the time it
        // was given.
        services.files().put(String("res/sound_size.bin"), sizesFile({{"a", 4000}, {"b", 8}}, 2));
        EXPECT_FALSE(table.loadClipSizes(&services));
        EXPECT_EQ(table.durationOf(0), 1028);  // read before the cut
        EXPECT_EQ(table.durationOf(1), 0);
    }
    {
        auto owned = loaded(pack);
        SoundTable& table = *owned;
        // Unlike a cut, a negative size does not stop the reading: b still gets 8 x 250 + 28000 =
        // 30000 us, or 30 ms, although the load as a whole reports failure.
        services.files().put(String("res/sound_size.bin"), sizesFile({{"a", -1}, {"b", 8}}));
        EXPECT_FALSE(table.loadClipSizes(&services));  // no clip has a negative size
        EXPECT_EQ(table.durationOf(0), 0);
        EXPECT_EQ(table.durationOf(1), 30);
    }
    {
        auto owned = loaded(pack);
        SoundTable& table = *owned;
        services.createFileFails = true;
        EXPECT_FALSE(table.loadClipSizes(&services));
    }
}

// A number and letter table whose clip indexes tell what they stand for: a digit, ten or
// hundred v is clip v in its normal form and 1000 + v in its final form, letter c is 3000 + c
// and a special number n is 5000 + n.
constexpr int32_t F(int32_t v) { return 1000 + v; }
constexpr int32_t L(char c) { return 3000 + c; }
constexpr int32_t S(int32_t n) { return 5000 + n; }

// Builds 28 normal forms (0 to 9, the tens, the hundreds), the same 28 in final form and then 26
// letters. The position carries the meaning: 20 is entry 11 in normal form and entry 28 + 11 = 39
// in final form, and the letter A is entry 56. The pack has no clip names, since these tests look
// only at indexes.
Pack numberPack(const std::vector<int16_t>& specialNumbers) {
    Pack pack;
    std::vector<int16_t> normal;
    for (int16_t v = 0; v <= 9; ++v) normal.push_back(v);
    for (int16_t v = 10; v <= 90; v += 10) normal.push_back(v);
    for (int16_t v = 100; v <= 900; v += 100) normal.push_back(v);
    pack.numbers = normal;
    for (int16_t v : normal) pack.numbers.push_back(static_cast<int16_t>(F(v)));
    for (char c = 'A'; c <= 'Z'; ++c) pack.numbers.push_back(static_cast<int16_t>(L(c)));
    for (int16_t n : specialNumbers) pack.specials.push_back({n, static_cast<int16_t>(S(n))});
    return pack;
}

const std::vector<int16_t> kTeens = {11, 12, 13, 14, 15, 16, 17, 18, 19};
const std::vector<int16_t> kFrenchOwnWords = {11, 12, 13, 14, 15, 16};  // 17..19 are 10 + digit
// The entry for 1 is the short form used before a ten, as in 21; a plain 1 or the 1 of 101 takes
// the ordinary final form instead.
const std::vector<int16_t> kGerman = {1, 11, 12, 13, 14, 15, 16, 17, 18, 19};

// An empty clip list means that the number is refused and the output array stays untouched.
struct NumberCase {
    const char* language;
    const std::vector<int16_t>* specials;
    int32_t n;
    std::vector<int32_t> clips;
};

TEST(SoundTableTest, SpeaksWholeNumbersByTheRulesOfEachLanguage) {
    const std::vector<int16_t> none;
    // The last clip usually takes the final form and those before it the normal one: 999 in enus
    // is 9, 90, F(9). A special word has a single form and replaces a ten with its unit, so 112
    // becomes 1, S(12); without specials 12 falls apart into 10, F(2). Where units come before
    // tens the final form can move: German 25 is F(5), 20 but Arabic 25 is 5, F(20).
    const NumberCase cases[] = {
        // enus: a hundred and its remainder read as digit + number, whole hundreds as one word
        {"enus", &kTeens, 0, {F(0)}},
        {"enus", &kTeens, 7, {F(7)}},
        {"enus", &kTeens, 12, {S(12)}},
        {"enus", &none, 12, {10, F(2)}},
        {"enus", &kTeens, 20, {F(20)}},
        {"enus", &kTeens, 25, {20, F(5)}},
        {"enus", &kTeens, 100, {F(100)}},
        {"enus", &kTeens, 120, {1, F(20)}},
        {"enus", &kTeens, 112, {1, S(12)}},
        {"enus", &kTeens, 300, {F(300)}},
        {"enus", &kTeens, 999, {9, 90, F(9)}},
        {"enus", &kTeens, 1000, {}},
        {"enus", &kTeens, -1, {}},
        // enuk: three digits one by one; below a hundred as enus
        {"enuk", &kTeens, 300, {3, 0, F(0)}},
        {"enuk", &kTeens, 100, {1, 0, F(0)}},
        {"enuk", &kTeens, 325, {3, 2, F(5)}},
        {"enuk", &kTeens, 310, {3, 1, F(0)}},
        {"enuk", &kTeens, 312, {3, 1, F(2)}},
        {"enuk", &kTeens, 17, {S(17)}},
        // other English and the languages without hundreds rules
        {"en", &kTeens, 120, {100, F(20)}},
        {"enau", &kTeens, 300, {F(300)}},
        {"he", &kTeens, 125, {100, 20, F(5)}},
        {"es", &kTeens, 45, {40, F(5)}},
        {"it", &kTeens, 120, {100, F(20)}},
        // French: seventy and ninety are sixty and eighty with a teen
        {"fr", &kFrenchOwnWords, 70, {60, F(10)}},
        {"fr", &kFrenchOwnWords, 71, {60, S(11)}},
        {"fr", &kFrenchOwnWords, 76, {60, S(16)}},
        {"fr", &kFrenchOwnWords, 77, {60, 10, F(7)}},
        {"fr", &kFrenchOwnWords, 79, {60, 10, F(9)}},
        {"fr", &kFrenchOwnWords, 80, {F(80)}},
        {"fr", &kFrenchOwnWords, 91, {80, S(11)}},
        {"fr", &kFrenchOwnWords, 97, {80, 10, F(7)}},
        {"fr", &kFrenchOwnWords, 99, {80, 10, F(9)}},
        {"fr", &kTeens, 77, {60, S(17)}},
        {"fr", &kFrenchOwnWords, 17, {10, F(7)}},
        {"fr", &kFrenchOwnWords, 123, {100, 20, F(3)}},
        {"fr", &kFrenchOwnWords, 170, {100, 60, F(10)}},
        // German: units before tens, "ein" before a ten
        {"de", &kGerman, 21, {S(1), 20}},
        {"de", &kTeens, 21, {F(1), 20}},
        {"de", &kGerman, 25, {F(5), 20}},
        {"de", &kGerman, 20, {F(20)}},
        {"de", &kGerman, 1, {F(1)}},
        {"de", &kGerman, 13, {S(13)}},
        {"de", &kGerman, 125, {100, F(5), 20}},
        {"de", &kGerman, 101, {100, F(1)}},
        // Arabic: units before tens, tens final, units normal; hundreds above 200 as digit + 100
        {"ar", &kTeens, 7, {F(7)}},
        {"ar", &kTeens, 25, {5, F(20)}},
        {"ar", &kTeens, 150, {100, F(50)}},
        {"ar", &kTeens, 200, {F(200)}},
        {"ar", &kTeens, 300, {F(3), F(100)}},
        {"ar", &kTeens, 325, {F(3), 100, 5, F(20)}},
        {"ar", &kTeens, 312, {F(3), 100, S(12)}},
    };
    for (const NumberCase& c : cases) {
        auto table = loaded(numberPack(*c.specials), c.language);
        IntArray out(1);
        out[0] = 42;
        const int32_t count = table->numberClips(c.n, out);
        // A refused number must give a count of 0 and leave the 42, so in that case one element is
        // compared.
        const std::vector<int32_t> expected = c.clips.empty() ? std::vector<int32_t>{42} : c.clips;
        EXPECT_EQ(first(out, c.clips.empty() ? 1 : count), expected) << c.language << " " << c.n;
        EXPECT_EQ(count, static_cast<int32_t>(c.clips.size())) << c.language << " " << c.n;
    }
}

TEST(SoundTableTest, ASpecialWordForAWholeNumberWinsInEveryLanguage) {
    // The special for 911 must be tried before the number is split, or enuk would read it digit by
    // digit and German would put a hundreds clip first.
    Pack pack = numberPack({17, 911});
    for (const char* language : {"enus", "enuk", "fr", "de", "ar", "it"}) {
        auto table = loaded(pack, language);
        IntArray out;
        EXPECT_EQ(table->numberClips(17, out), 1) << language;
        EXPECT_EQ(out[0], S(17)) << language;
        EXPECT_EQ(table->numberClips(911, out), 1) << language;
        EXPECT_EQ(out[0], S(911)) << language;
    }
}

struct TextCase {
    const char* language;  // nullptr: no language set
    const std::vector<int16_t>* specials;
    // With 0 a run of digits is read one digit at a time; with 1 it may be read as a number if the
    // language and the length of the run allow it.
    int32_t numbersWhole;
    const char* text;
    std::vector<int32_t> clips;
};

TEST(SoundTableTest, SpeaksTextsAsLettersDigitsAndNumbers) {
    // Letters ignore case, while blanks and dashes only separate. Each run of digits ends in a
    // final form of its own, so 12345678901234 has one F at its very end. Runs above three digits
    // are read singly, as are three digits in enuk and he. In enus 305 is read singly too, but 120
    // and 300 are not. Italian, or no language at all, reads even 12 as 1, F(2), although
    // numberClips does build whole numbers for Italian.
    const TextCase cases[] = {
        {"enus", &kTeens, 1, "A12", {L('A'), S(12)}},
        {"enus", &kTeens, 1, "12A", {S(12), L('A')}},  // 12 ends final whatever follows
        {"enus", &kTeens, 1, "a-b", {L('A'), L('B')}},
        {"enus", &kTeens, 1, "305", {3, 0, F(5)}},
        {"enus", &kTeens, 1, "300", {F(300)}},
        {"enus", &kTeens, 1, "120", {1, F(20)}},
        {"enus", &kTeens, 1, "012", {S(12)}},
        {"enus", &kTeens, 1, "1234", {1, 2, 3, F(4)}},
        {"enus", &kTeens, 1, "I 95 N", {L('I'), 90, F(5), L('N')}},
        {"enus", &kTeens, 0, "120", {1, 2, F(0)}},
        {"enus", &kTeens, 0, "5A", {5, L('A')}},
        {"enus", &kTeens, 1, "12345678901234", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, F(4)}},
        {"enuk", &kTeens, 1, "12", {S(12)}},
        {"enuk", &kTeens, 1, "120", {1, 2, F(0)}},
        {"enuk", &kTeens, 1, "M25", {L('M'), 20, F(5)}},
        {"he", &kTeens, 1, "12", {S(12)}},
        {"he", &kTeens, 1, "123", {1, 2, F(3)}},
        {"fr", &kFrenchOwnWords, 1, "123", {100, 20, F(3)}},
        {"fr", &kFrenchOwnWords, 1, "1234", {1, 2, 3, F(4)}},
        {"fr", &kFrenchOwnWords, 1, "N77", {L('N'), 60, 10, F(7)}},
        {"fr", &kFrenchOwnWords, 1, "99 A", {80, 10, F(9), L('A')}},
        {"de", &kGerman, 1, "A21", {L('A'), S(1), 20}},
        {"es", &kTeens, 1, "999", {900, 90, F(9)}},
        {"ar", &kTeens, 1, "25", {5, F(20)}},
        {"it", &kTeens, 1, "A12", {L('A'), 1, F(2)}},
        {nullptr, &kTeens, 1, "12", {1, F(2)}},
        {"enus", &kTeens, 1, "-", {}},
    };
    for (const TextCase& c : cases) {
        auto table = loaded(numberPack(*c.specials), "", c.numbersWhole);
        // Set again here because the case without a language needs a null String.
        table->setLanguage(c.language != nullptr ? String(c.language) : String());
        IntArray out;
        const int32_t count = table->textClips(String(c.text), out);
        EXPECT_EQ(first(out, count), c.clips)
            << (c.language ? c.language : "null") << " " << c.text;
        // The array may be longer than the answer, so a caller must go by the returned count and
        // not by the array's own.
        EXPECT_GE(out.count(), count);
    }
}

TEST(SoundTableTest, TextsGiveNothingWithoutANumberTable) {
    Pack pack;
    pack.names = {"a"};
    auto table = loaded(pack);
    // The 42 shows that an answer of 0 clips leaves the array alone, for a text with nothing to
    // look up as well as for an empty and a null one.
    IntArray out(1);
    out[0] = 42;
    EXPECT_EQ(table->textClips(String("A1"), out), 0);
    EXPECT_EQ(table->textClips(String(""), out), 0);
    EXPECT_EQ(table->textClips(String(), out), 0);
    EXPECT_EQ(out[0], 42);
    EXPECT_EQ(table->clipForNumber(1, false), -1);
    EXPECT_EQ(table->clipForLetter(u'A'), -1);
}

TEST(SoundTableTest, SingleClipsOfDigitsTensHundredsAndLetters) {
    auto full = loaded(numberPack({}));
    // A number gives the clip of its leading word only: 19 gives 10, 95 gives 90 and 999 gives
    // 900. From 1000 on, and below 0, there is no clip.
    const struct {
        int32_t n;
        bool finalForm;
        int32_t clip;
    } numbers[] = {
        {0, false, 0},       {9, true, F(9)},   {10, false, 10},
        {19, false, 10},     {95, true, F(90)}, {100, false, 100},
        {999, true, F(900)}, {1000, false, -1}, {-1, false, -1},
    };
    for (const auto& c : numbers) {
        EXPECT_EQ(full->clipForNumber(c.n, c.finalForm), c.clip) << c.n;
    }
    const std::pair<char16_t, int32_t> letters[] = {
        {u'A', L('A')}, {u'z', L('Z')}, {u'1', -1}, {u'\u00e9', -1}, {u'[', -1},
    };
    for (const auto& [c, clip] : letters) {
        EXPECT_EQ(full->clipForLetter(c), clip) << static_cast<int32_t>(c);
    }

    // A short table answers its first entry for what lies outside it.
    Pack shortPack;
    // Number 2 is the third entry and is found. Number 50 would be entry 14 and the letter A entry
    // 56, both past the end, so they fall back to 7. An empty table has no first entry and answers
    // -1 instead.
    shortPack.numbers = {7, 8, 9};
    auto small = loaded(shortPack);
    EXPECT_EQ(small->clipForNumber(2, false), 9);
    EXPECT_EQ(small->clipForNumber(50, false), 7);
    EXPECT_EQ(small->clipForLetter(u'A'), 7);
}

// The run must lie inside the text, hold digits only and fit the result: start 1 and count 3 in
// x305 give 305, but 12a with count 3 meets a letter and gives 0. Nine nines still fit 32 bits and
// ten do not. Since 0 also stands for a refused run, the value alone cannot tell a caller which it
// was.
TEST(SoundTableTest, ParsesBoundedRunsOfDigits) {
    const struct {
        const char* text;
        int32_t start;
        int32_t count;
        int32_t value;
    } cases[] = {
        {"12a", 0, 2, 12},
        {"12a", 0, 3, 0},
        {"12a", -1, 1, 0},
        {"12a", 1, 0, 0},
        {"12a", 2, 2, 0},
        {"x305", 1, 3, 305},
        {"999999999", 0, 9, 999999999},
        {"9999999999", 0, 10, 0},
        {"99999999999999999999", 0, 20, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SoundTable::parseDigits(String(c.text), c.start, c.count), c.value)
            << c.text << " " << c.start << " " << c.count;
    }
}

}  // namespace
}  // namespace kelvor
