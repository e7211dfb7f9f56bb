#pragma once
// Input for runs without a person: a script of timed keys and stylus events, turned into window
// input through WindowInput as the X11 display does. KELVOR_INPUT_SCRIPT names a text file that
// is read when the first top-level window is shown; that window is the script's main window.
// One event a line, "<delay ms> <command> <arguments>", the delay counted from the previous
// line; empty lines are skipped and '#' (at the start or after a space) starts a comment:
//
//   key NAME, down NAME, up NAME   a press and release, a press, a release; NAME a virtual-key
//                                  name (F1, RETURN, LEFT, NUMPAD5, A, 7) or a number
//   type TEXT                      each character as the keyboard types it (letters, digits,
//                                  space and the keypad's * + - . /), shift for capitals
//   tap X Y, press X Y, drag X Y, release X Y
//                                  the stylus at the main window's client point
//   quit                           WM_CLOSE to the main window
//   shot NAME                      the main window's frame as NAME.png in the shots folder
//   wait-text TEXT TIMEOUT_MS      waits until a text containing TEXT is drawn after the
//                                  previous line began (after it ended, when that line was
//                                  a wait-text too): the program may draw what a key or a
//                                  typing line asked for before the line itself has ended
//   wait-file NAME TIMEOUT_MS      waits until the device folder holds a file NAME (a plain
//                                  name): another program of the device says it is done
//   signal NAME                    once the keys before it have reached the window, makes an
//                                  empty file NAME (a plain name) in the device folder: says
//                                  to another program of the device how far the script is
//
// When KELVOR_INPUT_SCRIPT names a named pipe, its lines run as they are written, each as soon
// as it comes, until the writer closes it: a program that drives this one live (tools/explore)
// decides each step from what the last one showed.
//
// A line that does not parse is reported with its number and the script does not run; the main
// window is closed, so the program ends instead of running without its input. A command that
// fails at its time (a text that does not come, a shot that cannot be written) stops the script
// the same way. The table of commands is open: other families add theirs with addCommand.

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {

class InputScript {
public:
    // What a command sees while it runs.
    struct Context {
        HWND mainWindow = nullptr;
        int line = 0;
        // The newest drawn text when the previous line began, or when it ended for a line that
        // waited for drawn texts (waitedForText).
        uint64_t textMark = 0;
        // Set by a line that waited for drawn texts: the next wait looks past what it saw.
        bool waitedForText = false;
        // Set by a command that fails.
        std::string error;
    };
    // A parsed line's work, on the script's thread; false stops the script.
    using Action = std::function<bool(Context&)>;
    // Reads a command's arguments (the rest of the line, trimmed); false with a message.
    using Parser =
        std::function<bool(const std::string& arguments, Action& action, std::string& error)>;

    struct Step {
        int line = 0;
        uint32_t delayMs = 0;
        Action action;
    };

    // Adds a command (or replaces one of that name).
    static void addCommand(const std::string& name, Parser parser);
    // False with "line N: <message>" in error for the first line that does not parse.
    [[nodiscard]] static bool parse(const std::string& text, std::vector<Step>& steps,
                                    std::string& error);

    // Runs the steps on a thread of its own from now on.
    InputScript(std::vector<Step> steps, HWND mainWindow);
    // Stops the script where it is and waits for its thread.
    ~InputScript();
    InputScript(const InputScript&) = delete;
    InputScript& operator=(const InputScript&) = delete;

    // Waits up to the time for the script's end; true when it has ended.
    [[nodiscard]] bool waitEnd(uint32_t timeoutMs);
    // After the end: "" when every line ran, else "line N: <message>".
    std::string error() const;

    // A top-level window was shown: the first one while KELVOR_INPUT_SCRIPT is set starts it.
    static void windowShown(HWND topLevel);

    // Delays above this are refused: a typing slip must not stall a run for days.
    static constexpr uint32_t kMaxDelayMs = 3600 * 1000;
    static constexpr size_t kMaxScriptBytes = 1024 * 1024;

private:
    void run();
    // Runs the lines of the named pipe as they come, on a thread of its own.
    static void runLive(const std::string& path, HWND mainWindow);
    // Reports a failure and closes the main window.
    static void fail(HWND mainWindow, const std::string& message);

    std::vector<Step> steps_;
    const HWND mainWindow_;
    // Texts drawn before the script began do not count for its first wait-text.
    const uint64_t startMark_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    bool ended_ = false;
    std::string error_;
    std::thread thread_;
};

}  // namespace kelvor
