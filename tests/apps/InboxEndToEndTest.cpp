// Location messages dropped into the phone's inbox, as the network leaves them, before and while
// the real program runs: the program takes them at start-up, names the senders of those it
// cannot read (those that arrive while a notice shows once it is closed), keeps the others in
// its inbox file or, when that file cannot be written, on the phone, and the next start reads
// that file back whole.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/winapi/src/SmsRecord.h"
#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

constexpr int kProgramLimitMs = 240000;
constexpr uint32_t kWorldSeed = 7;

std::string repeated(const std::string& unit, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += unit;
    return out;
}

void dropMessage(const PlatformRun& run, const std::string& name, const std::string& from,
                 const std::string& subject) {
    const std::filesystem::path folder = run.device() / SmsRecord::kInboxFolder;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary) << SmsRecord::formatInbox(from, subject, "");
}

// Where the device's log ends before a run.
size_t logMark(const PlatformRun& run) { return run.deviceText("log.txt").size(); }

// The line at which a run's input script stopped (a text that never came, a shot not written);
// empty when it ran to its end.
std::string scriptError(const PlatformRun& run, size_t mark) {
    const std::string log = run.deviceText("log.txt");
    const size_t at = log.find("input script:", mark);
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

// Every text the program drew, one after the other.
std::string drawnText(const PlatformRun& run) {
    std::string all;
    for (const PlatformRun::Drawn& drawn : PlatformRun::drawnTexts(run.deviceText("log/texts"))) {
        all += drawn.text + " ";
    }
    return all;
}

// Waits until the file holds text or the time is over.
bool waitForText(const std::filesystem::path& file, const std::string& text, int limitMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (PlatformRun::readText(file).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(InboxEndToEnd, EveryMessageTheProgramTakesIsStillThereAtTheNextStart) {
    PlatformRun run(builtPrograms());
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;

    // A kind its record cannot hold, a field left out, a note of 75 KB (longer than a stored
    // text) and a plain message.
    const std::string note = repeated("\u4e2d", 25000);
    dropMessage(run, "1", "+100", "KVR \n\n\n\n\n269;47036006;8064324;2");
    dropMessage(run, "2", "+101", "KVR \nx\n\n\n\n1;47000000;2");
    dropMessage(run, "3", "+102", "KVR \n" + note + "\n\n\n\n1;47036006;8064324;2");
    dropMessage(run, "4", "+103", "KVR \nLunch at the mill\n\n\n\n1;51500000;-120000;2");

    // The messages are taken once the session has started (the start screen's OK). While the
    // notice naming the unreadable ones shows, two more unreadable messages arrive: the screen
    // cannot tell of them yet, so they stay on the phone until the user closes the notice.
    bool heldBack = false;
    const auto arriveMeanwhile = [&] {
        const std::filesystem::path told = run.folder() / "shots" / "told.png";
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramLimitMs);
        while (!std::filesystem::exists(told) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        dropMessage(run, "5", "+104", "KVR \nnothing");
        dropMessage(run, "6", "+105", "KVR \nx\n\n\n\n1;2");
        heldBack = waitForText(run.folder() / "kelvornav.log", "Messages kept in the inbox", 60000);
        std::ofstream(run.device() / "go") << "";
    };
    const size_t first = logMark(run);
    ASSERT_TRUE(
        run.runProgram("0 wait-text navigating 120000\n0 key F1\n"
                       "0 wait-text +101 60000\n500 shot told\n"
                       "0 wait-file go 60000\n0 key F1\n"
                       "0 wait-text +105 60000\n500 shot told-later\n0 quit\n",
                       kProgramLimitMs, arriveMeanwhile))
        << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(scriptError(run, first), "");
    EXPECT_TRUE(heldBack) << run.folderText("kelvornav.log");
    // Every unreadable sender is named, and every message left the phone once it was told
    // about or kept.
    const std::string told = drawnText(run);
    EXPECT_NE(told.find("+100, +101"), std::string::npos) << told;
    EXPECT_NE(told.find("+104, +105"), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::exists(run.folder() / "shots" / "told-later.png"));
    EXPECT_TRUE(std::filesystem::is_empty(run.device() / SmsRecord::kInboxFolder));

    // The next start cannot write the inbox (a folder stands where its new file would be
    // written): the unreadable message is told, then, once the user has read that, the failed
    // save; the place stays on the phone.
    std::filesystem::create_directories(run.root() / "data/inbox.new");
    dropMessage(run, "7", "+106", "KVR nonsense");
    dropMessage(run, "8", "+107", "KVR \nTea at the harbour\n\n\n\n1;51510000;-121000;2");
    const size_t second = logMark(run);
    ASSERT_TRUE(
        run.runProgram("0 wait-text navigating 120000\n0 key F1\n"
                       "0 wait-text +106 60000\n500 shot unreadable\n0 key F1\n"
                       "0 wait-text saved 60000\n500 shot not-saved\n0 quit\n",
                       kProgramLimitMs))
        << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(scriptError(run, second), "");
    EXPECT_NE(drawnText(run).find("could not be saved"), std::string::npos) << drawnText(run);
    EXPECT_FALSE(std::filesystem::exists(run.device() / SmsRecord::kInboxFolder / "7"));
    EXPECT_TRUE(std::filesystem::exists(run.device() / SmsRecord::kInboxFolder / "8"));
    std::filesystem::remove(run.root() / "data/inbox.new");

    // The third start reads the inbox whole (the menu, which counts its new messages, loads
    // it) and takes the place that waited on the phone: nothing is set aside or deleted.
    const size_t third = logMark(run);
    ASSERT_TRUE(run.runProgram("0 wait-text navigating 120000\n0 key F1\n"
                               "0 wait-text Plan route 60000\n1000 shot menu\n0 quit\n",
                               kProgramLimitMs))
        << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(scriptError(run, third), "");
    EXPECT_FALSE(std::filesystem::exists(run.root() / "data/inbox.bad"));
    EXPECT_TRUE(std::filesystem::is_empty(run.device() / SmsRecord::kInboxFolder));
    const std::string inbox = PlatformRun::readText(run.root() / "data/inbox");
    EXPECT_NE(inbox.find("Lunch at the mill"), std::string::npos);
    EXPECT_NE(inbox.find("Tea at the harbour"), std::string::npos);
    // The note is kept up to the last whole character a stored text holds: 21845 of them.
    EXPECT_NE(inbox.find(repeated("\u4e2d", 21845)), std::string::npos);
    EXPECT_EQ(inbox.find(repeated("\u4e2d", 21846)), std::string::npos);
}

}  // namespace
}  // namespace kelvor
