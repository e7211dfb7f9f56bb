/*
 * Reads a text report of one screen into fields and judges what they show. parse fills the state
 * line by line, and the other methods only read it. key and summary name a screen so that two
 * states can be compared, which comesBack and backStays do for the states before and after a key.
 * isWait and findings look at a single state, and findings leans on isMissingText for texts that
 * were never filled in. parse adds to its lists without clearing them, so each report needs a
 * fresh ScreenState.
 */
#include "tools/explore/ScreenState.h"

#include <algorithm>
#include <iterator>
#include <sstream>

namespace kelvor {
namespace {

// The rest of the line after n space-separated fields.
std::string restAfter(const std::string& line, int fields) {
    // Each single space ends a field, so two in a row enclose an empty one. "title Main menu"
    // after one field gives "Main menu"; a line with too few fields gives an empty string.
    size_t at = 0;
    for (int i = 0; i < fields; ++i) {
        const size_t space = line.find(' ', at);
        if (space == std::string::npos) {
            return std::string();
        }
        at = space + 1;
    }
    return line.substr(at);
}

bool isIdName(const std::string& word) {
    // A text id's name: capitals, digits and underscores, with an underscore, such as TXT_MENU.
    bool underscore = false;
    bool capital = false;
    for (const char c : word) {
        if (c == '_') {
            underscore = true;
        } else if (c >= 'A' && c <= 'Z') {
            capital = true;
        } else if (!(c >= '0' && c <= '9')) {
            return false;
        }
    }
    // All three conditions keep ordinary capitals from counting: "OK" has no underscore, "12_34"
    // no capital, and "A_1" is too short.
    return underscore && capital && word.size() >= 4;
}

// Whether the text holds a tag of the program's texts that was left unfilled: "<ADDRS_FOUND>",
// capitals, digits and underscores between angle brackets.
bool hasTag(const std::string& text) {
    for (size_t open = text.find('<'); open != std::string::npos; open = text.find('<', open + 1)) {
        size_t at = open + 1;
        while (at < text.size() && ((text[at] >= 'A' && text[at] <= 'Z') ||
                                    (text[at] >= '0' && text[at] <= '9') || text[at] == '_')) {
            ++at;
        }
        // At least one character must stand between the brackets, so "<>" is no tag, and neither
        // is "<B" without its end. A bracket that opens no tag does not end the search: in "a < b
        // <C_1>" the second one is still found.
        if (at > open + 1 && at < text.size() && text[at] == '>') {
            return true;
        }
    }
    return false;
}

}  // namespace

// The first word of a line says which field it fills, and lines with an unknown word are passed
// over. True only means that a screen line was there; other fields may be missing and then keep
// their initial values.
bool ScreenState::parse(const std::string& text) {
    report = text;
    std::istringstream lines(text);
    std::string line;
    bool sawScreen = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string name;
        words >> name;
        if (name == "screen") {
            std::string id;
            words >> id;
            // -1 stands for no screen in front, which isWait tests as a negative number.
            screen = id == "none" ? -1 : std::atoi(id.c_str());
            sawScreen = true;
        } else if (name == "class") {
            words >> className;
        } else if (name == "title") {
            title = restAfter(line, 1);
        } else if (name == "stack") {
            // Reads ids until the line ends or a word is no number. The last one is the topmost,
            // which key compares with screen.
            for (int32_t id = 0; words >> id;) {
                stack.push_back(id);
            }
        } else if (name == "popup") {
            words >> popup;
        } else if (name == "names") {
            for (std::string each; words >> each;) {
                names.push_back(each);
            }
        } else if (name == "digits") {
            words >> digits;
        } else if (name == "backkey") {
            words >> backKey;
        } else if (name == "asks") {
            question = restAfter(line, 1);
        } else if (name == "fix") {
            words >> fix;
        } else if (name == "receiver") {
            words >> receiver;
        } else if (name == "back") {
            int32_t index = -1;
            words >> index;
            // soft has two entries, so an index from the report is checked before it is used.
            if (index == 0 || index == 1) {
                soft[index].back = true;
            }
        } else if (name == "view") {
            words >> viewFirst >> viewLast;
        } else if (name == "menu") {
            words >> menuOpen;
        } else if (name == "soft") {
            int32_t index = 0;
            SoftKey key;
            words >> index >> key.bound >> key.enabled >> key.menuKey;
            // Five fields come before the label: the name, the index and three flags. "soft 0 1 1
            // 0 Options" gives the label "Options", and a label may hold spaces.
            key.label = restAfter(line, 5);
            if (index == 0 || index == 1) {
                // Replaces the whole key, its back mark included, so a back line has effect only
                // when it comes after the soft line of its key.
                soft[index] = key;
            }
        } else if (name == "command") {
            Command command;
            words >> command.shown >> command.enabled;
            command.label = restAfter(line, 3);
            commands.push_back(command);
        } else if (name == "rows") {
            // Set even when the count is 0, so an empty list is still told apart from a screen
            // without one; comesBack depends on that.
            list = true;
            int32_t count = 0;
            words >> count >> focus;
        } else if (name == "row") {
            Row row;
            int32_t index = 0;
            words >> index >> row.kind >> row.focusable >> row.disabled >> row.picture >>
                row.height;
            // Seven fields come before the text: the name, the index and five properties. The
            // index is read only to get past it, and a row's place in rows is its order in the
            // report.
            row.text = restAfter(line, 7);
            rows.push_back(row);
        } else if (name == "menusel") {
            words >> menuSelected;
        } else if (name == "menugrid") {
            words >> menuColumns;
        } else if (name == "check") {
            checks.push_back(restAfter(line, 1));
        } else if (name == "menurow") {
            menuRows.push_back(restAfter(line, 1));
        }
    }
    return sawScreen;
}

// Builds a name from the stack, bottom first, so the same screen reached by another path has
// another key. A stack of 3 and 7 with screen 7 gives "3>7", or the two names joined the same way
// when there is one for each entry.
std::string ScreenState::key() const {
    std::string text;
    for (size_t i = 0; i < stack.size(); ++i) {
        // The current screen ends the key; screens above it in the stack are waiting beneath.
        text += (i > 0 ? ">" : "") +
                (names.size() == stack.size() ? names[i] : std::to_string(stack[i]));
    }
    // Added when the top of the stack is not the screen in front: the stack 3 and 7 with no screen
    // gives "3>7/-1".
    if (stack.empty() || stack.back() != screen) {
        text += "/" + std::to_string(screen);
    }
    if (!question.empty()) {
        // The question's first words tell it from another asked over the same screen.
        std::string words = question.substr(0, kQuestionWords);
        std::replace(words.begin(), words.end(), ' ', '_');
        text += "?" + words;
    }
    if (popup) {
        text += "+popup";
    }
    return text;
}

// This is the measure of sameness for comesBack and backStays. Rows, focus and soft keys are not
// part of it, so a change in those alone still counts as the same screen.
std::string ScreenState::summary() const {
    std::ostringstream out;
    out << key() << " [" << className << "] \"" << title << "\"";
    return out.str();
}

// Tells whether a question was answered and the same screen stood there afterwards. For a popup
// any of the four keys counts as an answer; for a question screen without one only the two soft
// keys do.
bool ScreenState::comesBack(const ScreenState& before, const std::string& keys,
                            const ScreenState& after) {
    const bool answer = keys == "F1" || keys == "F2" || keys == "ESCAPE" || keys == "RETURN";
    // A question screen: no rows, both soft keys answering.
    const bool question = before.popup || (!before.list && before.soft[0].bound &&
                                           !before.soft[0].menuKey && before.soft[1].bound);
    return answer && question && after.popup == before.popup &&
           before.summary() == after.summary() && (keys == "F1" || keys == "F2" || before.popup);
}

// Tells whether a key marked as going back left the screen as it was. F1 and F2 count only if
// their soft key is bound, enabled and marked back, and ESCAPE only if the screen reported a back
// key.
bool ScreenState::backStays(const ScreenState& before, const std::string& keys,
                            const ScreenState& after) {
    const auto backKey = [&](int32_t side) {
        return before.soft[side].bound && before.soft[side].enabled && before.soft[side].back;
    };
    const bool back = (keys == "F1" && backKey(0)) || (keys == "F2" && backKey(1)) ||
                      (keys == "ESCAPE" && before.backKey);
    // A menu open before or after rules the case out, since the key may then have acted on the
    // menu and not on the screen.
    return back && !before.menuOpen && !after.menuOpen && before.summary() == after.summary();
}

// Looks for the marks of a text that was not found or not filled in: the null marker, a format
// placeholder, an unfilled tag, or a bare text id. Empty text is not missing in this sense, and
// findings tests for it separately.
bool ScreenState::isMissingText(const std::string& text) {
    if (text.find("***NULL***") != std::string::npos) {
        return true;
    }
    if (text.find("%s") != std::string::npos || text.find("%d") != std::string::npos ||
        text.find("{0}") != std::string::npos || hasTag(text)) {
        return true;
    }
    // Taken word by word, so an id inside a sentence is found as well, as in "Go to TXT_MENU".
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        if (isIdName(word)) {
            return true;
        }
    }
    return false;
}

bool ScreenState::isWait() const {
    // No screen in front: between screens, or a wait the core shows on its own.
    if (screen < 0 && !stack.empty()) {
        return true;
    }
    // Its one key cancels it, named in the phone's language.
    static const char* const kCancel[] = {"Cancel", "Annuler", "Abbrechen", "Cancelar"};
    // The left key must be unbound and the right one must carry one of the words above exactly. In
    // a phone language whose word is not listed, such a popup is not taken as a wait.
    return popup && !soft[0].bound && soft[1].bound &&
           std::find(std::begin(kCancel), std::end(kCancel), soft[1].label) != std::end(kCancel);
}

// Collects every complaint about this one screen in words, and an empty result means that none of
// these checks failed.
std::vector<std::string> ScreenState::findings() const {
    std::vector<std::string> found;
    for (int i = 0; i < 2; ++i) {
        const SoftKey& key = soft[i];
        // The menu key shows its picture; any other key that does something shows its label.
        if (key.bound && key.enabled && !key.menuKey && key.label.empty()) {
            found.push_back(std::string(i == 0 ? "left" : "right") +
                            " soft key with neither label nor picture");
        }
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        // A row too low for a line of text is a spacer, not a row without its text.
        // A picture shows no text: only one that stands alone by design needs none.
        if (row.focusable && row.height >= kLeastRowHeight && row.picture != 2 &&
            row.text.empty() && row.kind != kKindEmpty && row.kind != kKindSeparator &&
            row.kind != kKindTextEntry) {
            found.push_back("row " + std::to_string(i) + " without text");
        }
        // An empty text never matches here, so a row gets at most one of the two complaints.
        if (isMissingText(row.text)) {
            found.push_back("row " + std::to_string(i) + " shows a missing text: \"" + row.text +
                            "\"");
        }
    }
    for (const Command& command : commands) {
        // A hidden command may lack a label, but a missing text is reported whether the command is
        // shown or not.
        if (command.shown && command.label.empty()) {
            found.push_back("a menu command without text");
        } else if (isMissingText(command.label)) {
            found.push_back("a menu command shows a missing text: \"" + command.label + "\"");
        }
    }
    // Only a title with a missing text is reported; an empty title passes.
    if (isMissingText(title)) {
        found.push_back("the title shows a missing text: \"" + title + "\"");
    }
    return found;
}

}  // namespace kelvor
