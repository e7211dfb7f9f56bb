// Location messages dropped into the phone's inbox, as the network leaves them, before and while
// the real program runs: the program takes them at start-up, names the senders of those it
// cannot read (those that arrive while a notice shows once it is closed), keeps the others in
// its inbox file or, when that file cannot be written, on the phone, and the next start reads
// that file back whole. Eleven unread places: the eleventh waits on the phone, across a
// restart, until a delete makes room; the rows deleted and opened are the ones shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// The notes of the inbox file's messages, newest first (each record holds its note twice: as
// the message's text and as its place's description).
std::vector<std::string> filedNotes(const PlatformRun& run) {
    const std::string bytes = PlatformRun::readText(run.root() / "data/inbox");
    std::vector<std::string> notes;
    const std::regex note("Msg [0-9][0-9]");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), note);
         it != std::sregex_iterator(); ++it) {
        if (notes.empty() || notes.back() != it->str()) notes.push_back(it->str());
    }
    return notes;
}

size_t phoneMessages(const PlatformRun& run) {
    size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(run.device() / SmsRecord::kInboxFolder)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Waits for a shot of the run's script.
bool waitForShot(const PlatformRun& run, const std::string& name) {
    const std::filesystem::path shot = run.folder() / "shots" / (name + ".png");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramLimitMs);
    while (!std::filesystem::exists(shot)) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(InboxEndToEnd, ElevenUnreadPlacesAreAllKeptAndEveryRowActsOnTheMessageItShows) {
    PlatformRun run(builtPrograms());
    std::string setup;
    ASSERT_TRUE(run.setUpPhone(kWorldSeed, setup)) << setup;
    std::vector<std::string> all;
    for (int i = 1; i <= 11; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        all.push_back("Msg " + n);
        dropMessage(run, n, "+1" + n,
                    "KVR \nMsg " + n + "\n\n\n\n1;" + std::to_string(51500000 + i * 1000) +
                        ";-120000;2");
    }

    // The first start takes ten unread places and tells that the eleventh waits on the phone.
    const size_t first = logMark(run);
    // The notice comes once the session has started, before the menu shows.
    const std::string toFullInbox =
        "0 wait-text navigating 60000\n0 key F1\n0 wait-text unread 60000\n";
    ASSERT_TRUE(run.runProgram(std::string(PlatformRun::kFirstStart) + toFullInbox +
                                   "500 shot full\n0 wait-text Plan route 30000\n0 quit\n",
                               kProgramLimitMs))
        << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    ASSERT_EQ(scriptError(run, first), "");
    std::vector<std::string> filed = filedNotes(run);
    ASSERT_EQ(filed.size(), 10U);
    ASSERT_EQ(phoneMessages(run), 1U);
    std::set<std::string> kept(filed.begin(), filed.end());
    std::string waiting;
    for (const std::string& note : all) {
        if (kept.count(note) == 0) waiting = note;
    }

    // The restart: still full, still waiting, told again. In the inbox (the menu's fifth row)
    // the third row is deleted through the question: the waiting place comes in; the row where
    // the focus stays is deleted again, then opened. After each step the rows drawn and the file
    // agree.
    std::vector<std::string> steps;  // what went wrong, by step
    std::string deletedFirst, deletedSecond, opened;
    const auto check = [&] {
        // The rows of the inbox as last drawn: the texts after its title's last drawing.
        const auto rowsShown = [&run] {
            const std::vector<PlatformRun::Drawn> drawn =
                PlatformRun::drawnTexts(run.deviceText("log/texts"));
            size_t title = drawn.size();
            for (size_t i = 0; i < drawn.size(); ++i) {
                if (drawn[i].text == "Inbox") title = i;
            }
            std::set<std::string> rows;
            for (size_t i = title; i < drawn.size(); ++i) {
                if (drawn[i].text.rfind("Msg ", 0) == 0) rows.insert(drawn[i].text);
            }
            return rows;
        };
        const auto agree = [&](const std::string& step) {
            const std::vector<std::string> notes = filedNotes(run);
            const std::set<std::string> inFile(notes.begin(), notes.end());
            const std::set<std::string> rows = rowsShown();
            if (rows.size() < 8) steps.push_back(step + ": rows not shown");
            for (const std::string& row : rows) {
                if (inFile.count(row) == 0) steps.push_back(step + ": row " + row + " not filed");
            }
            return notes;
        };
        const auto go = [&run](const std::string& name) {
            std::ofstream(run.device() / name) << "";
        };
        if (!waitForShot(run, "inbox")) return steps.push_back("no inbox");
        std::vector<std::string> notes = agree("opened");
        if (notes.size() != 10 || phoneMessages(run) != 1) steps.push_back("opened: not as left");
        deletedFirst = notes.size() > 2 ? notes[2] : "";
        go("go1");
        if (!waitForShot(run, "deleted")) return steps.push_back("no first delete");
        notes = agree("deleted");
        // The third row went; the waiting place came in at the top once there was room.
        if (std::find(notes.begin(), notes.end(), deletedFirst) != notes.end() ||
            notes.size() != 10 || notes.front() != waiting || phoneMessages(run) != 0) {
            steps.push_back("deleted: " + deletedFirst + " or " + waiting);
        }
        // The focus stayed where the deleted row stood, on the message now shown there.
        deletedSecond = notes.size() > 3 ? notes[3] : "";
        go("go2");
        if (!waitForShot(run, "deleted-again")) return steps.push_back("no second delete");
        notes = agree("deleted again");
        if (std::find(notes.begin(), notes.end(), deletedSecond) != notes.end() ||
            notes.size() != 9) {
            steps.push_back("deleted again: " + deletedSecond);
        }
        opened = notes.size() > 3 ? notes[3] : "";
        go("go3");
    };
    const size_t second = logMark(run);
    ASSERT_TRUE(run.runProgram(toFullInbox +
                                   "500 shot full-again\n"
                                   "0 wait-text Plan route 30000\n"
                                   "0 key DOWN\n0 key DOWN\n0 key DOWN\n0 key DOWN\n"
                                   "0 key RETURN\n"
                                   "0 wait-text Msg 60000\n"
                                   "1000 shot inbox\n"
                                   "0 wait-file go1 60000\n"
                                   "0 key DOWN\n0 key DOWN\n"
                                   "0 key F1\n0 wait-text Open 10000\n500 key UP\n0 wait-text Delete 10000\n0 key RETURN\n"
                                   "0 wait-text Delete this 10000\n"
                                   "0 key F1\n"
                                   "0 wait-text Msg 10000\n"
                                   "1500 shot deleted\n"
                                   "0 wait-file go2 60000\n"
                                   "0 key F1\n0 wait-text Open 10000\n500 key UP\n0 wait-text Delete 10000\n0 key RETURN\n"
                                   "0 wait-text Delete this 10000\n"
                                   "0 key F1\n"
                                   "0 wait-text Msg 10000\n"
                                   "1000 shot deleted-again\n"
                                   "0 wait-file go3 60000\n"
                                   "0 key RETURN\n"
                                   "0 wait-text No preferences 30000\n"
                                   "500 shot opened\n0 quit\n",
                               kProgramLimitMs, check))
        << run.folderText("kelvornav.log");
    EXPECT_EQ(run.exitCode(), 0) << run.folderText("kelvornav.log");
    EXPECT_EQ(scriptError(run, second), "");
    EXPECT_TRUE(steps.empty()) << ::testing::PrintToString(steps);
    // The route plan shows the place of the row that was opened.
    ASSERT_FALSE(opened.empty());
    const std::vector<PlatformRun::Drawn> drawn =
        PlatformRun::drawnTexts(run.deviceText("log/texts"));
    const size_t plan = PlatformRun::findText(drawn, "No preferences");
    ASSERT_LT(plan, drawn.size());
    std::string planned;
    for (size_t i = 0; i < drawn.size(); ++i) {
        if (drawn[i].text.rfind("Msg ", 0) == 0 &&
            PlatformRun::findText(drawn, "No preferences", i) < drawn.size()) {
            planned = drawn[i].text;
        }
    }
    EXPECT_EQ(planned, opened);
    // Nothing was lost: the eleven less the two deleted, all still filed.
    std::vector<std::string> last = filedNotes(run);
    EXPECT_EQ(last.size(), 9U);
    for (const std::string& note : all) {
        const bool deleted = note == deletedFirst || note == deletedSecond;
        EXPECT_EQ(std::find(last.begin(), last.end(), note) != last.end(), !deleted) << note;
    }
    if (::testing::Test::HasFailure()) run.keep();
}

}  // namespace
}  // namespace kelvor
