/*
 * Tests prompt playback: one prompt at a time, muting and stopping, reports to a listener, and the
 * joining of a prompt's clips into one run of bytes. The fixture loads a sound pack of four names,
 * puts files for three of them into fake file services and drives a player that logs the ids it is
 * handed and gives a settable answer. No sound is played, so a test ends a prompt itself through
 * onPlaybackDone, onPlaybackFailed, stop or setMuted. The joining tests skip play, call assemble
 * directly and tell the clips apart by their fill values.
 */
#include "guidance/PromptPlayer.h"

#include "foundation/ByteStream.h"
#include "guidance/PlaybackListener.h"
#include "guidance/SegmentClipSource.h"
#include "guidance/SoundTable.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/FaultyFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;

// The platform's part: records what it was asked and answers as the test says.
class RecordingPlayer final : public PromptPlayer {
public:
    using PromptPlayer::PromptPlayer;

    bool playClipAnswer = true;
    std::vector<std::vector<int32_t>> played;
    int32_t stops = 0;

protected:
    // The ids are copied because a span only borrows the caller's memory and the tests compare
    // them after play has returned. Logging comes before the answer, so a refused prompt is
    // counted in played as well.
    bool playClip(std::span<const int32_t> ids) override {
        played.emplace_back(ids.begin(), ids.end());
        return playClipAnswer;
    }
    void stopClip() override { ++stops; }
};

class CountingListener final : public PlaybackListener {
public:
    void onPlaybackEnded() override { ++ended; }
    void onPlaybackFailed() override { ++failed; }
    int32_t ended = 0;
    int32_t failed = 0;
};

class FakeSegmentClips final : public SegmentClipSource {
public:
    // Logs the request before the lookup, so asked also holds ids that have no clip. A found clip
    // is lent out of the map and stays valid until that entry is changed or erased.
    std::span<const uint8_t> getSegmentClip(int32_t soundId) override {
        asked.push_back(soundId);
        auto found = clips.find(soundId);
        return found == clips.end() ? std::span<const uint8_t>()
                                    : std::span<const uint8_t>(found->second);
    }
    std::map<int32_t, Bytes> clips;
    std::vector<int32_t> asked;
};

// A pack of the named clips (names in ascending order), nothing else.
Bytes namesPack(const std::vector<std::string>& names) {
    ByteStream s(64);
    int32_t units = 0;
    // For the fixture's names a, b, c and missing this adds up to 1 + 1 + 1 + 7 = 10.
    for (const std::string& name : names) units += static_cast<int32_t>(name.size());
    EXPECT_EQ(s.writeInt(2), 0);
    // The order of the six shorts is the pack's layout; the fixture's come out as 0, 0, 0, 0, 4,
    // 10.
    for (int32_t count : {0, 0, 0, 0, static_cast<int32_t>(names.size()), units}) {
        EXPECT_EQ(s.writeShort(count), 0);
    }
    for (const std::string& name : names) {
        // Names are length-prefixed and carry no terminator, so the length has to go first.
        EXPECT_EQ(s.writeShort(static_cast<int32_t>(name.size())), 0);
        EXPECT_EQ(s.write(name.data(), static_cast<int32_t>(name.size())), 0);
    }
    // Copies the unread bytes out, since the stream and its memory end with this function.
    return Bytes(s.readPointer(), s.readPointer() + s.available());
}

Bytes filled(size_t size, uint8_t value) { return Bytes(size, value); }

class PromptPlayerTest : public ::testing::Test {
protected:
    PromptPlayerTest() {
        // Ids follow the order of the names: a, b and c are 0, 1 and 2. Id 3, missing, is in the
        // table but gets no file below, which is what the skipping test needs.
        const Bytes pack = namesPack({"a", "b", "c", "missing"});
        EXPECT_EQ(table.loadPack(pack.data(), static_cast<int32_t>(pack.size())), SoundTable::kOk);
        services.files().put(String("res/s/a.mp3"), filled(3000, 0xA1));
        services.files().put(String("res/s/b.mp3"), filled(3000, 0xB2));
        services.files().put(String("res/s/c.mp3"), filled(3000, 0xC3));
    }

    // The span owns nothing, so its bytes are copied before another assemble call can change them.
    Bytes assembled(std::span<const int32_t> ids) {
        const std::span<const uint8_t> bytes = player.assemble(ids);
        return Bytes(bytes.begin(), bytes.end());
    }

    FakeFileServices services;
    SoundTable table{1, nullptr, 250, 28000};
    FakeSegmentClips segments;
    // Declared after the three members it is built from, so that they exist when it is constructed
    // and are destroyed after it.
    RecordingPlayer player{services, table, &segments};
};

TEST_F(PromptPlayerTest, PointsTheClipPathsAtThePacksFiles) {
    // The table spells paths with backslashes while the fixture stored the files with forward
    // slashes; the joining tests rely on both spellings reaching the same file.
    EXPECT_EQ(table.clipPath(1), String("res\\s\\b.mp3"));
}

TEST_F(PromptPlayerTest, PlaysOnePromptAtATimeUntilItEnds) {
    CountingListener listener;
    player.setListener(&listener);
    const int32_t prompt[] = {0, 2};
    EXPECT_TRUE(player.isIdle());
    ASSERT_TRUE(player.play(prompt));
    EXPECT_FALSE(player.isIdle());
    EXPECT_EQ(player.played, (std::vector<std::vector<int32_t>>{{0, 2}}));

    EXPECT_FALSE(player.play(prompt));  // busy: dropped, the caller may retry
    EXPECT_EQ(player.played.size(), 1u);

    player.onPlaybackDone();
    EXPECT_TRUE(player.isIdle());
    EXPECT_EQ(listener.ended, 1);
    ASSERT_TRUE(player.play(prompt));
    EXPECT_EQ(player.played.size(), 2u);
}

TEST_F(PromptPlayerTest, NothingToPlayOrMutedAnswersTrueAndStaysIdle) {
    const int32_t prompt[] = {0};
    // True here means that nothing is left to retry, not that something is playing: neither the
    // empty nor the muted prompt gets as far as playClip.
    ASSERT_TRUE(player.play(std::span<const int32_t>()));
    EXPECT_TRUE(player.isIdle());
    player.setMuted(true);
    EXPECT_TRUE(player.isMuted());
    ASSERT_TRUE(player.play(prompt));
    EXPECT_TRUE(player.isIdle());
    EXPECT_TRUE(player.played.empty());
}

TEST_F(PromptPlayerTest, MutingOrStoppingEndsThePromptAtOnce) {
    const int32_t prompt[] = {0};
    ASSERT_TRUE(player.play(prompt));
    // Muting during a prompt ends it through stopClip, just as stop does, so both show in the same
    // counter.
    player.setMuted(true);
    EXPECT_TRUE(player.isIdle());
    EXPECT_EQ(player.stops, 1);

    player.setMuted(false);
    EXPECT_EQ(player.stops, 1);  // unmuting stops nothing
    ASSERT_TRUE(player.play(prompt));
    player.stop();
    EXPECT_TRUE(player.isIdle());
    EXPECT_EQ(player.stops, 2);
}

TEST_F(PromptPlayerTest, APromptThePlatformCannotStartIsReportedAndLeavesThePlayerIdle) {
    CountingListener listener;
    player.setListener(&listener);
    player.playClipAnswer = false;
    const int32_t prompt[] = {0};
    // Still true although the platform refused: the failure goes to the listener, and false is the
    // answer for a busy player.
    ASSERT_TRUE(player.play(prompt));
    EXPECT_TRUE(player.isIdle());
    EXPECT_EQ(listener.failed, 1);

    player.playClipAnswer = true;
    ASSERT_TRUE(player.play(prompt));  // the next prompt is not dropped
    EXPECT_EQ(player.played.size(), 2u);
}

TEST_F(PromptPlayerTest, ReportsWithoutAListener) {
    const int32_t prompt[] = {0};
    player.playClipAnswer = false;
    ASSERT_TRUE(player.play(prompt));
    player.playClipAnswer = true;
    ASSERT_TRUE(player.play(prompt));
    // This failure arrives after the clip has started, unlike the refused start above, so it finds
    // the player busy and has to free it.
    player.onPlaybackFailed();
    EXPECT_TRUE(player.isIdle());
    ASSERT_TRUE(player.play(prompt));
    player.onPlaybackDone();
    EXPECT_TRUE(player.isIdle());
}

TEST_F(PromptPlayerTest, JoinsThreeClipsInOneStepOfTheBuffer) {
    const int32_t prompt[] = {0, 1, 2};
    const Bytes bytes = assembled(prompt);
    // 9000 bytes fit into the first 10240; the 12000 below do not, and the next size is 20480.
    EXPECT_EQ(player.capacity(), 10240);
    ASSERT_EQ(bytes.size(), 9000u);
    EXPECT_EQ(bytes[0], 0xA1);
    EXPECT_EQ(bytes[2999], 0xA1);
    EXPECT_EQ(bytes[3000], 0xB2);
    EXPECT_EQ(bytes[8999], 0xC3);

    const int32_t longer[] = {0, 1, 2, 0};  // 12000 bytes: one more step
    EXPECT_EQ(assembled(longer).size(), 12000u);
    EXPECT_EQ(player.capacity(), 20480);
    EXPECT_EQ(assembled(prompt).size(), 9000u);
    EXPECT_EQ(player.capacity(), 20480);  // never shrinks
}

TEST_F(PromptPlayerTest, JoinsRoadNamesFromTheRouteAndSkipsWhatIsMissing) {
    segments.clips[0x01010007] = {1, 2, 3};
    // In order: 3 bytes from the route, no file, an id beyond the table, no clip, 3000 bytes of b,
    // no clip. That makes 3 + 3000 = 3003.
    const int32_t prompt[] = {0x01010007, 3, 0x00FFFFFF, -1, 1, 0x01020008};
    const Bytes bytes = assembled(prompt);
    ASSERT_EQ(bytes.size(), 3003u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[3], 0xB2);
    // The log shows the routing: -1 is asked of the route's source like the road names, while 3,
    // 0x00FFFFFF and 1 are not.
    EXPECT_EQ(segments.asked, (std::vector<int32_t>{0x01010007, -1, 0x01020008}));
}

TEST_F(PromptPlayerTest, AClipThatDoesNotReadWholeAddsNothing) {
    const FaultyFile::Fault faults[] = {FaultyFile::Fault::kSizeUnknown,
                                        FaultyFile::Fault::kShortRead};
    segments.clips[0x01000001] = {9};
    for (const FaultyFile::Fault fault : faults) {
        services.fileFactory = [this, fault] {
            return std::make_unique<FaultyFile>(services.files(), fault);
        };
        const int32_t prompt[] = {0, 0x01000001};
        const Bytes bytes = assembled(prompt);
        // The 9 is the road name alone. After a short read, the part of clip 0 that did arrive
        // must not stay in front of it.
        EXPECT_EQ(bytes, Bytes{9}) << static_cast<int>(fault);
    }
    services.fileFactory = nullptr;
    services.createFileFails = true;
    const int32_t prompt[] = {0, 0x01000001};
    EXPECT_EQ(assembled(prompt), Bytes{9});  // without a file object only road names join
}

TEST_F(PromptPlayerTest, JoinsNoRoadNamesWithoutASource) {
    RecordingPlayer plain(services, table, nullptr);
    const int32_t prompt[] = {0x01010007, 2};
    const std::span<const uint8_t> bytes = plain.assemble(prompt);
    EXPECT_EQ(bytes.size(), 3000u);
}

}  // namespace
}  // namespace kelvor
