// The whole program in the test's process: the real core with the program's table of handlers
// and screens, over HarnessServices on a temporary program root that holds the build's packs,
// talking over loopback HTTP to a stand-in server of its own, driven on the real clock. The
// settings make start-up show the start screen at once (the packs count as current), name the
// server and switch the test drive on, as an installer would.
//
// A test acts as a user (keys, stylus taps, typed text), waits for screens with a time limit,
// and reads what the user met: the ids of the screens made current in order, the texts drawn
// on each, the prompts played, the server's request log and route turns. With
// KELVOR_TEST_PNG_DIR set, the last picture of every screen made current is written there as
// "screen-<id>.png".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/GlobalLock.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/app/HarnessServices.h"
#include "tools/navserver/NavServer.h"

namespace kelvor {

class CurlTransfers;
class NavigatorCoreImpl;
class SchedulerDriver;

class AppHarness {
public:
    static constexpr int32_t kWidth = 240;
    static constexpr int32_t kHeight = 320;
    static constexpr uint32_t kWorldSeed = 7;

    // Where the program draws: a screen of width x height, on the test doubles' recording back
    // buffer, or on drawing services of the test's (not owned; they outlive the harness), whose
    // drawn texts takeTexts gives, each call those drawn since the one before.
    struct Display {
        int32_t width = kWidth;
        int32_t height = kHeight;
        DrawingServices* drawing = nullptr;
        std::function<std::vector<std::string>()> takeTexts;
        // The stand-in server's routes: how many a route planning request is offered, and
        // whether the city has traffic.
        int32_t plannedRoutes = 1;
        bool traffic = false;
        // Configuration items in the customization file's form, applied after the build's
        // own (a later item wins), as a phone configured so would have them.
        std::vector<uint8_t> customization;
        // The notice the stand-in server's first session reply asks the program to show: its
        // title, message and buttons' labels; none when empty.
        std::vector<std::string> sessionNotice;
    };

    // Starts the server and lays the root; nothing runs before start().
    AppHarness();
    explicit AppHarness(Display display);
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Whether the root and the server are there; a failing fixture says why in setupError().
    bool ready() const { return setupError_.empty(); }
    const std::string& setupError() const { return setupError_; }
    // Makes the core and initialises it: the start screen comes.
    [[nodiscard]] bool start();

    // The user's input, handed to the canvas as the window would (canvas key codes).
    void press(int32_t key);
    void release(int32_t key);
    // A press and a release, each followed by the passes of the work it started.
    void key(int32_t key);
    void tap(int32_t x, int32_t y);
    // Does action under the global lock, as the window's thread does its work, then the passes
    // of the work it started.
    void act(const std::function<void()>& action);
    // Opens the command menu with its soft key and waits until it has slid in and takes keys
    // (true), or the time passed.
    [[nodiscard]] bool openMenu(uint32_t timeoutMs);
    // Types text into the focused, visible text box as the phone's edit control fills it, once
    // the keys before are handled; false when no box is being edited by then.
    [[nodiscard]] bool type(const std::string& text);
    // Types an address into the entry screen as a user does, from its first box (the city) past
    // the street, the cross street and the postal code to the house number, then on to the
    // search row; false when a box was not being edited (the keys after it not given).
    [[nodiscard]] bool enterAddress(const std::string& city, const std::string& street,
                                    int32_t number);

    // Runs the program until screen id is current (true) or timeoutMs of real time passed.
    [[nodiscard]] bool waitForScreen(int32_t id, uint32_t timeoutMs);
    // Runs until the server logged a request of type ("type=8") or the time passed.
    [[nodiscard]] bool waitForRequest(const std::string& type, uint32_t timeoutMs);
    // Runs until the program asked to end (true) or the time passed.
    [[nodiscard]] bool waitForExit(uint32_t timeoutMs);
    // Runs until a text holding part has been drawn while screen id was current (true), or the
    // time passed.
    [[nodiscard]] bool waitForText(int32_t id, const std::string& part, uint32_t timeoutMs);

    // The ids of the screens made current, in order (a screen again after another counts again).
    const std::vector<int32_t>& screenIds() const { return screenIds_; }
    int32_t currentScreenId() const;
    // Every distinct text drawn while screen id was current, in the order first drawn.
    std::vector<std::string> textsOn(int32_t id) const;
    // The sound ids of every prompt played, in order.
    std::vector<std::vector<int32_t>> prompts() const;
    // For each prompt of prompts(), the route distance left (m) by the route tracker's status
    // when it started to play.
    std::vector<int32_t> promptDistances() const { return *promptDistances_; }
    // Whether a text holding part has been drawn while screen id was current.
    bool drawnOn(int32_t id, const std::string& part) const;
    // Runs the program until done, asked after every pass under the global lock, is true
    // (true) or timeoutMs of real time passed.
    [[nodiscard]] bool waitUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    std::vector<std::string> requestLog() const { return server_.requestLog(); }
    std::vector<std::vector<NavServer::Turn>> routeTurns() const { return server_.routeTurns(); }
    NavServer& server() { return server_; }
    NavigatorCoreImpl& core() { return *core_; }
    HarnessServices& services() { return *services_; }
    const std::string& root() const { return root_; }

private:
    // Longest run of passes that settle() waits for: only a guard.
    static constexpr uint32_t kSettleLimitMs = 2000;
    // Longest wait of type() for the box the keys before lead to (a loaded machine's).
    static constexpr uint32_t kTypeLimitMs = 60000;

    bool runUntil(const std::function<bool()>& done, uint32_t timeoutMs);
    // After each pass: a new current screen is recorded, the drawn texts are taken from the
    // back buffer's log, and a new frame is written as the current screen's picture.
    void observe();
    // A screen made current, unless it already is the last one noted.
    void noteScreen(int32_t id);
    // Runs passes until no work is due at once.
    void settle();
    // Whether no key waits in the canvas's queue and no work is due at once.
    bool settled() const;
    // Types text into the box being edited (under the global lock); false when there is none.
    bool typeInto(const std::string& text);
    bool layRoot();

    Display display_;
    std::string root_;
    std::string setupError_;
    NavServer server_;
    int32_t port_ = -1;
    FakeDeviceServices device_;
    std::unique_ptr<HarnessServices> services_;
    std::unique_ptr<NavigatorCoreImpl> core_;
    std::unique_ptr<CurlTransfers> transfers_;
    std::unique_ptr<SchedulerDriver> driver_;
    GlobalLock lock_;
    // Every prompt played, kept apart from the player, which the core owns.
    std::shared_ptr<std::vector<std::vector<int32_t>>> prompts_;
    std::shared_ptr<std::vector<int32_t>> promptDistances_;
    std::vector<int32_t> screenIds_;
    std::map<int32_t, std::vector<std::string>> texts_;
    std::map<int32_t, std::set<std::string>> seenTexts_;
    int32_t lastFlushes_ = 0;
};

}  // namespace kelvor
