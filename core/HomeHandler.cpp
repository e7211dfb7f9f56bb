#include "core/HomeHandler.h"

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ServerRequestHandler.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/AddressSearchEntry.h"
#include "core/api/InboxPlaceTarget.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "foundation/Timer.h"
#include "guidance/NavSession.h"
#include "net/KeepAliveMessage.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "platform/DeviceServices.h"
#include "platform/SysServices.h"
#include "position/screens/GpsSourceScreen.h"
#include "ui/text/BitmapFont.h"

namespace kelvor {

namespace {

// The user files "Delete App. Data" removes, in this order.
constexpr const char* kUserFiles[] = {
    "data/AddressBook",      "data/qNavLocations",  "data/rmsid",          "data/settings",
    "data/recent_locations", "data/text_history_0", "data/text_history_1", "data/text_history_2",
    "data/text_history_3",   "data/text_history_4", "data/text_history_5"};
constexpr const char* kRegistrationFile = "data/rmsid";

constexpr const char* kCoverageTitle = "UnSupported Chars";
constexpr const char* kNoBitmapFonts = "You are not working with Bitmap Font !!";
// Texts checked against every font, and those the last font draws besides the digits.
constexpr int32_t kCheckedTexts = 607;
constexpr int32_t kDigitFontTextFirst = 565;
constexpr int32_t kDigitFontTextLast = 580;
constexpr int32_t kDigitFontText = 323;
// A message that stays until the user leaves it.
constexpr int32_t kMessageError = 0;
constexpr int32_t kUntilDismissed = INT32_MAX;

bool isBlank(char16_t c) { return c == u' ' || c == u'\r' || c == u'\n' || c == u'\t'; }

// The characters of one font that it has no glyph for, each once, in the order met.
struct Missing {
    std::u16string chars;

    void check(const BitmapFont& font, const String& text) {
        for (int32_t i = 0; i < text.length(); ++i) {
            const char16_t c = text.charAt(i);
            if (!isBlank(c) && font.findGlyph(c) == nullptr &&
                chars.find(c) == std::u16string::npos) {
                chars.push_back(c);
            }
        }
    }
};

}  // namespace

HomeHandler::HomeHandler(NavigatorCoreImpl& core, int32_t id)
    : HandlerBase(core, id), core_(core) {}

HomeHandler::~HomeHandler() {
    // The request queue may outlive the handler: its requests must not call back into it.
    if (keepAlive_.get() != nullptr && core_.networManager() != nullptr) {
        core_.networManager()->cancelRequests(keepAlive_);
    }
}

void HomeHandler::init() {
    timer_ = core_.scheduler().addTimer(kKeepAliveTimerId, *this, kKeepAlivePeriodMs);
}

NavSession* HomeHandler::session() const { return core_.navSession(); }

String HomeHandler::text(int32_t id) const { return core_.textTable().getText(id); }

// ---- The keep-alive ----

int32_t HomeHandler::keepAliveState() const {
    const NavSession* navSession = session();
    if (navSession == nullptr) {
        return 0;
    }
    const bool reporting = navSession->reportOptionA || navSession->reportOptionB;
    if (navSession->mainLoopState == kGuiding &&
        (!reporting || core_.routePlanningMode() == NavigatorCoreImpl::kPlanningGuidance)) {
        return KeepAliveMessage::kNavigating;
    }
    return navSession->pedestrianState == 1 ? KeepAliveMessage::kPedestrian : 0;
}

int32_t HomeHandler::keepAliveStep() {
    const int32_t state = keepAliveState();
    NetworManager* net = core_.networManager();
    if (state == 0 || net == nullptr) {
        return 1;
    }
    keepAlive_ = SharedRef<ServerMessage>(std::make_unique<KeepAliveMessage>(state));
    net->submit(keepAlive_, this, kKeepAlivePriority);
    return 0;
}

int32_t HomeHandler::onTimer(int32_t timerId) {
    (void)timerId;
    return keepAliveStep();
}

void HomeHandler::rearm(int32_t periodMs) {
    if (!timer_) {
        return;
    }
    // A period of 0 would send keep-alives back to back; a negative one is no period at all.
    const int32_t period = periodMs > 0 ? periodMs : kKeepAlivePeriodMs;
    Scheduler& scheduler = core_.scheduler();
    scheduler.cancelTimer(timer_.get());
    scheduler.startTimer(*timer_, *this, period);
}

void HomeHandler::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                           ByteStream& stream, int32_t length) {
    (void)message;
    (void)length;
    if (answerType != kKeepAliveAnswer) {
        return;
    }
    // The server's byte counts minutes; read signed, 128 and above are negative and get the
    // usual period like 0 does.
    int8_t minutes = 0;
    if (stream.readByte(minutes) != 0) {
        rearm(kKeepAlivePeriodMs);
        return;
    }
    rearm(minutes * kMinuteMs);
}

void HomeHandler::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                  const String& text) {
    (void)text;
    RequestSender* sender = core_.requestSender();
    // The request sender renews the session and sends the message again, once: a second
    // failure with the same code would otherwise renew for as long as the server answers so.
    if (code == kSessionUnknown && sender != nullptr && sender->retryAfterSession(message, this)) {
        return;
    }
    rearm(kKeepAlivePeriodMs);
}

void HomeHandler::onRequestDone(const SharedRef<ServerMessage>& message) {
    (void)message;
    // Only answer 35 arms the timer again: a keep-alive the server answers otherwise, or not
    // at all, ends the keep-alives until the next start. The stand-in server always answers 35.
}

// ---- The location listener ----

void HomeHandler::onLocationChosen(const SharedRef<Location>& place) {
    if (mode_ == kModeNavigate) {
        core_.resetScreens(false, true);
        core_.navigateTo(place);
        return;
    }
    if (core_.configuration().flag(kItemInboxPlaces) && inboxFlag_) {
        inboxFlag_ = false;
        if (auto* inbox = dynamic_cast<InboxPlaceTarget*>(core_.createHandler(kInboxId))) {
            inbox->runPendingAction(place);
        }
        return;
    }
    // The session keeps the place as its destination and the route screen opens over the menu.
    core_.setSessionRef(place);
}

int32_t HomeHandler::deliverPlace(SharedRef<Location> place) {
    onLocationChosen(place);
    return 0;
}

void HomeHandler::menuText(String& out, int32_t flag) {
    (void)flag;
    out = waitingCommandText();
}

String HomeHandler::waitingCommandText() const {
    switch (mode_) {
        case kModeCommand:
            return text(kTextCommandWaits);
        case kModeEntry:
            return text(kTextEntryWaits);
        default:
            return String(u"");
    }
}

void HomeHandler::cancelWaitingCommand() {
    core_.cancelCurrentRequest();
    (void)core_.goBack(1);
    core_.releaseHelper(0, 0);
}

void HomeHandler::onCancel(int32_t value) {
    (void)value;
    identityWait_ = IdentityWait::kNone;
    cancelWaitingCommand();
}

// ---- Menu commands ----

void HomeHandler::searchAddress() {
    mode_ = kModeCommand;
    core_.openAddressSearch(this);
}

void HomeHandler::openAddressEntry() {
    mode_ = kModeCommand;
    if (auto* search = dynamic_cast<AddressSearchEntry*>(core_.createHandler(kAddressSearchId))) {
        search->startWithContent(this);
    }
}

void HomeHandler::openAddressBook() { core_.openAddressBook(nullptr); }

void HomeHandler::openInbox() {
    mode_ = kModeCommand;
    core_.openInbox(nullptr);
}

void HomeHandler::startServerRequest() {
    // The command names no request of its own: the server request handler sends its session
    // request of the kind it holds.
    if (auto* requests =
            dynamic_cast<ServerRequestHandler*>(core_.createHandler(kServerRequestsId))) {
        requests->sendSessionRequest();
    }
}

void HomeHandler::showServerRequestScreen() {
    HandlerBase* handler = core_.createHandler(kServerRequestsId);
    if (auto* requests = dynamic_cast<ServerRequestHandler*>(handler)) {
        requests->setDialogShown(true);
    }
    core_.showComponent(kServerRequestScreenId, handler);
}

void HomeHandler::openDocument(const String& document, int32_t value) {
    (void)value;
    if (document.length() > 0) {
        (void)core_.sysServices().OpenUrl(document);
    }
}

void HomeHandler::openScreen220(int32_t value) { core_.openScreen(kScreen220, value); }

void HomeHandler::openScreen215() { core_.openScreen(kScreen215, 0); }

void HomeHandler::openScreen8() { core_.showComponent(kPreferencesId, this); }

void HomeHandler::openScreenByMode() {
    if (auto* requests =
            dynamic_cast<ServerRequestHandler*>(core_.createHandler(kServerRequestsId))) {
        (void)requests->openScreenByMode(true);
    }
}

void HomeHandler::openSettingsActions(int32_t first, int32_t second) {
    (void)second;
    core_.openSettingsActionsDefault(first);
}

void HomeHandler::requestIdentity() {
    core_.showConfirmDefault(this, text(kTextIdentity));
    identityWait_ = IdentityWait::kCommand;
    sendIdentity();
}

void HomeHandler::sendIdentity() {
    // The failure is the handler's to show (the position status), not the request's.
    core_.sendIdentityRequest(this, kIdentityPriority, false);
}

void HomeHandler::onLocation(const SharedRef<Location>& location) {
    (void)location;  // the answer's position went to the navigation session
    onIdentityAnswer(true);
}

void HomeHandler::onLocationError(const String& failure) {
    (void)failure;
    onIdentityAnswer(false);
}

// ---- The position command ----

void HomeHandler::reportCurrentPosition() { runPositionCommand(false); }

void HomeHandler::runPositionCommand(bool afterIdentity) {
    NavSession* navSession = session();
    if (core_.getCurrentFix(kPositionFixAgeSeconds, false, 1)) {
        if (navSession != nullptr) {
            core_.navigateTo(navSession->startLocation);
        }
        return;
    }
    if (!core_.settings().positionCommandFlag()) {
        core_.showStatusText();
        return;
    }
    if (navSession != nullptr && navSession->hasStoredPosition()) {
        auto place =
            std::make_unique<AppLocation>(core_.richLocationContext(), kStoredPositionKind);
        place->latitude = navSession->storedPosition->latitude;
        place->longitude = navSession->storedPosition->longitude;
        core_.navigateTo(SharedRef<Location>(std::move(place)));
        return;
    }
    // An identity answer that brought no position ends here: asking again would send identity
    // requests for as long as the server answers without one.
    if (afterIdentity) {
        core_.showStatusText();
        return;
    }
    core_.showConfirmDefault(this, text(kTextLocating));
    identityWait_ = IdentityWait::kPosition;
    sendIdentity();
}

void HomeHandler::onIdentityAnswer(bool success) {
    const IdentityWait waiting = std::exchange(identityWait_, IdentityWait::kNone);
    if (waiting == IdentityWait::kNone) {
        return;
    }
    // The wait dialog goes in either case: left up, it would wait for an answer that came.
    (void)core_.dismissDialog(false);
    if (waiting == IdentityWait::kCommand) {
        return;
    }
    // Without the registration screen the answer is taken as it would be without the retry.
    if (std::exchange(retryFlag_, false) &&
        core_.showComponentOrRefuse(kRegistrationScreenId, core_.createHandler(kServerRequestsId),
                                    false)) {
        return;
    }
    if (success) {
        runPositionCommand(true);
        return;
    }
    core_.showStatusText();
}

// ---- Developer settings ----

void HomeHandler::applyDeveloperSettings(const DeveloperValues& values) {
    Settings& settings = core_.settings();
    if (!values.serverUrl.equals(settings.text(Settings::kTagServerUrl))) {
        settings.setText(Settings::kTagServerUrl, values.serverUrl);
        core_.createNetworkManager();
        // The keep-alive in flight went with the old queue, which tells nobody: without a new
        // start the keep-alives would end here.
        if (timer_ && !timer_->isArmed()) {
            rearm(kKeepAlivePeriodMs);
        }
    }
    settings.setText(Settings::kTagUserName, values.userName);
    settings.setValue(Settings::kTagLogGps, values.logGps ? 1 : 0);
    settings.setValue(Settings::kTagLogLevel, values.logLevel);
    settings.setValue(Settings::kTagLogOutput, values.logOutput);
    if (values.serverMode != settings.flag(Settings::kTagServerMode)) {
        settings.setValue(Settings::kTagServerMode, values.serverMode ? 1 : 0);
        if (NavSession* navSession = session()) {
            navSession->serverRestart = true;
        }
    }
    settings.setValue(Settings::kTagDisableTraffic, values.disableTraffic ? 1 : 0);
    if (values.testDrive != settings.flag(Settings::kTagTestDrive)) {
        settings.setValue(Settings::kTagTestDrive, values.testDrive ? 1 : 0);
        // The main loop takes the test drive or the chosen GPS on its next turn.
        if (NavSession* navSession = session()) {
            navSession->sourceChanged = true;
        }
    }
    core_.configureLogger();
    (void)core_.goBack(1);
    settings.markDirty();
    core_.sessionConfig().setCountryListFlag(values.countryList);
    NavSession* navSession = session();
    if (navSession != nullptr && navSession->positionSource != nullptr) {
        int32_t interval = 0;
        if (!values.interval.parseInt(interval, 10)) {
            interval = 0;
        }
        navSession->positionSource->spareSetter(interval, 0);
    }
    (void)core_.saveSettings(1);
}

void HomeHandler::deleteRegistration() {
    (void)core_.sysServices().DeleteFile(String(kRegistrationFile));
}

void HomeHandler::deleteUserData() {
    // A file that is not there is no error. The settings and the identity in memory stay: a
    // later save writes them back.
    for (const char* path : kUserFiles) {
        (void)core_.sysServices().DeleteFile(String(path));
    }
    core_.getDeviceServices().ResetData();
}

void HomeHandler::checkBitmapFontCoverage() {
    SessionConfig& config = core_.sessionConfig();
    if (config.fontMode() != SessionConfig::kFontModeBitmap) {
        core_.showMessageWithTitle(String(kCoverageTitle), String(kNoBitmapFonts), kMessageError,
                                   kUntilDismissed);
        return;
    }
    constexpr int32_t kFonts = SessionConfig::kFontCount;
    const BitmapFont* fonts[kFonts] = {};
    for (int32_t i = 0; i < kFonts; ++i) {
        fonts[i] = dynamic_cast<const BitmapFont*>(config.font(i));
    }
    Missing missing[kFonts];
    const TextTable& texts = core_.textTable();
    for (int32_t id = 0; id < kCheckedTexts; ++id) {
        const String line = texts.getText(id);
        for (int32_t i = 0; i < kFonts; ++i) {
            if (fonts[i] != nullptr) {
                missing[i].check(*fonts[i], line);
            }
        }
    }
    // The last font draws the numbers and the texts that go with them.
    if (const BitmapFont* last = fonts[kFonts - 1]) {
        String numbers("0123456789");
        numbers = String(numbers, texts.getText(kDigitFontText));
        for (int32_t id = kDigitFontTextFirst; id <= kDigitFontTextLast; ++id) {
            numbers = String(numbers, texts.getText(id));
        }
        missing[kFonts - 1].check(*last, numbers);
    }
    String report("Unsupported chars:\n");
    bool any = false;
    for (int32_t i = 0; i < kFonts; ++i) {
        if (missing[i].chars.empty()) {
            continue;
        }
        any = true;
        const String file = config.fontFileName(i);
        const int32_t slash = file.lastIndexOfChar(u'/');
        report = String(report, slash >= 0 ? file.substringFrom(slash + 1) : file);
        report = String(report, ":");
        for (size_t k = 0; k < missing[i].chars.size(); ++k) {
            if (k > 0) {
                report = String(report, ", ");
            }
            const char16_t one[2] = {missing[i].chars[k], 0};
            report = String(report, String(one));
        }
        report = String(report, "\n");
    }
    if (!any) {
        report = String(report, "All chars are supported");
    }
    core_.showMessageWithTitle(String(kCoverageTitle), report, kMessageError, kUntilDismissed);
}

int32_t HomeHandler::positionSourceInterval() const {
    const NavSession* navSession = session();
    if (navSession == nullptr || navSession->positionSource == nullptr) {
        return 0;
    }
    return navSession->positionSource->spareQuery(0);
}

void HomeHandler::showGpsSourceScreen() {
    if (gpsSource_ == nullptr) {
        gpsSource_ = std::make_unique<GpsSourceScreen>(core_, GpsSourceScreen::kAllKinds);
        gpsSource_->init();
    }
    core_.showScreen(gpsSource_.get());
}

}  // namespace kelvor
