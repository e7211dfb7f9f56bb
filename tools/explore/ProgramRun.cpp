/*
 * Lays a simulated phone in a run folder and drives the navigation program on it as a child
 * process, next to a navserver child. prepare must come first: it starts the server, whose port
 * devicesetup then writes into the phone. start puts back the kept phone if snapshot took one,
 * makes a named pipe and launches the program. step writes keys and a numbered question down the
 * pipe, then polls for the state file with the same number. program_, server_ and pipe_ are -1
 * when there is nothing to end or close, and reap, stop and stopServer keep them so.
 */
#include "tools/explore/ProgramRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/navserver/CityWorld.h"

namespace kelvor {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t kToolLimitMs = 30000;
// How long step waits for the program's end once its pipe no longer takes input.
constexpr uint32_t kEndLimitMs = 10000;
// How long the server may take to name its port and the program to show its window: each is
// waited for until it comes or the process ends, and only one that does neither this long on a
// busy machine is taken as hung.
constexpr auto kStartLimit = std::chrono::minutes(2);

// The error_code overload makes a path that cannot be examined count as absent instead of
// throwing.
bool exists(const std::string& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Whether the text holds a sanitizer's report.
bool sanitizerReport(const std::string& text) {
    // The undefined behaviour sanitizer writes "runtime error:" without the "ERROR:" that the
    // other two start with, so it needs its own search.
    return text.find("ERROR: AddressSanitizer") != std::string::npos ||
           text.find("ERROR: LeakSanitizer") != std::string::npos ||
           text.find("runtime error:") != std::string::npos;
}

// How a process ended, as a wait status says it.
std::string endOf(int status) {
    // The exit code is read only after WIFEXITED, since it means nothing for any other status. A
    // child whose execv failed reads as "exited with 127".
    if (WIFSIGNALED(status)) {
        return std::string("ended by signal ") + ::strsignal(WTERMSIG(status));
    }
    return "exited with " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// A newline at the end adds no empty line, while one in the middle is kept: "a\n\nb\n" gives "a",
// "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Only joins paths and touches no file; prepare checks that the three executables exist.
ProgramRun::Programs ProgramRun::besideTools(const std::string& buildTree) {
    Programs programs;
    programs.runtimeRoot = buildTree + "/root";
    programs.kelvornav = programs.runtimeRoot + "/kelvornav";
    programs.mediaPlayer = programs.runtimeRoot + "/libkelvor_media_player.so";
    programs.navserver = buildTree + "/tools/navserver/navserver";
    programs.devicesetup = buildTree + "/tools/devicesetup/devicesetup";
    return programs;
}

// root_ and device_ are built from the member folder_, not from the parameter, which has been
// moved from by then. This relies on folder_ being declared before them in the class. Nothing is
// created on disk until prepare.
ProgramRun::ProgramRun(Programs programs, std::string folder, int32_t width, int32_t height,
                       uint32_t worldSeed)
    : programs_(std::move(programs)),
      folder_(std::move(folder)),
      root_(folder_ + "/root"),
      device_(folder_ + "/device"),
      width_(width),
      height_(height),
      worldSeed_(worldSeed) {}

// The program goes first, so that it does not run on without its server.
ProgramRun::~ProgramRun() {
    stop();
    stopServer();
}

// The wait lasts until the server has gone, so its port is given up before startServer asks for
// the same one again. Clearing server_ makes a second call do nothing.
void ProgramRun::stopServer() {
    if (server_ > 0) {
        ::kill(server_, SIGTERM);
        int status = 0;
        ::waitpid(server_, &status, 0);
        server_ = -1;
    }
}

// Each server start has its own log, so serverChanged sees only what the present server has
// recorded.
std::string ProgramRun::serverLog() const {
    return folder_ + "/navserver-" + std::to_string(serverStarts_) + ".log";
}

// Polls the server's output file and looks at three things in turn: a complete address, the
// server's end, the time limit. A negative result comes with error set; 0 means that an address
// came without a usable port.
int ProgramRun::serverPort(const std::string& serverOut, std::string& error) {
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    while (server_ > 0) {
        const std::string out = readFile(serverOut);
        const size_t at = out.find("127.0.0.1:");
        if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
            return std::max(std::atoi(out.c_str() + at + 10), 0);
        }
        int status = 0;
        // This wait has collected the child, so server_ is cleared at once; stopServer would
        // otherwise signal a process id that is no longer the server's.
        if (::waitpid(server_, &status, WNOHANG) == server_) {
            server_ = -1;
            error =
                "navserver " + endOf(status) + " before it named its port: " + readFile(serverOut);
            return -1;
        }
        // server_ stays set here, so the silent server is still ended by the next stopServer or by
        // the destructor.
        if (std::chrono::steady_clock::now() > until) {
            error = "navserver named no port within two minutes: " + readFile(serverOut);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Reached only when server_ held no process on entry, which is how a failed fork shows.
    error = "cannot start " + programs_.navserver;
    return -1;
}

// Replaces any running server by a new one with the same seed. start uses it too, to get a server
// without the changes of an earlier walk.
bool ProgramRun::startServer(std::string& error) {
    stopServer();
    // Counted before the file names are made, so the output and the log of one start carry the
    // same number.
    ++serverStarts_;
    // The first start takes a free port; a later one the same, which the phone was laid with.
    const std::string serverOut = folder_ + "/navserver-" + std::to_string(serverStarts_) + ".out";
    std::vector<std::string> args = {programs_.navserver,
                                     "--port",
                                     std::to_string(std::max(port_, 0)),
                                     "--world-seed",
                                     std::to_string(worldSeed_),
                                     "--res",
                                     programs_.runtimeRoot + "/res",
                                     "--log",
                                     serverLog()};
    if (traffic_) {
        // As the demo's traffic road has it: a drive's route meets a jam, and the server offers
        // a way around it at the drive's second update.
        args.insert(args.end(), {"--traffic", "--traffic-offer-at", "2"});
    }
    server_ = spawn(args, {}, serverOut);
    const int port = serverPort(serverOut, error);
    if (port < 0) {
        return false;
    }
    // Port 0 is no usable address. A restarted server must also come back on its old port, because
    // devicesetup wrote that one into the phone: if the first start named 40123, a later one that
    // names 40200 is refused.
    if (port == 0 || (port_ > 0 && port != port_)) {
        error = "navserver did not start: " + readFile(serverOut);
        return false;
    }
    port_ = port;
    return true;
}

// Compares the whole files byte for byte. Without a snapshot there is nothing to compare with, and
// the answer is false.
bool ProgramRun::settingsChanged() const {
    return snapshot_ &&
           readFile(root_ + "/data/settings") != readFile(folder_ + "/kept/data/settings");
}

bool ProgramRun::serverChanged() const {
    // The client's stores (its address book) that the server keeps beyond its sessions.
    for (const std::string& line : linesOf(readFile(serverLog()))) {
        // rfind from position 0 tests only the start of the line. The space after the number keeps
        // a line such as "type=160" from matching.
        if (line.rfind("type=16 ", 0) == 0) {
            return true;
        }
    }
    return false;
}

// Returns the child's process id, or -1 when fork fails, and the caller has to wait for the child.
// A program that cannot be executed is not seen here: the child exits with 127, which the caller
// meets in the wait status.
pid_t ProgramRun::spawn(const std::vector<std::string>& args,
                        const std::vector<std::string>& environment, const std::string& output) {
    // Built before the fork, so the child has no vector to fill. The pointers lead into the
    // strings of args, which the child has in its own copy of the memory; execv needs the closing
    // null.
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    // Takes in both the parent, which gets a positive id, and a failed fork, which gives -1. Only
    // the child goes on below.
    if (child != 0) {
        return child;
    }
    // A walk that is stopped takes its server and program with it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Standard output and error share one file, so a sanitizer's report on the error stream is
    // found with the rest of the output. If the file cannot be opened, the child keeps the streams
    // it inherited.
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::close(out);
    }
    // putenv keeps the pointer and does not copy, which works because the strings live on in the
    // child until execv. The entries are added to the inherited environment and replace variables
    // of the same name.
    for (const std::string& each : environment) {
        ::putenv(const_cast<char*>(each.c_str()));
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// A file that is missing or cannot be opened reads as empty text. The callers that poll rely on
// this, as the file may not be there yet.
std::string ProgramRun::readFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Order matters: the folders and packs are laid first, the server starts next because its port is
// part of the address given to devicesetup, and the display's size is set last, in the file
// devicesetup has left.
bool ProgramRun::prepare(std::string& error) {
    std::error_code failure;
    fs::create_directories(root_, failure);
    fs::create_directories(device_, failure);
    // With the recursive option alone, copy reports an error for a file that already exists, so
    // the run needs a folder where no root was laid before.
    fs::copy(programs_.runtimeRoot + "/res", root_ + "/res", fs::copy_options::recursive, failure);
    if (failure) {
        error = "cannot lay the program root in " + folder_ + ": " + failure.message();
        return false;
    }
    // Checked ahead so that the reason is plain; spawn itself would only give a child that exits
    // with 127.
    for (const std::string& program :
         {programs_.kelvornav, programs_.navserver, programs_.devicesetup}) {
        if (!exists(program)) {
            error = program + " is not built";
            return false;
        }
    }
    if (!startServer(error)) {
        return false;
    }
    const std::string setupOut = folder_ + "/devicesetup.out";
    const pid_t setup = spawn(
        {programs_.devicesetup, "--root", root_, "--device", device_, "--server",
         "http://127.0.0.1:" + std::to_string(port_) + "/", "--player", programs_.mediaPlayer},
        {}, setupOut);
    int status = 0;
    // The tests go from fork to wait to status, as each has a meaning only if the one before it
    // passed. Only a normal exit with 0 counts as a laid phone.
    if (setup <= 0 || ::waitpid(setup, &status, 0) != setup || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        error = "devicesetup failed: " + readFile(setupOut);
        return false;
    }
    // The screen's size: the rest of the display as the installer laid it.
    std::string display;
    // Lines for other settings are kept in their order; the old width and height are dropped and
    // the run's own are added at the end. For a run of 800 by 480 the file ends with "width 800"
    // and "height 480".
    for (const std::string& line : linesOf(readFile(device_ + "/display.txt"))) {
        if (line.rfind("width ", 0) != 0 && line.rfind("height ", 0) != 0) {
            display += line + "\n";
        }
    }
    display += "width " + std::to_string(width_) + "\nheight " + std::to_string(height_) + "\n";
    std::ofstream(device_ + "/display.txt", std::ios::trunc) << display;
    (void)kToolLimitMs;
    return true;
}

namespace {

// An NMEA sentence with its checksum.
std::string sentence(const std::string& body) {
    // The checksum is the exclusive or of the bytes between "$" and "*", written as two
    // hexadecimal digits. For the body "AB" it is 0x41 ^ 0x42 = 0x03, which gives "$AB*03" and the
    // line end.
    unsigned sum = 0;
    for (const char c : body) {
        sum ^= static_cast<unsigned char>(c);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum & 0xFF);
    return "$" + body + tail;
}

// An angle of microdegrees as NMEA writes it: degrees (of the digits given), minutes with four
// decimals, and the hemisphere's letter.
std::string nmeaAngle(int32_t micro, int digits, char positive, char negative) {
    // Widened before the sign is turned, since the lowest int32_t has no positive counterpart in
    // 32 bits. The product with 600000 further down needs 64 bits as well.
    const int64_t magnitude = micro < 0 ? -static_cast<int64_t>(micro) : micro;
    const int64_t degrees = magnitude / 1000000;
    // Ten-thousandths of a minute, rounded.
    const int64_t minutes = ((magnitude % 1000000) * 600000 + 500000) / 1000000;
    // With two digits, 48137500 gives 48 degrees and a remainder of 137500, which becomes 82500
    // ten-thousandths of a minute and is written "4808.2500,N". The largest remainder, 999999,
    // gives 59.9999, so rounding never reaches 60 minutes.
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld%02lld.%04lld,%c", digits,
                  static_cast<long long>(degrees), static_cast<long long>(minutes / 10000),
                  static_cast<long long>(minutes % 10000), micro < 0 ? negative : positive);
    return text;
}

}  // namespace

// Works from the seed alone and needs no running server. It agrees with the server's town because
// startServer passes on the same seed.
bool ProgramRun::receiverPlace(uint32_t worldSeed, int32_t& latitude, int32_t& longitude) {
    const CityWorld world(worldSeed);
    CityWorld::Place place;
    return world.findMiddle(0, place) == CityWorld::kOk &&
           CityWorld::toDegrees(place.point, latitude, longitude);
}

// Writes into the device folder, so prepare must have made it. Once a snapshot is taken, start
// replaces that folder by the kept one, so a receiver laid after the snapshot is gone at the next
// start.
bool ProgramRun::layReceiver(std::string& error) {
    constexpr int kCycles = 2 * 3600;
    int32_t latitude = 0;
    int32_t longitude = 0;
    if (!receiverPlace(worldSeed_, latitude, longitude)) {
        error = "no road in the world of seed " + std::to_string(worldSeed_);
        return false;
    }
    const std::string where =
        nmeaAngle(latitude, 2, 'N', 'S') + "," + nmeaAngle(longitude, 3, 'E', 'W');
    std::string capture;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        char time[16];
        // The clock starts at 12:00:00 and moves on a second per cycle: cycle 3725 is written as
        // 130205.000 and the last one, 7199, as 135959.000.
        std::snprintf(time, sizeof time, "%02d%02d%02d.000", 12 + cycle / 3600, (cycle / 60) % 60,
                      cycle % 60);
        // Both sentences of a cycle carry the same time and place, and the second gives zero speed
        // and course, so the receiver stands still.
        capture +=
            sentence(std::string("GPGGA,") + time + "," + where + ",1,08,1.0,400.0,M,48.0,M,,0000");
        capture += sentence(std::string("GPRMC,") + time + ",A," + where + ",0.0,0.0,141226,,,A");
    }
    // The three files form a chain: the first ties the device to COM9, the second ties COM9 to
    // receiver.nmea, and the third is the capture itself. The port and file names must agree among
    // them.
    const std::string files[][2] = {
        {"bluetooth.txt", std::string("device 00:0A:3A:58:F3:10 ") + kReceiverName +
                              "\nvendorport 00:0A:3A:58:F3:10 COM9:\n"},
        {"ports.txt", "port COM9: receiver.nmea\n"},
        {"receiver.nmea", capture},
    };
    for (const auto& [name, text] : files) {
        std::ofstream file(device_ + "/" + name, std::ios::binary | std::ios::trunc);
        file << text;
        // Flushing here brings out a failed open or a full disk while it can still be reported;
        // the destructor would drop the error.
        if (!file.flush()) {
            error = "cannot write " + device_ + "/" + name;
            return false;
        }
    }
    return true;
}

// Runs a second, short-lived navserver that lists addresses and exits, with the same seed so that
// they belong to the running server's world. It leaves server_ alone. An empty result means that
// the tool failed or listed nothing.
std::vector<ProgramRun::Address> ProgramRun::addresses(int count) {
    const std::string out = folder_ + "/addresses.txt";
    const pid_t tool = spawn({programs_.navserver, "--addresses", std::to_string(count),
                              "--world-seed", std::to_string(worldSeed_)},
                             {}, out);
    int status = 0;
    std::vector<Address> found;
    if (tool <= 0 || ::waitpid(tool, &status, 0) != tool || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return found;
    }
    for (const std::string& line : linesOf(readFile(out))) {
        // Fields are parted by tabs, so names may hold spaces. What follows the third field is not
        // read, and a missing field stays empty.
        std::istringstream fields(line);
        Address address;
        std::string postcode;
        std::getline(fields, address.city, '\t');
        std::getline(fields, address.street, '\t');
        std::getline(fields, address.number, '\t');
        found.push_back(address);
    }
    return found;
}

bool ProgramRun::snapshot(std::string& error) {
    // The program must not be writing while its files are copied.
    stop();
    std::error_code failure;
    // An older snapshot is removed first, since copy would fail on files that are already there.
    fs::remove_all(folder_ + "/kept", failure);
    fs::create_directories(folder_ + "/kept", failure);
    fs::copy(root_ + "/data", folder_ + "/kept/data", fs::copy_options::recursive, failure);
    if (!failure) {
        fs::copy(device_, folder_ + "/kept/device", fs::copy_options::recursive, failure);
    }
    if (failure) {
        error = "cannot keep the phone: " + failure.message();
        return false;
    }
    // Set once both copies are complete; from then on start lays the phone from them, and
    // settingsChanged has something to compare with.
    snapshot_ = true;
    return true;
}

// Ends the earlier program, restores the phone if one is kept, clears what the last run left, then
// launches and waits for the pipe's reader. Without a snapshot the phone stays as the last run
// left it.
bool ProgramRun::start(std::string& error) {
    stop();
    ++starts_;
    // The server keeps the client's address book beyond its sessions: a phone laid again
    // after the walk changed it meets a server as it stood, or the server would offer the
    // places the walk saved as shared with it.
    if (snapshot_ && serverChanged() && !startServer(error)) {
        return false;
    }
    if (snapshot_) {
        std::error_code failure;
        // Removed before copying, so that files the last run added do not survive and copy meets
        // no existing target.
        fs::remove_all(root_ + "/data", failure);
        fs::remove_all(device_, failure);
        fs::copy(folder_ + "/kept/data", root_ + "/data", fs::copy_options::recursive, failure);
        if (!failure) {
            fs::copy(folder_ + "/kept/device", device_, fs::copy_options::recursive, failure);
        }
        if (failure) {
            error = "cannot lay the kept phone again: " + failure.message();
            return false;
        }
    }
    const std::string pipePath = folder_ + "/input-" + std::to_string(starts_);
    std::error_code gone;
    // mkfifo fails when the name exists, so one left from an earlier use of the folder has to go
    // first.
    fs::remove(pipePath, gone);
    if (::mkfifo(pipePath.c_str(), 0600) != 0) {
        error = "cannot make the input pipe " + pipePath + ": " + std::strerror(errno);
        return false;
    }
    // Questions of an earlier start are gone with it.
    std::error_code listed;
    // Numbering begins again below, so an old state-1 would be taken at once as the answer to the
    // first new question. The error_code forms end the loop on a failure instead of throwing.
    for (fs::directory_iterator entry(device_, listed), end; !listed && entry != end;
         entry.increment(listed)) {
        const std::string name = entry->path().filename().string();
        if (name.rfind("ask-", 0) == 0 || name.rfind("state-", 0) == 0) {
            std::error_code ignored;
            fs::remove(entry->path(), ignored);
        }
    }
    asked_ = 0;
    // The offset and the log it counts into are reset together; an old offset would skip the first
    // texts of a new log.
    textsRead_ = 0;
    std::error_code ignored;
    fs::remove(device_ + "/log/texts", ignored);
    // A crash of the last run must not be charged to this one, as step calls any non-empty report
    // a crash.
    endReport_.clear();
    program_ = spawn({programs_.kelvornav},
                     {"KELVOR_ROOT=" + root_, "KELVOR_DEVICE=" + device_,
                      "KELVOR_INPUT_SCRIPT=" + pipePath, "KELVOR_PROBE=" + device_,
                      "KELVOR_SHOTS=" + (shots_.empty() ? folder_ + "/shots" : shots_),
                      "KELVOR_TEXT_LOG=1", "KELVOR_AUDIO=off", "KELVOR_HEADLESS=1"},
                     folder_ + "/kelvornav-" + std::to_string(starts_) + ".out");
    if (program_ <= 0) {
        error = "cannot start " + programs_.kelvornav;
        return false;
    }
    // The program opens the pipe once its window shows; opening it here waits for that, so
    // a program that never gets there is told apart by polling.
    const auto until = std::chrono::steady_clock::now() + kStartLimit;
    // Opening a pipe for writing without blocking fails as long as nobody reads it, which is what
    // the loop polls for. The flag is cleared afterwards so that the writes in step wait for room
    // in the pipe. On a timeout program_ stays set, and the next stop ends the process.
    while ((pipe_ = ::open(pipePath.c_str(), O_WRONLY | O_NONBLOCK)) < 0) {
        if (reap(0)) {
            error = "the program ended before its window showed: " + endReport_;
            return false;
        }
        if (std::chrono::steady_clock::now() > until) {
            error = "the program's window did not show within two minutes";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::fcntl(pipe_, F_SETFL, 0);
    return true;
}

// Kills without warning and waits for the process, leaving status_ and endReport_ untouched, so a
// run that was stopped is not reported as a crash. With nothing running it does nothing.
void ProgramRun::stop() {
    if (pipe_ >= 0) {
        ::close(pipe_);
        pipe_ = -1;
    }
    if (program_ > 0) {
        ::kill(program_, SIGKILL);
        int status = 0;
        ::waitpid(program_, &status, 0);
        program_ = -1;
    }
}

// With a timeout of 0 this is a single check that does not wait. It also returns true when no
// program was running in the first place.
bool ProgramRun::reap(uint32_t timeoutMs) {
    if (program_ <= 0) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(program_, &status, WNOHANG);
        if (ended == program_) {
            status_ = status;
            // The process has been collected and its id may be given to another, so stop must no
            // longer find it here.
            program_ = -1;
            if (pipe_ >= 0) {
                ::close(pipe_);
                pipe_ = -1;
            }
            const std::string out =
                readFile(folder_ + "/kelvornav-" + std::to_string(starts_) + ".out");
            // Looked at before the exit status because the report says more, and it counts even if
            // the program exited with 0. A normal exit with 0 and no report leaves endReport_
            // empty.
            if (sanitizerReport(out)) {
                const size_t at = out.find("ERROR: ") != std::string::npos
                                      ? out.find("ERROR: ")
                                      : out.find("runtime error:");
                // Keeps one line from the marker on, without the process number the sanitizer puts
                // before it. If no newline follows, the length exceeds the text and substr takes
                // the rest.
                endReport_ = out.substr(at, out.find('\n', at) - at);
            } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                endReport_ = endOf(status);
            }
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Sends the keys with a numbered question behind them, then waits for the state file of that
// number. The result is kState with the report, kHang when time runs out on a running program,
// kCrashed for an end with a report or a bad status, and kEnded for a plain exit or when no
// program was running.
ProgramRun::Answer ProgramRun::step(const std::vector<std::string>& lines, std::string& report,
                                    uint32_t timeoutMs, bool check) {
    if (program_ <= 0 || pipe_ < 0) {
        return Answer::kEnded;
    }
    ++asked_;
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    // The question goes last, so the answer shows the screen after the keys. Both forms are
    // answered in state-N, so the number must be new for each step.
    text += std::string("0 signal ") + (check ? "check-" : "ask-") + std::to_string(asked_) + "\n";
    // A program that ended takes no more input: its pipe's write fails, which is not fatal.
    const sighandler_t previous = ::signal(SIGPIPE, SIG_IGN);
    const bool written =
        ::write(pipe_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::signal(SIGPIPE, previous);
    const std::string state = device_ + "/state-" + std::to_string(asked_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (written && std::chrono::steady_clock::now() < deadline) {
        // Looked for before the program's end, so an answer that is already there is returned even
        // if the program has ended since; the next step then meets that end.
        if (exists(state)) {
            report = readFile(state);
            return Answer::kState;
        }
        if (reap(0)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Still running after a successful write means that the deadline passed. The program is ended
    // here, so a new start is needed before the next question.
    if (program_ > 0 && written) {
        stop();
        return Answer::kHang;
    }
    // After a failed write the program may still be on its way out, so it is given time to finish
    // its report. If the loop already saw the end, this returns at once.
    reap(kEndLimitMs);
    const std::string out = readFile(folder_ + "/kelvornav-" + std::to_string(starts_) + ".out");
    if (!endReport_.empty() || sanitizerReport(out)) {
        return Answer::kCrashed;
    }
    return Answer::kEnded;
}

// textsRead_ is the byte offset just after the last line handed out, so each complete line is
// returned once in a run.
std::vector<std::string> ProgramRun::takeDrawnTexts() {
    const std::string log = readFile(device_ + "/log/texts");
    std::vector<std::string> texts;
    if (log.size() <= textsRead_) {
        return texts;
    }
    // Reads only up to the last newline, as the program may be in the middle of a line. With
    // textsRead_ at 40, the last newline at 99 and 110 bytes in the file, bytes 40 to 99 are
    // taken, the offset becomes 100 and the rest waits for the next call.
    const size_t end = log.rfind('\n');
    if (end == std::string::npos || end < textsRead_) {
        return texts;
    }
    for (const std::string& line : linesOf(log.substr(textsRead_, end + 1 - textsRead_))) {
        // "<sequence> <surface> <x>,<y> <l>,<t>,<r>,<b> <text>"
        size_t at = 0;
        // Steps over four spaces and keeps the rest whole, since the text may hold spaces itself:
        // "7 1 10,20 0,0,99,30 Main menu" gives "Main menu". A line with fewer fields is left out.
        for (int field = 0; field < 4 && at != std::string::npos; ++field) {
            at = line.find(' ', at);
            at = at == std::string::npos ? at : at + 1;
        }
        if (at != std::string::npos) {
            texts.push_back(line.substr(at));
        }
    }
    textsRead_ = end + 1;
    return texts;
}

}  // namespace kelvor
