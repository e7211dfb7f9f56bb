// The program's platform run, as the phone build runs: a fresh program root holding the
// build's packs and a fresh device folder, the stand-in server started as a process with a log
// file, the installer's tool preparing the device, and the real program run (headless unless
// asked to show its window) on an input script with the stand-in's recordings on (shots, drawn texts, played prompts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace kelvor {

class PlatformRun {
public:
    // The built programs and the runtime root whose res/ the run copies.
    struct Programs {
        std::string kelvornav;
        std::string navserver;
        std::string devicesetup;
        std::string mediaPlayer;
        std::string runtimeRoot;
    };
    // An address of the server's world as navserver --addresses prints it.
    struct Address {
        std::string city, street, number, postcode;
        // The house's position in millionths of a degree.
        int32_t latitude = 0, longitude = 0;
    };

    // Makes the folders; ready() tells whether that worked.
    explicit PlatformRun(Programs programs);
    // Stops the server; the folder goes unless keep() was called (a failed test's evidence).
    ~PlatformRun();
    PlatformRun(const PlatformRun&) = delete;
    PlatformRun& operator=(const PlatformRun&) = delete;

    bool ready() const { return ready_; }
    void keep() { keep_ = true; }
    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& device() const { return device_; }
    const std::filesystem::path& root() const { return root_; }

    // navserver on a free port with the world seed and any further flags (--traffic); the
    // port, or -1.
    int startServer(uint32_t worldSeed, const std::vector<std::string>& flags = {});
    // Stops the server; false when it was still running after it was killed.
    bool stopServer();
    // count addresses of the seed's world; none when the tool fails.
    std::vector<Address> addresses(int count, uint32_t worldSeed);
    // devicesetup for the server at port, with any further options (--outlook, --contacts);
    // false with its output in output.
    bool setUpDevice(int port, std::string& output, const std::vector<std::string>& options = {});
    // The phone as its installer leaves it against the stand-in server: the run's folders made,
    // navserver started on the world seed (with any server flags) and devicesetup run for it
    // with any further options. False with what went wrong in failure (the server's output or
    // the tool's).
    bool setUpPhone(uint32_t worldSeed, std::string& failure,
                    const std::vector<std::string>& setupOptions = {},
                    const std::vector<std::string>& serverFlags = {});
    // Runs the program on the script (written to road.script) until it ends, at most limitMs;
    // false when it did not end by itself. Its exit code and output (kelvornav.log) are kept.
    // meanwhile, when given, runs on the caller's thread once the program has started, as
    // another program of the device would while this one runs; the limit counts from its end.
    bool runProgram(const std::string& script, int limitMs,
                    const std::function<void()>& meanwhile = {});
    int exitCode() const { return exitCode_; }
    // Runs the program with its window shown on the X display named (DISPLAY and
    // KELVOR_HEADLESS=0), as a user's demo with a display does; headless when empty.
    void showOn(const std::string& display) { display_ = display; }

    // How long the stand-in server may take to build its world and listen.
    static constexpr int kServerStartLimitS = 120;

    // Steps of an input script that the runs share: the first start waits for the packs to be
    // unpacked; toMenu answers the session's choice with its first button and waits for the
    // menu; toDestinationMenu opens the menu's first row (plan a route), whose focus starts on
    // the address row.
    static constexpr char kFirstStart[] = "0 wait-text resources 60000\n";
    static constexpr char kToMenu[] =
        "0 wait-text navigating 60000\n"
        "0 key F1\n"
        "0 wait-text Plan route 60000\n";
    static constexpr char kToDestinationMenu[] =
        "0 key RETURN\n"
        "0 wait-text Enter an address 60000\n";

    // A file of the run's folder ("navserver.log", "kelvornav.log") or of the device folder.
    std::string folderText(const std::string& name) const;
    std::string deviceText(const std::string& name) const;
    // The server log's last request of the message type ("type=<type> ..."); empty when none.
    std::string lastRequest(int type) const;

    static std::string readText(const std::filesystem::path& path);
    static std::vector<std::string> linesOf(const std::string& text);

    // A line of the device's drawn-text log: "<sequence> <surface> <x>,<y> <ink> <text>".
    struct Drawn {
        std::string surface;
        std::string text;
    };
    static std::vector<Drawn> drawnTexts(const std::string& log);
    // The index of the first text from `from` on that contains part; drawn.size() when none.
    static size_t findText(const std::vector<Drawn>& drawn, const std::string& part,
                           size_t from = 0);

private:
    Programs programs_;
    std::filesystem::path folder_;
    std::filesystem::path root_;
    std::filesystem::path device_;
    std::unique_ptr<ChildProcess> server_;
    bool ready_ = false;
    bool keep_ = false;
    int exitCode_ = -1;
    std::string display_;
};

}  // namespace kelvor
