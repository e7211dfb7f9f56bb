// One state of the program as the walk sees it: what the program's screen probe reported of the
// screen in front (its id, class, title, back stack, soft keys, commands, rows), read from the
// probe's text, and what a user would find wrong in it on its face: a soft key that does
// something but shows nothing, a row without text, a text standing for a missing one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class ScreenState {
public:
    struct SoftKey {
        bool bound = false;
        bool enabled = false;
        // The key opens the command menu.
        bool menuKey = false;
        // The key is the program's own Back command.
        bool back = false;
        std::string label;
    };
    struct Command {
        bool shown = false;
        bool enabled = false;
        std::string label;
    };
    struct Row {
        int32_t kind = 0;
        bool focusable = false;
        bool disabled = false;
        // 0 none, 1 beside its text, 2 a picture that stands alone by design.
        int32_t picture = 0;
        int32_t height = 0;
        std::string text;
    };

    // Row kinds that carry no text of their own by design.
    static constexpr int32_t kKindEmpty = 0;
    static constexpr int32_t kKindTextEntry = 3;
    static constexpr int32_t kKindSeparator = 4;
    // Rows lower than this hold no line of text: spacers.
    static constexpr int32_t kLeastRowHeight = 8;

    // False when the text is no probe report.
    [[nodiscard]] bool parse(const std::string& report);

    // "100" for the menu alone, "100>600>601" with screens beneath the current one, a server
    // page by its title.
    std::string key() const;
    // A line the walk prints for this state, and a comparable summary of what it shows.
    std::string summary() const;

    // A wait the program shows while it works (a route calculated): a popup that offers only
    // to cancel it, or one the core shows on its own with no screen in front; the user waits
    // for what comes after it.
    bool isWait() const;
    // What a user finds wrong on its face, one line each.
    std::vector<std::string> findings() const;
    // Whether the notice or question shown before the keys is shown again after they answered
    // it (a soft key or the back key).
    static bool comesBack(const ScreenState& before, const std::string& keys,
                          const ScreenState& after);
    // Whether a Back soft key, or the back key of a screen that gives it a meaning, left the
    // screen as it was.
    static bool backStays(const ScreenState& before, const std::string& keys,
                          const ScreenState& after);
    // Whether a drawn text stands for a missing one: the null marker, a text id's name, an
    // unfilled placeholder ("%s", "{0}", a tag such as "<ADDRS_FOUND>").
    static bool isMissingText(const std::string& text);

    int32_t screen = -1;
    std::string className;
    std::string title;
    std::vector<int32_t> stack;
    // The stack's screens by name: their ids, a server page by its title ("page:Places_found"),
    // since a page takes the next free id as it opens.
    std::vector<std::string> names;
    bool popup = false;
    bool menuOpen = false;
    // The screen takes digits (a hidden key sequence opens the developer settings).
    bool digits = false;
    // The phone's back key has a meaning of its own here (leaving the screen, or asking to end
    // the program); elsewhere a list takes it to clear its letter filter.
    bool backKey = false;
    // The words of a question asked (screen 4), empty for any other screen.
    std::string question;
    // How much of a question's words its state's key holds.
    static constexpr size_t kQuestionWords = 24;
    // The phone knows where it is (a recent GPS fix), and its receiver's connection delivers
    // data.
    bool fix = false;
    bool receiver = false;
    SoftKey soft[2];
    std::vector<Command> commands;
    bool list = false;
    int32_t focus = -1;
    std::vector<Row> rows;
    // The first and last row the view shows (-1 when not told).
    int32_t viewFirst = -1;
    int32_t viewLast = -1;
    // The menu's rows while it is open, and its selected row.
    std::vector<std::string> menuRows;
    // The screen check's findings on the screen painted whole, when asked for.
    std::vector<std::string> checks;
    // The probe's report as read.
    std::string report;
    int32_t menuSelected = -1;
    // The menu is a grid of this many columns (picture buttons); 0 for a list.
    int32_t menuColumns = 0;
};

}  // namespace kelvor
