// The walk of the running program as a user walks it: from where it begins (the main menu, or a
// state a user's steps bring it to from there, such as the route plan with a destination), on
// every state it reaches (to a depth), every row with the select key, every soft key, every
// command of the command menu, the phone's back key and the hidden key sequence where a screen
// takes digits; each from a known state (the way back taken, else replayed from the menu), an
// address of the stand-in's world typed where the screen has boxes for one. A step names what
// the user picks (a row by its text, a Menu command by its label), so that a replay finds it
// where it stands now (rows come and go as the walk adds places). Each state reached is checked
// (ScreenState's rules, the texts drawn, the screen check on its first arrival, every view its
// list scrolls to), and after the walk the graph tells the states with no way back to the menu.
// Findings listed as known (by screen and finding) are not reported. A walk that did not walk
// fails: a state not reached again, a screen of the list it must reach that it missed, a start
// of the program that could not be made.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/explore/Program.h"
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
        // Where the walk begins (one of starts()): the screens beneath it (the menu first) are
        // checked when a step leads back to them, and not walked on.
        std::string start = "menu";
        // The screens the walk must reach, and those it checks and does not walk on (another
        // walk begins or walks there).
        std::set<int32_t> expect;
        std::set<int32_t> skip;
        // The phone gets a receiver, chosen in the developer settings before the walk, and a
        // recent place (a route planned to the stand-in's address).
        bool receiver = true;
        bool recentPlace = true;
        // The longest wait for the receiver's first fix after a start (a sanitized program on
        // a busy machine takes minutes), and the pause between the questions of a wait.
        uint32_t fixLimitMs = 300000;
        uint32_t pauseMs = 250;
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

    Explorer(Program& run, Options options, std::ostream& out);

    // The walk; 0 with no finding, 1 with findings (or a walk that did not walk), 2 when the
    // program could not be run.
    int walk();

    // The places a walk may begin, by name.
    static std::vector<std::string> starts();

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
    bool send(const std::vector<Key>& keys, const std::string& keysSoFar, ScreenState& state,
              bool check = false);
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
    // Brings the program from the menu to where the walk begins; false with the reason.
    bool reachStart(std::string& error);
    // Takes the steps from where the program stands; false with the reason.
    bool follow(const Path& path, std::string& keys, std::string& error);
    // Plans a route to the stand-in's address once, before the phone is kept.
    bool layPlaces(std::string& error);
    // The steps from the menu to the start, found by the rows' and commands' places (the same
    // in every language).
    bool startPath(Path& path, std::string& error) const;
    // Whether a state is walked on: not one of the screens beneath the start, nor one skipped.
    bool within(const ScreenState& state) const;
    // The program hung, crashed or ended on the keys named: noted, and started again.
    void lost(Program::Answer answer, const std::string& from, const std::string& names,
              const std::string& path);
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
    // whole), and each view its list scrolls to; with --out keeps its picture and report.
    void shoot(const std::string& state, const std::string& keys);
    // Ends the walk: the program could not be started again.
    void breakOff(const std::string& error);

    static Key key(const std::string& name);
    static std::string join(const std::string& keys, const std::string& more);

    Program& run_;
    Options options_;
    std::ostream& out_;
    WalkGraph graph_;
    std::map<std::string, Reached> reached_;
    std::vector<std::string> queue_;
    std::set<int32_t> screensSeen_;
    std::set<std::string> findingsSeen_;
    std::vector<std::pair<std::string, std::string>> known_;
    std::vector<Program::Address> addresses_;
    int32_t findings_ = 0;
    int32_t steps_ = 0;
    int32_t restarts_ = 0;
    ScreenState current_;
    bool currentKnown_ = false;
    // Every start waits for the receiver's first fix once it was chosen.
    bool receiverChosen_ = false;
    std::set<std::string> stuck_;
    // The states whose steps the walk tried.
    std::set<std::string> walked_;
    // The start's state; why the walk could not go on, once it could not.
    ScreenState root_;
    std::string broken_;
    int32_t unreached_ = 0;
    // The ways tried on each state on the ways home, and the ways each state has.
    std::map<std::string, std::set<std::string>> tried_;
    std::map<std::string, std::set<std::string>> wayNames_;
};

}  // namespace kelvor
