/*
 * Builds sound packs from small tab-separated sources and loads them into a SoundTable, so that
 * the writer and the reader of the format are checked against each other. The sources hold no clip
 * ids: an id is the position of a name in the sorted list of clip names, and the expected numbers
 * depend on that order. The English tests load the pack of the runtime tree together with its clip
 * sizes and check which numbers, letters and phrases it covers. The last one joins the clips of a
 * prompt into one mp3 stream and compares its decoded length with the sum of the clip times.
 */
#include "tools/respack/SoundPackBuilder.h"

#include "foundation/CountedArray.h"
#include "guidance/PromptPlayer.h"
#include "guidance/SoundTable.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/support/FakeFileServices.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// Only 20 has a numf_ clip beside its num_ clip, so the tests can tell a number with a final form
// of its own from one without. The names are out of order on purpose of the id checks, and the
// last line ends in CR LF, which has to load like the others.
const char* const kClips =
    "# a small pack\n"
    "num_1\tone\n"
    "num_2\ttwo\n"
    "num_20\ttwenty\n"
    "numf_20\ttwenty!\n"
    "num_12\ttwelve\n"
    "letter_b\tB\n"
    "turn_left\tturn left\n"
    "dist_200\tin 200 metres\n"
    "ord_3\tthird\n"
    "exit_word\texit\n"
    "onto\tonto\r\n";

// The numeric fields of a phrase line make up its key from the low end: the first is bits 0-3, the
// second bits 4-7, the third starts at bit 8, the fourth at bit 16 and the fifth at bit 24. A
// field may be a range or a list, and the line then stands for each combination: 1, 1-2, 0, 2 and
// 0,2 give 0x00020011, 0x00020021, 0x02020011 and 0x02020021.
const char* const kPrompts =
    "voice\ten-us\n"
    "fixed\t0\tonto\n"
    "fixed\t3\tturn_left\n"
    "special\t7\tnum_1\n"
    "distance\t2\tdist_200\n"
    "ordinal\t3\tord_3\n"
    "phrase\t1\t1-2\t0\t2\t0,2\t0\t$distance turn_left\n"
    "phrase\t1\t2\t0\t2\t2\t0\tonto\n"
    "phrase\t2\t1\t3\t0\t0\t0\t$exit exit_word\n";

// The check is an EXPECT because ASSERT needs a function that returns void; after a failed load
// the caller still gets a table, and its own checks fail in turn.
std::unique_ptr<SoundTable> readPack(const Bytes& pack) {
    auto table = std::make_unique<SoundTable>(1, nullptr, 250, 28000);
    EXPECT_EQ(table->loadPack(pack.data(), static_cast<int32_t>(pack.size())), SoundTable::kOk);
    return table;
}

// A key without a phrase gives {-1}, which is no clip id, so it cannot be mistaken for a phrase
// that exists but has no clips.
std::vector<int32_t> phrase(const SoundTable& table, int32_t key) {
    IntArray out;
    if (!table.phraseClips(key, out)) return {-1};
    std::vector<int32_t> clips;
    for (int32_t i = 0; i < out.count(); ++i) clips.push_back(out[i]);
    return clips;
}

// The clips go in before the prompts that refer to them by name. Both versions are built from the
// same sources, so two packs differ only by what the version changes.
Bytes builtPack(int32_t version) {
    SoundPackBuilder builder;
    EXPECT_EQ(builder.addClipsSource(kClips), SoundPackBuilder::kOk) << builder.error();
    EXPECT_EQ(builder.addPromptsSource(kPrompts), SoundPackBuilder::kOk) << builder.error();
    Bytes pack;
    EXPECT_EQ(builder.build(version, pack), SoundPackBuilder::kOk) << builder.error();
    return pack;
}

TEST(SoundPackBuilderTest, WritesAPackThatTheSoundTableReads) {
    // The pack is a temporary that is gone after this statement, so the lookups below rely on the
    // table keeping no pointer into it.
    auto owned = readPack(builtPack(2));
    SoundTable& table = *owned;
    // Names in ascending order: dist_200 exit_word letter_b num_1 num_12 num_2 num_20 numf_20
    // onto ord_3 turn_left.
    const int32_t dist200 = 0, exitWord = 1, letterB = 2, one = 3, twelve = 4, two = 5, twenty = 6,
                  twentyFinal = 7, onto = 8, third = 9, turnLeft = 10;
    EXPECT_EQ(table.version(), 2);
    EXPECT_EQ(table.clipNameCount(), 11);
    EXPECT_EQ(table.indexOfClipName(String("turn_left")), turnLeft);
    table.setClipPrefix(String("res\\s\\"));
    table.setClipSuffix(String(".mp3"));
    // The path is prefix, name and suffix joined as they are; the separator has to be part of the
    // prefix.
    EXPECT_EQ(table.clipPath(onto), String("res\\s\\onto.mp3"));

    // The sources fill the fixed indexes 0 and 3 only. Index 4 lies past the last one and gives -1
    // just like a gap.
    EXPECT_EQ(table.clipAt(0), onto);
    EXPECT_EQ(table.clipAt(1), -1);  // a gap in the fixed table
    EXPECT_EQ(table.clipAt(3), turnLeft);
    EXPECT_EQ(table.clipAt(4), -1);

    // The number table has its full size however few numbers have clips; a number without one
    // reads as -1.
    EXPECT_EQ(table.numberClipCount(), SoundPackBuilder::kNumberTableSize);
    const struct {
        int32_t n;
        bool finalForm;
        int32_t clip;
    } numbers[] = {{1, false, one},     {1, true, one},          {2, true, two},
                   {20, false, twenty}, {20, true, twentyFinal}, {3, false, -1}};
    // The final form of 1 falls back to num_1 as there is no numf_1, while 20 has numf_20 and must
    // use it. 3 has no clip in either form.
    for (const auto& c : numbers) {
        EXPECT_EQ(table.clipForNumber(c.n, c.finalForm), c.clip) << c.n << " " << c.finalForm;
    }
    EXPECT_EQ(table.clipForLetter(u'b'), letterB);
    EXPECT_EQ(table.clipForLetter(u'C'), -1);
    // 12 has no special line in the prompts: the clip num_12 alone puts it among the special
    // numbers. 7 is there through its line, which names num_1.
    EXPECT_EQ(table.specialNumberClip(12), twelve);
    EXPECT_EQ(table.specialNumberClip(7), one);

    const struct {
        int32_t key;
        std::vector<int32_t> clips;
    } phrases[] = {
        {0x00020011, {turnLeft}},        {0x02020011, {dist200, turnLeft}},
        {0x00020021, {turnLeft}},        {0x02020021, {onto}},  // the later line replaced it
        {0x00000312, {third, exitWord}}, {0x01020011, {-1}},
    };
    // Distance code 0 drops the $distance clip, so 0x00020011 is the turn alone, while code 2 puts
    // dist_200 before it. In 0x00000312 the third field is 3, so $exit becomes ord_3. Code 1 was
    // in no phrase line, so 0x01020011 is not found.
    for (const auto& c : phrases) {
        EXPECT_EQ(phrase(table, c.key), c.clips) << std::hex << c.key;
    }
    // The first phrase line gives four keys, the second replaces one of them, and the third adds
    // one: 4 + 0 + 1 = 5.
    EXPECT_EQ(table.phraseCount(), 5);

    table.setLanguage(String("enus"));
    IntArray out;
    // 12 is spoken as one number through the special numbers, not as 1 and 2, so three characters
    // give two clips.
    ASSERT_EQ(table.textClips(String("B12"), out), 2);
    EXPECT_EQ(out[0], letterB);
    EXPECT_EQ(out[1], twelve);
}

TEST(SoundPackBuilderTest, Version1LeavesOutTheSpecialNumbers) {
    const Bytes v1 = builtPack(1);
    // The special numbers are 7 and 12, so version 2 is longer by a 2-byte count and two entries
    // of 4 bytes, 10 bytes in all.
    EXPECT_EQ(v1.size() + 2 + 4 * 2, builtPack(2).size());  // C and two entries of two tables
    auto table = readPack(v1);
    EXPECT_EQ(table->version(), 1);
    EXPECT_EQ(table->specialNumberClip(12), -1);
    // The fixed clips and phrases must still be found at their places once the special numbers are
    // left out of the pack.
    EXPECT_EQ(table->clipAt(3), 10);
    EXPECT_EQ(phrase(*table, 0x00000312), (std::vector<int32_t>{9, 1}));
}

TEST(SoundPackBuilderTest, AnEmptyPackHasNoNamesAndNoNumberTable) {
    SoundPackBuilder builder;
    Bytes pack;
    // Building without any source is allowed. The number table is then left out altogether, which
    // is why its count below is 0 and not kNumberTableSize.
    ASSERT_EQ(builder.build(2, pack), SoundPackBuilder::kOk);
    EXPECT_EQ(pack.size(), 16u);
    auto table = readPack(pack);
    EXPECT_EQ(table->clipNameCount(), 0);
    EXPECT_TRUE(table->clipPath(0).isNull());
    EXPECT_EQ(table->numberClipCount(), 0);
    EXPECT_EQ(table->clipAt(0), -1);
}

TEST(SoundPackBuilderTest, SizesGiveTheClipsTheirPlayTimes) {
    SoundPackBuilder builder;
    ASSERT_EQ(builder.addClipsSource(kClips), SoundPackBuilder::kOk);
    // Sizes grow by 4000 from clip to clip, so a time given to the wrong clip shows up as a wrong
    // number.
    std::vector<std::pair<std::string, int32_t>> sizes;
    int32_t size = 0;
    for (const auto& clip : builder.clips()) {
        sizes.emplace_back(clip.name, size);
        size += 4000;
    }
    auto table = readPack(builtPack(2));
    FakeFileServices services;
    services.files().put(String("res/sound_size.bin"), SoundPackBuilder::buildSizes(sizes));
    ASSERT_TRUE(table->loadClipSizes(&services));
    // The times fit (size * 250 + 28000) / 1000 with the two values given to the SoundTable
    // constructor. Size 0 gives 28 ms, 4000 gives 1028 ms, and the eleventh clip with 40000 gives
    // 10028 ms.
    EXPECT_EQ(table->durationOf(0), 28);
    EXPECT_EQ(table->durationOf(1), 1028);
    EXPECT_EQ(table->durationOf(10), 10028);
}

TEST(SoundPackBuilderTest, RefusesSourcesItCannotMakeAPackOf) {
    std::string manyClips;
    // A literal + a temporary string makes g++ 12 at -O3 warn falsely (restrict): append instead.
    for (int32_t i = 0; i < 300; ++i)
        manyClips += std::string("c").append(std::to_string(1000 + i)) + "\tx\n";
    // The name zz sorts after c1000 to c1299 and so gets id 300, beyond the 256 names that a
    // phrase can refer to.
    manyClips += "zz\tlast\n";
    // Each case holds a single mistake, and code is the status of the first step that refuses it.
    // The distance case shows that $distance needs a distance line for its code, here 3; the key
    // field 16 does not fit into four bits; and 2-1 is a range that runs backwards.
    const struct {
        const char* what;
        std::string clips;
        std::string prompts;
        int32_t code;
    } cases[] = {
        {"name with a capital", "Turn\tturn\n", "", SoundPackBuilder::kErrSyntax},
        {"name leaving the folder", "../x\tx\n", "", SoundPackBuilder::kErrSyntax},
        {"no words", "a\t\n", "", SoundPackBuilder::kErrSyntax},
        {"no tab", "a turn\n", "", SoundPackBuilder::kErrSyntax},
        {"clip twice", "a\tx\na\ty\n", "", SoundPackBuilder::kErrDuplicate},
        {"fixed clip unknown", "a\tx\n", "fixed\t0\tb\n", SoundPackBuilder::kErrUnknownClip},
        {"phrase clip unknown", "a\tx\n", "phrase\t1\t1\t0\t1\t0\t0\tb\n",
         SoundPackBuilder::kErrUnknownClip},
        {"distance without words", "a\tx\n", "phrase\t1\t1\t0\t1\t3\t0\t$distance a\n",
         SoundPackBuilder::kErrUnknownClip},
        {"eight clips", "a\tx\n", "phrase\t1\t1\t0\t1\t0\t0\ta a a a a a a a\n",
         SoundPackBuilder::kErrLimit},
        {"key field out of range", "a\tx\n", "phrase\t16\t1\t0\t1\t0\t0\ta\n",
         SoundPackBuilder::kErrSyntax},
        {"key field not a list", "a\tx\n", "phrase\t1\t2-1\t0\t1\t0\t0\ta\n",
         SoundPackBuilder::kErrSyntax},
        {"phrase clip past 256 names", manyClips, "phrase\t1\t1\t0\t1\t0\t0\tzz\n",
         SoundPackBuilder::kErrLimit},
        {"unknown line", "a\tx\n", "sound\t1\ta\n", SoundPackBuilder::kErrSyntax},
    };
    for (const auto& c : cases) {
        SoundPackBuilder builder;
        int32_t status = builder.addClipsSource(c.clips);
        // A later step runs only if the earlier ones succeeded, so status keeps the first failure,
        // whether it came from the clips, the prompts or the build.
        if (status == SoundPackBuilder::kOk) status = builder.addPromptsSource(c.prompts);
        Bytes pack;
        if (status == SoundPackBuilder::kOk) status = builder.build(2, pack);
        EXPECT_EQ(status, c.code) << c.what;
        EXPECT_FALSE(builder.error().empty()) << c.what;
    }
}

// The English pack that the build speaks into the runtime tree.
class EnglishSoundPackTest : public testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can count on a
    // loaded pack.
    void SetUp() override {
        std::ifstream in(KELVOR_RUNTIME_ROOT "/res/sound.bin", std::ios::binary);
        ASSERT_TRUE(in) << "the build lays " KELVOR_RUNTIME_ROOT "/res/sound.bin";
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(table.loadPack(bytes.data(), static_cast<int32_t>(bytes.size())),
                  SoundTable::kOk);
        ASSERT_TRUE(table.loadClipSizes(&services));
        table.setLanguage(String("enus"));
    }

    PosixSysServices services{KELVOR_RUNTIME_ROOT};
    // The 250 and 28000 set the play times, so the limits in the tests below hold for these values
    // only.
    SoundTable table{1, nullptr, 250, 28000};
};

TEST_F(EnglishSoundPackTest, EveryClipHasAFileAndAPlayTime) {
    // Without a lower bound an almost empty pack would pass the loop below.
    ASSERT_GT(table.clipNameCount(), 100);
    for (int32_t id = 0; id < table.clipNameCount(); ++id) {
        // A clip file of 800 bytes gives exactly 228 ms, so each file has to be larger than that.
        EXPECT_GT(table.durationOf(id), 28 + 200) << id;  // more than the fixed part alone
    }
    // Every digit, ten, hundred and letter, in both forms.
    for (int32_t n : {0, 5, 9, 10, 50, 90, 100, 500, 900}) {
        EXPECT_GE(table.clipForNumber(n, false), 0) << n;
        EXPECT_GE(table.clipForNumber(n, true), 0) << n;
    }
    for (char16_t c = u'A'; c <= u'Z'; ++c) {
        EXPECT_GE(table.clipForLetter(c), 0) << static_cast<char>(c);
    }
    // The fixed prompts that guidance speaks around road names and before events.
    for (int32_t index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 14, 17, 18, 19, 20, 21, 42}) {
        EXPECT_GE(table.clipAt(index), 0) << index;
    }
}

TEST_F(EnglishSoundPackTest, ManeuverPhrasesCoverEveryDistance) {
    // Turns left and right, and a roundabout's third exit, at every distance code.
    for (int32_t distance = 0; distance <= 7; ++distance) {
        for (int32_t key : {0x00020011, 0x00030021, 0x00000312}) {
            IntArray out;
            // The distance code goes in from bit 24: code 2 makes 0x02020011 of 0x00020011.
            const int32_t full = key | distance << 24;
            ASSERT_TRUE(table.phraseClips(full, out)) << std::hex << full;
            // A distance other than 0 adds one clip in front. A turn is one clip and the
            // roundabout exit four, so 0x02000312 has five.
            EXPECT_EQ(out.count(), (distance > 0 ? 1 : 0) + (key == 0x00000312 ? 4 : 1));
        }
    }
    IntArray out;
    EXPECT_TRUE(table.phraseClips(0x30010015, out));  // at the destination
    EXPECT_TRUE(table.phraseClips(0x00050011, out));  // "then" turn left
}

// Decodes joined mp3 bytes; the play time in ms, or -1 when they do not decode.
int64_t decodedMs(std::span<const uint8_t> bytes) {
    // In feed mode the decoder takes its input from memory, and the whole stream is handed over
    // before the first read.
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr || mpg123_open_feed(handle) != MPG123_OK) {
        return -1;
    }
    int64_t frames = 0;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    std::vector<unsigned char> pcm(1 << 16);
    int status = mpg123_feed(handle, bytes.data(), bytes.size());
    // When the fed bytes are used up, mpg123_read returns a status other than these two and the
    // loop ends. What that last call decoded is still counted, since the sum is taken before the
    // status is looked at again.
    while (status == MPG123_OK || status == MPG123_NEW_FORMAT) {
        size_t got = 0;
        status = mpg123_read(handle, pcm.data(), pcm.size(), &got);
        // The format is announced before the samples that have it, so it must be fetched here
        // before their size can be worked out.
        if (status == MPG123_NEW_FORMAT) {
            mpg123_getformat(handle, &rate, &channels, &encoding);
        }
        // Until a format is known channels is 0 and so is the frame size; the check below keeps
        // that from being a division by zero. Mono 16-bit samples give 2 bytes a frame.
        const int bytesPerFrame = channels * mpg123_encsize(encoding);
        if (bytesPerFrame > 0) frames += static_cast<int64_t>(got) / bytesPerFrame;
    }
    mpg123_delete(handle);
    // A rate of 0 means that no format was ever found. Otherwise 24000 frames at a rate of 16000
    // give 1500 ms.
    return rate > 0 ? frames * 1000 / rate : -1;
}

TEST_F(EnglishSoundPackTest, AJoinedPromptPlaysAsLongAsItsClipsAreTimed) {
    // The test wants only the joined bytes, so the two playback hooks do nothing and no sound
    // device is needed.
    class Player final : public PromptPlayer {
    public:
        using PromptPlayer::PromptPlayer;

    protected:
        bool playClip(std::span<const int32_t>) override { return true; }
        void stopClip() override {}
    };
    Player player(services, table, nullptr);

    // "In 200 metres turn left onto route 95 north."
    std::vector<int32_t> prompt;
    IntArray out;
    ASSERT_TRUE(table.phraseClips(0x02020011, out));
    for (int32_t i = 0; i < out.count(); ++i) prompt.push_back(out[i]);
    prompt.push_back(table.clipAt(0));
    prompt.push_back(table.clipAt(1));
    // The array is used again and read from index 0 below, so this relies on textClips starting it
    // afresh rather than adding to the phrase's clips.
    const int32_t spoken = table.textClips(String("95"), out);
    for (int32_t i = 0; i < spoken; ++i) prompt.push_back(out[i]);
    prompt.push_back(table.clipAt(9));

    int64_t timedMs = 0;
    for (int32_t id : prompt) timedMs += table.durationOf(id);
    const std::span<const uint8_t> bytes = player.assemble(prompt);
    ASSERT_FALSE(bytes.empty());
    const int64_t playedMs = decodedMs(bytes);
    ASSERT_GT(playedMs, 0);
    // A tenth of the timed length is allowed either way, as the times are worked out from file
    // sizes: a prompt timed at 4000 ms may play for 3600 to 4400 ms.
    EXPECT_NEAR(static_cast<double>(playedMs), static_cast<double>(timedMs), timedMs * 0.1)
        << "decoded " << playedMs << " ms, timed " << timedMs << " ms";
}

}  // namespace
}  // namespace kelvor
