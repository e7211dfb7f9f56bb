// What a program that walks this one live needs to know of the screen in front (tools/explore):
// asked through a file "ask-N" in its folder (the input script's "signal ask-N", once the keys
// before it reached the window), it waits until the program has settled (no input queued, the
// screens and their back stack unchanged a while, no server request under way), then writes
// "state-N": the screen's id, class, title, back stack, soft keys, commands, rows and popup.
// Asked through "check-N" in place of "ask-N", it also has the screen painted whole and checked as
// the screen check checks it (FrameCheck), each finding a "check" line. A program that does not
// answer within the asker's time has hung. Only a run that sets KELVOR_PROBE to the folder has one.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Task.h"

namespace kelvor {

class Command;
class NavigatorCoreImpl;
class ObservedServices;

class ScreenProbe final : public Task {
public:
    // observed, when given, is the core's services with the back buffer observed.
    ScreenProbe(NavigatorCoreImpl& core, std::string folder, ObservedServices* observed);
    ~ScreenProbe() override;

    int32_t run() override;

    // The state report of the screen in front, as written to "state-N".
    std::string report() const;

    // How long the screens must stay unchanged to count as settled, and the most an answer
    // waits for that (a screen that animates for ever is reported as it stands).
    static constexpr uint32_t kSettledMs = 60;
    static constexpr uint32_t kLongestWaitMs = 6000;
    static constexpr int32_t kPollMs = 10;
    // The most a whole frame asked for takes to come.
    static constexpr uint32_t kLongestPaintMs = 3000;

    // Whether the program is still at work on what the keys asked (input queued, a command
    // menu sliding in, a server request under way): no answer is given meanwhile.
    bool busy() const;

private:
    // A command by its words, or a picture button by its picture ("picture 532").
    static std::string commandName(const Command& command);
    // The screens in front and what they show, as one comparable line.
    std::string signature() const;
    bool answer();
    // The screen check's findings on the last whole frame, one "check" line each.
    std::string checkLines() const;

    enum class Phase { kWaiting, kSettling, kPainting };

    NavigatorCoreImpl& core_;
    std::string folder_;
    int32_t next_ = 1;
    ObservedServices* observed_;
    Phase phase_ = Phase::kWaiting;
    bool checkAsked_ = false;
    int32_t framesBefore_ = 0;
    uint32_t paintAskedAt_ = 0;
    uint32_t askedAt_ = 0;
    uint32_t stableSince_ = 0;
    std::string lastSignature_;
};

}  // namespace kelvor
