// A NavigatorCore for the tests of screens, widgets and handlers: it records every operation
// called on it, with its arguments, in order (compared as text), answers from values the test
// sets (screens, handlers and images by id, the fix, the dialog state, ...), keeps a list of
// shown screens so that the back-stack operations agree with each other, and holds what the
// real core holds for everyone: a text table made from a small TSV, the configuration
// (CustomizationDefaults with its built-in values, and FakeUiConfig for the toolkit), the user
// settings, the session configuration, a scheduler on the clock of its FakeSysServices, those
// services and FakeDeviceServices, the real text formatter over them and a recording log.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/CustomizationDefaults.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/RichLocationContext.h"
#include "foundation/Scheduler.h"
#include "foundation/SharedRef.h"
#include "foundation/TextTable.h"
#include "platform/Image.h"
#include "platform/SoundPlayer.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/FakeUiConfig.h"
#include "tests/support/RecordingLog.h"
#include "tests/support/ui/FakePlacesContext.h"
#include "tests/support/ui/RecordingAppActions.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

class CommonScreenHandler;

class FakeCore : public NavigatorCore {
public:
    // The texts every FakeCore starts with (ids 0..3: "OK", "Back", "Menu", "Select").
    static const std::string_view kDefaultTexts;

    FakeCore();
    ~FakeCore() override;

    FakeCore(const FakeCore&) = delete;
    FakeCore& operator=(const FakeCore&) = delete;

    // Replaces the texts by those of a TSV ("<id><TAB><text>" lines, as the text packs' sources).
    // False (the texts unchanged) when the TSV does not build; error() tells why.
    [[nodiscard]] bool setTexts(std::string_view tsv);
    const std::string& error() const { return error_; }

    // The recorded calls as lines, each ended by a newline, such as
    // "openScreen(101,0)\nshowTextHistory(2,7,\"abc\",listener)\n". Screens and handlers
    // appear as their ids, texts quoted, other objects by their kind or null.
    std::string callText() const;
    // A text as it appears in a recorded call: quoted UTF-8, or null.
    static std::string quoted(const String& text);

    // Public so that tests set them; the services come first, as the scheduler and the
    // settings run on them, and the configuration before the settings and session.
    FakeSysServices services;
    FakeDeviceServices device;
    FakeUiConfig config;
    CustomizationDefaults customization;
    Settings userSettings{customization, services, services, &device};
    SessionConfig session{customization};
    // Recorded calls, one line each.
    std::vector<std::string> calls;
    // The shown screens, the current one last. The show, open, go-back, pop, unwind and
    // reset operations keep it; currentScreenId and previousScreenId read it.
    std::vector<UiComponent*> shown;

    // Answers.
    SysCanvas* canvas = nullptr;
    // False makes goBack fail and pop nothing.
    bool goBackAnswer = true;
    // Screens by id for every operation that builds or finds a screen by id.
    std::map<int32_t, UiComponent*> components;
    // Handlers by id for createHandler.
    std::map<int32_t, HandlerBase*> handlers;
    std::map<int32_t, SharedRef<Image>> images;
    // By lower-cased name.
    std::map<std::string, SharedRef<Image>> cdeckImages;
    // Server-driven screens kept by lower-cased name (registerNamedScreen adds to it).
    std::map<std::string, UiComponent*> namedScreens;
    // When set, findComponentType builds a screen for a name that is not kept: kept under the
    // name (and owned here) with keep set, else handed to the caller, who owns it.
    std::function<std::unique_ptr<UiComponent>(const String& name, HandlerBase* controller)>
        screenMaker;
    // When not null, openCdeckStream reads the named file of the services' files under this
    // folder (such as "res/cdeck/"); none otherwise.
    String cdeckFolder;
    // The listener of the last openCdeckMain, openCdeckPage or openCdeckContent; null before.
    PlaceRequester* contentListener = nullptr;
    bool exiting = false;
    bool currentFix = false;
    // What positionStateText answers.
    String positionState = String(u"");
    // What positionStateLine answers for every place; while null, the place's name or else its
    // display text, as the core describes a place that is not the position.
    String positionLine;
    bool connectionChosen = false;
    // What playSound answers, and playPrompt without a prompt player.
    int32_t soundAnswer = 1;
    int32_t saveSettingsMs = 0;
    int32_t dialogState = 0;
    // What describeAvoidances answers.
    String avoidances;
    MainLoop* loop = nullptr;
    // What navSession answers (none unless a test sets one).
    NavSession* navigation = nullptr;
    // playPrompt also hands the prompt to this player when set (the core's media player).
    SoundPlayer* promptPlayer = nullptr;
    // What networManager and requestSender answer.
    NetworManager* manager = nullptr;
    RequestSender* sender = nullptr;
    // What soundTable and segmentClipSource answer (none unless a test sets them).
    SoundTable* sounds = nullptr;
    SegmentClipSource* segmentClips = nullptr;
    // What getSegmentClipDuration answers.
    int32_t segmentClipMs = 0;
    uint8_t handlerFlag = 0;
    // What was logged through log().
    RecordingLog records;
    // What placesContext answers.
    FakePlacesContext placeData;
    // The listener of the last showTextHistory; null before.
    TextHistoryListener* historyListener = nullptr;
    // The menu's actions, recorded into calls.
    RecordingAppActions actions{calls};
    // The listeners of the last showConfirm and showChoice; null before.
    ProgressCancelListener* confirmListener = nullptr;
    DialogListener* choiceListener = nullptr;
    // The listener of the last identity or point request; null before.
    LocationReplyListener* locationListener = nullptr;
    // The listener of the last showPlaceResult or showPlaceResults; null before.
    PlaceRequester* placeListener = nullptr;

    SysCanvas* getCanvas() override;
    DeviceServices& getDeviceServices() override { return device; }
    void init(SysServices& services, int32_t width, int32_t height) override;
    void startListeners() override;
    void start(int32_t value) override;
    void exitApplication(bool ask) override;
    void quit(int32_t first, int32_t second) override;
    int32_t reservedZero() override { return 0; }
    int32_t reservedOne() override { return 1; }
    bool isCurrentScreen(const UiComponent* screen) override;
    bool isExiting() const override { return exiting; }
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
    int32_t playPrompt(const std::vector<int32_t>& clipIds) override;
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
    void saveAudit(int32_t kind) override;
    void endRoute(int32_t flag) override;
    void showStatusText() override;
    bool fillRouteAudit() override;
    void auditCount3() override { record("auditCount3", {}); }
    void auditCount5() override { record("auditCount5", {}); }
    void auditCount7() override { record("auditCount7", {}); }
    void auditSetFlag8(bool flag) override;
    void auditCount9() override { record("auditCount9", {}); }
    void auditCount10() override { record("auditCount10", {}); }
    void auditCount11() override { record("auditCount11", {}); }
    void auditCount12() override { record("auditCount12", {}); }
    void auditCount13() override { record("auditCount13", {}); }
    void auditCount103() override { record("auditCount103", {}); }
    NavSession* navSession() const override { return navigation; }
    // The image lookups by kind are recorded and answered by the general handler (handler -1)
    // when the test set one that is a CommonScreenHandler; empty otherwise.
    void getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) override;
    void getSpecialImage(SharedRef<Image>& out, int32_t id) override;
    void getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) override;
    void getNextManeuverImage(SharedRef<Image>& out, int32_t kind) override;
    void getTrafficImage(SharedRef<Image>& out, int32_t kind) override;
    void getGpsStatusImage(SharedRef<Image>& out) override;
    bool fillSessionAudit() override;
    void auditReset() override { record("auditReset", {}); }
    void auditCount101() override { record("auditCount101", {}); }
    void auditCount104() override { record("auditCount104", {}); }
    void auditSetResourceTexts(const String& first, const String& second) override;
    void submitAudit() override { record("submitAudit", {}); }
    void sendStoredAudit(int32_t kind) override;
    void sendIdentityRequest(LocationReplyListener* listener, int32_t priority,
                             bool reportErrors) override;
    void sendPointRequest(LocationReplyListener* listener, int32_t latitude,
                          int32_t longitude) override;
    void cancelCurrentRequest() override { record("cancelCurrentRequest", {}); }
    void cancelPointRequest() override { record("cancelPointRequest", {}); }
    void cancelRequestsOf(LocationReplyListener* listener) override {
        record("cancelRequestsOf", {listener != nullptr ? "listener" : "null"});
    }
    String gpsSetting() override { return userSettings.text(Settings::kTagGpsSetting); }
    void storeGpsSetting(const String& setting) override {
        record("storeGpsSetting", {quoted(setting)});
        userSettings.setText(Settings::kTagGpsSetting, setting);
    }

    const TextTable& textTable() const override { return texts_; }
    const UiConfig& uiConfig() const override { return config; }
    const CustomizationDefaults& configuration() const override { return customization; }
    Settings& settings() override { return userSettings; }
    SessionConfig& sessionConfig() override { return session; }
    MainLoop* mainLoop() override { return loop; }
    NetworManager* networManager() const override { return manager; }
    RequestSender* requestSender() const override { return sender; }
    SoundPlayer* mediaPlayer() const override { return promptPlayer; }
    Scheduler& scheduler() override { return scheduler_; }
    SysServices& sysServices() override { return services; }
    Log& log() override { return records; }
    SoundTable* soundTable() const override { return sounds; }
    SegmentClipSource* segmentClipSource() override { return segmentClips; }
    TextFormatter& textFormatter() override { return formatter_; }
    RichLocationContext& richLocationContext() override { return places_; }
    PlacesContext& placesContext() override { return placeData; }

private:
    // Places read from documents reach the core's texts, formatter and pictures through this.
    class PlaceContext final : public RichLocationContext {
    public:
        explicit PlaceContext(FakeCore& core) : core_(core) {}
        int32_t contextValue() const override { return 0; }
        const TextSource* textSource() const override { return &core_.texts_; }
        const CoordinateFormatter* coordinateFormatter() const override {
            return &core_.formatter_;
        }
        void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) override {
            core_.getImage(out, imageId, variant);
        }
        void getCdeckImage(SharedRef<Image>& out, const String& name) override {
            core_.getCdeckImage(out, name);
        }

    private:
        FakeCore& core_;
    };

    void record(const char* name, std::initializer_list<std::string> arguments);
    // The general handler the test set under id -1 when it is a CommonScreenHandler.
    CommonScreenHandler* commonHandler() const;
    // The screen the test set for id; null when none.
    UiComponent* component(int32_t id) const;
    // Pops the shown screens above the last one of id; false (nothing popped) when absent.
    bool unwindTo(int32_t id);

    Scheduler scheduler_;
    // The screens screenMaker made that are kept under a name, or were registered.
    std::vector<std::unique_ptr<UiComponent>> madeScreens_;
    // Made and handed to a caller, not yet registered.
    std::vector<const UiComponent*> handedOut_;
    TextTable texts_;
    TextFormatter formatter_;
    std::string error_;
    PlaceContext places_{*this};
};

}  // namespace kelvor
