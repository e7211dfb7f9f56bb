// The program as the walk drives it (ProgramRun starts the real one; the explorer's tests put
// a small phone of their own in its place): started on a phone, sent keys, asked what its screen
// in front shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class Program {
public:
    enum class Answer { kState, kHang, kEnded, kCrashed };
    // An address of the server's world: city, street, number.
    struct Address {
        std::string city, street, number;
    };
    // The receiver's name as the device search lists it.
    static constexpr char kReceiverName[] = "BT-Q818";

    virtual ~Program() = default;

    // Lays the phone and what it talks to: false with the reason in error.
    [[nodiscard]] virtual bool prepare(std::string& error) = 0;
    // Starts the program (again, on the same phone); false with the reason in error.
    [[nodiscard]] virtual bool start(std::string& error) = 0;
    // Lays a GPS receiver on the phone, standing on a road of the server's world.
    [[nodiscard]] virtual bool layReceiver(std::string& error) = 0;
    // Keeps the phone as it stands: every later start begins from it.
    [[nodiscard]] virtual bool snapshot(std::string& error) = 0;
    // Whether the program's settings differ from the kept phone's (a step changed one).
    virtual bool settingsChanged() const = 0;
    // Sends input script lines ("0 key DOWN") and asks for the state; the report in report.
    // With check, the program paints the screen whole and checks it as well.
    virtual Answer step(const std::vector<std::string>& lines, std::string& report,
                        uint32_t timeoutMs, bool check = false) = 0;
    // The texts the program drew since the last call.
    virtual std::vector<std::string> takeDrawnTexts() = 0;
    // What went wrong at the end: the sanitizer's report or the exit status.
    virtual const std::string& endReport() const = 0;
    // Addresses of the server's world.
    virtual std::vector<Address> addresses(int count) = 0;
    // Where the program writes its shots.
    virtual void setShots(const std::string& folder) = 0;
};

}  // namespace kelvor
