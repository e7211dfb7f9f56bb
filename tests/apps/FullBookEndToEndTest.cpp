// The address book's exchange bringing more places than the book holds, as a user meets it on
// the real program against navserver as a process: the user starts at once on the session's
// choice, the exchange then ends with the note that the book is full, and the question about the
// new place is asked while the note shows. Once the note is closed the phone shows that
// question, not the choice answered before, and its first answer plans the route to the place.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/apps/BuiltPrograms.h"
#include "tests/support/PlatformRun.h"

namespace kelvor {
namespace {

constexpr int kProgramLimitMs = 240000;
constexpr uint32_t kWorldSeed = 7;
// The book holds 99 places; the last it takes in is offered.
constexpr int kServerPlaces = 120;
constexpr char kLastTaken[] = "P098";

TEST(FullBookEndToEnd, TheQuestionAskedUnderTheFullBooksNoteIsTheOneShownOnceItCloses) {
    PlatformRun run(builtPrograms());
    // The server's places, and the stored-data fetch (type 15) held, so that the exchange ends
    // after the user has answered the session's choice.
    std::vector<std::string> flags = {"--fault-type", "15", "--hold-ms", "3000"};
    for (int i = 0; i < kServerPlaces; ++i) {
        const std::string name = "P" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") +
                                 std::to_string(i);
        flags.push_back("--book-place");
        flags.push_back(name + ";" + std::to_string(51500000 + i * 100) + ";" +
                        std::to_string(-120000 - i * 100) + ";");
    }
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup, {}, flags)) << setup;

    const std::string script = std::string(PlatformRun::kFirstStart) + PlatformRun::kToMenu +
                               "0 wait-text is full 60000\n"
                               "500 shot note\n"
                               "0 key F1\n"
                               "0 wait-text shared with you 30000\n"
                               "500 shot question\n"
                               "0 key F1\n"
                               "0 wait-text " + kLastTaken + " 30000\n"
                               "500 shot plan\n"
                               "0 quit\n";
    ASSERT_TRUE(run.runProgram(script, kProgramLimitMs)) << "kelvornav did not end";
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(run.deviceText("log.txt").find("input script:"), std::string::npos)
        << run.deviceText("log.txt");

    // After the note the phone drew the question and its answers, and never again the choice
    // that was answered before the note.
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t note = PlatformRun::findText(drawn, "is full");
    ASSERT_LT(note, drawn.size());
    const size_t question = PlatformRun::findText(drawn, "shared with you", note);
    EXPECT_LT(question, drawn.size());
    EXPECT_LT(PlatformRun::findText(drawn, "Yes", question), drawn.size());
    EXPECT_EQ(PlatformRun::findText(drawn, "navigating", note), drawn.size());
    EXPECT_LT(PlatformRun::findText(drawn, kLastTaken, question), drawn.size());
    if (::testing::Test::HasFailure()) run.keep();
}

}  // namespace
}  // namespace kelvor
