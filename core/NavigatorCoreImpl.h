// The program's one core object: it builds every manager in a fixed order at start-up, chooses
// between the start screen and a language-pack synchronisation, runs the second start-up phase
// once, serves the operations that screens and handlers call, and tears everything down in a
// fixed order. It also answers the small interfaces that lower folders declare (the request
// queue's owner and configuration, the navigation session's settings, road-name clips, the
// place records' context and the XML parser's owner).
//
// The route session, the screen resources, the server session handler, the address search and
// the resource-sync handler are reached through the registry or the resource bundle, through
// small interfaces where the core asks them something; a program without one of them gives
// none, and every use checks for it. The main loop's renderer comes from the factory table and
// works over the core's renderer services (its scheduler, images and display scale).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/CorePlacesContext.h"
#include "core/DeviceInfo.h"
#include "core/MessageListener.h"
#include "core/ResourceBundle.h"
#include "core/api/CoreAction.h"
#include "core/api/DialogListener.h"
#include "core/api/NavigatorCore.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/GpsFix.h"
#include "foundation/RichLocationContext.h"
#include "foundation/TimerListener.h"
#include "foundation/XmlParserOwner.h"
#include "guidance/NavSessionSettings.h"
#include "guidance/SegmentClipSource.h"
#include "guidance/SegmentShape.h"
#include "net/NetConfigReader.h"
#include "net/NetworOwner.h"
#include "net/RouteChoices.h"
#include "platform/NavigationRequestListener.h"
#include "platform/SoundPlayer.h"

namespace kelvor {

class AuditRecord;
class CoreRequestSender;
class CoreRendererServices;
class CdeckResourceSource;
class CommonScreenHandler;
class RouteGuidanceControl;
class RouteScreenLookup;
class BrandedPoiImages;
class PoiCategories;
class CanvasWidgets;
class ComponentRegistry;
class CoreNavigationSettings;
class CoreUiConfig;
class ImageCache;
class Logger;
class MainLoop;
class NavigationSettings;
class NavSession;
class NetworManager;
class ScreenStack;
class ServerReplyListener;
class SoundTable;
class TextDirection;
class Timer;

class NavigatorCoreImpl : public NavigatorCore,
                          public NavigationRequestListener,
                          public NetworOwner,
                          public NetConfigReader,
                          public RouteChoices,
                          public NavSessionSettings,
                          public SegmentClipSource,
                          public RichLocationContext,
                          public XmlParserOwner {
public:
    // The ids of the two start-up timers and their periods.
    static constexpr int32_t kSplashTimerId = 100;
    static constexpr int32_t kSplashPeriodMs = 2000;
    static constexpr int32_t kLanguageTimerId = 200;
    static constexpr int32_t kLanguagePeriodMs = 100;
    // The screens and handlers the core names itself.
    static constexpr int32_t kMenuScreenId = 100;
    static constexpr int32_t kRouteScreenId = 300;
    static constexpr int32_t kLanguageScreenId = 216;
    static constexpr int32_t kResourceSyncHandlerId = 216;
    // The route-planning mode in which the route session's screens stay shut.
    static constexpr int32_t kPlanningModeLocked = 1;
    // The route session's traffic view, the screen slot 57 asks it for.
    static constexpr int32_t kTrafficViewId = 800;
    // Content states in which the server-driven screens' resources are in place.
    static constexpr int32_t kContentLoaded = 3;
    static constexpr int32_t kContentUpdated = 4;
    // The top byte of a road-name clip's sound id.
    static constexpr uint32_t kRoadNameClipTag = 1;
    // Test-drive speed factor bounds.
    static constexpr int32_t kMaxDriveFactor = 3200;
    static constexpr int32_t kMinDriveFactor = 25;
    // A text or sound pack larger than this is not read.
    static constexpr int32_t kMaxPackBytes = 16 * 1024 * 1024;
    // The language of the text pack that the installation itself lays.
    static constexpr const char* kInstalledTextLanguage = "en";
    // The dialog screens of the registry: messages and progress, confirmation, choice.
    static constexpr int32_t kProgressScreenId = 2;
    static constexpr int32_t kConfirmScreenId = 3;
    static constexpr int32_t kChoiceScreenId = 4;
    // Message kinds and how long they show.
    static constexpr int32_t kMessageError = 0;
    static constexpr int32_t kErrorMs = 7000;
    static constexpr int32_t kMessageNote = 3;
    static constexpr int32_t kNoteMs = 5000;
    // The route question and its two buttons.
    static constexpr int32_t kTextRouteQuestion = 65;
    static constexpr int32_t kTextAccept = 372;
    static constexpr int32_t kTextDecline = 373;
    // Confirmation states: idle, and the route question asked.
    static constexpr int32_t kConfirmIdle = 0;
    static constexpr int32_t kConfirmAsking = 1;
    // Address-book states: 1 asks first, 2 while a deferred opening waits, 3 opens with a note.
    static constexpr int32_t kBookAsk = 1;
    static constexpr int32_t kBookWaiting = 2;
    static constexpr int32_t kBookNote = 3;
    // Content state while a content load runs.
    static constexpr int32_t kContentLoading = 2;
    // Route-planning modes: 0 and 1 route planning, 2 guidance, 3 may become 1.
    static constexpr int32_t kPlanningGuidance = 2;
    static constexpr int32_t kPlanningMayLock = 3;
    // A position fix older than this many seconds does not count for a route or a status.
    static constexpr int32_t kFixMaxAgeSeconds = 15;
    // On this device platform a right-to-left second language shows the opening bracket of the
    // position line mirrored already, so the line is built with the closing one.
    static constexpr const char* kMirroredBracketPlatform = "Samsung_770";
    // Where diagnostic logs are uploaded.
    static constexpr const char* kLogServerUrl = "http://127.0.0.1:8080/logger/log/";

    // Keeps the device services; nothing is built before init.
    explicit NavigatorCoreImpl(
        DeviceServices& device, ComponentFactories factories = ComponentFactories::program(),
        ResourceBundle::Makers bundleMakers = ResourceBundle::Makers::program());
    ~NavigatorCoreImpl() override;

    NavigatorCoreImpl(const NavigatorCoreImpl&) = delete;
    NavigatorCoreImpl& operator=(const NavigatorCoreImpl&) = delete;

    SysCanvas* getCanvas() override;
    DeviceServices& getDeviceServices() override;
    void init(SysServices& services, int32_t width, int32_t height) override;
    void startListeners() override;
    void start(int32_t value) override;
    void exitApplication(bool ask) override;
    void quit(int32_t first, int32_t second) override;
    int32_t reservedZero() override;
    int32_t reservedOne() override;
    bool isCurrentScreen(const UiComponent* screen) override;
    bool isExiting() const override;
    int32_t currentScreenId() override;
    int32_t previousScreenId() override;
    void forwardToStack(int32_t forward) override;
    void popScreens(int32_t n) override;
    bool goBack(int32_t n) override;
    void showScreenById(int32_t id) override;
    bool unwindToScreen(int32_t id) override;
    bool returnToScreen(int32_t id) override;
    void setSessionRef(SharedRef<Location> place) override;
    void onNavigationRequest(const NavigationRequestListener::Fields& fields) override;
    void resetScreens(bool withRoute, bool pushOnly) override;
    void showScreenIfNotCurrent(UiComponent* screen) override;
    HandlerBase* createHandler(int32_t id) override;
    UiComponent* createComponent(int32_t id, HandlerBase* handler) override;
    UiComponent* getComponent(int32_t id, int32_t value) override;
    UiComponent* createComponentOnce(int32_t id) override;
    void showScreen(UiComponent* screen) override;
    void showComponent(int32_t id, HandlerBase* handler) override;
    // showComponent for a screen the program may not have: one it cannot build (no class for
    // the id, or its configuration item clear) is refused with a log line naming it and, with
    // tell, the content-unavailable message for the user. True when the screen was shown.
    bool showComponentOrRefuse(int32_t id, HandlerBase* handler, bool tell);
    void openScreen(int32_t id, int32_t value) override;
    void pushScreen(UiComponent* screen) override;
    void pushComponent(int32_t id) override;
    void openSettingsActions(bool unlock, int32_t value) override;
    void showScreenConfirmed(int32_t id) override;
    void beginRoutePlanningConfirmed(int32_t mode, int32_t value) override;
    void createHandlerWithValue(uint8_t flag) override;
    void showProgressDefault(const StringList& texts, int32_t kind, int32_t durationMs) override;
    void showProgress(const String& title, const StringList& texts, int32_t kind,
                      int32_t durationMs) override;
    void showMessage(const String& text, int32_t kind, int32_t durationMs) override;
    void showMessageWithTitle(const String& title, const String& text, int32_t kind,
                              int32_t durationMs) override;
    void showConfirm(ProgressCancelListener* listener, const String& text, int32_t flags) override;
    void showConfirmDefault(ProgressCancelListener* listener, const String& text) override;
    void setDialogText(const String& text) override;
    bool dismissDialog(bool showNext) override;
    bool dismissProgress(bool showNext) override;
    void showTopScreen() override;
    void showTopIfCurrent(int32_t id) override;
    void openSettingsActionsDefault(int32_t value) override;
    void clearStatusText() override;
    void openPositionInfo(int32_t value) override;
    void goHomeConfirmed(int32_t value) override;
    void navigateTo(const SharedRef<Location>& place) override;
    void showPlaceResult(const SharedRef<Location>& place, const String& name,
                         const SharedRef<Image>& icon, const String& phone,
                         const String& description, PlaceRequester* listener) override;
    void showPlaceResults(const SharedRef<Location>& place, PlaceRequester* listener) override;
    void openAddressBook(PlaceRequester* requester) override;
    void openInbox(PlaceRequester* requester) override;
    void showNavigationView(int32_t first, int32_t second) override;
    bool chooseConnection() override;
    void openDeveloperSettings() override;
    void addToAddressBook(const SharedRef<Location>& place, int32_t returnScreenId,
                          const String& name, const String& description,
                          const String& phone) override;
    void editAddressBookEntry(const SharedRef<Location>& place, int32_t callerScreenId) override;
    void describeAvoidances(String& out) override;
    void addRouteOptions(std::vector<RouteOption>& options) override;
    void addRouteParams(std::vector<RouteParam>& params) override;
    void addRouteOption(std::vector<RouteOption>& options, int32_t id, int32_t value,
                        bool flag) override;
    void addRouteParam(std::vector<RouteParam>& params, int32_t id, const String& text) override;
    void showChoice(const String& text, DialogListener* listener, int32_t count,
                    int32_t firstTextId, int32_t secondTextId, int32_t flag, Font* font) override;
    void setRouteTitle(const String& title) override;
    void createNetworkManager() override;
    void releaseHelper(int32_t first, int32_t second) override;
    int32_t saveSettings(int32_t budgetMs) override;
    [[nodiscard]] int32_t playPrompt(const std::vector<int32_t>& clipIds) override;
    int32_t playSound(int32_t index) override;
    void forwardToCurrentScreen(int32_t first, int32_t second) override;
    bool getCurrentFix(int32_t maxAgeSeconds, bool showStatus, int32_t minFixCount) override;
    bool getCurrentFixQuiet(int32_t maxAgeSeconds, bool showStatus) override;
    void beginRoutePlanning(int32_t mode, int32_t value) override;
    void openAddressSearch(PlaceRequester* requester) override;
    void openCdeckMain(PlaceRequester* listener) override;
    void openMessageLocation(const InboxMessage& message) override;
    void searchFromRecord(const InboxMessage& message) override;
    void navigateToContact(int32_t value) override;
    void openAddressSearchWith(const AddressFields& fields, const String& description) override;
    void navigateToAddress(const String& state, const String& country, const String& city,
                           const String& street, const String& houseNumber, const String& zipCode,
                           const String& description) override;
    HandlerBase* startSearch(HandlerBase* search, PlaceRequester* resultSet,
                             int32_t value) override;
    void setStatusText(const String& text) override;
    void sendLocationSms(const SharedRef<Location>& place, const String& title,
                         const String& text) override;
    void changeTestDriveSpeed(bool faster) override;
    void closeSplashScreen() override;
    void configureLogger() override;
    void showTextHistory(int32_t kind, int32_t value, const String& text,
                         TextHistoryListener* listener) override;
    void storeTextHistory(int32_t kind, const String& text) override;
    void saveTextHistory(int32_t first, int32_t second) override;
    void positionStateText(String& out) override;
    void positionStateLine(String& out, const Location& place, bool singleLine) override;
    void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) override;
    void getImageDefault(SharedRef<Image>& out, int32_t imageId) override;
    void fillImageList1(std::vector<SharedRef<Image>>& list, int32_t value) override;
    void fillImageList2(std::vector<SharedRef<Image>>& list, int32_t value) override;
    void fillImageList3(std::vector<SharedRef<Image>>& list, int32_t value) override;
    void fillImageList4(std::vector<SharedRef<Image>>& list, int32_t value) override;
    void fillImageList5(std::vector<SharedRef<Image>>& list, int32_t value) override;
    void fillImageList6(std::vector<SharedRef<Image>>& list, int32_t value) override;
    void setSessionFlag(bool flag, int32_t value) override;
    int32_t getSegmentClipDuration(int32_t soundId) override;
    void getSegmentClip(int32_t soundId, const uint8_t*& data, int32_t& length) override;
    UiComponent* findComponentType(const String& name, HandlerBase* controller, bool keep) override;
    bool hasNamedScreen(const String& name) override;
    bool registerNamedScreen(const String& name, UiComponent* screen) override;
    std::unique_ptr<ByteStream> openCdeckStream(const String& name) override;
    void getCdeckImage(SharedRef<Image>& out, const String& name) override;
    void openCdeckPage(PlaceRequester* listener) override;
    HandlerBase* openCdeckContent(PlaceRequester* listener, const String& name,
                                  const String& reference) override;
    void showCdeckText(const String& text, int32_t first, int32_t second) override;
    void stampMainLoopTime() override;
    void showSplashScreen() override;
    void setLanguage(const String& code) override;
    void syncLanguagePack(const String& code, bool force) override;
    void setDialogState(int32_t state) override;
    int32_t getDialogState() override;
    void routeLogName(SharedRef<Location> origin, SharedRef<Location> destination) override;
    void planRoute(SharedRef<Location> origin, SharedRef<Location> destination) override;
    void resetRoutePlan(int32_t value) override;
    const TextTable& textTable() const override;
    TextFormatter& textFormatter() override;
    const UiConfig& uiConfig() const override;
    const CustomizationDefaults& configuration() const override;
    Settings& settings() override;
    SessionConfig& sessionConfig() override;
    MainLoop* mainLoop() override;
    Scheduler& scheduler() override;
    SysServices& sysServices() override;
    Log& log() override;
    RichLocationContext& richLocationContext() override { return *this; }
    PlacesContext& placesContext() override { return placesContext_; }

    // Filled by the core's own server requests.
    void saveAudit(int32_t kind) override;
    // In guidance the route audit is saved and the route session stops the drive; in route
    // planning the plan is reset. Both route-activity words become 0.
    void endRoute(int32_t flag) override;
    // Why there is no usable fix (texts 78-80), as a note.
    void showStatusText() override;
    // The route audit: only while guidance starts or runs (main loop state 4 or more), counter
    // 1 takes the requests the queue started, 2 the routes received, 4 the seconds since the
    // guidance start.
    bool fillRouteAudit() override;
    bool fillSessionAudit() override;
    void auditReset() override;
    void auditCount101() override { countSessionAudit(101); }
    void auditCount104() override { countSessionAudit(104); }
    void auditSetResourceTexts(const String& first, const String& second) override;
    // The record goes as a copy, so that the fresh record that replaces it does not change the
    // message while it waits in the queue.
    void submitAudit() override;
    void sendStoredAudit(int32_t kind) override;
    void sendIdentityRequest(LocationReplyListener* listener, int32_t priority,
                             bool reportErrors) override;
    void sendPointRequest(LocationReplyListener* listener, int32_t latitude,
                          int32_t longitude) override;
    void cancelCurrentRequest() override;
    void cancelPointRequest() override;
    void cancelRequestsOf(LocationReplyListener* listener) override;
    String gpsSetting() override;
    void storeGpsSetting(const String& setting) override;
    // The listener of the core's own requests; null before init.
    ServerReplyListener* serverReplies() const { return replies_.get(); }
    void auditCount3() override { countAudit(3); }
    void auditCount5() override { countAudit(5); }
    void auditCount7() override { countAudit(7); }
    void auditSetFlag8(bool flag) override;
    void auditCount9() override { countAudit(9); }
    void auditCount10() override { countAudit(10); }
    void auditCount11() override { countAudit(11); }
    void auditCount12() override { countAudit(12); }
    void auditCount13() override { countAudit(13); }
    void auditCount103() override;
    // The image lookups by kind: the general handler looks them up; empty without it.
    void getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) override;
    void getSpecialImage(SharedRef<Image>& out, int32_t id) override;
    void getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) override;
    void getNextManeuverImage(SharedRef<Image>& out, int32_t kind) override;
    void getTrafficImage(SharedRef<Image>& out, int32_t kind) override;
    void getGpsStatusImage(SharedRef<Image>& out) override;
    // The sender of the requests a user starts: each goes out after the server session step.
    RequestSender* requestSender() const override;

    // Actions. runConfirmed runs the action at once unless a route of the current
    // route-planning mode is active; then it keeps the action (a newer one replaces and frees
    // an older) and asks the route question. In a mode other than 0, 1 or 2 the action is
    // freed without running.
    void runConfirmed(std::unique_ptr<CoreAction> action);
    // While the confirmation dialog (screen 3) is open, the action waits as the pending
    // successor (replacing and freeing an older one) and the dialog's listener is told to
    // close; releaseHelper runs it then. Otherwise runConfirmed.
    void startAction(std::unique_ptr<CoreAction> action);
    // Frees the pending successor without running it.
    void dropPendingSuccessor();
    bool hasPendingSuccessor() const { return pendingSuccessor_ != nullptr; }
    bool hasPendingAction() const { return pendingAction_ != nullptr; }
    int32_t confirmState() const { return confirmState_; }
    // The core's answer to the route question, and what the core's wait dialogs tell when the
    // user leaves them.
    DialogListener& choiceListener() { return choiceListener_; }
    ProgressCancelListener& waitListener() { return waitListener_; }

    // A content load ended in state; a page that waited for it opens now (3 or 4) or reports
    // that the content is unavailable and keeps waiting.
    void onContentResult(int32_t state);
    PlaceRequester* pendingContentItem() const { return pendingContentItem_; }

    // RouteChoices: the route request's options and parameters from the settings.
    void addRouteOptions(std::vector<RouteOption>& options) const override;
    void addRouteParams(std::vector<RouteParam>& params) const override;

    // Start-up steps that the operation table does not name.
    // Loads the text pack of code (the session's UI language when empty) into a new table,
    // with the installation's English texts standing in for the ids it lacks; when that pack
    // is missing or unreadable, the English pack instead (textsStoodIn then says so).
    void loadTexts(const String& code);
    void loadSounds();
    // Whether the stored client version or build differs from this build's; when it does,
    // both are rewritten and the settings saved. The answer becomes the version-changed flag.
    bool checkVersion();
    void chooseStartLanguage();

    // NetworOwner.
    NetworkServices& network() override;
    TimeServices& time() override;
    const NetConfigReader& netConfig() const override { return *this; }
    void provisionConnection() override;
    // NetConfigReader.
    String configText(int32_t item) const override;
    bool configFlag(int32_t item) const override;
    int32_t settingValue(int32_t tag) const override;
    int32_t clientByte() const override;
    int32_t baseSize() const override;
    bool mapDetail() const override { return false; }
    // NavSessionSettings.
    bool alternativeRoutesEnabled() const override;
    GpsFix lastKnownPosition() const override;
    // SegmentClipSource.
    std::span<const uint8_t> getSegmentClip(int32_t soundId) override;
    // LocationContext.
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override;
    const CoordinateFormatter* coordinateFormatter() const override;
    // XmlParserOwner.
    void showCdeckText(const String& text) override;

    // What tests and the platform layer read.
    const DeviceInfo& deviceInfo() const { return deviceInfo_; }
    bool versionChanged() const { return versionChanged_; }
    // Whether the English texts stand in for the language's pack, which was missing or
    // unreadable at the last load.
    bool textsStoodIn() const { return textsStoodIn_; }
    int32_t routePlanningMode() const { return routePlanningMode_; }
    void setRoutePlanningMode(int32_t mode) { routePlanningMode_ = mode; }
    int32_t contentState() const { return contentState_; }
    void setContentState(int32_t state) { contentState_ = state; }
    UiComponent* startScreen() const { return startScreen_.get(); }
    ComponentRegistry* registry() const { return registry_.get(); }
    ScreenStack* screenStack() const { return stack_.get(); }
    NavSession* navSession() const override { return navSession_.get(); }
    // The branded logos, which the general handler's special pictures show.
    BrandedPoiImages* brandedPoiImages() const { return brandedPoi_.get(); }
    // The category tree of the resource bundle; null before the bundle is made. A pack that did
    // not load leaves the tree without categories.
    PoiCategories* poiCategories() const;
    // The same reader, writable: the route session stores what the server and the driver change.
    CoreNavigationSettings* writableNavigationSettings() const { return navSettings_.get(); }
    NetworManager* networManager() const override { return networManager_.get(); }
    SoundTable* soundTable() const override { return soundTable_.get(); }
    SegmentClipSource* segmentClipSource() override { return this; }
    SoundPlayer* mediaPlayer() const override { return mediaPlayer_.get(); }
    ResourceBundle* resourceBundle() const { return resourceBundle_.get(); }
    AuditRecord* auditRecord() const { return audit_.get(); }
    Logger* logger() const { return logger_.get(); }
    const NavigationSettings& navigationSettings() const;
    const GpsFix& currentFix() const { return fix_; }
    TimerListener& startupListener() { return startup_; }
    MessageListener& messageListener() { return messages_; }

private:
    // Adds 1 to route audit counter n (session counter n) when the core has a record.
    void countAudit(int32_t n);
    void countSessionAudit(int32_t n);

    // The start-up timers' listener.
    class StartupListener final : public TimerListener {
    public:
        explicit StartupListener(NavigatorCoreImpl& core) : core_(core) {}
        int32_t onTimer(int32_t timerId) override;

    private:
        NavigatorCoreImpl& core_;
    };
    // Hears the end of a language-pack synchronisation.
    class SyncListener final : public MessageListener {
    public:
        explicit SyncListener(NavigatorCoreImpl& core) : core_(core) {}
        void onSyncResult(int32_t status) override;

    private:
        NavigatorCoreImpl& core_;
    };

    // What the main loop plays through: the media player once the second phase made it, and
    // silence before.
    class PlayerLink final : public SoundPlayer {
    public:
        explicit PlayerLink(NavigatorCoreImpl& core) : core_(core) {}
        bool isIdle() const override;
        void setMuted(bool muted) override;
        [[nodiscard]] bool play(std::span<const int32_t> ids) override;
        bool isMuted() const override;

    private:
        NavigatorCoreImpl& core_;
    };

    // Hears the answer of the route question.
    class ChoiceListener final : public DialogListener {
    public:
        explicit ChoiceListener(NavigatorCoreImpl& core) : core_(core) {}
        void onAnswer(int32_t first, int32_t second) override;
        void onClose() override;

    private:
        NavigatorCoreImpl& core_;
    };
    // Told when the user leaves one of the core's wait dialogs.
    class WaitListener final : public ProgressCancelListener {
    public:
        explicit WaitListener(NavigatorCoreImpl& core) : core_(core) {}
        void onCancel(int32_t value) override;

    private:
        NavigatorCoreImpl& core_;
    };

    void onRouteAnswer(int32_t first, int32_t second);
    void onRouteDeclined();
    void onWaitLeft();
    CommonScreenHandler* commonHandler() const;
    RouteGuidanceControl* routeGuidance() const;
    // The text of id in the current language.
    String textOf(int32_t id) const;
    int32_t onStartupEvent(int32_t timerId);
    void onSyncResult(int32_t status);
    // The route session's screen lookups and the screen resources; null when not in the program.
    RouteScreenLookup* routeScreens() const;
    CdeckResourceSource* cdeckResources() const;
    // The screen of a route-session id (404, 405, 499, 503, 504 and, for lookups, 800).
    static bool isRouteSessionScreen(int32_t id, bool lookup);
    // Reads a whole pack; false (and bytes empty) unless every byte arrived.
    bool readPack(const String& path, std::vector<uint8_t>& bytes);
    // The text pack of a language, "res/text_<code>.bin".
    static String textPackPath(const String& language);
    // The language's pack in a new table; null when it is missing, unreadable or holds no text.
    std::unique_ptr<TextTable> readTexts(const String& language);
    String withAppName(int32_t textId) const;

    DeviceServices& device_;
    SysServices* services_ = nullptr;
    ComponentFactories factories_;
    ResourceBundle::Makers bundleMakers_;
    DeviceInfo deviceInfo_;
    std::unique_ptr<TextDirection> textDirection_;
    std::unique_ptr<SessionConfig> session_;
    std::unique_ptr<BrandedPoiImages> brandedPoi_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<Settings> settings_;
    std::unique_ptr<CanvasWidgets> canvasWidgets_;
    std::unique_ptr<SysCanvas> canvas_;
    std::unique_ptr<TextTable> texts_;
    std::unique_ptr<CoreUiConfig> uiConfig_;
    std::unique_ptr<TextFormatter> formatter_;
    std::unique_ptr<Logger> logger_;
    std::unique_ptr<NavSession> navSession_;
    std::unique_ptr<ResourceBundle> resourceBundle_;
    std::unique_ptr<NetworManager> networManager_;
    std::unique_ptr<SoundTable> soundTable_;
    std::unique_ptr<SoundPlayer> mediaPlayer_;
    std::unique_ptr<CustomizationDefaults> config_;
    StartupListener startup_{*this};
    SyncListener messages_{*this};
    bool exiting_ = false;
    std::unique_ptr<ComponentRegistry> registry_;
    std::unique_ptr<CoreNavigationSettings> navSettings_;
    CorePlacesContext placesContext_{*this};
    PlayerLink playerLink_{*this};
    // What the main loop's renderer works over; outlives the main loop.
    std::unique_ptr<CoreRendererServices> rendererServices_;
    std::unique_ptr<MainLoop> mainLoop_;
    GpsFix fix_;
    int32_t routePlanningMode_ = 2;
    bool versionChanged_ = false;
    bool textsStoodIn_ = false;
    int32_t contentState_ = 3;
    int8_t dialogState_ = 0;
    PlaceRequester* keptBookRequester_ = nullptr;
    int32_t confirmState_ = kConfirmIdle;
    std::unique_ptr<CoreAction> pendingAction_;
    std::unique_ptr<CoreAction> pendingSuccessor_;
    PlaceRequester* pendingContentItem_ = nullptr;
    ChoiceListener choiceListener_{*this};
    WaitListener waitListener_{*this};
    std::unique_ptr<ScreenStack> stack_;
    std::unique_ptr<ImageCache> imageCache_;
    int32_t clipList_[1] = {0};
    // Scratch of the road-name clip lookups; the clips point into the route data.
    SegmentShape clipShape_;
    std::unique_ptr<UiComponent> startScreen_;
    std::unique_ptr<Timer> splashTimer_;
    std::unique_ptr<Timer> languageTimer_;
    std::unique_ptr<AuditRecord> audit_;
    std::unique_ptr<CoreRequestSender> requestSender_;
    std::unique_ptr<ServerReplyListener> replies_;
    bool listenersStarted_ = false;
};

}  // namespace kelvor
