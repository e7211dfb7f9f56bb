// The handler of the navigation menu (screen 100), held from start-up to shutdown. It tells the
// server every so often whether the user is being guided (the keep-alive), carries the main and
// navigation menus' commands, receives the place such a command produced and starts the route
// to it, and carries out the developer settings screen's actions.
#pragma once

#include <cstdint>
#include <memory>

#include "core/api/AppActions.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/PlaceRequester.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/TimerListener.h"
#include "net/RequestListener.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class GpsSourceScreen;

class Location;
class NavigatorCoreImpl;
class NavSession;
class Timer;

class HomeHandler final : public HandlerBase,
                          public AppActions,
                          public RequestListener,
                          public TimerListener,
                          public ProgressCancelListener,
                          public PlaceRequester,
                          public LocationReplyListener {
public:
    static constexpr int32_t kHandlerId = 100;
    // The keep-alive timer, its usual period and the unit of the server's interval.
    static constexpr int32_t kKeepAliveTimerId = 101;
    static constexpr int32_t kKeepAlivePeriodMs = 30000;
    static constexpr int32_t kMinuteMs = 60000;
    static constexpr int32_t kKeepAlivePriority = 10;
    static constexpr int32_t kKeepAliveAnswer = 35;
    static constexpr int32_t kSessionUnknown = -61;
    // The main loop's guiding state.
    static constexpr int32_t kGuiding = 5;
    // Modes of the waiting command: a menu command, a text entry, a place to drive to at once.
    static constexpr int32_t kModeCommand = 1;
    static constexpr int32_t kModeEntry = 4;
    static constexpr int32_t kModeNavigate = 12;
    // Texts of the waiting commands, of the identity request and of the position search.
    static constexpr int32_t kTextCommandWaits = 313;
    static constexpr int32_t kTextEntryWaits = 247;
    static constexpr int32_t kTextIdentity = 150;
    static constexpr int32_t kTextLocating = 258;
    // The configuration item that lets chosen places go to the inbox.
    static constexpr int32_t kItemInboxPlaces = 76;
    // Handlers and screens the commands reach.
    static constexpr int32_t kAddressSearchId = 601;
    static constexpr int32_t kAddressEntryValue = 512;
    static constexpr int32_t kServerRequestsId = 212;
    static constexpr int32_t kServerRequestScreenId = 206;
    static constexpr int32_t kInboxId = 702;
    static constexpr int32_t kPreferencesId = 8;
    static constexpr int32_t kScreen215 = 215;
    static constexpr int32_t kScreen220 = 220;
    static constexpr int32_t kRegistrationScreenId = 217;
    // A fix the position command takes is at most this old.
    static constexpr int32_t kPositionFixAgeSeconds = 60;
    static constexpr int32_t kIdentityPriority = 50;
    // The stored position becomes a place of this kind.
    static constexpr int32_t kStoredPositionKind = 16;

    // The copies the developer settings screen edits until the user confirms them.
    struct DeveloperValues {
        String serverUrl;
        String userName;
        String interval;  // decimal milliseconds as typed
        bool logGps = false;
        int32_t logLevel = 0;
        int32_t logOutput = 0;
        bool countryList = false;
        bool serverMode = false;
        bool disableTraffic = false;
        bool testDrive = false;
    };

    HomeHandler(NavigatorCoreImpl& core, int32_t id);
    ~HomeHandler() override;

    // Starts the keep-alive timer.
    void init() override;

    // The keep-alive. The state value: 1 while guided, 2 on foot, 0 otherwise (nothing is
    // sent then).
    int32_t keepAliveState() const;
    // Sends the state when it is not 0: 0 when a message went out (its answer arms the timer
    // again), 1 when nothing was sent (the timer runs on).
    int32_t keepAliveStep();
    const SharedRef<ServerMessage>& keepAliveMessage() const { return keepAlive_; }
    const Timer* keepAliveTimer() const { return timer_.get(); }

    // The location listener: the place a waiting command produced, the text that says which
    // command waits, and the user's cancel of it.
    void onLocationChosen(const SharedRef<Location>& place);
    String waitingCommandText() const;
    void cancelWaitingCommand();
    int32_t mode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    bool inboxFlag() const { return inboxFlag_; }
    void setInboxFlag(bool on) { inboxFlag_ = on; }
    bool retryFlag() const { return retryFlag_; }
    void setRetryFlag(bool on) { retryFlag_ = on; }

    // Menu commands. The navigation menu reaches those it shares through AppActions.
    void searchAddress() override;
    void openAddressEntry() override;
    void openAddressBook() override;
    void openInbox() override;
    void startServerRequest();
    void showServerRequestScreen();
    void openDocument(const String& text, int32_t value);
    void openScreen220(int32_t value);
    void openScreen215();
    void openScreen8() override;
    void openSettingsActions(int32_t first, int32_t second);
    // The settings actions with the first value 0.
    void forwardToSlot48() override { openSettingsActions(0, 0); }
    // The menu's upgrade row: handler 212's screen of the configured mode.
    void openScreenByMode() override;
    void requestIdentity();
    // The position command: navigate from where the user is.
    void reportCurrentPosition() override;
    // How the identity request of the identity command or of the position command ended.
    void onIdentityAnswer(bool success);

    // The developer settings screen's actions.
    void applyDeveloperSettings(const DeveloperValues& values);
    void deleteRegistration();
    void deleteUserData();
    void checkBitmapFontCoverage();
    // The reading interval of the session's position source; 0 without one.
    int32_t positionSourceInterval() const;
    // The GPS source screen with all three kinds, made on first use and kept.
    void showGpsSourceScreen();
    GpsSourceScreen* gpsSourceScreen() const { return gpsSource_.get(); }

    // RequestListener: the keep-alive's outcome.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;
    // PlaceRequester: the address search asks the menu's handler as its base level. The
    // request code is the waiting command's mode, the chosen place goes to onLocationChosen
    // and the destination menu's first line is the waiting command's text.
    int32_t requestCode() override { return mode_; }
    int32_t requestCodeFor(int32_t first, int32_t second) override {
        (void)first;
        (void)second;
        return mode_;
    }
    // The place is handed over, not shown on the place details screen.
    int32_t answerMode() override { return 0; }
    int32_t deliverPlace(SharedRef<Location> place) override;
    void menuText(String& out, int32_t flag) override;
    // LocationReplyListener: the answer of the identity request (a place or none) or its
    // failure.
    void onLocation(const SharedRef<Location>& location) override;
    void onLocationError(const String& text) override;
    // TimerListener: timer 101 runs the keep-alive step.
    int32_t onTimer(int32_t timerId) override;
    // ProgressCancelListener: the user left the wait dialog of a command.
    void onCancel(int32_t value) override;

private:
    NavSession* session() const;
    String text(int32_t id) const;
    // Stops the keep-alive timer and starts it again with periodMs; 30000 ms for a period that
    // is not positive.
    void rearm(int32_t periodMs);
    void runPositionCommand(bool afterIdentity);
    void sendIdentity();

    NavigatorCoreImpl& core_;
    int32_t mode_ = 0;
    bool inboxFlag_ = false;
    bool retryFlag_ = false;
    // Who waits for the identity answer.
    enum class IdentityWait { kNone, kCommand, kPosition };
    IdentityWait identityWait_ = IdentityWait::kNone;
    std::unique_ptr<Timer> timer_;
    SharedRef<ServerMessage> keepAlive_;
    std::unique_ptr<GpsSourceScreen> gpsSource_;
};

}  // namespace kelvor
