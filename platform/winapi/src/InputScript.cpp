/*
 * Reads a text script of timed commands and plays it against the program's window. Parsing turns
 * each line into a Step, whose Action is a closure with its arguments already checked, so a
 * mistake in a script file shows before its first step runs. The steps then run one after another
 * on a thread of their own, sharing a Context that carries the window, the error and the mark from
 * which drawn text counts. A named pipe is handled line by line instead, as its lines arrive. The
 * first failure ends the script and closes the window.
 */
#include "platform/winapi/src/InputScript.h"

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DrawnTextLog.h"
#include "platform/winapi/src/Screenshots.h"
#include "platform/winapi/src/WindowInput.h"
#include "platform/winapi/src/WindowManager.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

namespace kelvor {
namespace {

std::string trim(const std::string& text) {
    // The carriage return is among the trimmed characters because lines are split at the line feed
    // alone, so a script with CR LF line ends reads the same.
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return std::string();
    }
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// A whole decimal number within the bounds.
bool parseNumber(const std::string& text, long long low, long long high, long long& value) {
    // Twelve characters at most, sign included, keep the sum below 10^12, so it cannot overflow a
    // long long.
    if (text.empty() || text.size() > 12) {
        return false;
    }
    size_t at = text[0] == '-' ? 1 : 0;
    // A lone minus sign has no digits and is refused.
    if (at == text.size()) {
        return false;
    }
    long long read = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
        read = read * 10 + (text[at] - '0');
    }
    // value is written even when it is out of bounds, so callers use it only after a true result.
    value = text[0] == '-' ? -read : read;
    return value >= low && value <= high;
}

// Tries the forms from the most to the least specific: a listed name, a single letter or digit, a
// function key, a numpad digit, and last a bare key code from 1 to 255.
bool parseKey(const std::string& name, UINT& key) {
    static const std::map<std::string, UINT> names = {
        {"BACK", VK_BACK},         {"TAB", VK_TAB},         {"RETURN", VK_RETURN},
        {"SHIFT", VK_SHIFT},       {"CONTROL", VK_CONTROL}, {"ESCAPE", VK_ESCAPE},
        {"SPACE", VK_SPACE},       {"END", VK_END},         {"HOME", VK_HOME},
        {"LEFT", VK_LEFT},         {"UP", VK_UP},           {"RIGHT", VK_RIGHT},
        {"DOWN", VK_DOWN},         {"DELETE", VK_DELETE},   {"APPS", VK_APPS},
        {"MULTIPLY", VK_MULTIPLY}, {"ADD", VK_ADD},         {"SUBTRACT", VK_SUBTRACT},
        {"DECIMAL", VK_DECIMAL},   {"DIVIDE", VK_DIVIDE},
    };
    const std::string wanted = upper(name);
    if (const auto found = names.find(wanted); found != names.end()) {
        key = found->second;
        return true;
    }
    long long number = 0;
    // Letters and digits have key codes equal to their upper-case ASCII codes. This comes before
    // the numeric form, so "8" is the 8 key (code 56), while "13" is taken as code 13.
    if (wanted.size() == 1 &&
        ((wanted[0] >= 'A' && wanted[0] <= 'Z') || (wanted[0] >= '0' && wanted[0] <= '9'))) {
        key = static_cast<UINT>(wanted[0]);
        return true;
    }
    // A lone "F" was already taken as the letter. "F12" gives VK_F1 + 11; "F25" is out of range
    // here and no number below either, so it is refused.
    if (wanted.size() > 1 && wanted[0] == 'F' && parseNumber(wanted.substr(1), 1, 24, number)) {
        key = VK_F1 + static_cast<UINT>(number - 1);
        return true;
    }
    if (wanted.rfind("NUMPAD", 0) == 0 && parseNumber(wanted.substr(6), 0, 9, number)) {
        key = VK_NUMPAD0 + static_cast<UINT>(number);
        return true;
    }
    if (parseNumber(wanted, 1, 255, number)) {
        key = static_cast<UINT>(number);
        return true;
    }
    return false;
}

// The keys that type a character: the key and whether shift is held.
bool keyOfCharacter(char c, UINT& key, bool& shift) {
    shift = false;
    // Both cases of a letter share one key: 'a' is key 65 without shift, 'A' is key 65 with it.
    if (c >= 'a' && c <= 'z') {
        key = static_cast<UINT>(c - 'a' + 'A');
        return true;
    }
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        key = static_cast<UINT>(c);
        shift = c >= 'A' && c <= 'Z';
        return true;
    }
    // The signs map to numpad keys, which need no shift.
    switch (c) {
        case ' ':
            key = VK_SPACE;
            return true;
        case '*':
            key = VK_MULTIPLY;
            return true;
        case '+':
            key = VK_ADD;
            return true;
        case '-':
            key = VK_SUBTRACT;
            return true;
        case '.':
            key = VK_DECIMAL;
            return true;
        case '/':
            key = VK_DIVIDE;
            return true;
        default:
            return false;
    }
}

// Builds the parser shared by "key", "down" and "up". The key name is resolved while parsing; the
// returned action holds only the key code and sends the press, the release, or both.
InputScript::Parser keyCommand(bool press, bool release) {
    return [press, release](const std::string& arguments, InputScript::Action& action,
                            std::string& error) {
        UINT key = 0;
        if (!parseKey(arguments, key)) {
            error = "unknown key '" + arguments + "'";
            return false;
        }
        action = [key, press, release](InputScript::Context&) {
            if (press) {
                WindowInput::key(key, true, false);
            }
            if (release) {
                WindowInput::key(key, false, false);
            }
            return true;
        };
        return true;
    };
}

// Stylus input and the close reach the window as posted messages, which a thread takes before
// the keys in its input queue: the keys typed before them are let through first (for a bounded
// time, in case the window never takes them), so the window sees the script's order however
// late its thread gets to its queue.
void letKeysThrough() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls every millisecond. When the deadline passes, the caller goes on as if the keys had
    // been taken.
    while (WindowManager::instance().keyInputPending() &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

InputScript::Parser stylusCommand(std::vector<WindowInput::Stylus> actions) {
    return
        [actions](const std::string& arguments, InputScript::Action& action, std::string& error) {
            std::istringstream words(arguments);
            std::string xText, yText, extra;
            long long x = 0, y = 0;
            words >> xText >> yText >> extra;
            // Exactly two words are accepted. A missing one stays empty, which parseNumber
            // refuses, and a third one lands in extra. "12 -5" gives x = 12, y = -5.
            if (!extra.empty() || !parseNumber(xText, -32768, 32767, x) ||
                !parseNumber(yText, -32768, 32767, y)) {
                error = "expected a point X Y, not '" + arguments + "'";
                return false;
            }
            action = [actions, x, y](InputScript::Context& context) {
                // Once is enough for all the actions, as none of them types a key in between.
                letKeysThrough();
                for (const WindowInput::Stylus each : actions) {
                    WindowInput::stylus(context.mainWindow, each, static_cast<int>(x),
                                        static_cast<int>(y));
                }
                return true;
            };
            return true;
        };
}

// Looks up the keys of the whole text first, so one character without a key refuses the command
// and nothing is typed. "aB" becomes (65, false), (66, true). Spaces inside the text are typed,
// but parse has already trimmed those at its ends.
bool parseType(const std::string& arguments, InputScript::Action& action, std::string& error) {
    std::vector<std::pair<UINT, bool>> keys;
    for (const char c : arguments) {
        UINT key = 0;
        bool shift = false;
        if (!keyOfCharacter(c, key, shift)) {
            error = std::string("no key types '") + c + "'";
            return false;
        }
        keys.emplace_back(key, shift);
    }
    if (keys.empty()) {
        error = "nothing to type";
        return false;
    }
    action = [keys](InputScript::Context&) {
        for (const auto& [key, shift] : keys) {
            // Shift is pressed and released around each character that needs it, so it never
            // carries over to the next one, which may need none.
            if (shift) {
                WindowInput::key(VK_SHIFT, true, false);
            }
            WindowInput::key(key, true, false);
            WindowInput::key(key, false, false);
            if (shift) {
                WindowInput::key(VK_SHIFT, false, false);
            }
        }
        return true;
    };
    return true;
}

bool parseQuit(const std::string& arguments, InputScript::Action& action, std::string& error) {
    if (!arguments.empty()) {
        error = "quit takes no arguments";
        return false;
    }
    action = [](InputScript::Context& context) {
        letKeysThrough();
        WindowInput::close(context.mainWindow);
        return true;
    };
    return true;
}

// A plain file name, which stays inside the folder it is named in.
bool isPlainName(const std::string& name) {
    // With no slash allowed and no dot in front, neither "..", nor "a/b", nor a hidden file gets
    // through. The empty test comes first because name[0] is read after it.
    bool plain = !name.empty() && name.size() <= 100 && name[0] != '.';
    for (const char c : name) {
        plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.');
    }
    return plain;
}

bool parseShot(const std::string& arguments, InputScript::Action& action, std::string& error) {
    if (!isPlainName(arguments)) {
        error = "a shot's name is letters, digits, '-', '_' and '.', not '" + arguments + "'";
        return false;
    }
    action = [arguments](InputScript::Context& context) {
        // The folder is looked up and created when the step runs, so parsing a script leaves the
        // disk untouched.
        const std::string folder = Screenshots::folder();
        const std::string path = folder + "/" + arguments + ".png";
        if (!Screenshots::makeFolder(folder) || !Screenshots::write(context.mainWindow, path)) {
            context.error = "cannot write " + path;
            return false;
        }
        return true;
    };
    return true;
}

bool parseWaitText(const std::string& arguments, InputScript::Action& action, std::string& error) {
    // Splits at the last blank, so the text itself may hold blanks and numbers: "Page 3 of 5 2000"
    // waits up to 2000 ms for "Page 3 of 5".
    const size_t split = arguments.find_last_of(" \t");
    long long timeout = 0;
    if (split == std::string::npos ||
        !parseNumber(arguments.substr(split + 1), 0, InputScript::kMaxDelayMs, timeout) ||
        trim(arguments.substr(0, split)).empty()) {
        error = "expected TEXT TIMEOUT_MS, not '" + arguments + "'";
        return false;
    }
    const std::string text = trim(arguments.substr(0, split));
    action = [text, timeout](InputScript::Context& context) {
        // Tells the loop that runs the steps to move the text mark past what has been drawn by the
        // end of this wait.
        context.waitedForText = true;
        if (!DrawnTextLog::waitFor(text, context.textMark, static_cast<uint32_t>(timeout))) {
            context.error =
                "\"" + text + "\" was not drawn within " + std::to_string(timeout) + " ms";
            return false;
        }
        return true;
    };
    return true;
}

bool parseWaitFile(const std::string& arguments, InputScript::Action& action, std::string& error) {
    std::istringstream words(arguments);
    std::string name, timeoutText, extra;
    words >> name >> timeoutText >> extra;
    long long timeout = 0;
    if (!extra.empty() || !isPlainName(name) ||
        !parseNumber(timeoutText, 0, InputScript::kMaxDelayMs, timeout)) {
        error = "expected NAME TIMEOUT_MS (a plain file name), not '" + arguments + "'";
        return false;
    }
    action = [name, timeout](InputScript::Context& context) {
        const std::filesystem::path path = std::filesystem::path(DeviceFolder::path()) / name;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
        // With an error code, a failing check counts as "not there yet"; the throwing form would
        // end the whole process from the script's thread.
        std::error_code ignored;
        // The file is looked for before the clock is read, so a timeout of 0 still checks once.
        while (!std::filesystem::exists(path, ignored)) {
            if (std::chrono::steady_clock::now() >= deadline) {
                context.error =
                    "\"" + name + "\" did not appear within " + std::to_string(timeout) + " ms";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    return true;
}

bool parseSignal(const std::string& arguments, InputScript::Action& action, std::string& error) {
    if (!isPlainName(arguments)) {
        error = "a signal's name is letters, digits, '-', '_' and '.', not '" + arguments + "'";
        return false;
    }
    action = [arguments](InputScript::Context& context) {
        // Whoever waits for the file may take it to mean that the keys typed before have reached
        // the window, so it must not appear ahead of them.
        letKeysThrough();
        const std::filesystem::path path = std::filesystem::path(DeviceFolder::path()) / arguments;
        // Opening creates the file, or empties an existing one. The temporary stream closes it
        // again at once.
        if (!std::ofstream(path)) {
            context.error = "cannot write " + path.string();
            return false;
        }
        return true;
    };
    return true;
}

// The lock is needed because addCommand can add parsers while a live script's thread is looking
// one up.
struct Commands {
    std::mutex mutex;
    std::map<std::string, InputScript::Parser> parsers;
};

// Never freed, since the detached thread of a live script may still parse lines while the process
// ends.
Commands& commands() {
    static Commands* const instance = [] {
        auto* made = new Commands();
        using Stylus = WindowInput::Stylus;
        // "key" and "tap" do both halves in one step. The single halves let a script hold a key or
        // the stylus down over several steps.
        made->parsers["key"] = keyCommand(true, true);
        made->parsers["down"] = keyCommand(true, false);
        made->parsers["up"] = keyCommand(false, true);
        made->parsers["type"] = parseType;
        made->parsers["tap"] = stylusCommand({Stylus::Down, Stylus::Up});
        made->parsers["press"] = stylusCommand({Stylus::Down});
        made->parsers["drag"] = stylusCommand({Stylus::Move});
        made->parsers["release"] = stylusCommand({Stylus::Up});
        made->parsers["quit"] = parseQuit;
        made->parsers["shot"] = parseShot;
        made->parsers["wait-text"] = parseWaitText;
        made->parsers["wait-file"] = parseWaitFile;
        made->parsers["signal"] = parseSignal;
        return made;
    }();
    return *instance;
}

// The line without its comment: '#' at the start or after a space or tab.
std::string withoutComment(const std::string& line) {
    // A '#' within a word stays: "a#b" is kept whole, while "a #b" is cut to "a ".
    for (size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) {
            return line.substr(0, at);
        }
    }
    return line;
}

}  // namespace

// A name already in the table gets the new parser. Steps parsed earlier keep the actions they were
// given.
void InputScript::addCommand(const std::string& name, Parser parser) {
    Commands& table = commands();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.parsers[name] = std::move(parser);
}

// Splits each line into delay, command and the rest: "200 wait-text Ready 5000" gives 200,
// "wait-text" and "Ready 5000". The steps are gathered apart and handed over only when every line
// was accepted, so a refused text leaves the caller's steps as they were.
bool InputScript::parse(const std::string& text, std::vector<Step>& steps, std::string& error) {
    std::vector<Step> parsed;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        // Blank and comment lines count too, so the number in a message matches the script as an
        // editor shows it.
        ++number;
        const std::string line = trim(withoutComment(raw));
        if (line.empty()) {
            continue;
        }
        std::istringstream words(line);
        std::string delayText, name;
        words >> delayText >> name;
        std::string arguments;
        std::getline(words, arguments);
        arguments = trim(arguments);
        // Returns false so that each refusal can be a single return statement.
        const auto refuse = [&](const std::string& message) {
            error = "line " + std::to_string(number) + ": " + message;
            return false;
        };
        long long delay = 0;
        if (!parseNumber(delayText, 0, kMaxDelayMs, delay)) {
            return refuse("expected a delay in milliseconds, not '" + delayText + "'");
        }
        Parser parser;
        {
            Commands& table = commands();
            std::lock_guard<std::mutex> lock(table.mutex);
            const auto found = table.parsers.find(name);
            if (found == table.parsers.end()) {
                return refuse("unknown command '" + name + "'");
            }
            // Copied so that the parser runs without the lock; a parser that calls addCommand
            // would otherwise block on it.
            parser = found->second;
        }
        Step step;
        step.line = number;
        step.delayMs = static_cast<uint32_t>(delay);
        std::string message;
        if (!parser(arguments, step.action, message)) {
            return refuse(name + ": " + message);
        }
        parsed.push_back(std::move(step));
    }
    steps = std::move(parsed);
    return true;
}

// The mark is read before the thread starts, so text drawn while the thread is getting going
// already counts for a wait in the first step.
InputScript::InputScript(std::vector<Step> steps, HWND mainWindow)
    : steps_(std::move(steps)), mainWindow_(mainWindow), startMark_(DrawnTextLog::newest()) {
    thread_ = std::thread([this] { run(); });
}

// Cuts a delay short, but not an action: joining lasts until the running action returns, which for
// a wait can be its full timeout.
InputScript::~InputScript() {
    {
        // Set under the lock, as otherwise the thread could test the flag, miss the notification
        // and sleep out its whole delay.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

// Each delay starts when the step before has finished, so the time spent in actions adds to the
// script's length. A stop during a delay ends the run without an error.
void InputScript::run() {
    Context context;
    context.mainWindow = mainWindow_;
    context.textMark = startMark_;
    std::string error;
    for (Step& step : steps_) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (changed_.wait_for(lock, std::chrono::milliseconds(step.delayMs),
                                  [this] { return stopping_; })) {
                break;
            }
        }
        context.line = step.line;
        context.error.clear();
        context.waitedForText = false;
        // Read before the action, so that text drawn in answer to it counts for a wait in the next
        // step, even when it is drawn before that wait begins.
        const uint64_t began = DrawnTextLog::newest();
        if (!step.action(context)) {
            error = "line " + std::to_string(step.line) + ": " + context.error;
            fail(mainWindow_, error);
            break;
        }
        // After a wait, only later text counts. If the newest entry is 40 and a key step brings 41
        // and 42, the next wait starts from 40, and the one after it from 42 or later, so one
        // drawing does not satisfy both.
        context.textMark = context.waitedForText ? DrawnTextLog::newest() : began;
    }
    // Reached after the last step, a failure and a stop alike. The error is stored under the same
    // lock as the end flag, so a caller that waitEnd told of the end reads the final error.
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = error;
    ended_ = true;
    changed_.notify_all();
}

// False when the script is still running after the timeout; it is not stopped by that.
bool InputScript::waitEnd(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ended_; });
}

// Empty until the run has ended, and also after a run that succeeded or was stopped.
std::string InputScript::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

// Static because it also serves scripts that never became an InputScript: a live one, or a file
// that could not be read or parsed.
void InputScript::fail(HWND mainWindow, const std::string& message) {
    const std::string line = "input script: " + message;
    std::fprintf(stderr, "%s\n", line.c_str());
    DeviceFolder::appendLog(line);
    WindowInput::close(mainWindow);
}

void InputScript::runLive(const std::string& path, HWND mainWindow) {
    // The program's live script reads as long as the program runs, or until its writer closes.
    std::thread([path, mainWindow] {
        // Opening a named pipe for reading waits for a writer, so it is done here and not on the
        // thread that showed the window.
        std::ifstream pipe(path, std::ios::binary);
        Context context;
        context.mainWindow = mainWindow;
        // Taken after the pipe is open, so text drawn while there was no writer does not count for
        // the first wait.
        context.textMark = DrawnTextLog::newest();
        int number = 0;
        for (std::string line; std::getline(pipe, line);) {
            ++number;
            std::vector<Step> steps;
            std::string error;
            // An over-long line skips parse and leaves error empty, which is how the message below
            // tells the two cases apart.
            if (line.size() > kMaxScriptBytes || !parse(line, steps, error)) {
                fail(mainWindow, path + ": line " + std::to_string(number) + ": " +
                                     (error.empty() ? "too long" : error.substr(error.find(':') + 2)));
                return;
            }
            // Holds one step, or none for a blank or comment line. The steps follow the same rules
            // for the error and the text mark as those in run.
            for (Step& step : steps) {
                std::this_thread::sleep_for(std::chrono::milliseconds(step.delayMs));
                context.line = number;
                context.error.clear();
                context.waitedForText = false;
                const uint64_t began = DrawnTextLog::newest();
                if (!step.action(context)) {
                    fail(mainWindow, "line " + std::to_string(number) + ": " + context.error);
                    return;
                }
                context.textMark = context.waitedForText ? DrawnTextLog::newest() : began;
            }
        }
    }).detach();
}

void InputScript::windowShown(HWND topLevel) {
    const char* path = std::getenv("KELVOR_INPUT_SCRIPT");
    if (path == nullptr || path[0] == '\0') {
        return;
    }
    static std::atomic<bool> started{false};
    // Only the first window shown gets the script, even when two threads arrive together.
    if (started.exchange(true)) {
        return;
    }
    struct stat status {};
    // A pipe has to be told apart before it is opened: reading it to its end here would hold the
    // caller until the writer closes.
    if (::stat(path, &status) == 0 && S_ISFIFO(status.st_mode)) {
        runLive(path, topLevel);
        return;
    }
    std::ifstream file(path, std::ios::binary);
    // One byte more than the limit, so that a file that is too large shows without reading all of
    // it.
    std::string text(kMaxScriptBytes + 1, '\0');
    if (file) {
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(file.gcount()));
    }
    std::vector<Step> steps;
    std::string error;
    // A file shorter than the buffer sets both the fail and the end flag, which is the normal
    // case. A file that did not open sets no end flag; its text still has the full buffer size, so
    // this test must come before the one for size.
    if (!file && !file.eof()) {
        fail(topLevel, std::string(path) + ": cannot be read");
        return;
    }
    if (text.size() > kMaxScriptBytes) {
        fail(topLevel, std::string(path) + ": larger than 1 MB");
        return;
    }
    if (!parse(text, steps, error)) {
        fail(topLevel, std::string(path) + ": " + error);
        return;
    }
    // The program's script runs as long as the program: never stopped, never freed.
    static InputScript* const running = new InputScript(std::move(steps), topLevel);
    (void)running;
}

}  // namespace kelvor
