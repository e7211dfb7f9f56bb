#include "core/NavigatorCoreImpl.h"

#include <typeinfo>
#include <utility>

#include "core/ComponentRegistry.h"
#include "core/CoreNavigationSettings.h"
#include "core/CoreUiConfig.h"
#include "core/CustomizationDefaults.h"
#include "core/LanguageTable.h"
#include "core/Logger.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/TextDirection.h"
#include "core/api/CdeckResourceSource.h"
#include "core/api/CommonScreenHandler.h"
#include "core/api/RouteScreenLookup.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "foundation/Timer.h"
#include "guidance/NameElement.h"
#include "guidance/NavSession.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "navigation/MainLoop.h"
#include "net/AuditData.h"
#include "net/AuditRecord.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "places/TextHistory.h"
#include "platform/DeviceServices.h"
#include "platform/SoundPlayer.h"
#include "platform/SysServices.h"
#include "position/TestDriveSource.h"
#include "ui/HandlerBase.h"
#include "ui/ScreenStack.h"
#include "ui/StandardCanvasWidgets.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"
#include "ui/images/BrandedPoiImages.h"
#include "ui/images/ImageCache.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

// Configuration items the core reads.
constexpr int32_t kItemLocationMessaging = 1;
constexpr int32_t kItemOnlineTraffic = 2;
constexpr int32_t kItemLanguageChoice = 12;
constexpr int32_t kItemUiLanguage = 22;
constexpr int32_t kItemLanguageList = 31;
constexpr int32_t kItemLanguageMode = 32;
constexpr int32_t kItemMainLoopStamp = 77;
constexpr int32_t kItemLanguageByNetwork = 78;

// Language-pack states of the settings.
constexpr int32_t kPackUnknown = 0;
constexpr int32_t kPackReady = 2;
constexpr int32_t kPackForced = 3;

// Texts.
constexpr int32_t kTextSyncFailed = 48;
constexpr int32_t kTextAskExit = 67;

// Server request and log settings.
constexpr int32_t kAttemptLimit = 2;
constexpr int32_t kHighPriorityTimeoutMs = 45000;
constexpr int32_t kLowPriorityTimeoutMs = 900000;
constexpr int32_t kLoggerPriority = 1;
constexpr int32_t kMessageStays = 4;
constexpr int32_t kNoTimeoutMs = 0x7fffffff;

// Audit counters.
constexpr int32_t kAuditUptimeSeconds = 100;
constexpr int32_t kAuditSessionEnd = 102;
constexpr int32_t kAuditUiLanguage = 1;

// Log outputs of the settings.
constexpr int32_t kLogOff = 0;
constexpr int32_t kLogConsole = 1;
constexpr int32_t kLogUpload = 2;
constexpr int32_t kLogFile = 3;

}  // namespace

NavigatorCoreImpl::NavigatorCoreImpl(DeviceServices& device, ComponentFactories factories,
                                     ResourceBundle::Makers bundleMakers)
    : device_(device),
      factories_(std::move(factories)),
      bundleMakers_(std::move(bundleMakers)),
      texts_(std::make_unique<TextTable>()),
      audit_(std::make_unique<AuditRecord>()) {}

NavigatorCoreImpl::~NavigatorCoreImpl() {
    if (navSession_ != nullptr && navSession_->state != 0) {
        endRoute(1);
        navSession_->state = 0;
    }
    if (stack_ != nullptr) {
        (void)stack_->unwindTo(kMenuScreenId, false);
        // The registry owns the screens the stack still holds: the stack lets go of every one
        // before the registry deletes them.
        while (!stack_->isEmpty()) {
            (void)stack_->popScreens(1);
        }
    }
    registry_.reset();
    if (imageCache_ != nullptr) {
        imageCache_->clearAll();
    }
    imageCache_.reset();
    navSession_.reset();
    networManager_.reset();
    mediaPlayer_.reset();
    soundTable_.reset();
    resourceBundle_.reset();
    startScreen_.reset();
    mainLoop_.reset();
    formatter_.reset();
    stack_.reset();
    canvas_.reset();
    canvasWidgets_.reset();
    uiConfig_.reset();
    settings_.reset();
    texts_.reset();
    textDirection_.reset();
    splashTimer_.reset();
    languageTimer_.reset();
    brandedPoi_.reset();
    audit_.reset();
    logger_.reset();
    session_.reset();
    scheduler_.reset();
    config_.reset();
}

// ---- Start-up ----

void NavigatorCoreImpl::init(SysServices& services, int32_t width, int32_t height) {
    services_ = &services;
    config_ = std::make_unique<CustomizationDefaults>();
    // A damaged customization file keeps the items that did apply, over the defaults.
    (void)config_->loadCustomization(services);
    settings_ = std::make_unique<Settings>(*config_, services, services, &device_);
    (void)settings_->load();

    deviceInfo_.displayDpi = device_.GetDisplayDpi();
    deviceInfo_.deviceCheck = device_.GetDeviceCheck() ? 1 : 0;
    deviceInfo_.infoWord = device_.GetDeviceInfoWord();
    deviceInfo_.infoByte = device_.GetDeviceInfoByte();
    deviceInfo_.deviceCode = device_.GetDeviceCode();
    deviceInfo_.landscape = width > height ? 1 : 0;
    deviceInfo_.filled = 1;

    textDirection_ = std::make_unique<TextDirection>();
    session_ = std::make_unique<SessionConfig>(*config_);
    if (config_->flag(kItemLanguageChoice)) {
        const LanguageTable languages;
        session_->setUiLanguage(settings_->text(Settings::kTagUiLanguage));
        session_->setUiLeftToRight(languages.isLeftToRight(session_->uiLanguage()));
        const String& voice = settings_->text(Settings::kTagVoiceLanguage);
        if (voice.length() > 0) {
            session_->setVoiceLanguage(voice);
        }
        if (session_->uiLanguage().equals("ar") || session_->uiLanguage().equals("u2")) {
            session_->setVoiceLanguage(String("he"));
        }
    }
    logger_ = std::make_unique<Logger>(services);
    configureLogger();
    session_->createFonts(services);
    int32_t microsPerByte = 0;
    int32_t fixedMicros = 0;
    (void)device_.GetClipTiming(microsPerByte, fixedMicros);
    session_->setClipTiming(microsPerByte, fixedMicros);
    imageCache_ = std::make_unique<ImageCache>();
    navSession_ = std::make_unique<NavSession>(services, *this, *this);
    scheduler_ = std::make_unique<Scheduler>(services);
    uiConfig_ = std::make_unique<CoreUiConfig>(deviceInfo_, *session_, *settings_);
    canvasWidgets_ = std::make_unique<StandardCanvasWidgets>();
    canvas_ = std::make_unique<SysCanvas>(*this, *canvasWidgets_);
    stack_ = std::make_unique<ScreenStack>(*this);
    imageCache_->setLoader(&services);
    loadTexts(String());
    scheduler_->addTask(*logger_, kLoggerPriority);
    textDirection_->set(session_->uiLeftToRight(), session_->secondLeftToRight(),
                        session_->reorderMode());
    formatter_ = std::make_unique<TextFormatter>(texts_.get(), *uiConfig_, services);
    registry_ = std::make_unique<ComponentRegistry>(*this, factories_);
    // The main loop keeps the sound table from here on: the second phase loads the pack into
    // this same table.
    soundTable_ =
        std::make_unique<SoundTable>(session_->numbersWhole() ? 1 : 0, logger_.get(),
                                     session_->clipMicrosPerByte(), session_->clipFixedMicros());
    navSettings_ = std::make_unique<CoreNavigationSettings>(*settings_, *config_, *session_);
    mainLoop_ = std::make_unique<MainLoop>(
        MainLoop::Parts{*this, *navSession_, *navSettings_, *soundTable_, &playerLink_,
                        session_->uiLanguage(), factories_.renderer});
    brandedPoi_ = std::make_unique<BrandedPoiImages>(services, *imageCache_, nullptr);
    canvas_->setup(width, height);
    registry_->createStartupObjects();
    (void)checkVersion();
    createNetworkManager();
    chooseStartLanguage();
}

bool NavigatorCoreImpl::checkVersion() {
    if (settings_->text(Settings::kTagLastVersion).equals(settings_->clientVersion()) &&
        settings_->text(Settings::kTagLastBuild).equals(settings_->buildText())) {
        versionChanged_ = false;
        return false;
    }
    versionChanged_ = true;
    settings_->setText(Settings::kTagLastVersion, settings_->clientVersion());
    settings_->setText(Settings::kTagLastBuild, settings_->buildText());
    settings_->markDirty();
    if (!settings_->save()) {
        logger_->warn("settings not saved after a version change");
    }
    return true;
}

void NavigatorCoreImpl::chooseStartLanguage() {
    const int32_t state = static_cast<int8_t>(settings_->value(Settings::kTagLanguagePack));
    if (!config_->flag(kItemLanguageChoice)) {
        if (versionChanged_) {
            syncLanguagePack(session_->uiLanguage(), false);
        } else {
            showSplashScreen();
        }
        return;
    }
    if (state != kPackUnknown && !versionChanged_ && state != kPackForced) {
        showSplashScreen();
        return;
    }
    if (config_->list(kItemLanguageList).size() <= 1) {
        syncLanguagePack(session_->uiLanguage(), false);
        return;
    }
    const bool force = state == kPackForced;
    const int32_t mode = config_->value(kItemLanguageMode);
    if (mode == 1) {
        syncLanguagePack(settings_->text(Settings::kTagUiLanguage), force);
    } else if (mode == 2 && settings_->languageFound()) {
        syncLanguagePack(settings_->text(Settings::kTagUiLanguage), force);
    } else if (config_->flag(kItemLanguageByNetwork)) {
        syncLanguagePack(settings_->isUkNetwork() ? String("enuk") : String("fr"), false);
    } else {
        languageTimer_ = scheduler_->addTimer(kLanguageTimerId, startup_, kLanguagePeriodMs);
    }
}

bool NavigatorCoreImpl::readPack(const String& path, std::vector<uint8_t>& bytes) {
    // Only a whole read counts: the bytes of a cut pack would be taken for texts or clips.
    if (services_->readWholeFile(path, kMaxPackBytes, bytes) != FileServices::ReadStatus::kOk) {
        bytes.clear();
        return false;
    }
    return true;
}

void NavigatorCoreImpl::loadTexts(const String& code) {
    const String language = code.length() == 0 ? session_->uiLanguage() : code;
    texts_ = std::make_unique<TextTable>(logger_.get());
    std::vector<uint8_t> bytes;
    String path("res/text_");
    path.append(language);
    path.append(".bin");
    if (readPack(path, bytes)) {
        // A malformed pack leaves the table empty, like a missing one.
        (void)texts_->load(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
}

void NavigatorCoreImpl::setLanguage(const String& code) {
    loadTexts(code);
    if (formatter_ != nullptr) {
        formatter_->setTextTable(texts_.get());
    }
}

void NavigatorCoreImpl::loadSounds() {
    if (soundTable_ == nullptr) {
        soundTable_ = std::make_unique<SoundTable>(session_->numbersWhole() ? 1 : 0, logger_.get(),
                                                   session_->clipMicrosPerByte(),
                                                   session_->clipFixedMicros());
    }
    std::vector<uint8_t> bytes;
    if (!readPack(String("res/sound.bin"), bytes)) {
        // No bytes: the table is emptied, as for a missing pack.
        (void)soundTable_->loadPack(nullptr, 0);
        return;
    }
    if (soundTable_->loadPack(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) {
        (void)soundTable_->loadClipSizes(services_);
    }
}

void NavigatorCoreImpl::configureLogger() {
    logger_->setLevelChecked(settings_->value(Settings::kTagLogLevel));
    if (services_->HasConsole()) {
        logger_->setModeConsole();
        return;
    }
    if (settings_->text(Settings::kTagUserName).length() == 0) {
        settings_->setText(Settings::kTagUserName, device_.ReadDeviceName());
    }
    String fileName = settings_->text(Settings::kTagUserName);
    fileName.append("_KelvorNav.log");
    switch (settings_->value(Settings::kTagLogOutput)) {
        case kLogConsole:
            logger_->setModeConsole();
            break;
        case kLogUpload:
            logger_->setModeUpload(String(kLogServerUrl), fileName, false);
            break;
        case kLogFile:
            logger_->setModeFile(fileName, false);
            break;
        case kLogOff:
        default:
            logger_->setModeOff();
            break;
    }
}

void NavigatorCoreImpl::createNetworkManager() {
    networManager_.reset();
    networManager_ = std::make_unique<NetworManager>(
        *this, settings_->text(Settings::kTagServerUrl), kAttemptLimit, kHighPriorityTimeoutMs,
        kLowPriorityTimeoutMs);
    scheduler_->addTask(*networManager_, NetworManager::kTaskPriority);
}

void NavigatorCoreImpl::syncLanguagePack(const String& code, bool force) {
    (void)code;
    (void)force;
    // The resource-sync handler (216) starts the synchronisation with messages_ once its
    // class is in the program; until then the registry has none to give.
    (void)createHandler(kResourceSyncHandlerId);
}

void NavigatorCoreImpl::SyncListener::onSyncResult(int32_t status) { core_.onSyncResult(status); }

void NavigatorCoreImpl::onSyncResult(int32_t status) {
    (void)dismissDialog(false);
    if (status == MessageListener::kPackCurrent || status == MessageListener::kPackUpdated) {
        settings_->setValue(Settings::kTagLanguagePack, kPackReady);
        settings_->markDirty();
        showSplashScreen();
        return;
    }
    createHandlerWithValue(1);
    showMessage(withAppName(kTextSyncFailed), kMessageStays, kNoTimeoutMs);
}

String NavigatorCoreImpl::withAppName(int32_t textId) const {
    return TextTable::replaceTagInString(texts_->getText(textId), "<app_name>",
                                         session_->applicationName());
}

void NavigatorCoreImpl::showSplashScreen() {
    if (registry_ != nullptr && registry_->factories().startScreen) {
        startScreen_ = registry_->factories().startScreen(*this);
    }
    if (startScreen_ != nullptr) {
        startScreen_->init();
        stack_->pushScreen(startScreen_.get());
    }
    splashTimer_ = scheduler_->addTimer(kSplashTimerId, startup_, kSplashPeriodMs);
}

void NavigatorCoreImpl::closeSplashScreen() {
    if (startScreen_ != nullptr && stack_ != nullptr) {
        // The stack must not keep a screen that is about to go.
        while (!stack_->isEmpty() && stack_->screenAt(stack_->count() - 1) == startScreen_.get()) {
            (void)stack_->popScreens(1);
        }
    }
    startScreen_.reset();
}

int32_t NavigatorCoreImpl::StartupListener::onTimer(int32_t timerId) {
    return core_.onStartupEvent(timerId);
}

int32_t NavigatorCoreImpl::onStartupEvent(int32_t timerId) {
    if (timerId == kLanguageTimerId) {
        openScreen(kLanguageScreenId, 0);
        languageTimer_.reset();
    } else {
        start(0);
        splashTimer_.reset();
    }
    return 0;
}

void NavigatorCoreImpl::start(int32_t value) {
    (void)value;  // goes to the server session start with its handler
    loadSounds();
    soundTable_->setLanguage(session_->uiLanguage());
    mediaPlayer_ = services_->GetMediaPlayer();
    if (mainLoop_ != nullptr) {
        mainLoop_->start();
    }
    // The canvas runs from its construction: it has no start of its own.
    resourceBundle_ = std::make_unique<ResourceBundle>(*this, bundleMakers_);
    (void)resourceBundle_->loadAll();
    registry_->createMainScreens();
    // The server session handler (212) and the address search (601) join here with their
    // classes.
}

void NavigatorCoreImpl::startListeners() {
    // Runs once: the post-session step may ask again.
    if (listenersStarted_) {
        return;
    }
    listenersStarted_ = true;
    if (config_->flag(kItemLocationMessaging)) {
        // Handler 700 starts its message listening once its class is in the program.
        (void)createHandler(700);
    }
    services_->StartContactRequestListener(*this);
}

void NavigatorCoreImpl::exitApplication(bool ask) {
    exiting_ = true;
    if (audit_ != nullptr) {
        audit_->setSessionText(kAuditUiLanguage, config_->text(kItemUiLanguage));
        const uint32_t started = navSession_ != nullptr ? navSession_->createdAt : 0;
        audit_->setSessionCounter(
            kAuditUptimeSeconds,
            static_cast<int32_t>((services_->GetUptimeMillis() - started) / 1000));
        audit_->setSessionCounter(kAuditSessionEnd, 0);
        if (!AuditData::save(*services_, audit_.get(), AuditData::kSaveSession)) {
            logger_->warn("session audit not saved");
        }
    }
    if (ask) {
        logger_->requestFlush();
        CommonScreenHandler* common = registry_->commonScreenHandler();
        if (common != nullptr) {
            common->askExit(withAppName(kTextAskExit));
        }
        return;
    }
    logger_->requestFlush();
    (void)logger_->step();
    quit(0, 0);
}

void NavigatorCoreImpl::quit(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    services_->ExitApplication();
}

// ---- The operations ----

SysCanvas* NavigatorCoreImpl::getCanvas() { return canvas_.get(); }
DeviceServices& NavigatorCoreImpl::getDeviceServices() { return device_; }
int32_t NavigatorCoreImpl::reservedZero() { return 0; }
int32_t NavigatorCoreImpl::reservedOne() { return 1; }

bool NavigatorCoreImpl::isCurrentScreen(const UiComponent* screen) {
    // Id and class together: two screens of the program share id 2001.
    const UiComponent* current = stack_ != nullptr ? stack_->currentScreen() : nullptr;
    return screen != nullptr && current != nullptr && screen->screenId() == current->screenId() &&
           typeid(*screen) == typeid(*current);
}

bool NavigatorCoreImpl::isExiting() const { return exiting_; }

int32_t NavigatorCoreImpl::currentScreenId() {
    return stack_ != nullptr ? stack_->currentScreenId() : kNoScreen;
}

int32_t NavigatorCoreImpl::previousScreenId() {
    return stack_ != nullptr ? stack_->topScreenId() : kNoScreen;
}

void NavigatorCoreImpl::forwardToStack(int32_t forward) { stack_->switchSibling(forward != 0); }
void NavigatorCoreImpl::popScreens(int32_t n) { (void)stack_->popScreens(n); }
bool NavigatorCoreImpl::goBack(int32_t n) { return stack_->goBack(n); }

void NavigatorCoreImpl::showScreenById(int32_t id) {
    if (stack_->unwindTo(id, true)) {
        return;
    }
    (void)stack_->unwindTo(kMenuScreenId, false);
    showScreen(registry_->getScreen(id, nullptr));
}

bool NavigatorCoreImpl::unwindToScreen(int32_t id) { return stack_->unwindTo(id, false); }
bool NavigatorCoreImpl::returnToScreen(int32_t id) { return stack_->unwindTo(id, true); }

void NavigatorCoreImpl::setSessionRef(SharedRef<Location> place) {
    navSession_->destination = std::move(place);
    resetScreens(true, false);
}

void NavigatorCoreImpl::onNavigationRequest(const NavigationRequestListener::Fields& fields) {
    (void)fields;
}

void NavigatorCoreImpl::resetScreens(bool withRoute, bool pushOnly) {
    while (!stack_->isEmpty()) {
        (void)stack_->popScreens(1);
    }
    UiComponent* menu = registry_->getScreen(kMenuScreenId, nullptr);
    if (withRoute) {
        pushScreen(menu);
        showScreen(getComponent(kRouteScreenId, 0));
    } else if (pushOnly) {
        pushScreen(menu);
    } else {
        showScreen(menu);
    }
}

void NavigatorCoreImpl::showScreenIfNotCurrent(UiComponent* screen) {
    if (screen != nullptr && !stack_->isCurrent(screen)) {
        stack_->pushScreen(screen);
    }
}

HandlerBase* NavigatorCoreImpl::createHandler(int32_t id) {
    return registry_ != nullptr ? registry_->getHandler(id) : nullptr;
}

UiComponent* NavigatorCoreImpl::createComponent(int32_t id, HandlerBase* handler) {
    return registry_ != nullptr ? registry_->getScreen(id, handler) : nullptr;
}

bool NavigatorCoreImpl::isRouteSessionScreen(int32_t id, bool lookup) {
    return id == 404 || id == 405 || id == 499 || id == 503 || id == 504 || (lookup && id == 800);
}

RouteScreenLookup* NavigatorCoreImpl::routeScreens() const {
    return registry_ != nullptr ? dynamic_cast<RouteScreenLookup*>(registry_->routeSession())
                                : nullptr;
}

CdeckResourceSource* NavigatorCoreImpl::cdeckResources() const {
    return resourceBundle_ != nullptr
               ? dynamic_cast<CdeckResourceSource*>(resourceBundle_->cdeckResources())
               : nullptr;
}

UiComponent* NavigatorCoreImpl::getComponent(int32_t id, int32_t value) {
    if (isRouteSessionScreen(id, true)) {
        // The route session's screens stay shut while route planning is locked.
        RouteScreenLookup* route = routeScreens();
        if (routePlanningMode_ == kPlanningModeLocked || route == nullptr) {
            return nullptr;
        }
        return route->lookupRouteScreen(id, value);
    }
    return createComponent(id, nullptr);
}

UiComponent* NavigatorCoreImpl::createComponentOnce(int32_t id) {
    return createComponent(id, nullptr);
}

void NavigatorCoreImpl::showScreen(UiComponent* screen) {
    if (screen != nullptr) {
        stack_->pushScreen(screen);
    }
}

void NavigatorCoreImpl::showComponent(int32_t id, HandlerBase* handler) {
    showScreen(createComponent(id, handler));
}

void NavigatorCoreImpl::openScreen(int32_t id, int32_t value) {
    if (isRouteSessionScreen(id, false)) {
        RouteScreenLookup* route = routeScreens();
        if (routePlanningMode_ != kPlanningModeLocked && route != nullptr) {
            route->showRouteScreen(id, value);
        }
        return;
    }
    showScreen(createComponent(id, nullptr));
}

void NavigatorCoreImpl::pushScreen(UiComponent* screen) {
    if (screen != nullptr) {
        stack_->push(screen);
    }
}

void NavigatorCoreImpl::pushComponent(int32_t id) { pushScreen(createComponent(id, nullptr)); }

void NavigatorCoreImpl::openSettingsActions(bool unlock, int32_t value) {
    (void)value;
    HandlerBase* handler = createHandler(5);
    if (unlock) {
        stack_->setLocked(false);
    }
    showComponent(5, handler);
}

void NavigatorCoreImpl::createHandlerWithValue(uint8_t flag) {
    CommonScreenHandler* common = registry_ != nullptr ? registry_->commonScreenHandler() : nullptr;
    if (common != nullptr) {
        common->setFlag(flag);
    }
}

void NavigatorCoreImpl::showTopScreen() {
    stack_->showTop(false);
    stack_->showTopIfNeeded();
}

void NavigatorCoreImpl::showTopIfCurrent(int32_t id) {
    if (currentScreenId() == id) {
        showTopScreen();
    }
}

void NavigatorCoreImpl::openSettingsActionsDefault(int32_t value) {
    openSettingsActions(false, value);
}

void NavigatorCoreImpl::openPositionInfo(int32_t value) { openScreen(101, value); }

void NavigatorCoreImpl::showNavigationView(int32_t first, int32_t second) {
    if (!config_->flag(kItemOnlineTraffic)) {
        return;
    }
    // With a first value the route session makes the traffic view (screen 800); without, the
    // navigation handler's update-time screen (801), which has no class in the program yet.
    if (first != 0) {
        showScreen(getComponent(kTrafficViewId, second));
    }
}

void NavigatorCoreImpl::openDeveloperSettings() {
    stack_->setLocked(false);
    showComponent(110, createHandler(kMenuScreenId));
}

void NavigatorCoreImpl::setRouteTitle(const String& title) {
    navSession_->routeTitle = title;
    if (currentScreenId() == kMenuScreenId) {
        showTopScreen();
    }
}

int32_t NavigatorCoreImpl::saveSettings(int32_t budgetMs) {
    const uint32_t started = services_->GetUptimeMillis();
    if (budgetMs >= 1 && !settings_->save()) {
        logger_->warn("settings not saved");
    }
    return static_cast<int32_t>(services_->GetUptimeMillis() - started);
}

void NavigatorCoreImpl::countAudit(int32_t n) {
    if (audit_ != nullptr) {
        audit_->incrementCounter(n);
    }
}

void NavigatorCoreImpl::auditSetFlag8(bool flag) {
    if (audit_ != nullptr) {
        audit_->setCounter(8, flag ? 1 : 0);
    }
}

void NavigatorCoreImpl::playPrompt(const std::vector<int32_t>& clipIds) {
    if (mediaPlayer_ != nullptr) {
        (void)mediaPlayer_->play(std::span<const int32_t>(clipIds.data(), clipIds.size()));
    }
}

int32_t NavigatorCoreImpl::playSound(int32_t index) {
    if (mediaPlayer_ == nullptr || soundTable_ == nullptr) {
        return 0;
    }
    clipList_[0] = soundTable_->clipAt(index);
    return mediaPlayer_->play(std::span<const int32_t>(clipList_, 1)) ? 1 : 0;
}

void NavigatorCoreImpl::forwardToCurrentScreen(int32_t first, int32_t second) {
    stack_->forwardToCurrent(first, second);
}

bool NavigatorCoreImpl::getCurrentFix(int32_t maxAgeSeconds, bool showStatus, int32_t minFixCount) {
    // Without any fix the session leaves the record alone: an earlier answer must not count.
    fix_.init();
    navSession_->currentFix(fix_, static_cast<uint32_t>(maxAgeSeconds), minFixCount);
    if (fix_.status == 1) {
        if (navSession_->startLocation.get() != nullptr) {
            navSession_->startLocation->latitude = fix_.latitude;
            navSession_->startLocation->longitude = fix_.longitude;
        }
        return true;
    }
    if (showStatus) {
        showStatusText();
    }
    return false;
}

bool NavigatorCoreImpl::getCurrentFixQuiet(int32_t maxAgeSeconds, bool showStatus) {
    return getCurrentFix(maxAgeSeconds, showStatus, 1);
}

void NavigatorCoreImpl::changeTestDriveSpeed(bool faster) {
    // The factor is the test drive's own: outside a test drive there is none to change.
    auto* drive = navSession_ != nullptr
                      ? dynamic_cast<TestDriveSource*>(navSession_->positionSource.get())
                      : nullptr;
    if (drive == nullptr) {
        return;
    }
    const int32_t factor = drive->speedFactor();
    int32_t next = faster ? factor * 2 : factor / 2;
    next = next > kMaxDriveFactor ? kMaxDriveFactor : next;
    next = next < kMinDriveFactor ? kMinDriveFactor : next;
    if (next != factor) {
        drive->setSpeedFactor(next);
    }
}

void NavigatorCoreImpl::getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) {
    (void)variant;
    out = imageCache_ != nullptr ? imageCache_->getImage(imageId, true) : SharedRef<Image>();
}

void NavigatorCoreImpl::getImageDefault(SharedRef<Image>& out, int32_t imageId) {
    getImage(out, imageId, 0);
}

// 98-103: no screen calls the image-list builders and the general handler has no image-list
// operation, so they stay declared and do nothing.
void NavigatorCoreImpl::fillImageList1(std::vector<SharedRef<Image>>&, int32_t) {}
void NavigatorCoreImpl::fillImageList2(std::vector<SharedRef<Image>>&, int32_t) {}
void NavigatorCoreImpl::fillImageList3(std::vector<SharedRef<Image>>&, int32_t) {}
void NavigatorCoreImpl::fillImageList4(std::vector<SharedRef<Image>>&, int32_t) {}
void NavigatorCoreImpl::fillImageList5(std::vector<SharedRef<Image>>&, int32_t) {}
void NavigatorCoreImpl::fillImageList6(std::vector<SharedRef<Image>>&, int32_t) {}

void NavigatorCoreImpl::setSessionFlag(bool flag, int32_t value) {
    if (flag) {
        navSession_->pendingFlag = 1;
        settings_->setSessionFlag(false);
        settings_->markDirty();
    }
    if (navSession_->positionSource != nullptr) {
        navSession_->positionSource->spareSetter(flag ? 1 : 0, value);
    }
}

int32_t NavigatorCoreImpl::getSegmentClipDuration(int32_t soundId) {
    const std::span<const uint8_t> clip = getSegmentClip(soundId);
    if (clip.empty()) {
        return 0;
    }
    const int64_t micros =
        static_cast<int64_t>(session_->clipFixedMicros()) +
        static_cast<int64_t>(session_->clipMicrosPerByte()) * static_cast<int64_t>(clip.size());
    return static_cast<int32_t>(micros / 1000);
}

void NavigatorCoreImpl::getSegmentClip(int32_t soundId, const uint8_t*& data, int32_t& length) {
    data = nullptr;
    length = 0;
    const std::span<const uint8_t> clip = getSegmentClip(soundId);
    if (clip.empty()) {
        return;
    }
    data = clip.data();
    length = static_cast<int32_t>(clip.size());
    if (audit_ != nullptr) {
        audit_->incrementCounter(6);
    }
}

std::span<const uint8_t> NavigatorCoreImpl::getSegmentClip(int32_t soundId) {
    // A road-name clip's id: top byte 1, element kind in bits 16-23, segment id below.
    const auto id = static_cast<uint32_t>(soundId);
    if ((id >> 24) != kRoadNameClipTag || navSession_ == nullptr || navSession_->route == nullptr) {
        return {};
    }
    const auto segment = static_cast<int32_t>(id & 0xffffu);
    const auto kind = static_cast<int32_t>((id >> 16) & 0xffu);
    if (navSession_->route->fillShapeAndNames(segment, clipShape_) != RouteData::kFound) {
        return {};
    }
    const NameElement* element = clipShape_.findElement(kind);
    return element != nullptr ? element->clip() : std::span<const uint8_t>();
}

UiComponent* NavigatorCoreImpl::findComponentType(const String& name, HandlerBase* controller,
                                                  bool keep) {
    return registry_->getNamedScreen(name, controller, keep);
}

bool NavigatorCoreImpl::hasNamedScreen(const String& name) { return registry_->hasNamed(name); }

bool NavigatorCoreImpl::registerNamedScreen(const String& name, UiComponent* screen) {
    return registry_->registerNamed(name, screen);
}

std::unique_ptr<ByteStream> NavigatorCoreImpl::openCdeckStream(const String& name) {
    // Documents are read only once the last content result said the resources are in place.
    if (contentState_ != kContentLoaded && contentState_ != kContentUpdated) {
        return nullptr;
    }
    CdeckResourceSource* cdeck = cdeckResources();
    return cdeck != nullptr ? cdeck->openStream(name) : nullptr;
}

void NavigatorCoreImpl::getCdeckImage(SharedRef<Image>& out, const String& name) {
    out = SharedRef<Image>();
    CdeckResourceSource* cdeck = cdeckResources();
    if (cdeck != nullptr) {
        cdeck->getImage(out, name.toLowerCase());
    }
}

void NavigatorCoreImpl::showCdeckText(const String& text, int32_t first, int32_t second) {
    (void)text;
    (void)first;
    (void)second;
}

void NavigatorCoreImpl::showCdeckText(const String& text) { showCdeckText(text, 0, 0); }

void NavigatorCoreImpl::stampMainLoopTime() {
    // Item 77 is the idle time after which the main loop closes the network session.
    if (config_->flag(kItemMainLoopStamp) && mainLoop_ != nullptr) {
        mainLoop_->stampTime(0, 0);
    }
}

void NavigatorCoreImpl::setDialogState(int32_t state) { dialogState_ = state; }
int32_t NavigatorCoreImpl::getDialogState() { return dialogState_; }

// ---- The slots of handlers that join later: nothing, none, false or 0 ----

void NavigatorCoreImpl::showPlaceResult(const SharedRef<Location>&, const String&, const String&,
                                        const String&, const String&) {}
void NavigatorCoreImpl::showPlaceResults(const SharedRef<Location>&, int32_t) {}
void NavigatorCoreImpl::openInbox(int32_t) {}

void NavigatorCoreImpl::addToAddressBook(const SharedRef<Location>&, int32_t, const String&,
                                         const String&, const String&) {}
void NavigatorCoreImpl::editAddressBookEntry(const SharedRef<Location>&, int32_t) {}
void NavigatorCoreImpl::openAddressSearch(int32_t) {}
void NavigatorCoreImpl::searchFromRecord(const InboxMessage&) {}
void NavigatorCoreImpl::navigateToContact(int32_t) {}
void NavigatorCoreImpl::openAddressSearchWith(const AddressFields&, const String&) {}
void NavigatorCoreImpl::startSearch(HandlerBase*, int32_t, int32_t) {}
void NavigatorCoreImpl::sendLocationSms(const SharedRef<Location>&, const String&, const String&) {}

// ---- The text input history (handler 900) ----

namespace {

// Handler 900; null when the table has no text history.
TextHistory* textHistoryOf(NavigatorCore& core) {
    return dynamic_cast<TextHistory*>(core.createHandler(TextHistory::kHandlerId));
}

}  // namespace

void NavigatorCoreImpl::showTextHistory(int32_t kind, int32_t value, const String& text,
                                        TextHistoryListener* listener) {
    if (TextHistory* history = textHistoryOf(*this)) {
        history->show(kind, value, text, listener);
    }
}

void NavigatorCoreImpl::storeTextHistory(int32_t kind, const String& text) {
    if (TextHistory* history = textHistoryOf(*this)) {
        history->store(kind, text);
    }
}

void NavigatorCoreImpl::saveTextHistory(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    if (TextHistory* history = textHistoryOf(*this)) {
        // A list that was not written stays pending and goes with the next save.
        (void)history->save();
    }
}

// ---- The slots of the dialog and route work, filled there ----

void NavigatorCoreImpl::showScreenConfirmed(int32_t) {}
void NavigatorCoreImpl::beginRoutePlanningConfirmed(int32_t, int32_t) {}
void NavigatorCoreImpl::showProgressDefault(const StringList&, int32_t, int32_t) {}
void NavigatorCoreImpl::showProgress(const String&, const StringList&, int32_t, int32_t) {}
void NavigatorCoreImpl::showMessage(const String&, int32_t, int32_t) {}
void NavigatorCoreImpl::showMessageWithTitle(const String&, const String&, int32_t, int32_t) {}
void NavigatorCoreImpl::showConfirm(ProgressCancelListener*, const String&, int32_t) {}
void NavigatorCoreImpl::showConfirmDefault(ProgressCancelListener*, const String&) {}
void NavigatorCoreImpl::setDialogText(const String&) {}
bool NavigatorCoreImpl::dismissDialog(bool) { return false; }
bool NavigatorCoreImpl::dismissProgress(bool) { return false; }
void NavigatorCoreImpl::clearStatusText() {}
void NavigatorCoreImpl::goHomeConfirmed(int32_t) {}
void NavigatorCoreImpl::navigateTo(const SharedRef<Location>&) {}
void NavigatorCoreImpl::openAddressBook(int32_t) {}
bool NavigatorCoreImpl::chooseConnection() { return false; }
void NavigatorCoreImpl::describeAvoidances(String&) {}
void NavigatorCoreImpl::addRouteOptions(std::vector<RouteOption>&) {}
void NavigatorCoreImpl::addRouteParams(std::vector<RouteParam>&) {}
void NavigatorCoreImpl::addRouteOption(std::vector<RouteOption>&, int32_t, int32_t, bool) {}
void NavigatorCoreImpl::addRouteParam(std::vector<RouteParam>&, int32_t, const String&) {}
void NavigatorCoreImpl::showChoice(const String&, DialogListener*, int32_t, int32_t, int32_t,
                                   int32_t, Font*) {}
void NavigatorCoreImpl::releaseHelper(int32_t, int32_t) {}
void NavigatorCoreImpl::beginRoutePlanning(int32_t, int32_t) {}
void NavigatorCoreImpl::openCdeckMain(ItemContentListener*) {}
void NavigatorCoreImpl::openMessageLocation(const InboxMessage&) {}
void NavigatorCoreImpl::navigateToAddress(const String&, const String&, const String&,
                                          const String&, const String&, const String&,
                                          const String&) {}
void NavigatorCoreImpl::setStatusText(const String&) {}
void NavigatorCoreImpl::positionStateText(String&) {}
void NavigatorCoreImpl::positionStateLine(String&, const Location&, bool) {}
void NavigatorCoreImpl::openCdeckPage(ItemContentListener*) {}
HandlerBase* NavigatorCoreImpl::openCdeckContent(ItemContentListener*, const String&,
                                                 const String&) {
    return nullptr;
}
void NavigatorCoreImpl::routeLogName(SharedRef<Location>, SharedRef<Location>) {}
void NavigatorCoreImpl::planRoute(SharedRef<Location>, SharedRef<Location>) {}
void NavigatorCoreImpl::resetRoutePlan(int32_t) {}
void NavigatorCoreImpl::endRoute(int32_t) {}
void NavigatorCoreImpl::showStatusText() {}
void NavigatorCoreImpl::saveAudit(int32_t) {}

// ---- What the core holds for everyone ----

const TextTable& NavigatorCoreImpl::textTable() const { return *texts_; }
TextFormatter& NavigatorCoreImpl::textFormatter() { return *formatter_; }
const UiConfig& NavigatorCoreImpl::uiConfig() const { return *uiConfig_; }
const CustomizationDefaults& NavigatorCoreImpl::configuration() const { return *config_; }
Settings& NavigatorCoreImpl::settings() { return *settings_; }
SessionConfig& NavigatorCoreImpl::sessionConfig() { return *session_; }
MainLoop* NavigatorCoreImpl::mainLoop() { return mainLoop_.get(); }

const NavigationSettings& NavigatorCoreImpl::navigationSettings() const { return *navSettings_; }

bool NavigatorCoreImpl::PlayerLink::isIdle() const {
    return core_.mediaPlayer_ == nullptr || core_.mediaPlayer_->isIdle();
}

void NavigatorCoreImpl::PlayerLink::setMuted(bool muted) {
    if (core_.mediaPlayer_ != nullptr) {
        core_.mediaPlayer_->setMuted(muted);
    }
}

bool NavigatorCoreImpl::PlayerLink::play(std::span<const int32_t> ids) {
    return core_.mediaPlayer_ == nullptr || core_.mediaPlayer_->play(ids);
}

bool NavigatorCoreImpl::PlayerLink::isMuted() const {
    return core_.mediaPlayer_ != nullptr && core_.mediaPlayer_->isMuted();
}
Scheduler& NavigatorCoreImpl::scheduler() { return *scheduler_; }
SysServices& NavigatorCoreImpl::sysServices() { return *services_; }
Log& NavigatorCoreImpl::log() { return *logger_; }

// ---- The interfaces of the lower folders ----

NetworkServices& NavigatorCoreImpl::network() { return *services_; }
TimeServices& NavigatorCoreImpl::time() { return *services_; }

void NavigatorCoreImpl::provisionConnection() {
    if (settings_->applyConnectionChoice()) {
        settings_->markDirty();
    }
}

String NavigatorCoreImpl::configText(int32_t item) const { return config_->text(item); }
bool NavigatorCoreImpl::configFlag(int32_t item) const { return config_->flag(item); }
int32_t NavigatorCoreImpl::settingValue(int32_t tag) const { return settings_->value(tag); }
int32_t NavigatorCoreImpl::clientByte() const { return 0; }
int32_t NavigatorCoreImpl::baseSize() const { return uiConfig_->displayScale(); }

bool NavigatorCoreImpl::alternativeRoutesEnabled() const {
    return config_->flag(kItemOnlineTraffic);
}

GpsFix NavigatorCoreImpl::lastKnownPosition() const { return settings_->storedFix(); }

const TextSource* NavigatorCoreImpl::textSource() const { return texts_.get(); }

const CoordinateFormatter* NavigatorCoreImpl::coordinateFormatter() const {
    return formatter_.get();
}

}  // namespace kelvor
