// A small program in the real one's place for the explorer's tests: screens given as a table
// (rows, Menu commands, soft keys, where each way leads), keys applied as the real program
// applies them (the focus moved row by row, a Menu opened and moved through), and each question
// answered with a probe report. A way may lead to "end", "crash" or "hang" instead of a screen;
// a screen's check may crash; a start may fail; a fix may come late or never.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/explore/Program.h"

namespace kelvor {

class FakePhone final : public Program {
public:
    struct Screen {
        int32_t id = 0;
        // The back stack's ids, the menu first, this screen last.
        std::vector<int32_t> stack;
        std::vector<std::string> rows;
        // Menu commands: the left soft key opens the Menu when there are some.
        std::vector<std::string> commands;
        std::string left;
        std::string right;
        // The right soft key is the program's own Back command.
        bool rightIsBack = false;
        // The phone's back key has a meaning of its own here.
        bool backKey = false;
        bool digits = false;
        // Where each way leads: "row:TEXT", "menu:LABEL", "F1", "F2", "ESCAPE", "7259" to a
        // screen's name, "end", "crash" or "hang".
        std::map<std::string, std::string> ways;
        // The rows the view shows at once (0: all).
        int32_t view = 0;
        // Screen check lines, each shown while its row is in view (-1: always).
        std::map<int32_t, std::string> checks;
        // What checking the screen does to the program: "crash", "hang" or nothing.
        std::string onCheck;
        // Rows shown only on the first starts (the row's text and the last start it shows on):
        // places a walk added that a new start from the kept phone has not.
        std::map<std::string, int32_t> rowsUntil;
        // Rows hidden once the screen named was shown in this run of the program, until a new
        // start: what a step did in this run stands in a later replay's way.
        std::map<std::string, std::string> rowsHiddenAfter;
    };

    // The screens by name; the program starts on "menu".
    explicit FakePhone(std::map<std::string, Screen> screens);

    // The starts that succeed (then every start fails: the server died).
    int32_t startsLeft = 1000;
    // Questions answered on the menu before the fix comes (-1: never); whether the receiver's
    // data comes meanwhile.
    int32_t fixAfter = 0;
    bool receiverData = true;
    // Texts drawn on each screen by name.
    std::map<std::string, std::vector<std::string>> drawn;
    // The starts made, and the questions asked on the menu since the receiver was chosen.
    int32_t starts = 0;
    int32_t fixAsks = 0;

    bool prepare(std::string& error) override;
    bool start(std::string& error) override;
    bool layReceiver(std::string& error) override;
    bool snapshot(std::string& error) override;
    bool settingsChanged() const override { return false; }
    Answer step(const std::vector<std::string>& lines, std::string& report, uint32_t timeoutMs,
                bool check) override;
    std::vector<std::string> takeDrawnTexts() override;
    const std::string& endReport() const override { return endReport_; }
    std::vector<Address> addresses(int count) override;
    void setShots(const std::string&) override {}

private:
    // Applies one key; false when the program ended (endReport_ and the answer set).
    bool key(const std::string& name);
    // Goes where the way leads; false when it ends the program.
    bool follow(const std::string& way);
    std::string report(bool check) const;
    std::pair<int32_t, int32_t> view() const;
    // The rows the screen in front shows now.
    std::vector<std::string> rows() const;

    std::map<std::string, Screen> screens_;
    std::string current_;
    bool running_ = false;
    int32_t focus_ = 0;
    bool menuOpen_ = false;
    int32_t menuSelected_ = 0;
    std::string digits_;
    int32_t asked_ = 0;
    Answer ending_ = Answer::kEnded;
    std::string endReport_;
    std::vector<std::string> drawnNow_;
    // The screens shown since the start.
    std::set<std::string> shown_;
    // The receiver was picked in its list (the way "row:" + kReceiverName).
    bool receiverChosen_ = false;
};

}  // namespace kelvor
