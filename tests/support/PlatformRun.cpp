/*
 * Runs the server, the setup tool and the program as child processes around one temporary folder,
 * and reads results back from the output and logs they leave there. setUpPhone starts the server
 * first because the setup tool must be told its port; runProgram then uses the same root and
 * device folders. The server is shared state that lives on between calls, until it is stopped,
 * replaced or this object goes. The static helpers only take text apart.
 */
#include "tests/support/PlatformRun.h"

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace kelvor {

namespace fs = std::filesystem;

namespace {

// Guard time of the tools, which end by themselves in well under a second.
constexpr int kToolLimitMs = 30000;

// Runs a tool to its end: ok when it exited with 0 in time; its output.
std::string runTool(const std::vector<std::string>& args, const fs::path& output, bool& ok) {
    // The output is returned even when ok is false, so that a caller can report what the tool
    // said.
    ChildProcess tool(args, {}, output.string());
    ok = tool.started() && tool.wait(kToolLimitMs) && tool.exitCode() == 0;
    return tool.output();
}

}  // namespace

PlatformRun::PlatformRun(Programs programs) : programs_(std::move(programs)) {
    std::string pattern = (fs::temp_directory_path() / "kelvor-run-XXXXXX").string();
    // mkdtemp replaces the X letters in the string itself, so pattern holds the real path
    // afterwards. On failure folder_ stays empty, which the destructor checks before it removes
    // anything.
    if (::mkdtemp(pattern.data()) == nullptr) {
        return;
    }
    folder_ = pattern;
    root_ = folder_ / "root";
    device_ = folder_ / "device";
    std::error_code failure;
    fs::create_directories(root_, failure);
    // The copy reuses the error code of the step before. That loses nothing: if the root folder
    // could not be made, the copy into it fails as well. The device folder is only named here, not
    // created.
    fs::copy(fs::path(programs_.runtimeRoot) / "res", root_ / "res", fs::copy_options::recursive,
             failure);
    ready_ = !failure;
}

PlatformRun::~PlatformRun() {
    // The server goes first because its log and output files lie in the folder removed below.
    server_.reset();
    std::error_code ignored;
    if (!keep_ && !folder_.empty()) {
        fs::remove_all(folder_, ignored);
    }
}

// Asks for port 0 and learns the real port from what the server prints. Gives -1 when no port was
// named; server_ stays set then, so stopServer still applies. The extra flags come after the fixed
// ones.
int PlatformRun::startServer(uint32_t worldSeed, const std::vector<std::string>& flags) {
    const std::string res = programs_.runtimeRoot + "/res";
    std::vector<std::string> args{programs_.navserver,
                                  "--port",
                                  "0",
                                  "--world-seed",
                                  std::to_string(worldSeed),
                                  "--res",
                                  res,
                                  "--log",
                                  (folder_ / "navserver.log").string()};
    args.insert(args.end(), flags.begin(), flags.end());
    server_ = std::make_unique<ChildProcess>(args, std::vector<std::string>{},
                                             (folder_ / "navserver.out").string());
    // The server builds its world before it listens, which under the sanitizers on a loaded
    // machine takes many seconds: the wait ends when it names its port or ends, and only a
    // server that does neither for two minutes is taken as hung.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kServerStartLimitS);
    while (server_->started()) {
        const std::string out = readText(folder_ / "navserver.out");
        const size_t at = out.find("127.0.0.1:");
        if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
            return std::atoi(out.c_str() + at + 10);
        }
        if (server_->wait(0) || std::chrono::steady_clock::now() > until) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

bool PlatformRun::stopServer() {
    if (server_ == nullptr) {
        return true;
    }
    server_->kill();
    // Signal 0 delivers nothing and only asks whether the process exists. A child that has ended
    // but was not yet waited for still exists, so true means it is gone entirely. The pid must be
    // read before the reset below.
    const bool ended = ::kill(server_->pid(), 0) != 0;
    server_.reset();
    return ended;
}

std::vector<PlatformRun::Address> PlatformRun::addresses(int count, uint32_t worldSeed) {
    bool ok = false;
    const std::string out = runTool({programs_.navserver, "--addresses", std::to_string(count),
                                     "--world-seed", std::to_string(worldSeed)},
                                    folder_ / "addresses.txt", ok);
    std::vector<Address> found;
    for (const std::string& line : linesOf(out)) {
        // Each line holds four texts ended by tabs, which may contain blanks, and then two numbers
        // that any white space may separate.
        std::istringstream fields(line);
        Address address;
        std::getline(fields, address.city, '\t');
        std::getline(fields, address.street, '\t');
        std::getline(fields, address.number, '\t');
        std::getline(fields, address.postcode, '\t');
        fields >> address.latitude >> address.longitude;
        found.push_back(address);
    }
    // If the tool failed, the lines it did print are thrown away, so a caller never works with
    // part of a list.
    return ok ? found : std::vector<Address>{};
}

bool PlatformRun::setUpDevice(int port, std::string& output,
                              const std::vector<std::string>& options) {
    bool ok = false;
    std::vector<std::string> args{programs_.devicesetup,
                                  "--root",
                                  root_.string(),
                                  "--device",
                                  device_.string(),
                                  "--server",
                                  "http://127.0.0.1:" + std::to_string(port) + "/",
                                  "--player",
                                  programs_.mediaPlayer};
    args.insert(args.end(), options.begin(), options.end());
    output = runTool(args, folder_ / "devicesetup.out", ok);
    return ok;
}

bool PlatformRun::setUpPhone(uint32_t worldSeed, std::string& failure,
                             const std::vector<std::string>& setupOptions,
                             const std::vector<std::string>& serverFlags) {
    if (!ready_) {
        failure = "the run's folders were not made";
        return false;
    }
    const int port = startServer(worldSeed, serverFlags);
    if (port <= 0) {
        failure = "navserver did not start: " + folderText("navserver.out");
        return false;
    }
    // failure doubles as the buffer for the tool's output: it gets a prefix when the setup fails
    // and is cleared below when it succeeds.
    if (!setUpDevice(port, failure, setupOptions)) {
        failure = "devicesetup failed: " + failure;
        return false;
    }
    failure.clear();
    return true;
}

// True means that the program ended within the limit, not that it succeeded; its exit code is kept
// for that. When it returns false, exitCode_ still has its earlier value.
bool PlatformRun::runProgram(const std::string& script, int limitMs,
                             const std::function<void()>& meanwhile) {
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before the program starts.
    std::ofstream(folder_ / "road.script") << script;
    std::vector<std::string> environment{
        "KELVOR_ROOT=" + root_.string(), "KELVOR_DEVICE=" + device_.string(),
        "KELVOR_INPUT_SCRIPT=" + (folder_ / "road.script").string(),
        "KELVOR_SHOTS=" + (folder_ / "shots").string(), "KELVOR_TEXT_LOG=1",
        "KELVOR_KEEP_PLAYED=1", "KELVOR_WAV=" + (folder_ / "prompts.wav").string(),
        "KELVOR_AUDIO=off"};
    if (display_.empty()) {
        environment.push_back("KELVOR_HEADLESS=1");
    } else {
        environment.insert(environment.end(), {"DISPLAY=" + display_, "KELVOR_HEADLESS=0"});
    }
    ChildProcess program({programs_.kelvornav}, environment,
                         (folder_ / "kelvornav.log").string());
    // Runs on the calling thread while the program is up. The wait with limitMs starts only after
    // it returns, so its own time is not counted.
    if (program.started() && meanwhile) {
        meanwhile();
    }
    if (!program.started() || !program.wait(limitMs)) {
        return false;
    }
    exitCode_ = program.exitCode();
    return true;
}

std::string PlatformRun::folderText(const std::string& name) const {
    return readText(folder_ / name);
}

std::string PlatformRun::deviceText(const std::string& name) const {
    return readText(device_ / name);
}

std::string PlatformRun::lastRequest(int type) const {
    // The blank at the end keeps type 1 from matching a line that starts with "type=12". The
    // result is empty if no line matches.
    const std::string start = "type=" + std::to_string(type) + " ";
    std::string last;
    for (const std::string& line : linesOf(folderText("navserver.log"))) {
        if (line.rfind(start, 0) == 0) last = line;
    }
    return last;
}

// A file that cannot be opened gives an empty text. startServer relies on this while the server
// has not written its output yet.
std::string PlatformRun::readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A last line without a line break still counts: "a\nb" gives two lines, and "a\n" gives one.
std::vector<std::string> PlatformRun::linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Cuts four fields at single blanks and takes the rest of the line as the text, blanks included.
// From "7 A 3 4 Turn left" it keeps "A" and "Turn left". There is one entry per log line, so
// positions in the result match lines of the log.
std::vector<PlatformRun::Drawn> PlatformRun::drawnTexts(const std::string& log) {
    std::vector<Drawn> drawn;
    for (const std::string& line : linesOf(log)) {
        size_t at = 0;
        std::string fields[4];
        for (std::string& field : fields) {
            const size_t space = line.find(' ', at);
            field = line.substr(at, space == std::string::npos ? std::string::npos : space - at);
            // On a line with too few fields, at stops at the end of the line; the remaining fields
            // and the text are then empty and substr stays in range.
            at = space == std::string::npos ? line.size() : space + 1;
        }
        drawn.push_back({fields[1], line.substr(at)});
    }
    return drawn;
}

// Returns drawn.size() when nothing matches, so callers must compare before they index. Passing
// the last hit plus 1 as from finds the next one, which lets a test check the order of texts.
size_t PlatformRun::findText(const std::vector<Drawn>& drawn, const std::string& part,
                             size_t from) {
    for (size_t i = from; i < drawn.size(); ++i) {
        if (drawn[i].text.find(part) != std::string::npos) return i;
    }
    return drawn.size();
}

}  // namespace kelvor
