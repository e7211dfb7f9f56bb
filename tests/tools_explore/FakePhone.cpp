/*
 * Answers the explorer's questions from a table of screens, holding one current screen, a focus
 * and an optional open Menu as its whole state. A question goes through step, which applies its
 * keys one by one; key moves the focus or the Menu, or hands a way to follow, which changes the
 * screen or ends the run. The report is then written from the state the last key left. Nothing
 * runs until start has succeeded, and once a run has ended step repeats its ending until the next
 * start.
 */
#include "tests/tools_explore/FakePhone.h"

#include <algorithm>
#include <sstream>
#include <utility>

namespace kelvor {

FakePhone::FakePhone(std::map<std::string, Screen> screens) : screens_(std::move(screens)) {}

bool FakePhone::prepare(std::string&) { return true; }

bool FakePhone::layReceiver(std::string&) { return true; }

bool FakePhone::snapshot(std::string&) {
    running_ = false;
    return true;
}

std::vector<Program::Address> FakePhone::addresses(int) { return {{"Town", "High Street", "4"}}; }

// The count is tested before it is lowered, so startsLeft 2 allows two starts and the third fails.
// A failed start still leaves the program stopped. The chosen receiver outlives a start, but the
// questions counted towards its fix begin again at 0.
bool FakePhone::start(std::string& error) {
    running_ = false;
    if (startsLeft-- <= 0) {
        error = "the server does not answer";
        return false;
    }
    ++starts;
    current_ = "menu";
    focus_ = 0;
    menuOpen_ = false;
    digits_.clear();
    fixAsks = 0;
    shown_.clear();
    endReport_.clear();
    running_ = true;
    return true;
}

// The number of the present start is already counted in, so a rowsUntil of 4 shows the row on
// starts 1 to 4 and drops it from the fifth.
std::vector<std::string> FakePhone::rows() const {
    std::vector<std::string> shown;
    for (const std::string& row : screens_.at(current_).rows) {
        const Screen& here = screens_.at(current_);
        const auto until = here.rowsUntil.find(row);
        const auto hidden = here.rowsHiddenAfter.find(row);
        if ((until == here.rowsUntil.end() || starts <= until->second) &&
            (hidden == here.rowsHiddenAfter.end() || shown_.count(hidden->second) == 0)) {
            shown.push_back(row);
        }
    }
    return shown;
}

bool FakePhone::follow(const std::string& way) {
    const Screen& here = screens_.at(current_);
    const auto to = here.ways.find(way);
    if (way == std::string("row:") + kReceiverName) {
        receiverChosen_ = true;
    }
    // A way the table does not name is a key without effect: the program runs on with screen,
    // focus and digits untouched.
    if (to == here.ways.end()) {
        return true;
    }
    if (to->second == "end" || to->second == "crash" || to->second == "hang") {
        running_ = false;
        ending_ = to->second == "end"     ? Answer::kEnded
                  : to->second == "crash" ? Answer::kCrashed
                                          : Answer::kHang;
        endReport_ = to->second == "crash" ? "ended by signal Segmentation fault" : "";
        return false;
    }
    current_ = to->second;
    shown_.insert(current_);
    focus_ = 0;
    menuOpen_ = false;
    digits_.clear();
    // Replaces texts nobody took from the screen before; a screen without an entry gets an empty
    // list.
    drawnNow_ = drawn[current_];
    return true;
}

bool FakePhone::key(const std::string& name) {
    const Screen& here = screens_.at(current_);
    const std::vector<std::string> shown = rows();
    const int32_t rows = static_cast<int32_t>(shown.size());
    if (menuOpen_) {
        const int32_t commands = static_cast<int32_t>(here.commands.size());
        if (name == "DOWN" || name == "UP") {
            // The Menu wraps round, unlike the rows below: with 3 commands, UP from 0 gives (0 +
            // 2) % 3 = 2. The count cannot be 0, since F1 opens a Menu only where there are
            // commands.
            menuSelected_ = (menuSelected_ + (name == "DOWN" ? 1 : commands - 1)) % commands;
        } else if (name == "RETURN") {
            menuOpen_ = false;
            return follow("menu:" + here.commands[static_cast<size_t>(menuSelected_)]);
        } else if (name == "ESCAPE" || name == "F2") {
            menuOpen_ = false;
        }
        return true;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        digits_ += name;
        if (digits_.size() >= 4 && here.digits) {
            const std::string last = digits_.substr(digits_.size() - 4);
            // Cleared even if the code leads nowhere, so codes do not overlap: 1 7 2 5 9 tries
            // 1725 and keeps only the 9.
            digits_.clear();
            return follow(last);
        }
        return true;
    }
    if (name == "DOWN") {
        // The inner maximum keeps the focus at 0 on a screen without rows, where RETURN then does
        // nothing.
        focus_ = std::min(focus_ + 1, std::max(rows - 1, 0));
    } else if (name == "UP") {
        focus_ = std::max(focus_ - 1, 0);
    } else if (name == "RETURN") {
        return focus_ < rows ? follow("row:" + shown[static_cast<size_t>(focus_)]) : true;
    } else if (name == "F1" && !here.commands.empty()) {
        menuOpen_ = true;
        menuSelected_ = 0;
    } else {
        return follow(name);
    }
    return true;
}

std::pair<int32_t, int32_t> FakePhone::view() const {
    const Screen& here = screens_.at(current_);
    const int32_t rows = static_cast<int32_t>(this->rows().size());
    if (here.view <= 0 || rows <= here.view) {
        return {0, rows - 1};
    }
    // Scrolls just far enough to keep the focus on the last line: of 10 rows with a view of 4,
    // focus 3 shows 0 to 3 and focus 8 shows 5 to 8.
    const int32_t first = std::max(0, focus_ - here.view + 1);
    return {first, first + here.view - 1};
}

std::string FakePhone::report(bool check) const {
    const Screen& here = screens_.at(current_);
    std::ostringstream out;
    const auto [first, last] = view();
    for (const auto& [row, line] : here.checks) {
        if (check && (row < 0 || (row >= first && row <= last))) {
            out << "check " << line << "\n";
        }
    }
    out << "screen " << here.id << "\nclass FakeScreen\ntitle " << current_ << "\npopup 0\n"
        << "digits " << here.digits << "\nbackkey " << here.backKey << "\nstack";
    for (const int32_t id : here.stack) {
        out << ' ' << id;
    }
    // Step counts the question before reporting, so with fixAfter 1 the first question on the menu
    // after the choice already has the fix.
    out << "\nfix " << (receiverChosen_ && fixAfter >= 0 && fixAsks >= fixAfter) << "\n"
        << "receiver " << receiverData << "\nmenu " << menuOpen_ << "\n";
    if (menuOpen_) {
        out << "menusel " << menuSelected_ << "\n";
        for (const std::string& command : here.commands) {
            out << "menurow " << command << "\n";
        }
    }
    const bool menuKey = !here.commands.empty();
    out << "soft 0 " << (menuKey || !here.left.empty()) << ' ' << (menuKey || !here.left.empty())
        << ' ' << menuKey << ' ' << (menuKey ? "" : here.left) << "\n";
    out << "soft 1 " << !here.right.empty() << ' ' << !here.right.empty() << " 0 " << here.right
        << "\n";
    if (here.rightIsBack) {
        out << "back 1\n";
    }
    for (const std::string& command : here.commands) {
        out << "command 1 1 " << command << "\n";
    }
    const std::vector<std::string> shown = rows();
    if (!shown.empty()) {
        out << "rows " << shown.size() << ' ' << focus_ << "\n";
        for (size_t i = 0; i < shown.size(); ++i) {
            out << "row " << i << " 1 1 0 0 20 " << shown[i] << "\n";
        }
        out << "view " << first << ' ' << last << "\n";
    }
    return out.str();
}

Program::Answer FakePhone::step(const std::vector<std::string>& lines, std::string& report,
                                uint32_t, bool check) {
    if (!running_) {
        return ending_;
    }
    ++asked_;
    for (const std::string& line : lines) {
        std::istringstream words(line);
        std::string delay, command, name;
        words >> delay >> command >> name;
        if (command == "key" && !key(name)) {
            return ending_;
        }
    }
    // Comes after the keys, so the fault strikes on the screen they led to; the caller's report is
    // left unwritten.
    if (check && !screens_.at(current_).onCheck.empty()) {
        running_ = false;
        const bool crash = screens_.at(current_).onCheck == "crash";
        ending_ = crash ? Answer::kCrashed : Answer::kHang;
        endReport_ = crash ? "ERROR: AddressSanitizer: heap-use-after-free" : "";
        return ending_;
    }
    if (current_ == "menu" && receiverChosen_) {
        ++fixAsks;
    }
    report = this->report(check);
    return Answer::kState;
}

// Hands the texts over once; a second call returns nothing until another screen is entered.
std::vector<std::string> FakePhone::takeDrawnTexts() { return std::exchange(drawnNow_, {}); }

}  // namespace kelvor
