// The walk of the running program as a user walks it: from the main menu, on every state it
// reaches (to a depth), every row with the select key, every soft key, every command of the
// command menu, the phone's back key and the hidden key sequence where a screen takes digits;
// each from a known state (the way back taken, else replayed from the menu), an address of the
// stand-in's world typed where the screen has boxes for one. A step names what the user picks
// (a row by its text, a Menu command by its label), so that a replay finds it where it stands
// now (rows come and go as the walk adds places). Each state reached is checked (ScreenState's
// rules, the texts drawn, the screen check on its first arrival), and after the walk the graph
// tells the states with no way back to the menu. Findings listed as known (by screen and
// finding) are not reported.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/explore/ProgramRun.h"
#include "tools/explore/ScreenState.h"
#include "tools/explore/WalkGraph.h"

namespace kelvor {

class Explorer {
public:
    struct Options {
        int32_t depth = 6;
        std::string language;
        std::string out;
        // Lines "SCREEN<TAB>FINDING<TAB>REASON": findings a screen has by its own rule (the
        // finding's words, '*' standing for any text between them).
        std::string known;
        uint32_t answerLimitMs = 20000;
    };
    // A key sent (or a text typed) and the input script lines that send it.
    struct Key {
        std::string name;
        std::vector<std::string> lines;
    };
    // One step of a user: keys as they are, a row picked by its text (the n-th row of that
    // text), a Menu command picked by its label, or the address typed into the screen's boxes.
    struct Step {
        enum class Kind { kKeys, kRow, kMenu, kFill };
        Kind kind = Kind::kKeys;
        std::vector<Key> keys;
        std::string text;
        int32_t occurrence = 0;
        // The row in focus when a soft key or a Menu command was taken, which it may act on.
        std::string focus;
        int32_t focusOccurrence = 0;
        // The row's place, for a row whose text changed since (a setting's value, a choice).
        int32_t index = -1;
        // How the graph names it: the keys, "row:TEXT", "menu:LABEL".
        std::string name() const;
    };
    using Path = std::vector<Step>;

    Explorer(ProgramRun& run, Options options, std::ostream& out);

    // The walk; 0 with no finding, 1 with findings, 2 when the program could not be run.
    int walk();

    // The known findings of the file's text: (screen, finding's words).
    static std::vector<std::pair<std::string, std::string>> readKnown(const std::string& text);
    // The steps a user may take back towards the main menu from the state, in the order tried:
    // the keys, then the Menu's commands.
    static std::vector<Step> waysHome(const ScreenState& state);
    // Whether the known findings hold this one.
    static bool isKnown(const std::vector<std::pair<std::string, std::string>>& known,
                        const std::string& state, const std::string& what);

private:
    struct Reached {
        ScreenState state;
        Path path;
        // The keys from the menu that reached it, as first sent.
        std::string keys;
        int32_t depth = 0;
    };

    // Starts the program and brings it to the main menu.
    bool startToMenu(std::string& error);
    // Switches the phone to the language through its screens (the menu's Preferences, Settings,
    // the language row, the language's own name), back on the menu; false when a row was not
    // found.
    bool switchLanguage(std::string& error);
    // On the menu after a start: waits for the receiver's first fix, once it was chosen.
    bool awaitFix(std::string& error);
    // Chooses the receiver the phone was laid with in the developer settings, back on the menu.
    bool chooseReceiver(std::string& error);
    // Selects the first row whose text begins with the words and waits for the next screen;
    // false when no such row is there.
    bool pickRow(const std::string& wanted, std::string& error);
    // Asks until the state is another than before (and shows a row beginning with wanted, when
    // given); false when it did not come.
    bool awaitChange(const std::string& before, const std::string& wanted);
    static size_t findRowStarting(const ScreenState& state, const std::string& wanted);
    // Sends keys and reads the state; false when the program hung, crashed or ended (noted,
    // and started again). keys names them for a finding.
    bool send(const std::vector<Key>& keys, const std::string& keysSoFar, ScreenState& state);
    // Takes a step from the current state; the keys it sent added to sent. False when the
    // step's row or command is not there, or the program did not answer.
    bool take(const Step& step, std::string& sent, ScreenState& state);
    // In an open grid menu, moves the selection to the cell key by key; false (the menu closed
    // again) when it cannot be chosen.
    bool selectCell(int32_t cell, std::string& sent, ScreenState& open);
    // The keys that move the focus from where it stands to the row, and select it.
    std::vector<Key> rowKeys(const ScreenState& state, size_t row, bool select = true) const;
    // The keys that bring the focus back to the step's row in focus; false when it is gone.
    bool focusKeys(const Step& step, std::vector<Key>& keys) const;
    // The row of the text's occurrence; rows.size() when none.
    static size_t findRow(const ScreenState& state, const std::string& text, int32_t occurrence);
    // Arrives at a state by a step from a state: notes the step and checks the state.
    void arrive(const ScreenState& from, const Step& step, const Path& path,
                const std::string& keys, const ScreenState& state, int32_t depth);
    // Brings the program to the state (the way back, else the menu and its path); false when
    // that failed.
    bool goTo(const Reached& target);
    bool goToOnce(const Reached& target);
    // Whether the way home met the state and left one of its ways untried.
    bool untried(const std::string& state) const;
    // Back to the main menu by the keys a user has; false when none led there.
    bool goHome();
    // The steps to try from a state.
    std::vector<Step> stepsOf(const ScreenState& state) const;
    // Keys that type the stand-in's address into the screen's boxes; none when it has none.
    std::vector<Key> fillKeys(const ScreenState& state) const;
    void finding(const std::string& state, const std::string& what, const std::string& keys);
    // Checks a state reached the first time as the screen check does (the program paints it
    // whole), and with --out keeps its picture and report.
    void shoot(const std::string& state, const std::string& keys);

    static Key key(const std::string& name);
    static std::string join(const std::string& keys, const std::string& more);

    ProgramRun& run_;
    Options options_;
    std::ostream& out_;
    WalkGraph graph_;
    std::map<std::string, Reached> reached_;
    std::vector<std::string> queue_;
    std::set<int32_t> screensSeen_;
    std::set<std::string> findingsSeen_;
    std::vector<std::pair<std::string, std::string>> known_;
    std::vector<ProgramRun::Address> addresses_;
    int32_t findings_ = 0;
    int32_t steps_ = 0;
    int32_t restarts_ = 0;
    ScreenState current_;
    bool currentKnown_ = false;
    // Every start waits for the receiver's first fix once it was chosen.
    bool receiverChosen_ = false;
    std::set<std::string> stuck_;
    // The ways tried on each state on the ways home, and the ways each state has.
    std::map<std::string, std::set<std::string>> tried_;
    std::map<std::string, std::set<std::string>> wayNames_;
};

}  // namespace kelvor
