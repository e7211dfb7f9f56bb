// The program as the walk drives it: a fresh phone (a program root with the build's packs, a
// device folder laid as the installer lays it) against a stand-in server of its own, and the
// program started on a live input script (a named pipe) with its screen probe on. Keys go down
// the pipe; each question ("signal ask-N" after them) is answered by the probe with the state of
// the screen in front once the program has settled. No answer in time while the program runs is
// a hang; a program that ended by a signal, or wrote a sanitizer's report, crashed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/explore/Program.h"

namespace kelvor {

class ProgramRun final : public Program {
public:
    // Where the build laid what a run needs.
    struct Programs {
        std::string kelvornav;
        std::string navserver;
        std::string devicesetup;
        std::string mediaPlayer;
        std::string runtimeRoot;
    };
    // The programs of the build tree that holds the tools folder this program sits in.
    static Programs besideTools(const std::string& buildTree);

    ProgramRun(Programs programs, std::string folder, int32_t width, int32_t height,
               uint32_t worldSeed);
    ~ProgramRun() override;
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Starts the server and lays the phone: false with the reason in error.
    [[nodiscard]] bool prepare(std::string& error) override;
    // Starts the program (again, on the same phone); false with the reason in error.
    [[nodiscard]] bool start(std::string& error) override;
    // Ends the program (a user's run, not the walk's finding).
    void stop();
    // Lays a GPS receiver in the device folder (on a Bluetooth port whose capture file reports
    // it standing on a road of the stand-in's town, receiverPlace, a fix a second for two
    // hours), so that a route planned is guided from where the phone stands; false with the
    // reason.
    [[nodiscard]] bool layReceiver(std::string& error) override;
    // Where the receiver stands, in microdegrees: halfway along the first street of the
    // server's world (a route from a place off the roads is never driven on).
    static bool receiverPlace(uint32_t worldSeed, int32_t& latitude, int32_t& longitude);
    // Keeps the phone as it stands (the program ended): every later start begins from it, so
    // that what one walk's step changed for good (a setting, a place added) does not steer
    // the replays of the others.
    [[nodiscard]] bool snapshot(std::string& error) override;
    bool running() const { return program_ > 0; }
    // Whether the program's settings differ from the kept phone's (a step changed one).
    bool settingsChanged() const override;

    // Sends input script lines ("0 key DOWN") and asks for the state; the report in report.
    // With check, the program paints the screen whole and checks it as well.
    Answer step(const std::vector<std::string>& lines, std::string& report, uint32_t timeoutMs,
                bool check = false) override;
    // The texts the program drew since the last call (from its drawn-text log).
    std::vector<std::string> takeDrawnTexts() override;
    // What went wrong at the end: the sanitizer's report or the exit status.
    const std::string& endReport() const override { return endReport_; }
    // Addresses of the server's world: city, street, number.
    std::vector<Address> addresses(int count) override;
    const std::string& device() const { return device_; }
    // Whether the server grants the traffic service (set before prepare).
    void setTraffic(bool traffic) { traffic_ = traffic; }
    // Where the program writes its shots (the run's folder unless set).
    void setShots(const std::string& folder) override { shots_ = folder; }

private:
    // Starts the stand-in server (again, on the port the phone was laid with).
    bool startServer(std::string& error);
    // The port the server just started names in its output once it listens; -1 with the reason
    // in error when it ends first or names none within the start limit.
    int serverPort(const std::string& serverOut, std::string& error);
    void stopServer();
    std::string serverLog() const;
    // Whether the server's log holds a change of what it keeps for the client.
    bool serverChanged() const;
    pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                const std::string& output);
    // Waits for the program's end up to the time; true when it ended (and its status is kept).
    bool reap(uint32_t timeoutMs);
    std::string readFile(const std::string& path) const;

    Programs programs_;
    std::string folder_;
    std::string root_;
    std::string device_;
    std::string shots_;
    bool snapshot_ = false;
    int32_t width_;
    int32_t height_;
    uint32_t worldSeed_;
    pid_t server_ = -1;
    int port_ = -1;
    bool traffic_ = false;
    int serverStarts_ = 0;
    pid_t program_ = -1;
    int pipe_ = -1;
    int asked_ = 0;
    int starts_ = 0;
    size_t textsRead_ = 0;
    int status_ = 0;
    std::string endReport_;
};

}  // namespace kelvor
