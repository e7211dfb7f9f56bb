// Location messages dropped into the phone's inbox before the real program starts, as the
// network leaves them: the program takes them at start-up, names the senders of those it cannot
// read, keeps the others in its inbox file, and a second start reads that file back whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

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

    // The messages are taken once the session has started (the start screen's OK).
    ASSERT_TRUE(run.runProgram("0 wait-text navigating 120000\n0 key F1\n"
                               "0 wait-text holds no place 60000\n500 shot told\n0 quit\n",
                               kProgramLimitMs))
        << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    // Both unreadable senders are named, and every message left the phone once it was told
    // about or kept.
    std::string told;
    for (const PlatformRun::Drawn& drawn : PlatformRun::drawnTexts(run.deviceText("log/texts"))) {
        told += drawn.text + " ";
    }
    EXPECT_NE(told.find("+100,"), std::string::npos) << told;
    EXPECT_NE(told.find("+101"), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::is_empty(run.device() / SmsRecord::kInboxFolder));

    // The second start reads the inbox whole (the menu, which counts its new messages, loads
    // it): nothing is set aside or deleted, and both kept messages are still in the file.
    ASSERT_TRUE(run.runProgram("0 wait-text navigating 120000\n0 key F1\n"
                               "0 wait-text Plan route 60000\n1000 shot menu\n0 quit\n",
                               kProgramLimitMs))
        << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_FALSE(std::filesystem::exists(run.root() / "data/inbox.bad"));
    const std::string inbox = PlatformRun::readText(run.root() / "data/inbox");
    EXPECT_NE(inbox.find("Lunch at the mill"), std::string::npos);
    // The note is kept up to the last whole character a stored text holds: 21845 of them.
    EXPECT_NE(inbox.find(repeated("\u4e2d", 21845)), std::string::npos);
    EXPECT_EQ(inbox.find(repeated("\u4e2d", 21846)), std::string::npos);
}

}  // namespace
}  // namespace kelvor
