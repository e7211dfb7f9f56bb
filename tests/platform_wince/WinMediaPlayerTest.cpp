/*
 * Plays prompts through WinMediaPlayer and checks what reaches its listener, its log, its clip
 * files and the device's play log. A test makes a player from the fixture's parts, starts it under
 * the global lock, then polls until the listener has counted an ending or a failure. Those
 * callbacks can come from the control's thread, so the counters are atomic and the play state is
 * read under the same lock. Registration and environment settings have to be in place before the
 * player is made. The last test instead gets its player from the application's services.
 */
#include "platform/wince/WinMediaPlayer.h"

#include <mpg123.h>
#include <objbase.h>
#include <windows.h>
#include <wmpids.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "guidance/PlaybackListener.h"
#include "guidance/SegmentClipSource.h"
#include "guidance/SoundTable.h"
#include "platform/wince/WinApplication.h"
#include "platform/wince/WinSysServices.h"
#include "tests/platform_wince/AppFixture.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

// Binary mode keeps the bytes as they are, so sizes and contents can be compared exactly. A file
// that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// An application that only records its wake-ups.
class RecordingApplication final : public WinApplication {
public:
    void wake() override { ++wakes; }
    std::atomic<int> wakes{0};
};

// Records the endings and whether the global lock was held for them (another thread cannot
// take it then).
class Listener final : public PlaybackListener {
public:
    void onPlaybackEnded() override { record(ended); }
    void onPlaybackFailed() override { record(failed); }
    std::atomic<int> ended{0};
    std::atomic<int> failed{0};
    std::atomic<bool> allLocked{true};

private:
    // The probe needs a thread of its own: a lock that its owner may take again would look free
    // from the calling thread. The count goes up last, so a test that sees the new count also sees
    // the result in allLocked.
    void record(std::atomic<int>& count) {
        const bool free = std::async(std::launch::async, [] {
                              if (!WinApplication::globalLock().try_lock()) {
                                  return false;
                              }
                              // The probing thread has to release what it took, or the lock would
                              // stay held after that thread ended.
                              WinApplication::globalLock().unlock();
                              return true;
                          }).get();
        if (free) {
            allLocked = false;
        }
        ++count;
    }
};

// Road-name clips: what a test puts in.
class Clips final : public SegmentClipSource {
public:
    // The id is ignored. The span points into bytes, so a test must not change the vector while a
    // player may still read the clip.
    std::span<const uint8_t> getSegmentClip(int32_t) override { return bytes; }
    std::vector<uint8_t> bytes;
};

// libmpg123's own count of the file's samples per channel over its rate, in ms, read with the
// joined clips' header frames as frames.
uint32_t decodedMs(const std::string& path, int64_t* frames = nullptr) {
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME | MPG123_QUIET, 0.0);
    // Gapless decoding is on by default and would trim encoder delay and padding from the count.
    mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
    uint32_t ms = 0;
    // The scan walks the whole file, so mpg123_length gives an exact count and not an estimate. If
    // opening or scanning fails, the result is 0 and frames is left unwritten.
    if (mpg123_open(handle, path.c_str()) == MPG123_OK && mpg123_scan(handle) == MPG123_OK) {
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        mpg123_getformat(handle, &rate, &channels, &encoding);
        const off_t length = mpg123_length(handle);
        if (frames != nullptr) {
            *frames = length;
        }
        // Multiplying first keeps the milliseconds, and the division rounds down: 33075 samples at
        // 22050 Hz give 1500.
        ms = rate > 0 ? static_cast<uint32_t>(length * 1000 / rate) : 0;
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return ms;
}

// The fields of the last line of the device's play log.
std::vector<std::string> lastPlayed(const TempDeviceFolder& device) {
    // With no log, or an empty one, the result has no fields, so callers check the size or use
    // at() before relying on a field.
    std::istringstream log(readFile(device.path() + "/log/played"));
    std::string line;
    std::string last;
    while (std::getline(log, line)) {
        last = line;
    }
    std::vector<std::string> fields;
    std::istringstream split(last);
    while (std::getline(split, line, '\t')) {
        fields.push_back(line);
    }
    return fields;
}

// Waits until condition holds, then until the event that made it so has been handled whole
// (the handler holds the global lock throughout).
template <class Condition>
bool waitFor(Condition condition) {
    // The condition is polled without the lock, so it may take the lock itself. After 20 seconds
    // the wait fails instead of hanging the test run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A counter can reach its value while the handler is still at work. Taking the lock once here
    // blocks until that handler has let go, so what the caller checks next is settled.
    std::lock_guard<GlobalLock> settled(WinApplication::globalLock());
    return true;
}

// Members are destroyed in reverse order, so the folders declared first outlive the services,
// table and listener that follow. Players are locals of the test bodies and go before any of
// these.
class WinMediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A copy of the packs, not a link to the build's: the program opens a clip without
        // sharing, the stand-in keeps such a file from every other process as the phone does,
        // and tests running at once in other processes read the same clips.
        std::error_code error;
        // The error_code overload reports a failed copy through error, so it can be asserted with
        // its message rather than thrown.
        std::filesystem::copy(std::string(KELVOR_RUNTIME_ROOT) + "/res", root_.path() + "/res",
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        const std::string pack = readFile(std::string(KELVOR_RUNTIME_ROOT) + "/res/sound.bin");
        (void)table_.loadPack(reinterpret_cast<const uint8_t*>(pack.data()),
                              static_cast<int32_t>(pack.size()));
        // The result of loadPack is dropped, so this is the proof that the pack was read: a clip
        // that one of the tests plays has a path.
        ASSERT_FALSE(table_.clipPath(3).isNull());
        // This has to happen before makePlayer, since a player made without the registration fails
        // its setup.
        ASSERT_TRUE(device_.write("registry.txt", registration()));
    }

    // Registry text that maps the control's class id to the module COM loads for it, under the
    // InprocServer32 key.
    static std::string registration() {
        return "[HKEY_CLASSES_ROOT\\CLSID\\{6BF52A52-394A-11D3-B153-00C04F79FAA6}\\InprocServer32]"
               "\n\"\"=\"" KELVOR_MEDIA_PLAYER "\"\n";
    }

    // The listener is attached before the player is handed out, so even a failure reported from
    // inside play reaches it. Clips stay null where a test plays only ids from the sound table.
    std::unique_ptr<WinMediaPlayer> makePlayer(SegmentClipSource* clips = nullptr) {
        auto player =
            std::make_unique<WinMediaPlayer>(application_, log_, services_, table_, clips);
        player->setListener(&listener_);
        return player;
    }

    // Plays ids under the global lock, as a scheduler pass does.
    bool play(WinMediaPlayer& player, std::vector<int32_t> ids) {
        // The guard is released on return, which lets the control's thread take the lock and
        // deliver its events while the test waits.
        std::lock_guard<GlobalLock> guard(WinApplication::globalLock());
        return player.play(ids);
    }

    std::string rootFile(const std::string& name) const { return root_.path() + "/" + name; }

    // The play state under the global lock: the control's thread changes it under that lock.
    static int32_t stateOf(const WinMediaPlayer& player) {
        std::lock_guard<GlobalLock> guard(WinApplication::globalLock());
        return player.state();
    }

    TempDeviceFolder device_;
    TempProgramRoot root_;
    RecordingApplication application_;
    // Built from application_, so it has to be declared after it.
    WinSysServices services_{application_};
    RecordingLog log_;
    SoundTable table_{1, nullptr, 250, 28000};
    Listener listener_;
    const std::vector<int32_t> prompt_{0, 1, 2};
};

TEST_F(WinMediaPlayerTest, PromptIsWrittenWholePlayedForItsDurationAndReportedUnderTheLock) {
    const std::string wav = device_.path() + "/prompts.wav";
    // Set before the player is made and removed only after the prompt has ended, so the whole
    // prompt is written to this file.
    setenv("KELVOR_WAV", wav.c_str(), 1);
    auto player = makePlayer();
    ASSERT_TRUE(play(*player, prompt_));
    // These are the player's own states: 2 while a prompt plays, 3 once it has ended, and 0 after
    // a clip that failed.
    EXPECT_EQ(stateOf(*player), 2);
    ASSERT_TRUE(waitFor([&] { return listener_.ended == 1; }));
    unsetenv("KELVOR_WAV");
    EXPECT_TRUE(listener_.allLocked);
    EXPECT_EQ(application_.wakes, 1);
    EXPECT_EQ(stateOf(*player), 3);
    EXPECT_TRUE(player->isIdle());
    EXPECT_EQ(log_.text(), "");

    const std::span<const uint8_t> joined = player->assemble(prompt_);
    // The clip file stays on disk after a normal end, so it can be compared with a second assembly
    // of the same ids.
    EXPECT_EQ(readFile(rootFile("temp1.mp3")), std::string(joined.begin(), joined.end()));
    int64_t frames = 0;
    const uint32_t ms = decodedMs(rootFile("temp1.mp3"), &frames);
    ASSERT_GT(ms, 0u);
    const std::vector<std::string> fields = lastPlayed(device_);
    // The fields are checked by position: 1 is the path, 2 the size in bytes, 3 the duration in
    // ms, 4 the volume and 5 the outcome. Field 0 is not compared.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_NE(fields[1].find("temp1.mp3"), std::string::npos);
    EXPECT_EQ(fields[2], std::to_string(joined.size()));
    EXPECT_EQ(fields[3], std::to_string(ms));
    EXPECT_EQ(fields[4], "90");
    EXPECT_EQ(fields[5], "ended");
    // The WAV holds the decoded samples: 16-bit, after its 44-byte header.
    const std::string samples = readFile(wav);
    ASSERT_GT(samples.size(), 44u);
    // Byte 22 of a WAV header is the low byte of the channel count.
    const auto channels = static_cast<uint8_t>(samples[22]);
    // Each frame holds one two-byte sample per channel, so 1000 stereo frames would take 4000
    // bytes.
    EXPECT_EQ(static_cast<int64_t>(samples.size() - 44), frames * channels * 2);
}

TEST_F(WinMediaPlayerTest, TakesTheFirstFreeTempFileAndDeletesItBeforeTheNext) {
    ASSERT_TRUE(root_.path().size() > 0);
    auto player = makePlayer();
    // Laid once the player is set up: one laid before is a killed run's, and goes.
    std::ofstream(rootFile("temp1.mp3")) << "kept";
    ASSERT_TRUE(play(*player, prompt_));
    // The path's folder varies from run to run, so only the last nine characters, the length of
    // the file name, are compared.
    EXPECT_EQ(player->clipPath().substr(player->clipPath().size() - 9), u"temp2.mp3");
    ASSERT_TRUE(waitFor([&] { return listener_.ended == 1; }));
    // Frees the first name, so the next play has a choice between both names.
    std::filesystem::remove(rootFile("temp1.mp3"));

    // temp2 is deleted first, so the next prompt takes temp1 and temp2 stays free.
    ASSERT_TRUE(play(*player, {3}));
    EXPECT_EQ(player->clipPath().substr(player->clipPath().size() - 9), u"temp1.mp3");
    EXPECT_FALSE(std::filesystem::exists(rootFile("temp2.mp3")));
    ASSERT_TRUE(waitFor([&] { return listener_.ended == 2; }));
    // The size shows that the new prompt was written under this name in full.
    EXPECT_EQ(readFile(rootFile("temp1.mp3")).size(),
              player->assemble(std::vector<int32_t>{3}).size());
}

TEST_F(WinMediaPlayerTest, ClipFilesLeftByAKilledRunAreRemovedSoAPromptStillPlays) {
    // Every name the player would try is taken, and one beyond them is no clip of its own.
    for (int32_t n = 1; n <= WinMediaPlayer::kMaxTempFiles + 1; ++n) {
        std::ofstream(rootFile("temp" + std::to_string(n) + ".mp3")) << "left";
    }
    // The leftovers go while the player is being made, before anything is played; the checks below
    // rely on that.
    auto player = makePlayer();
    for (int32_t n = 1; n <= WinMediaPlayer::kMaxTempFiles; ++n) {
        ASSERT_FALSE(std::filesystem::exists(rootFile("temp" + std::to_string(n) + ".mp3"))) << n;
    }
    EXPECT_TRUE(std::filesystem::exists(
        rootFile("temp" + std::to_string(WinMediaPlayer::kMaxTempFiles + 1) + ".mp3")));

    ASSERT_TRUE(play(*player, prompt_));
    EXPECT_EQ(player->clipPath().substr(player->clipPath().size() - 9), u"temp1.mp3");
    ASSERT_TRUE(waitFor([&] { return listener_.ended == 1; }));
    EXPECT_EQ(lastPlayed(device_).back(), "ended");
    EXPECT_EQ(log_.text(), "");
}

TEST_F(WinMediaPlayerTest, VolumeIsClampedToTheControlsRange) {
    auto player = makePlayer();
    // Each pair holds the volume asked for and the text expected in the play log: 150 is cut to
    // 100 and -5 raised to 0.
    for (const auto& [asked, played] : {std::pair{150, "100"}, std::pair{-5, "0"}}) {
        // The listener is shared by both passes, so each waits for one more ending than before:
        // the first for 1, the second for 2.
        const int before = listener_.ended;
        player->setVolume(asked);
        // Kept clamped here, not only by the control (which clamps as well).
        EXPECT_EQ(player->volume(), std::stoi(played));
        ASSERT_TRUE(play(*player, {0}));
        ASSERT_TRUE(waitFor([&] { return listener_.ended == before + 1; }));
        EXPECT_EQ(lastPlayed(device_).at(4), played);
    }
}

TEST_F(WinMediaPlayerTest, EventsOtherThanTheEndChangeNothingAndBadCallsAreRefused) {
    auto player = makePlayer();
    ASSERT_TRUE(play(*player, prompt_));
    VARIANT state;
    VariantInit(&state);
    state.vt = VT_I4;
    // In the control's numbering 3 means playing. It is not the player's own state 3, which
    // follows an ending.
    state.lVal = 3;
    DISPPARAMS one{&state, nullptr, 1, 0};
    EXPECT_EQ(WinMediaPlayer::dispatchEvent(DISPID_WMPCOREEVENT_PLAYSTATECHANGE, &one), S_OK);
    EXPECT_EQ(WinMediaPlayer::dispatchEvent(DISPID_WMPCOREEVENT_BUFFERING, &one), S_OK);
    // The prompt has to be still playing here, so nothing slow belongs between play and these
    // checks.
    EXPECT_EQ(stateOf(*player), 2);
    EXPECT_EQ(listener_.ended + listener_.failed, 0);
    EXPECT_EQ(application_.wakes, 0);

    DISPID named = 0;
    DISPPARAMS withName{&state, &named, 1, 1};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Both one and withName point at this variant, so changing its type turns their argument into
    // a string. The accepted calls above therefore have to come first. The null string leaves
    // nothing to free.
    state.vt = VT_BSTR;
    state.bstrVal = nullptr;
    const struct {
        DISPID id;
        DISPPARAMS* parameters;
        HRESULT expected;
    } refused[] = {
        {4242, &one, DISP_E_MEMBERNOTFOUND},
        {DISPID_WMPCOREEVENT_PLAYSTATECHANGE, nullptr, E_POINTER},
        {DISPID_WMPCOREEVENT_PLAYSTATECHANGE, &withName, DISP_E_NONAMEDARGS},
        {DISPID_WMPCOREEVENT_PLAYSTATECHANGE, &none, DISP_E_BADPARAMCOUNT},
        {DISPID_WMPCOREEVENT_PLAYSTATECHANGE, &one, DISP_E_TYPEMISMATCH},
    };
    // The named-argument case also carries the wrong type, yet expects DISP_E_NONAMEDARGS, so that
    // check has to come before the type check.
    for (const auto& c : refused) {
        EXPECT_EQ(WinMediaPlayer::dispatchEvent(c.id, c.parameters), c.expected) << c.id;
    }
    EXPECT_EQ(stateOf(*player), 2);
}

TEST_F(WinMediaPlayerTest, AClipThatDoesNotDecodeIsLoggedReportedAndRemoved) {
    Clips clips;
    // A run of 0x20 bytes holds no MPEG frame sync, which starts with 0xFF, so the decoder finds
    // nothing to play.
    clips.bytes.assign(4000, 0x20);
    auto player = makePlayer(&clips);
    // Starting still succeeds, because the bad data only shows once the control decodes it. The
    // failure arrives later through the listener.
    ASSERT_TRUE(play(*player, {0x01000001}));
    ASSERT_TRUE(waitFor([&] { return listener_.failed == 1; }));
    EXPECT_TRUE(listener_.allLocked);
    EXPECT_EQ(application_.wakes, 1);
    EXPECT_NE(log_.text().find("Media player onError(), file: "), std::string::npos);
    EXPECT_NE(log_.text().find("temp1.mp3"), std::string::npos);
    // The handler stops the clip last.
    EXPECT_TRUE(waitFor([&] {
        // The lock is held for one look at a time. Holding it across the polls would keep the
        // handler from finishing.
        std::lock_guard<GlobalLock> guard(WinApplication::globalLock());
        return player->state() == 0;
    }));
    // A failed clip is deleted at once, unlike one that played to its end, whose file stays until
    // the next prompt.
    EXPECT_FALSE(std::filesystem::exists(rootFile("temp1.mp3")));
    EXPECT_TRUE(player->isIdle());
}

TEST_F(WinMediaPlayerTest, AnUnregisteredControlIsLoggedOnceAndPlayingFails) {
    // Replaces the registration from SetUp, and has to come before the first player is made.
    ASSERT_TRUE(device_.write("registry.txt", ""));
    auto first = makePlayer();
    auto second = makePlayer();
    // The whole log is compared, so a second line from the second player would fail the test.
    EXPECT_EQ(log_.text(), std::string("ERROR ") + WinMediaPlayer::kSetupFailedText + "\n");
    // play returns true even though nothing can sound. The failure count is read straight
    // afterwards without waiting, so the listener has to be called before play returns.
    EXPECT_TRUE(play(*first, prompt_));
    EXPECT_EQ(listener_.failed, 1);
    EXPECT_TRUE(first->isIdle());
}

TEST_F(WinMediaPlayerTest, EventsAfterTheLastPlayerWentCallNoPlayer) {
    // This player stays alive but plays nothing, so the events below must not be passed to it in
    // place of the destroyed one.
    auto keeper = makePlayer();
    auto player = makePlayer();
    ASSERT_TRUE(play(*player, prompt_));
    // Destroys the player in the middle of its prompt, before an ending has been reported.
    player.reset();
    VARIANT ended;
    VariantInit(&ended);
    ended.vt = VT_I4;
    // In the control's numbering 8 means the media has ended, the event that would complete a
    // prompt if its player were still there.
    ended.lVal = 8;
    DISPPARAMS one{&ended, nullptr, 1, 0};
    EXPECT_EQ(WinMediaPlayer::dispatchEvent(DISPID_WMPCOREEVENT_PLAYSTATECHANGE, &one), S_OK);
    EXPECT_EQ(WinMediaPlayer::dispatchEvent(DISPID_WMPCOREEVENT_ERROR, &one), S_OK);
    EXPECT_EQ(listener_.ended + listener_.failed, 0);
    EXPECT_EQ(application_.wakes, 0);
}

TEST_F(WinMediaPlayerTest, TheAudioOutputWritesEverySampleThatIsDecoded) {
    const std::string heard = device_.path() + "/heard.wav";
    // The prefix selects a file as the output and the rest is its path. It is set before the
    // player is made and removed only after the player has gone.
    setenv("KELVOR_AUDIO", ("wav:" + heard).c_str(), 1);
    auto player = makePlayer();
    ASSERT_TRUE(play(*player, prompt_));
    ASSERT_TRUE(waitFor([&] { return listener_.ended == 1; }));
    int64_t frames = 0;
    (void)decodedMs(rootFile("temp1.mp3"), &frames);
    player.reset();  // the output is closed, its header written
    unsetenv("KELVOR_AUDIO");
    const std::string written = readFile(heard);
    ASSERT_GT(written.size(), 44u);
    const auto channels = static_cast<uint8_t>(written[22]);
    // An exact match: a dropped sample or added silence would both change the size.
    EXPECT_EQ(static_cast<int64_t>(written.size() - 44), frames * channels * 2);
}

using MediaServicesTest = AppFixture;

// The alias gives these tests their own suite name while they use the application fixture
// unchanged.
TEST_F(MediaServicesTest, TheServicesHandOutAPlayerOverTheCoresSoundTable) {
    EXPECT_EQ(app_->services()->GetMediaPlayer(), nullptr);  // no sounds loaded yet

    // No pack is loaded into this table; having a table at all is enough for the services to make
    // a player.
    SoundTable table(1, nullptr, 250, 28000);
    core_->sounds = &table;
    std::unique_ptr<SoundPlayer> player = app_->services()->GetMediaPlayer();
    ASSERT_NE(player, nullptr);
    // The services return the general SoundPlayer type, so the cast both proves which class was
    // made and gives access to volume().
    auto* media = dynamic_cast<WinMediaPlayer*>(player.get());
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->volume(), WinMediaPlayer::kInitialVolume);
    // The player and the core both refer to the local table, so the player is destroyed and the
    // core's pointer cleared before the table goes out of scope.
    player.reset();
    core_->sounds = nullptr;
}

}  // namespace
}  // namespace kelvor
