#include "tools/explore/Explorer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace kelvor {
namespace {

constexpr char kHome[] = "100";
constexpr int32_t kMenuScreen = 100;
// The most steps the way back to the menu takes (trying the keys and the Menu's commands of
// each screen on it) before the program is started again.
constexpr int32_t kLongestWayHome = 40;
// The first start: the packs unpacked, the session opened, its question answered.
constexpr int32_t kStartAsks = 40;
constexpr uint32_t kStartAnswerMs = 20000;
// How many times a step's wait is asked again (at the options' pace) before it counts as the
// state.
constexpr int32_t kWaitAsks = 80;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Whether the text holds the pattern's parts ('*' between them) in their order.
bool matches(const std::string& text, const std::string& pattern) {
    size_t at = 0;
    size_t from = 0;
    for (;;) {
        const size_t star = pattern.find('*', from);
        const std::string part =
            pattern.substr(from, star == std::string::npos ? star : star - from);
        at = text.find(part, at);
        if (at == std::string::npos) {
            return false;
        }
        at += part.size();
        if (star == std::string::npos) {
            return true;
        }
        from = star + 1;
    }
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

Explorer::Explorer(Program& run, Options options, std::ostream& out)
    : run_(run), options_(std::move(options)), out_(out) {
    std::ifstream file(options_.known, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    known_ = readKnown(text.str());
}

std::vector<std::pair<std::string, std::string>> Explorer::readKnown(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> known;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        if (second == std::string::npos) {
            continue;
        }
        known.emplace_back(line.substr(0, first), line.substr(first + 1, second - first - 1));
    }
    return known;
}

Explorer::Key Explorer::key(const std::string& name) { return {name, {"0 key " + name}}; }

std::string Explorer::join(const std::string& keys, const std::string& more) {
    if (more.empty()) {
        return keys;
    }
    return keys.empty() ? more : keys + " " + more;
}

std::string Explorer::Step::name() const {
    switch (kind) {
        case Kind::kRow:
            return "row:" + text;
        case Kind::kMenu:
            return "menu:" + text;
        case Kind::kFill:
            return "fill";
        case Kind::kKeys:
            break;
    }
    std::string names;
    for (const Key& each : keys) {
        names = join(names, each.name);
    }
    return names;
}

bool Explorer::isKnown(const std::vector<std::pair<std::string, std::string>>& known,
                       const std::string& state, const std::string& what) {
    const size_t split = state.find_last_of(">/");
    const std::string screen = split == std::string::npos ? state : state.substr(split + 1);
    for (const auto& [knownScreen, words] : known) {
        if ((knownScreen == screen || knownScreen == state) && matches(what, words)) {
            return true;
        }
    }
    return false;
}

void Explorer::finding(const std::string& state, const std::string& what, const std::string& keys) {
    if (isKnown(known_, state, what) || !findingsSeen_.insert(state + ": " + what).second) {
        return;
    }
    ++findings_;
    out_ << "finding: " << state << ": " << what << ": " << (keys.empty() ? "(the menu)" : keys)
         << std::endl;
}

void Explorer::shoot(const std::string& state, const std::string& keys) {
    std::string name = "state-" + state;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') {
            c = c == '>' ? '-' : '_';
        }
    }
    Key shot;
    if (!options_.out.empty()) {
        shot.lines.push_back("0 shot " + name);
    }
    ScreenState checked;
    if (!send({shot}, keys, checked, true)) {
        return;
    }
    if (!options_.out.empty()) {
        std::ofstream(options_.out + "/" + name + ".txt") << checked.report;
    }
    // The rows below the view: the focus is moved to the first row past it, a view at a time,
    // each view checked as the first was.
    const int32_t rows = static_cast<int32_t>(checked.rows.size());
    for (int32_t views = 0; views < rows && checked.viewLast >= 0 && checked.viewLast + 1 < rows &&
                            checked.key() == state;
         ++views) {
        std::vector<Key> down;
        for (int32_t i = checked.viewLast + 1; i < rows && down.empty(); ++i) {
            const ScreenState::Row& row = checked.rows[static_cast<size_t>(i)];
            if (row.focusable) {
                down = rowKeys(checked, static_cast<size_t>(i), false);
            }
        }
        if (down.empty()) {
            down.push_back(key("DOWN"));
        }
        const int32_t before = checked.viewLast;
        if (!send(down, keys, checked, true) || checked.viewLast <= before) {
            return;
        }
    }
}

void Explorer::breakOff(const std::string& error) {
    if (broken_.empty()) {
        broken_ = error.empty() ? std::string("the program could not be started again") : error;
    }
}

void Explorer::lost(Program::Answer answer, const std::string& from, const std::string& names,
                    const std::string& path) {
    if (answer == Program::Answer::kHang) {
        finding(from,
                "hang: no answer to the keys within " +
                    std::to_string(options_.answerLimitMs / 1000) + " s",
                path);
    } else if (answer == Program::Answer::kCrashed) {
        finding(from, "crash: " + run_.endReport(), path);
    } else {
        graph_.addEdge(from, names, "end");
    }
    std::string error;
    if (!startToMenu(error)) {
        breakOff("could not start the program again: " + error);
    }
}

bool Explorer::send(const std::vector<Key>& keys, const std::string& keysSoFar, ScreenState& state,
                    bool check) {
    if (!broken_.empty()) {
        currentKnown_ = false;
        return false;
    }
    std::vector<std::string> lines;
    std::string names;
    for (const Key& each : keys) {
        lines.insert(lines.end(), each.lines.begin(), each.lines.end());
        names = join(names, each.name);
    }
    const std::string path = join(keysSoFar, names);
    const std::string from = currentKnown_ ? current_.key() : "?";
    std::string report;
    ++steps_;
    Program::Answer answer = run_.step(lines, report, options_.answerLimitMs, check);
    currentKnown_ = false;
    ScreenState read;
    if (answer == Program::Answer::kState && !read.parse(report)) {
        finding(from, "the probe's report could not be read", path);
        return false;
    }
    // A wait is waited out, as a user does: what comes after it is the step's state.
    for (int32_t i = 0; answer == Program::Answer::kState && i < kWaitAsks && read.isWait(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.pauseMs));
        std::string again;
        answer = run_.step({}, again, options_.answerLimitMs, check);
        ScreenState next;
        if (answer == Program::Answer::kState && next.parse(again)) {
            read = next;
        }
    }
    if (answer != Program::Answer::kState) {
        lost(answer, from, names, path);
        return false;
    }
    state = read;
    current_ = read;
    currentKnown_ = true;
    for (const std::string& text : run_.takeDrawnTexts()) {
        if (ScreenState::isMissingText(text)) {
            finding(state.key(), "a text drawn stands for a missing one: \"" + text + "\"", path);
        }
    }
    for (const std::string& line : read.checks) {
        finding(state.key(), "screen check: " + line, path);
    }
    return true;
}

bool Explorer::startToMenu(std::string& error) {
    ++restarts_;
    currentKnown_ = false;
    if (!broken_.empty()) {
        error = broken_;
        return false;
    }
    if (!run_.start(error)) {
        return false;
    }
    bool atHome = false;
    for (int32_t i = 0; i < kStartAsks; ++i) {
        std::string report;
        std::vector<std::string> lines;
        if (i > 0 && currentKnown_ && current_.screen != kMenuScreen && current_.soft[0].bound) {
            // The session's question and the server's notices: their first answer.
            lines.push_back("0 key F1");
        }
        const Program::Answer answer = run_.step(lines, report, kStartAnswerMs);
        if (answer != Program::Answer::kState) {
            error = "the program did not reach its menu: " +
                    (run_.endReport().empty() ? std::string("no answer") : run_.endReport());
            return false;
        }
        ScreenState state;
        currentKnown_ = state.parse(report);
        current_ = state;
        (void)run_.takeDrawnTexts();
        // The menu twice in a row: the session may still ask its server after the menu shows.
        if (currentKnown_ && state.key() == kHome) {
            if (atHome) {
                return awaitFix(error);
            }
            atHome = true;
        } else {
            atHome = false;
        }
    }
    error = "the program did not reach its menu";
    return false;
}

bool Explorer::awaitFix(std::string& error) {
    // A phone with a receiver waits for its first fix, or what a step plans from here would
    // wait for it on one replay and not on another. A slow machine makes it slow: the wait
    // lasts while the program answers, up to a limit far beyond what it needs there.
    const auto begun = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(options_.fixLimitMs);
    int32_t answers = 0;
    while (receiverChosen_ && !current_.fix) {
        if (std::chrono::steady_clock::now() - begun >= limit) {
            error = "the receiver gave no fix within " +
                    std::to_string(options_.fixLimitMs / 1000) + " s while the program answered " +
                    std::to_string(answers) + " times: " +
                    (current_.receiver ? "its data came without a position"
                                       : "no data came from it (the receiver does not answer)");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.pauseMs));
        ScreenState state;
        std::string report;
        if (run_.step({}, report, kStartAnswerMs) != Program::Answer::kState ||
            !state.parse(report) || state.key() != kHome) {
            error = "the program left its menu while the receiver was read";
            return false;
        }
        ++answers;
        current_ = state;
        (void)run_.takeDrawnTexts();
    }
    return true;
}

size_t Explorer::findRow(const ScreenState& state, const std::string& text, int32_t occurrence) {
    int32_t seen = 0;
    for (size_t i = 0; i < state.rows.size(); ++i) {
        const ScreenState::Row& row = state.rows[i];
        if (row.text == text && row.focusable && !row.disabled && seen++ == occurrence) {
            return i;
        }
    }
    return state.rows.size();
}

std::vector<Explorer::Key> Explorer::rowKeys(const ScreenState& state, size_t row,
                                             bool select) const {
    std::vector<Key> keys;
    const int32_t from = std::max<int32_t>(state.focus, 0);
    const int32_t to = static_cast<int32_t>(row);
    for (int32_t j = std::min(from, to) + 1; j <= std::max(from, to); ++j) {
        const ScreenState::Row& passed = state.rows[static_cast<size_t>(to > from ? j : j - 1)];
        // The focus steps over the rows it cannot take; a disabled row takes it.
        if (passed.focusable) {
            keys.push_back(key(to > from ? "DOWN" : "UP"));
        }
    }
    if (select) {
        keys.push_back(key("RETURN"));
    }
    return keys;
}

bool Explorer::awaitChange(const std::string& before, const std::string& wanted) {
    // The next screen, or the row wanted, may come a while after the key (a pack fetched, a
    // device search).
    for (int32_t i = 0; i < kStartAsks; ++i) {
        const bool rowThere =
            !wanted.empty() && findRowStarting(current_, wanted) != current_.rows.size();
        if (currentKnown_ && current_.key() != before && (wanted.empty() || rowThere)) {
            return true;
        }
        ScreenState state;
        if (!send({}, "", state)) {
            return false;
        }
    }
    return false;
}

size_t Explorer::findRowStarting(const ScreenState& state, const std::string& wanted) {
    for (size_t i = 0; i < state.rows.size(); ++i) {
        if (state.rows[i].text.rfind(wanted, 0) == 0 && state.rows[i].focusable) {
            return i;
        }
    }
    return state.rows.size();
}

bool Explorer::pickRow(const std::string& wanted, std::string& error) {
    const size_t row = findRowStarting(current_, wanted);
    ScreenState state;
    const std::string before = current_.key();
    if (row == current_.rows.size() || !send(rowKeys(current_, row), "", state)) {
        error = "no row \"" + wanted + "\" on " + current_.summary();
        return false;
    }
    (void)awaitChange(before, "");
    return true;
}

bool Explorer::chooseReceiver(std::string& error) {
    // Preferences, the developer settings (7259), Menu > GPS source > Bluetooth GPS, the
    // receiver once the search lists it; back on the developer settings, their way back keeps it.
    std::string sent;
    ScreenState state;
    if (!pickRow("Preferences", error)) {
        return false;
    }
    const std::string preferences = current_.key();
    if (!send({key("7"), key("2"), key("5"), key("9")}, "", state) ||
        !awaitChange(preferences, "")) {
        error = "the developer settings were not reached";
        return false;
    }
    const std::string developer = current_.key();
    if (!take({Step::Kind::kMenu, {}, "GPS source", 0, "", 0, -1}, sent, state) ||
        !awaitChange(developer, "Bluetooth GPS") || !pickRow("Bluetooth GPS", error)) {
        error = "the GPS source was not reached: " + error +
                (currentKnown_ ? current_.summary() : std::string("?"));
        return false;
    }
    const std::string search = current_.key();
    if (!awaitChange("", Program::kReceiverName) || !pickRow(Program::kReceiverName, error) ||
        current_.key() == search) {
        error = "the receiver was not chosen: " + error;
        return false;
    }
    receiverChosen_ = true;
    if (!goHome()) {
        error = "the menu was not reached after the receiver was chosen";
        return false;
    }
    return true;
}

bool Explorer::switchLanguage(std::string& error) {
    // Each language by the name its row shows in its own words.
    static const std::map<std::string, std::string> names = {{"en", "English"},
                                                             {"fr",
                                                              "Fran\xc3\xa7"
                                                              "ais"},
                                                             {"de", "Deutsch"},
                                                             {"it", "Italiano"},
                                                             {"es", "Espa\xc3\xb1ol"},
                                                             {"nl", "Nederlands"},
                                                             {"pt", "Portugu"}};
    const auto name = names.find(options_.language);
    if (name == names.end()) {
        error = "no language " + options_.language + " (en, fr, de, it, es, nl, pt)";
        return false;
    }
    // The settings row that names the current language opens the list of languages.
    for (const std::string& wanted : {std::string("Preferences"), std::string("Settings"),
                                      std::string("English"), name->second}) {
        if (!pickRow(wanted, error)) {
            return false;
        }
    }
    // The switch may fetch the language's pack; then the way back to the menu.
    ScreenState state;
    for (int32_t i = 0; i < kStartAsks && current_.className == "LanguageScreen"; ++i) {
        if (!send({}, "", state)) {
            break;
        }
    }
    if (!goHome()) {
        error = "the menu was not reached after the language switch";
        return false;
    }
    return true;
}

std::vector<Explorer::Key> Explorer::fillKeys(const ScreenState& state) const {
    std::vector<Key> keys;
    if (!state.list || addresses_.empty()) {
        return keys;
    }
    const Program::Address& address = addresses_.front();
    int32_t at = std::max<int32_t>(state.focus, 0);
    for (size_t i = 0; i < state.rows.size(); ++i) {
        const ScreenState::Row& row = state.rows[i];
        if (row.kind != ScreenState::kKindTextEntry || !row.focusable || row.disabled) {
            continue;
        }
        const std::string label = lower(row.text);
        std::string value;
        // The boxes' captions in the languages the phone shows (a cross street before the
        // street, whose word its caption holds: "Rue transversale", "Querstra\xc3\x9fe").
        if (contains(label, "cross") || contains(label, "transversal") || contains(label, "quer")) {
            continue;
        } else if (contains(label, "city") || contains(label, "ville") || contains(label, "town") ||
                   contains(label, "ciudad") || label == "ort") {
            value = address.city;
        } else if (contains(label, "street") || contains(label, "rue") ||
                   contains(label, "stra\xc3\x9f") || contains(label, "calle")) {
            value = address.street;
        } else if (contains(label, "house") || contains(label, "num")) {
            value = address.number;
        } else {
            continue;
        }
        // Moves to the box from where the focus stands.
        const int32_t to = static_cast<int32_t>(i);
        for (int32_t j = std::min(at, to) + 1; j <= std::max(at, to); ++j) {
            const ScreenState::Row& passed = state.rows[static_cast<size_t>(to > at ? j : j - 1)];
            if (passed.focusable) {
                keys.push_back(key(to > at ? "DOWN" : "UP"));
            }
        }
        keys.push_back({"type:" + value, {"0 type " + value}});
        at = to;
    }
    return keys;
}

std::vector<Explorer::Step> Explorer::stepsOf(const ScreenState& state) const {
    std::vector<Step> steps;
    // The walk keeps the language it was given (--language): every other would be walked from
    // then on, its texts and all.
    const bool language = state.className == "LanguageScreen";
    std::map<std::string, int32_t> occurrences;
    for (size_t i = 0; state.list && !language && i < state.rows.size(); ++i) {
        const ScreenState::Row& row = state.rows[i];
        if (!row.focusable || row.disabled || row.kind == ScreenState::kKindTextEntry) {
            continue;
        }
        Step step;
        step.kind = Step::Kind::kRow;
        step.text = row.text;
        step.occurrence = occurrences[row.text]++;
        step.index = static_cast<int32_t>(i);
        steps.push_back(step);
    }
    // The row in focus, which a soft key may act on.
    std::string focused;
    int32_t focusedOccurrence = 0;
    if (state.focus >= 0 && static_cast<size_t>(state.focus) < state.rows.size() &&
        state.rows[static_cast<size_t>(state.focus)].focusable &&
        !state.rows[static_cast<size_t>(state.focus)].disabled) {
        focused = state.rows[static_cast<size_t>(state.focus)].text;
        for (int32_t i = 0; i < state.focus; ++i) {
            const ScreenState::Row& row = state.rows[static_cast<size_t>(i)];
            focusedOccurrence += row.text == focused && row.focusable && !row.disabled ? 1 : 0;
        }
    }
    if (language) {
        // Its select key would switch the language too: only the ways back.
    } else if (state.soft[0].bound && state.soft[0].menuKey) {
        std::set<std::string> labels;
        for (const ScreenState::Command& command : state.commands) {
            if (command.shown && labels.insert(command.label).second) {
                steps.push_back(
                    {Step::Kind::kMenu, {}, command.label, 0, focused, focusedOccurrence, -1});
            }
        }
    } else if (state.soft[0].bound) {
        steps.push_back({Step::Kind::kKeys, {key("F1")}, "", 0, focused, focusedOccurrence, -1});
    }
    if (state.soft[1].bound) {
        steps.push_back({Step::Kind::kKeys, {key("F2")}, "", 0, focused, focusedOccurrence, -1});
    }
    steps.push_back({Step::Kind::kKeys, {key("ESCAPE")}, "", 0, "", 0, -1});
    if (state.digits) {
        steps.push_back(
            {Step::Kind::kKeys, {key("7"), key("2"), key("5"), key("9")}, "", 0, "", 0, -1});
    }
    return steps;
}

bool Explorer::focusKeys(const Step& step, std::vector<Key>& keys) const {
    // A soft key or a command acts on the row in focus: the focus is brought back to it.
    if (step.focus.empty() || !currentKnown_) {
        return true;
    }
    const size_t row = findRow(current_, step.focus, step.focusOccurrence);
    if (row == current_.rows.size()) {
        return false;
    }
    keys = rowKeys(current_, row, false);
    return true;
}

bool Explorer::take(const Step& step, std::string& sent, ScreenState& state) {
    std::vector<Key> keys;
    switch (step.kind) {
        case Step::Kind::kKeys:
            if (!focusKeys(step, keys)) {
                return false;
            }
            keys.insert(keys.end(), step.keys.begin(), step.keys.end());
            break;
        case Step::Kind::kFill:
            keys = fillKeys(current_);
            if (keys.empty()) {
                state = current_;
                return true;
            }
            break;
        case Step::Kind::kRow: {
            // A row named by its place alone (a start's steps, the same in every language).
            size_t row = step.text.empty() ? current_.rows.size()
                                           : findRow(current_, step.text, step.occurrence);
            if (row == current_.rows.size() && step.index >= 0 &&
                static_cast<size_t>(step.index) < current_.rows.size() &&
                current_.rows[static_cast<size_t>(step.index)].focusable &&
                !current_.rows[static_cast<size_t>(step.index)].disabled) {
                row = static_cast<size_t>(step.index);
            }
            if (!currentKnown_ || row == current_.rows.size()) {
                return false;
            }
            keys = rowKeys(current_, row);
            break;
        }
        case Step::Kind::kMenu: {
            ScreenState open;
            std::vector<Key> opening;
            if (!currentKnown_ || !focusKeys(step, opening)) {
                return false;
            }
            opening.push_back(key("F1"));
            if (!send(opening, sent, open)) {
                return false;
            }
            for (const Key& each : opening) {
                sent = join(sent, each.name);
            }
            const auto label = std::find(open.menuRows.begin(), open.menuRows.end(), step.text);
            if (!open.menuOpen || label == open.menuRows.end()) {
                return false;
            }
            const int32_t row = static_cast<int32_t>(label - open.menuRows.begin());
            if (open.menuColumns > 0) {
                // A grid's keys skip the cells that cannot be chosen: one key at a time until
                // the cell is selected, as a user watches the highlight move.
                if (!selectCell(row, sent, open)) {
                    return false;
                }
            } else {
                const int32_t from = std::max<int32_t>(open.menuSelected, 0);
                for (int32_t m = 0; m < std::abs(row - from); ++m) {
                    keys.push_back(key(row > from ? "DOWN" : "UP"));
                }
            }
            keys.push_back(key("RETURN"));
            break;
        }
    }
    if (!send(keys, sent, state)) {
        return false;
    }
    for (const Key& each : keys) {
        sent = join(sent, each.name);
    }
    return true;
}

std::vector<Explorer::Step> Explorer::waysHome(const ScreenState& state) {
    // The back key first, the soft keys, the select key; then the Menu's commands, where a
    // screen such as the step map keeps its way back to the menu.
    std::vector<Step> ways;
    for (const char* each : {"ESCAPE", "F2", "F1", "RETURN"}) {
        if (std::string(each) != "F1" || !state.soft[0].menuKey) {
            ways.push_back({Step::Kind::kKeys, {key(each)}, "", 0, "", 0, -1});
        }
    }
    if (state.soft[0].bound && state.soft[0].menuKey) {
        std::set<std::string> labels;
        for (const ScreenState::Command& command : state.commands) {
            if (command.shown && command.enabled && labels.insert(command.label).second) {
                ways.push_back({Step::Kind::kMenu, {}, command.label, 0, "", 0, -1});
            }
        }
    }
    return ways;
}

bool Explorer::selectCell(int32_t cell, std::string& sent, ScreenState& open) {
    // Each move visits every cell once in a cycle: twice the cells is past any way to one.
    const int32_t most = 2 * static_cast<int32_t>(open.menuRows.size());
    for (int32_t m = 0; m < most && open.menuOpen && open.menuSelected != cell; ++m) {
        if (!send({key("DOWN")}, sent, open)) {
            return false;
        }
        sent = join(sent, "DOWN");
    }
    if (open.menuOpen && open.menuSelected == cell) {
        return true;
    }
    // A cell that cannot be chosen: the menu is closed again.
    if (open.menuOpen) {
        (void)send({key("ESCAPE")}, sent, open);
    }
    return false;
}

bool Explorer::untried(const std::string& state) const {
    const auto names = wayNames_.find(state);
    if (names == wayNames_.end()) {
        return false;
    }
    const auto tried = tried_.find(state);
    return tried == tried_.end() || tried->second.size() < names->second.size();
}

bool Explorer::goHome() {
    const auto usable = [](const std::string& name) {
        return name == "ESCAPE" || name == "F2" || name == "F1" || name == "RETURN" ||
               name.rfind("menu:", 0) == 0;
    };
    for (int32_t tries = 0; tries < kLongestWayHome; ++tries) {
        ScreenState state;
        if (!currentKnown_ && !send({}, "", state)) {
            return currentKnown_;
        }
        if (current_.key() == kHome) {
            return true;
        }
        const ScreenState here = current_;
        // A way home known by its steps, else a way not yet tried here, else none: a new start.
        const std::vector<Step> ways = waysHome(here);
        const std::string known = graph_.firstStepHome(here.key(), kHome, usable);
        const Step* way = nullptr;
        for (const Step& each : ways) {
            if (way == nullptr && !known.empty() && each.name() == known) {
                way = &each;
            }
        }
        for (const Step& each : ways) {
            wayNames_[here.key()].insert(each.name());
            if (way == nullptr && tried_[here.key()].insert(each.name()).second) {
                way = &each;
            }
        }
        // Every way of this screen tried: towards the nearest one with a way not yet tried
        // (the question a Menu command asked, whose other answer may lead home).
        const std::string towards =
            way != nullptr
                ? std::string()
                : graph_.firstStepTo(
                      here.key(), [&](const std::string& state) { return untried(state); }, usable);
        for (const Step& each : ways) {
            if (way == nullptr && !towards.empty() && each.name() == towards) {
                way = &each;
            }
        }
        if (way == nullptr) {
            stuck_.insert(here.key());
            break;
        }
        std::string sent;
        const bool taken = take(*way, sent, state);
        if (!currentKnown_) {
            return false;
        }
        if (taken) {
            graph_.addEdge(here.key(), way->name(), current_.key());
        }
        if (current_.menuOpen && !send({key("ESCAPE")}, "", state)) {
            return currentKnown_;
        }
    }
    std::string error;
    if (!startToMenu(error)) {
        breakOff("could not start the program again: " + error);
        return false;
    }
    return true;
}

bool Explorer::goTo(const Reached& target) {
    // A replay that went astray is tried once more from a new start: what this run of the
    // program did before (a route left active, a place's commands greyed) may stand in its way.
    if (goToOnce(target)) {
        return true;
    }
    std::string error;
    if (!startToMenu(error)) {
        breakOff("could not start the program again: " + error);
        return false;
    }
    return goToOnce(target);
}

bool Explorer::goToOnce(const Reached& target) {
    // A step that changed a setting (the test drive switched on, say) would steer every later
    // one: the walk goes on from the kept phone.
    if (run_.settingsChanged()) {
        // The way home first, so that the graph knows how the screen in front is left.
        (void)goHome();
        std::string error;
        if (!startToMenu(error)) {
            breakOff("could not start the program again: " + error);
            return false;
        }
    }
    if (currentKnown_ && current_.key() == target.state.key() && !current_.menuOpen) {
        return true;
    }
    // The way back taken: from a screen opened over the target, the back key.
    for (int32_t tries = 0;
         tries < 3 && currentKnown_ && !current_.menuOpen &&
         current_.stack.size() > target.state.stack.size() &&
         std::equal(target.state.stack.begin(), target.state.stack.end(), current_.stack.begin());
         ++tries) {
        const std::string from = current_.key();
        ScreenState state;
        if (!send({key("ESCAPE")}, "", state)) {
            break;
        }
        graph_.addEdge(from, "ESCAPE", state.key());
        if (state.key() == target.state.key()) {
            return true;
        }
        if (state.key() == from) {
            break;
        }
    }
    if (!goHome()) {
        return false;
    }
    std::string sent;
    for (const Step& step : target.path) {
        ScreenState state;
        if (!take(step, sent, state)) {
            return false;
        }
    }
    return currentKnown_ && current_.key() == target.state.key();
}

void Explorer::arrive(const ScreenState& from, const Step& step, const Path& path,
                      const std::string& keys, const ScreenState& state, int32_t depth) {
    const std::string name = step.name();
    graph_.addEdge(from.key(), name, state.key());
    for (const std::string& what : state.findings()) {
        finding(state.key(), what, keys);
    }
    if (step.kind == Step::Kind::kKeys && ScreenState::comesBack(from, name, state)) {
        finding(state.key(), "the notice comes back after it was answered (" + name + ")", keys);
    }
    if (step.kind == Step::Kind::kKeys && ScreenState::backStays(from, name, state)) {
        finding(state.key(), "the back key leaves the screen as it was (" + name + ")", keys);
    }
    if (!graph_.addState(state.key(), keys)) {
        return;
    }
    if (screensSeen_.insert(state.screen).second) {
        out_ << "screen " << state.screen << ": reached by " << (keys.empty() ? "(the menu)" : keys)
             << std::endl;
    }
    Reached entry;
    entry.state = state;
    entry.path = path;
    entry.keys = keys;
    entry.depth = depth;
    reached_[state.key()] = entry;
    queue_.push_back(state.key());
    shoot(state.key(), keys);
}

std::vector<std::string> Explorer::starts() {
    return {"menu", "route", "steps", "guidance", "places", "developer"};
}

bool Explorer::startPath(Path& path, std::string& error) const {
    // Rows by their places. The route plan: the menu's Plan route, the destination menu's Enter
    // an address, the address typed, its Search, the first place found; guidance: then the
    // route plan's Drive.
    const auto row = [](int32_t index) {
        Step step;
        step.kind = Step::Kind::kRow;
        step.index = index;
        return step;
    };
    Step fill;
    fill.kind = Step::Kind::kFill;
    path.clear();
    if (options_.start == "menu") {
        return true;
    }
    // The menu's Points of interest: the server's pages of places.
    if (options_.start == "places") {
        path = {row(2)};
        return true;
    }
    // The menu's Preferences and the hidden key sequence: the developer settings.
    if (options_.start == "developer") {
        path = {
            row(5),
            Step{Step::Kind::kKeys, {key("7"), key("2"), key("5"), key("9")}, "", 0, "", 0, -1}};
        return true;
    }
    path = {row(0), row(2), fill, row(6), row(0)};
    if (options_.start == "route") {
        return true;
    }
    // The route plan's third row: the steps of the route on the map.
    if (options_.start == "steps") {
        path.push_back(row(2));
        return true;
    }
    path.push_back(row(1));
    if (options_.start == "guidance") {
        return true;
    }
    error = "no start " + options_.start;
    return false;
}

bool Explorer::follow(const Path& path, std::string& keys, std::string& error) {
    for (const Step& step : path) {
        const ScreenState from = current_;
        ScreenState state;
        if (!take(step, keys, state)) {
            error = "no step " + step.name() + " on " + from.summary();
            return false;
        }
        graph_.addEdge(from.key(), step.name(), state.key());
    }
    return true;
}

bool Explorer::layPlaces(std::string& error) {
    // A place searched for and planned to is one of the recent places from then on: the
    // phone is kept with it, so that what the recent places offer (their Menu's commands) is
    // the same after every start.
    const std::string start = options_.start;
    options_.start = "route";
    Path path;
    std::string keys;
    const bool laid = startPath(path, error) && follow(path, keys, error) && goHome();
    options_.start = start;
    if (!laid) {
        error = "the recent place was not laid: " + error;
    }
    return laid;
}

bool Explorer::reachStart(std::string& error) {
    Path path;
    std::string keys;
    if (!startPath(path, error) || !follow(path, keys, error)) {
        error = "the walk's start " + options_.start + " was not reached: " + error;
        return false;
    }
    root_ = current_;
    arrive(current_, Step{}, path, keys, current_, 0);
    return true;
}

bool Explorer::within(const ScreenState& state) const {
    // The screens beneath the start (the menu first) are the menu's walk: a step back to them
    // is noted, and they are not walked on from there.
    const bool beneath = state.stack.size() < root_.stack.size() &&
                         std::equal(state.stack.begin(), state.stack.end(), root_.stack.begin());
    return !beneath && options_.skip.count(state.screen) == 0;
}

int Explorer::walk() {
    std::string error;
    if (!run_.prepare(error)) {
        out_ << "could not run: " << error << std::endl;
        return 2;
    }
    addresses_ = run_.addresses(1);
    if (!options_.out.empty()) {
        run_.setShots(options_.out);
    }
    // The phone as it stands on the menu after its first start (the receiver chosen, so that a
    // route planned can be driven at once, then the language switched: the receiver's way goes
    // by the English rows' words) is where every later start begins.
    if ((options_.receiver && !run_.layReceiver(error)) || !startToMenu(error) ||
        (options_.receiver && !chooseReceiver(error)) ||
        (!options_.language.empty() && !switchLanguage(error)) ||
        (options_.recentPlace && !layPlaces(error)) || !run_.snapshot(error) ||
        !startToMenu(error) || !reachStart(error)) {
        out_ << "could not run: " << error << std::endl;
        return 2;
    }
    for (size_t next = 0; next < queue_.size() && broken_.empty(); ++next) {
        const Reached target = reached_.at(queue_[next]);
        if (target.depth >= options_.depth) {
            continue;
        }
        // Past a screen that only a new start leaves, each step would cost a start: its own
        // keys are tried (the verdict on its way back), the screens they open are not walked.
        const bool stuck = stuck_.count(target.state.key()) != 0;
        walked_.insert(target.state.key());
        for (const Step& step : stepsOf(target.state)) {
            if (!goTo(target)) {
                if (broken_.empty()) {
                    ++unreached_;
                    out_ << "not reached again: " << target.state.key() << ": " << target.keys
                         << " (at " << (currentKnown_ ? current_.summary() : std::string("?"))
                         << ")" << std::endl;
                }
                break;
            }
            std::string keys = target.keys;
            ScreenState state;
            if (!take(step, keys, state)) {
                continue;
            }
            Path path = target.path;
            path.push_back(step);
            // A screen with boxes for an address gets one typed as it is reached.
            if (!graph_.has(state.key()) && !fillKeys(state).empty()) {
                Step fill;
                fill.kind = Step::Kind::kFill;
                ScreenState filled;
                if (take(fill, keys, filled)) {
                    path.push_back(fill);
                    state = filled;
                }
            }
            arrive(target.state, step, path, keys, state,
                   stuck || !within(state) ? options_.depth : target.depth + 1);
        }
    }
    if (!broken_.empty()) {
        out_ << "could not run: " << broken_ << std::endl;
        return 2;
    }
    // A verdict needs the state's ways tried: by its own walk, or by a way home that tried
    // them all (a screen beneath the start is only noted).
    for (const std::string& state : graph_.trapped(kHome)) {
        if (walked_.count(state) != 0 || stuck_.count(state) != 0) {
            finding(state, "no key leads back to the main menu",
                    reached_.count(state) != 0 ? reached_.at(state).keys : "");
        }
    }
    int32_t missing = 0;
    for (const int32_t screen : options_.expect) {
        if (screensSeen_.count(screen) == 0) {
            ++missing;
            out_ << "not reached: screen " << screen << std::endl;
        }
    }
    if (!options_.out.empty()) {
        std::ofstream(options_.out + "/graph.txt") << graph_.text();
    }
    out_ << "explored " << graph_.order().size() << " states of " << screensSeen_.size()
         << " screens in " << steps_ << " steps (" << restarts_ << " starts): " << findings_
         << (findings_ == 1 ? " finding" : " findings") << ", " << unreached_
         << (unreached_ == 1 ? " state" : " states") << " not reached again, " << missing << " of "
         << options_.expect.size() << " screens listed not reached" << std::endl;
    return findings_ > 0 || unreached_ > 0 || missing > 0 ? 1 : 0;
}

}  // namespace kelvor
