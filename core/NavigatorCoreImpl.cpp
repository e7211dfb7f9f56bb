/*
 * Owns the program's services and screens and carries the requests that screens, handlers and
 * timers make of one another. init() builds the objects in order of need and ends by choosing a
 * language; a pack exchange or the splash timer then leads to start(), which makes the player, the
 * content bundle and the main screens. Many later operations look up a handler by id, cast it to a
 * narrow interface and do nothing when it is absent. An action that would disturb a running route
 * passes through runConfirmed(), which holds it until the user has agreed.
 */
#include "core/NavigatorCoreImpl.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>
#include <utility>

#include "cdeck/CdeckController.h"
#include "core/AddressAction.h"
#include "core/ComponentRegistry.h"
#include "core/ConnectionChoiceHandler.h"
#include "core/CoreNavigationSettings.h"
#include "core/CoreRequestSender.h"
#include "core/CoreUiConfig.h"
#include "core/CustomizationDefaults.h"
#include "core/HomeHandler.h"
#include "core/LanguageTable.h"
#include "core/Logger.h"
#include "core/MessageAction.h"
#include "core/ResourceSyncHandler.h"
#include "core/RoutePlanningAction.h"
#include "core/ServerReplyListener.h"
#include "core/ServerRequestHandler.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/SettingsActionHandler.h"
#include "core/ShowScreenAction.h"
#include "core/TextDirection.h"
#include "core/api/AddressBookOpener.h"
#include "core/api/AddressSearchEntry.h"
#include "core/api/CdeckResourceSource.h"
#include "core/api/CommonScreenHandler.h"
#include "core/api/ContentOpener.h"
#include "core/api/NavigationTarget.h"
#include "core/api/RouteGuidanceControl.h"
#include "core/api/RoutePlanRequests.h"
#include "core/api/RouteScreenLookup.h"
#include "core/api/RouteStartConfirm.h"
#include "foundation/AddressFields.h"
#include "foundation/ByteStream.h"
#include "foundation/Location.h"
#include "foundation/PositionSource.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "foundation/Timer.h"
#include "guidance/NameElement.h"
#include "guidance/NavSession.h"
#include "guidance/RouteData.h"
#include "guidance/SoundTable.h"
#include "navigation/render/CoreRendererServices.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavigationHandler.h"
#include "net/AuditData.h"
#include "net/AuditRecord.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "places/AddressBookHandler.h"
#include "places/ContactAddressHandler.h"
#include "places/Inbox.h"
#include "places/LocationSms.h"
#include "places/PoiCategories.h"
#include "places/PoiResultList.h"
#include "places/PoiSearch.h"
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
#include "ui/images/PoiImageSource.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

// The address search (handler 601).
constexpr int32_t kAddressSearchId = 601;
// Configuration items the core reads.
constexpr int32_t kItemLocationMessaging = 1;
// alternativeRoutesEnabled() reads this item too, so it switches the traffic views and the
// alternative routes together.
constexpr int32_t kItemOnlineTraffic = 2;
// Without this item init() leaves the stored languages unread, and the start synchronises a pack
// only after a version change.
constexpr int32_t kItemLanguageChoice = 12;
constexpr int32_t kItemUiLanguage = 22;
constexpr int32_t kItemLanguageList = 31;
// Mode 1 takes the stored language as it is and mode 2 only if the settings report a language
// found; other values fall through to the network item and then to the language screen.
constexpr int32_t kItemLanguageMode = 32;
constexpr int32_t kItemMainLoopStamp = 77;
constexpr int32_t kItemLanguageByNetwork = 78;

// Language-pack states of the settings.
constexpr int32_t kPackUnknown = 0;
constexpr int32_t kPackReady = 2;
// As a stored state it has the same effect as texts that stood in: chooseStartLanguage()
// synchronises with force where the language mode allows it. A successful exchange overwrites it
// with kPackReady.
constexpr int32_t kPackForced = 3;

// Texts.
constexpr int32_t kTextSyncFailed = 48;
// Content or a screen the program cannot show.
constexpr int32_t kTextContentUnavailable = 55;
constexpr int32_t kTextAskExit = 67;

// Server request and log settings.
constexpr int32_t kAttemptLimit = 2;
// 45 seconds for a high-priority request against 15 minutes (900000 ms) for a low-priority one.
constexpr int32_t kHighPriorityTimeoutMs = 45000;
constexpr int32_t kLowPriorityTimeoutMs = 900000;
// Logger::kTaskPriority states the same value, so change the two together.
constexpr int32_t kLoggerPriority = 1;
constexpr int32_t kMessageStays = 4;
// The largest int32_t, about 24.8 days in milliseconds: in practice the message stays until
// something dismisses it.
constexpr int32_t kNoTimeoutMs = 0x7fffffff;

// Audit counters.
constexpr int32_t kAuditUptimeSeconds = 100;
// A confirmed exit writes 0 here and fillSessionAudit() writes 1, so the value tells the final
// save of a session from one made while it still ran.
constexpr int32_t kAuditSessionEnd = 102;
// Session texts, session counters and route counters are numbered separately: 1 is the language
// among the session texts here and the number of requests among the route counters below.
constexpr int32_t kAuditUiLanguage = 1;
constexpr int32_t kAuditResourceText = 2;
constexpr int32_t kAuditRequests = 1;
constexpr int32_t kAuditRoutes = 2;
constexpr int32_t kAuditRouteSeconds = 4;
// The main loop state from which a route audit has something to tell (guidance starting).
constexpr int32_t kAuditGuidanceState = 4;
// A stored audit file is a few hundred bytes; anything much larger is not one.
constexpr int32_t kMaxAuditFileBytes = 64 * 1024;

// Log outputs of the settings.
constexpr int32_t kLogOff = 0;
constexpr int32_t kLogConsole = 1;
constexpr int32_t kLogUpload = 2;
constexpr int32_t kLogFile = 3;

}  // namespace

// Stores what it is given and creates just the text table and the audit record. The other owned
// objects come into being in init(), so operations that dereference them without a check, such as
// saveSettings(), need init() to have run.
NavigatorCoreImpl::NavigatorCoreImpl(DeviceServices& device, ComponentFactories factories,
                                     ResourceBundle::Makers bundleMakers)
    : device_(device),
      factories_(std::move(factories)),
      bundleMakers_(std::move(bundleMakers)),
      texts_(std::make_unique<TextTable>()),
      audit_(std::make_unique<AuditRecord>()) {}

// Releases the parts by explicit resets rather than leaving it to the order of the fields, because
// several of them hold pointers or references to others. When a part is added, its place here has
// to be chosen with that in mind.
NavigatorCoreImpl::~NavigatorCoreImpl() {
    // A guided route or a planned one that is still active ends here: a guided route's audit
    // is saved and its route session stopped.
    if (navSession_ != nullptr &&
        (navSession_->guidanceActive != 0 || navSession_->routePlanActive != 0)) {
        // Comes before the resets because endRoute() reaches the route handlers through registry_
        // and reports a failed audit save through logger_.
        endRoute(1);
    }
    // Null if init() never ran; the checks further down cover the same case.
    if (stack_ != nullptr) {
        // A locked stack keeps its top through every pop: nothing stays modal at shutdown.
        stack_->setLocked(false);
        (void)stack_->unwindTo(kMenuScreenId, false);
        // The registry owns the screens the stack still holds: the stack lets go of every one
        // before the registry deletes them.
        while (!stack_->isEmpty()) {
            (void)stack_->popScreens(1);
        }
    }
    // The sender and the reply listener were both given this core, so they go while its other
    // parts still stand.
    requestSender_.reset();
    replies_.reset();
    registry_.reset();
    if (imageCache_ != nullptr) {
        imageCache_->clearAll();
    }
    // The cache is emptied first and freed afterwards; brandedPoi_ was built on a reference to it
    // and has its category source taken away below before it goes itself.
    imageCache_.reset();
    navSession_.reset();
    networManager_.reset();
    mediaPlayer_.reset();
    soundTable_.reset();
    // The logos ask the category data, which goes with the bundle.
    if (brandedPoi_ != nullptr) {
        brandedPoi_->setPoiSource(nullptr);
    }
    resourceBundle_.reset();
    startScreen_.reset();
    mainLoop_.reset();
    rendererServices_.reset();
    formatter_.reset();
    stack_.reset();
    // The canvas was constructed on the widgets released in the next step, so it has to go before
    // them.
    canvas_.reset();
    canvasWidgets_.reset();
    uiConfig_.reset();
    settings_.reset();
    texts_.reset();
    textDirection_.reset();
    // Both timers came from scheduler_->addTimer() and are therefore released while the scheduler
    // still exists.
    splashTimer_.reset();
    languageTimer_.reset();
    brandedPoi_.reset();
    audit_.reset();
    // Outlives the text and sound tables, which were constructed with a pointer to it.
    logger_.reset();
    session_.reset();
    scheduler_.reset();
    config_.reset();
}

// ---- Start-up ----

void NavigatorCoreImpl::init(SysServices& services, int32_t width, int32_t height) {
    // Set first because the pack reader and the logger set-up called further down use it. The same
    // rule orders the rest of init(): an object is built after those its constructor takes, so
    // moving a step up can hand out a reference to something that does not exist yet.
    services_ = &services;
    config_ = std::make_unique<CustomizationDefaults>();
    // A damaged customization file keeps the items that did apply, over the defaults.
    (void)config_->loadCustomization(services);
    // Built on the configuration loaded just above. The result of the load is ignored, so the
    // start goes on with whatever values the settings then hold.
    settings_ = std::make_unique<Settings>(*config_, services, services, &device_);
    (void)settings_->load();

    // The whole record has to be filled before CoreUiConfig is constructed with it below.
    deviceInfo_.displayDpi = device_.GetDisplayDpi();
    deviceInfo_.deviceCheck = device_.GetDeviceCheck() ? 1 : 0;
    deviceInfo_.infoWord = device_.GetDeviceInfoWord();
    deviceInfo_.infoByte = device_.GetDeviceInfoByte();
    deviceInfo_.deviceCode = device_.GetDeviceCode();
    // A square display, for instance 320 by 320, does not count as landscape, since the width has
    // to exceed the height.
    deviceInfo_.landscape = width > height ? 1 : 0;
    deviceInfo_.filled = 1;

    textDirection_ = std::make_unique<TextDirection>();
    session_ = std::make_unique<SessionConfig>(*config_);
    // With a language choice configured, the stored languages replace those of the session. This
    // has to come before loadTexts() and textDirection_->set() further down, which read the
    // session's language and direction.
    if (config_->flag(kItemLanguageChoice)) {
        const LanguageTable languages;
        session_->setUiLanguage(settings_->text(Settings::kTagUiLanguage));
        session_->setUiLeftToRight(languages.isLeftToRight(session_->uiLanguage()));
        const String& voice = settings_->text(Settings::kTagVoiceLanguage);
        // An empty setting leaves the voice language that the session already has.
        if (voice.length() > 0) {
            session_->setVoiceLanguage(voice);
        }
        // For these two interface languages the voice becomes "he" even if another voice was
        // stored, which is why the test comes after the stored voice has been applied.
        if (session_->uiLanguage().equals("ar") || session_->uiLanguage().equals("u2")) {
            session_->setVoiceLanguage(String("he"));
        }
    }
    // Needed this early because loadTexts() warns through it and hands its pointer to the tables
    // that it makes; the sound table gets it too.
    logger_ = std::make_unique<Logger>(services);
    configureLogger();
    session_->createFonts(services);
    int32_t microsPerByte = 0;
    int32_t fixedMicros = 0;
    (void)device_.GetClipTiming(microsPerByte, fixedMicros);
    // The result of the query is ignored. If the call leaves both variables alone, zeros are
    // stored and getSegmentClipDuration() gives 0 for a clip of whatever size.
    session_->setClipTiming(microsPerByte, fixedMicros);
    imageCache_ = std::make_unique<ImageCache>();
    navSession_ = std::make_unique<NavSession>(services, *this, *this);
    scheduler_ = std::make_unique<Scheduler>(services);
    uiConfig_ = std::make_unique<CoreUiConfig>(deviceInfo_, *session_, *settings_, *config_);
    canvasWidgets_ = std::make_unique<StandardCanvasWidgets>();
    canvas_ = std::make_unique<SysCanvas>(*this, *canvasWidgets_);
    stack_ = std::make_unique<ScreenStack>(*this);
    imageCache_->setLoader(&services);
    // An empty code selects the session's interface language. The table has to exist before the
    // text formatter below, which is constructed with its address.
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
    rendererServices_ = std::make_unique<CoreRendererServices>(*this, uiConfig_->displayScale());
    MainLoop::RendererFactory rendererFactory;
    // The factory stays empty if the program supplied no renderer. Otherwise the renderer is made
    // when the factory is called and not here; the lambda captures this core, so it must not be
    // called after the core has gone.
    if (factories_.renderer) {
        rendererFactory = [this] { return factories_.renderer(*rendererServices_); };
    }
    // The parts refer to objects that this core owns. The player link is among them because
    // mediaPlayer_ is still null here: the link looks the player up on each call, so the main loop
    // needs no new pointer once start() has fetched one.
    mainLoop_ = std::make_unique<MainLoop>(
        MainLoop::Parts{*this, *navSession_, *navSettings_, *soundTable_, &playerLink_,
                        session_->uiLanguage(), std::move(rendererFactory)});
    // Starts without a category source: the bundle that supplies it is made in start(), which then
    // sets the source.
    brandedPoi_ = std::make_unique<BrandedPoiImages>(services, *imageCache_, nullptr);
    canvas_->setup(width, height);
    registry_->createStartupObjects();
    (void)checkVersion();
    createNetworkManager();
    requestSender_ = std::make_unique<CoreRequestSender>();
    requestSender_->setCore(*this);
    replies_ = std::make_unique<ServerReplyListener>(*this);
    // Comes last because it may start a pack exchange, show the splash screen or add a timer, for
    // which the registry, the stack and the scheduler must exist.
    chooseStartLanguage();
}

// Version and build must both match for false. On a difference the new pair is stored at once, so
// that the next start finds no change, and versionChanged_ makes chooseStartLanguage() ask for a
// pack exchange or a language choice in this run. A failed save is only logged; unless a later
// save succeeds, the next start finds the change again.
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

// Decides what follows init(): a pack exchange, the timer that opens the language screen, or the
// splash screen. With language choice on, state 2, an unchanged version and no stood-in texts lead
// straight to the splash screen. The same state after a version change, with several languages
// listed and mode 1, synchronises the stored language without force. Needs checkVersion() and
// loadTexts() to have run, as it reads versionChanged_ and textsStoodIn_.
void NavigatorCoreImpl::chooseStartLanguage() {
    // The setting is narrowed to a signed byte, so a stored 258 reads as 2 and a stored 255 as -1.
    const int32_t state = static_cast<int8_t>(settings_->value(Settings::kTagLanguagePack));
    if (!config_->flag(kItemLanguageChoice)) {
        if (versionChanged_) {
            syncLanguagePack(session_->uiLanguage(), false);
        } else {
            showSplashScreen();
        }
        return;
    }
    // A pack the installed texts stood in for is fetched afresh, as after a failed exchange:
    // its version file still says it is current.
    const bool forced = state == kPackForced || textsStoodIn_;
    if (state != kPackUnknown && !versionChanged_ && !forced) {
        showSplashScreen();
        return;
    }
    // With one listed language or none there is nothing to choose, so the session's language is
    // taken without looking at the mode.
    if (config_->list(kItemLanguageList).size() <= 1) {
        syncLanguagePack(session_->uiLanguage(), false);
        return;
    }
    // The rules are tried in order: the stored language by mode 1, the stored language by mode 2
    // if one was found, a language by network, and last the timer. A mode 2 start without a found
    // language thus still reaches the network rule.
    const int32_t mode = config_->value(kItemLanguageMode);
    if (mode == 1) {
        syncLanguagePack(settings_->text(Settings::kTagUiLanguage), forced);
    } else if (mode == 2 && settings_->languageFound()) {
        syncLanguagePack(settings_->text(Settings::kTagUiLanguage), forced);
    } else if (config_->flag(kItemLanguageByNetwork)) {
        syncLanguagePack(settings_->isUkNetwork() ? String("enuk") : String("fr"), false);
    } else {
        // Its event arrives in onStartupEvent(), which opens the language screen.
        languageTimer_ = scheduler_->addTimer(kLanguageTimerId, startup_, kLanguagePeriodMs);
    }
}

// On false the vector is empty, whatever the read had put into it. Text packs and the sound pack
// both come through here, so kMaxPackBytes bounds both kinds of file.
bool NavigatorCoreImpl::readPack(const String& path, std::vector<uint8_t>& bytes) {
    // Only a whole read counts: the bytes of a cut pack would be taken for texts or clips.
    if (services_->readWholeFile(path, kMaxPackBytes, bytes) != FileServices::ReadStatus::kOk) {
        bytes.clear();
        return false;
    }
    return true;
}

// For the language enuk the result is res/text_enuk.bin.
String NavigatorCoreImpl::textPackPath(const String& language) {
    String path("res/text_");
    path.append(language);
    path.append(".bin");
    return path;
}

// Gives a table only if the file was read whole, the table accepted its bytes and at least one
// text came out. The three tests run in this order, so the table is loaded only from bytes that
// were really read. Null is what loadTexts() takes for a missing pack.
std::unique_ptr<TextTable> NavigatorCoreImpl::readTexts(const String& language) {
    auto table = std::make_unique<TextTable>(logger_.get());
    std::vector<uint8_t> bytes;
    if (!readPack(textPackPath(language), bytes) ||
        table->load(bytes.data(), static_cast<int32_t>(bytes.size())) != TextTable::kOk ||
        table->textCount() <= 0) {
        return nullptr;
    }
    return table;
}

// Three outcomes are possible. A readable pack is used, with the installed texts behind it if its
// language is another one. An unreadable pack of another language is replaced by the installed
// texts. If the installed texts are needed and cannot be read either, an empty table is made, so
// texts_ is not null on return and textOf() can use it without a check.
void NavigatorCoreImpl::loadTexts(const String& code) {
    const String language = code.length() == 0 ? session_->uiLanguage() : code;
    const String installed(kInstalledTextLanguage);
    const bool ownTexts = language.equals(installed);
    std::unique_ptr<TextTable> texts = readTexts(language);
    // Worked out anew on each call, so a later load that finds the pack, as after a successful
    // exchange, clears the flag again.
    textsStoodIn_ = texts == nullptr && !ownTexts;
    if (texts != nullptr && !ownTexts) {
        // A pack that lacks some ids shows the installed texts for them, not empty ones.
        texts->setFallback(readTexts(installed));
    } else if (textsStoodIn_) {
        // Without its pack every screen would be drawn without a word: the English texts that
        // the installation lays stand in (the voice stays the language's) until the pack comes
        // again, which the start's exchange fetches.
        String note(textPackPath(language));
        note.append(" is missing or unreadable: English texts shown");
        logger_->warn(note);
        texts = readTexts(installed);
    }
    texts_ = texts != nullptr ? std::move(texts) : std::make_unique<TextTable>(logger_.get());
}

// loadTexts() replaces the table and frees the old one, whose address the formatter was given, so
// the formatter must get the new address straight away. An empty code reloads the texts of the
// session's language.
void NavigatorCoreImpl::setLanguage(const String& code) {
    loadTexts(code);
    if (formatter_ != nullptr) {
        formatter_->setTextTable(texts_.get());
    }
}

// Normally fills the table that init() made; a new one is built only if none exists. On return
// soundTable_ is therefore not null, which start() depends on.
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
    // A result of 0 is taken as success, and the clip sizes are read only then. Their own result
    // is ignored, so a failure there does not stop the start.
    if (soundTable_->loadPack(bytes.data(), static_cast<int32_t>(bytes.size())) == 0) {
        (void)soundTable_->loadClipSizes(services_);
    }
}

// Needs the loaded settings and an existing logger. The level is set first and applies to
// whichever output follows. A console takes precedence over the stored output; without one the log
// name comes from the user name, so that unit7 gives unit7_KelvorNav.log.
void NavigatorCoreImpl::configureLogger() {
    logger_->setLevelChecked(settings_->value(Settings::kTagLogLevel));
    if (services_->HasConsole()) {
        logger_->setModeConsole();
        return;
    }
    // An empty user name would leave the log name as the bare suffix. The device name fills it and
    // goes into the settings, where routeLogName() reads it too.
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
        // A stored value outside the known ones ends here as well, so it switches the log off
        // instead of choosing an output.
        case kLogOff:
        default:
            logger_->setModeOff();
            break;
    }
}

// The old manager is destroyed before the new one is built, so the two do not exist side by side.
// The server address and both timeouts are handed over at construction; a server address changed
// in the settings later needs another call.
void NavigatorCoreImpl::createNetworkManager() {
    networManager_.reset();
    networManager_ = std::make_unique<NetworManager>(
        *this, settings_->text(Settings::kTagServerUrl), kAttemptLimit, kHighPriorityTimeoutMs,
        kLowPriorityTimeoutMs);
    scheduler_->addTask(*networManager_, NetworManager::kTaskPriority);
}

// messages_ is passed along to hear how the exchange ended; SyncListener hands such a result to
// onSyncResult(), where the start goes on.
void NavigatorCoreImpl::syncLanguagePack(const String& code, bool force) {
    // A program without the resource-sync handler has none to give.
    if (auto* sync = dynamic_cast<ResourceSyncHandler*>(createHandler(kResourceSyncHandlerId))) {
        sync->start(code, &messages_, force);
    }
}

void NavigatorCoreImpl::SyncListener::onSyncResult(int32_t status) { core_.onSyncResult(status); }

// The statuses for a current and for an updated pack are both successes and continue with the
// splash screen. Any other status raises the common handler's flag and shows a message without a
// practical time limit, and the start does not go on from here. A confirm dialog still in front is
// closed first in either case.
void NavigatorCoreImpl::onSyncResult(int32_t status) {
    (void)dismissDialog(false);
    if (status == MessageListener::kPackCurrent || status == MessageListener::kPackUpdated) {
        // With this state stored, the next start of the same version can go to the splash screen
        // without an exchange. It is only marked for saving here.
        settings_->setValue(Settings::kTagLanguagePack, kPackReady);
        settings_->markDirty();
        if (textsStoodIn_) {
            // The pack has come again: its texts replace those that stood in.
            setLanguage(String());
        }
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

// Without a start screen factory only the timer is set, and its event still leads to start(), so
// the start does not depend on there being a screen to show. Assigning the timer releases one left
// from an earlier call.
void NavigatorCoreImpl::showSplashScreen() {
    // A start screen shown before (a second language synchronisation) leaves the stack before
    // it is replaced: the stack must never keep a deleted screen.
    closeSplashScreen();
    if (registry_ != nullptr && registry_->factories().startScreen) {
        startScreen_ = registry_->factories().startScreen(*this);
    }
    if (startScreen_ != nullptr) {
        startScreen_->init();
        stack_->pushScreen(startScreen_.get());
    }
    splashTimer_ = scheduler_->addTimer(kSplashTimerId, startup_, kSplashPeriodMs);
}

// Pops for as long as the last level is the start screen, so one that was pushed twice is covered
// as well, and frees the screen afterwards. The emptiness test comes first because the index is
// count() - 1.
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

// An id other than the language timer's counts as the splash timer. Each timer is released as soon
// as its work is done, which makes both of them fire for one event only.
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

// The second phase of the start, entered from the splash timer. The sound pack is loaded before
// the main loop starts, and the bundle before its categories are handed out; the server session
// opens only after the main screens have been made. A handler that the program lacks is skipped.
void NavigatorCoreImpl::start(int32_t value) {
    loadSounds();
    // loadSounds() has made sure that the table exists, even if the pack could not be read.
    soundTable_->setLanguage(session_->uiLanguage());
    // Until this assignment PlayerLink answered for an absent player; from here on its calls reach
    // a real one, if the platform returned any.
    mediaPlayer_ = services_->GetMediaPlayer();
    if (mainLoop_ != nullptr) {
        mainLoop_->start();
    }
    // The canvas runs from its construction: it has no start of its own.
    resourceBundle_ = std::make_unique<ResourceBundle>(*this, bundleMakers_);
    (void)resourceBundle_->loadAll();
    // A result without a logo shows its category's icon from here on.
    if (brandedPoi_ != nullptr) {
        // Null goes in if the categories are absent or offer no images.
        brandedPoi_->setPoiSource(dynamic_cast<PoiImageSource*>(resourceBundle_->poiCategories()));
    }
    registry_->createMainScreens();
    auto* session =
        dynamic_cast<ServerRequestHandler*>(createHandler(ServerRequestHandler::kHandlerId));
    if (session != nullptr) {
        session->startSession(value);
    }
    if (auto* search = dynamic_cast<AddressSearchEntry*>(createHandler(kAddressSearchId))) {
        search->chooseDefaultCountry(true, false);
    }
}

RequestSender* NavigatorCoreImpl::requestSender() const { return requestSender_.get(); }

void NavigatorCoreImpl::startListeners() {
    // Runs once: the post-session step may ask again.
    if (listenersStarted_) {
        return;
    }
    // Set before the listeners start, so a call that comes back here while they are starting does
    // nothing.
    listenersStarted_ = true;
    if (config_->flag(kItemLocationMessaging)) {
        if (auto* sms = dynamic_cast<LocationSms*>(createHandler(LocationSms::kHandlerId))) {
            sms->startListening();
        }
    }
    // The core itself hears the contact requests; they arrive in onNavigationRequest().
    services_->StartContactRequestListener(*this);
}

void NavigatorCoreImpl::exitApplication(bool ask) {
    // While the exit question is up the program keeps running: the answer No must find it,
    // and the session's audit, as they were. The answer Yes comes back here without the
    // question, and only that way out ends the session.
    if (ask) {
        logger_->requestFlush();
        CommonScreenHandler* common = registry_->commonScreenHandler();
        if (common != nullptr) {
            common->askExit(withAppName(kTextAskExit));
        }
        return;
    }
    // Raised before the audit and the log are written, so isExiting() already answers true for
    // whatever those steps call.
    exiting_ = true;
    if (audit_ != nullptr) {
        audit_->setSessionText(kAuditUiLanguage, config_->text(kItemUiLanguage));
        const uint32_t started = navSession_ != nullptr ? navSession_->createdAt : 0;
        // Whole seconds since the session was created: from 2000 ms to 65500 ms gives 63, as the
        // division drops the rest. Without a session the start counts as 0 and the device's uptime
        // itself is stored.
        audit_->setSessionCounter(
            kAuditUptimeSeconds,
            static_cast<int32_t>((services_->GetUptimeMillis() - started) / 1000));
        audit_->setSessionCounter(kAuditSessionEnd, 0);
        if (!AuditData::save(*services_, audit_.get(), AuditData::kSaveSession)) {
            logger_->warn("session audit not saved");
        }
    }
    // The flush is requested and then stepped by hand, because after quit() the log task may get
    // no further turn from the scheduler.
    logger_->requestFlush();
    (void)logger_->step();
    quit(0, 0);
}

// Ends the program without a question. A direct caller skips the audit save and the log flush that
// exitApplication(false) does before it comes here.
void NavigatorCoreImpl::quit(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    exiting_ = true;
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
    // The null tests stand before the dereferences in the chain, and a null on either side gives
    // false.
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

// First tries to unwind to a level that is already on the stack, so the screen is not stacked a
// second time. Only if that fails does it unwind towards the menu and put the registry's screen on
// top. An id that yields no screen ends with the unwinding, since showScreen() ignores null.
void NavigatorCoreImpl::showScreenById(int32_t id) {
    if (stack_->unwindTo(id, true)) {
        return;
    }
    (void)stack_->unwindTo(kMenuScreenId, false);
    showScreen(registry_->getScreen(id, nullptr));
}

bool NavigatorCoreImpl::unwindToScreen(int32_t id) { return stack_->unwindTo(id, false); }
bool NavigatorCoreImpl::returnToScreen(int32_t id) { return stack_->unwindTo(id, true); }

// The destination is set before the screens are rebuilt, so the route screen made by
// resetScreens() already finds the new place in the session.
void NavigatorCoreImpl::setSessionRef(SharedRef<Location> place) {
    navSession_->destination = std::move(place);
    resetScreens(true, false);
}

void NavigatorCoreImpl::onNavigationRequest(const NavigationRequestListener::Fields& fields) {
    // Key presses queued before the request belong to the screen it replaces.
    if (canvas_ != nullptr) {
        canvas_->resetInput();
    }
    // Goes through startAction(), so a running route is asked about before the address takes its
    // place. The version, action, coordinate and phone slots of the request are not passed on.
    startAction(std::make_unique<AddressAction>(
        *this, fields[kState], fields[kCountry], fields[kCity], fields[kStreet],
        fields[kHouseNumber], fields[kZipCode], fields[kDescription]));
}

// withRoute takes precedence over pushOnly. With it the menu is laid down and the route screen
// shown above it; with pushOnly alone the menu is merely pushed; with neither the menu is shown.
void NavigatorCoreImpl::resetScreens(bool withRoute, bool pushOnly) {
    // A locked stack keeps its modal top (a message that shows): the screens beneath it go,
    // and the menu goes beneath it.
    const int32_t kept = stack_->isLocked() ? 1 : 0;
    // With four levels on a locked stack, three rounds leave the one that is kept. Counting down
    // to 0 would not end there, because a locked top survives the pop.
    while (stack_->count() > kept) {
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

// Null before init() has made the registry, or if there is no handler for the id. A dynamic_cast
// of null gives null again, so callers can cast at once and cover both an absent handler and one
// of another type with a single test.
HandlerBase* NavigatorCoreImpl::createHandler(int32_t id) {
    return registry_ != nullptr ? registry_->getHandler(id) : nullptr;
}

UiComponent* NavigatorCoreImpl::createComponent(int32_t id, HandlerBase* handler) {
    return registry_ != nullptr ? registry_->getScreen(id, handler) : nullptr;
}

// The first five ids belong to the route session in both uses, 800 only in a lookup.
// getComponent(800, ...) therefore asks the route session, while openScreen(800, ...) goes to the
// registry.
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

// Null can mean that route planning is locked, that there is no route session or that the id
// yields no screen. showScreen() and pushScreen() accept null, so the result can go straight into
// them.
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

// Null is ignored, which lets callers pass on a lookup without a test. Ownership does not move:
// the stack keeps a plain pointer, and the screen must leave the stack before its owner deletes
// it.
void NavigatorCoreImpl::showScreen(UiComponent* screen) {
    if (screen != nullptr) {
        stack_->pushScreen(screen);
    }
}

void NavigatorCoreImpl::showComponent(int32_t id, HandlerBase* handler) {
    showScreen(createComponent(id, handler));
}

// Where showComponent() passes over a missing screen, this one reports it. The log gets a line
// such as "screen 812 is not in this program: not shown", and with tell set the user gets a
// message as well. False lets the caller take another way.
bool NavigatorCoreImpl::showComponentOrRefuse(int32_t id, HandlerBase* handler, bool tell) {
    UiComponent* screen = createComponent(id, handler);
    if (screen != nullptr) {
        showScreen(screen);
        return true;
    }
    String line("screen ");
    line.append(String::valueOf(id));
    line.append(" is not in this program: not shown");
    log().warn(line);
    if (tell) {
        showMessage(withAppName(kTextContentUnavailable), kMessageError, kErrorMs);
    }
    return false;
}

// For the route session's ids the session shows the screen itself and receives value; if planning
// is locked or the session is absent, nothing is shown. For other ids value has no effect.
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

// Uses the stack's push(), where showScreen() uses its pushScreen(). resetScreens() builds on this
// difference to lay the menu beneath the route screen. Null is ignored.
void NavigatorCoreImpl::pushScreen(UiComponent* screen) {
    if (screen != nullptr) {
        stack_->push(screen);
    }
}

void NavigatorCoreImpl::pushComponent(int32_t id) { pushScreen(createComponent(id, nullptr)); }

void NavigatorCoreImpl::openSettingsActions(bool unlock, int32_t value) {
    (void)value;
    HandlerBase* handler = createHandler(SettingsActionHandler::kHandlerId);
    // The unlock flag also opens the settings restricted to the choice of the connection.
    if (auto* actions = dynamic_cast<SettingsActionHandler*>(handler)) {
        actions->setRestricted(unlock);
    }
    // A message in front may have locked the stack, see showProgress(). Unless the lock is lifted
    // first, the settings screen would go beneath that message.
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
    // navigation handler's update-time screen (801).
    if (first != 0) {
        showScreen(getComponent(kTrafficViewId, second));
    } else if (auto* navigation = dynamic_cast<NavigationHandler*>(createHandler(499))) {
        showScreen(navigation->updateTimeScreen());
    }
}

void NavigatorCoreImpl::openDeveloperSettings() {
    // Lifts the lock that a message may hold, as openSettingsActions() does, so that the screen
    // comes to the front. Screen 110 is given the menu's handler instead of one of its own.
    stack_->setLocked(false);
    showComponent(110, createHandler(kMenuScreenId));
}

// The title is stored in either case, but only a current menu is shown again; while another screen
// is current, that screen is left alone.
void NavigatorCoreImpl::setRouteTitle(const String& title) {
    navSession_->routeTitle = title;
    if (currentScreenId() == kMenuScreenId) {
        showTopScreen();
    }
}

// Gives the milliseconds spent, so a caller can deduct them from its time. The budget is only a
// gate: below 1 the save is skipped, and from 1 on it runs for as long as it takes. A failed save
// is logged and cannot be told from the result.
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

void NavigatorCoreImpl::auditCount103() {
    if (audit_ != nullptr) {
        audit_->incrementSessionCounter(103);
    }
}

// The reference is cleared first, so a missing common handler leaves it empty instead of holding
// the image of an earlier call. The five image getters that follow keep to the same rule.
void NavigatorCoreImpl::getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) {
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getManeuverImage(out, kind, day);
    }
}

void NavigatorCoreImpl::getSpecialImage(SharedRef<Image>& out, int32_t id) {
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getSpecialImage(out, id);
    }
}

void NavigatorCoreImpl::getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) {
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getSimpleManeuverImage(out, kind);
    }
}

void NavigatorCoreImpl::getNextManeuverImage(SharedRef<Image>& out, int32_t kind) {
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getNextManeuverImage(out, kind);
    }
}

void NavigatorCoreImpl::getTrafficImage(SharedRef<Image>& out, int32_t kind) {
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getTrafficImage(out, kind);
    }
}

void NavigatorCoreImpl::getGpsStatusImage(SharedRef<Image>& out) {
    out.reset();
    if (CommonScreenHandler* common = commonHandler()) {
        common->getGpsStatusImage(out);
    }
}

void NavigatorCoreImpl::countSessionAudit(int32_t n) {
    if (audit_ != nullptr) {
        audit_->incrementSessionCounter(n);
    }
}

// Refuses until the main loop has reached the guidance state; saveAudit() then leaves the route
// part out. The seconds count from the session's startClock: 10000 ms to 71900 ms gives 61. The
// request count falls back to 0 without a network manager.
bool NavigatorCoreImpl::fillRouteAudit() {
    if (audit_ == nullptr || navSession_ == nullptr ||
        navSession_->mainLoopState < kAuditGuidanceState) {
        return false;
    }
    audit_->setCounter(kAuditRequests,
                       networManager_ != nullptr ? networManager_->startedCount() : 0);
    audit_->setCounter(kAuditRoutes, navSession_->routeCounter);
    audit_->setCounter(
        kAuditRouteSeconds,
        static_cast<int32_t>((services_->GetUptimeMillis() - navSession_->startClock) / 1000));
    return true;
}

// Fills the same language and uptime values as exitApplication(), but sets the session-end counter
// to 1 where the exit writes 0. If the program stops without a confirmed exit, the last stored
// session thus still carries the 1.
bool NavigatorCoreImpl::fillSessionAudit() {
    if (audit_ == nullptr) {
        return false;
    }
    audit_->setSessionText(kAuditUiLanguage, config_->text(kItemUiLanguage));
    const uint32_t started = navSession_ != nullptr ? navSession_->createdAt : 0;
    audit_->setSessionCounter(
        kAuditUptimeSeconds, static_cast<int32_t>((services_->GetUptimeMillis() - started) / 1000));
    audit_->setSessionCounter(kAuditSessionEnd, 1);
    return true;
}

void NavigatorCoreImpl::auditReset() {
    if (audit_ != nullptr) {
        audit_->resetRoute();
    }
}

void NavigatorCoreImpl::auditSetResourceTexts(const String& first, const String& second) {
    if (audit_ != nullptr) {
        audit_->setSessionText(kAuditResourceText, first);
        audit_->setSessionText(kAuditResourceText + 1, second);
    }
}

// A copy is sent, because the record is reset right afterwards while the message may still be
// waiting to go out. Both parts are reset, so the next submission counts from a fresh start.
void NavigatorCoreImpl::submitAudit() {
    if (audit_ == nullptr || replies_ == nullptr) {
        return;
    }
    replies_->submitAudit(SharedRef<ServerMessage>(std::make_unique<AuditRecord>(*audit_)));
    audit_->resetRoute();
    audit_->resetSession();
}

// Sends an audit that an earlier save left behind and then deletes its file. If kind carries both
// bits, only the session file is taken, since that bit decides the path; the route file needs a
// call of its own.
void NavigatorCoreImpl::sendStoredAudit(int32_t kind) {
    if ((kind & (AuditData::kSaveSession | AuditData::kSaveRoute)) == 0 || replies_ == nullptr ||
        services_ == nullptr || services_->CreateFile() == nullptr) {
        return;
    }
    const String path((kind & AuditData::kSaveSession) != 0 ? AuditData::kSessionFile
                                                            : AuditData::kRouteFile);
    std::vector<uint8_t> bytes;
    // Anything but a whole read within 65536 bytes returns before the deletion, so the file stays
    // where it is.
    if (services_->readWholeFile(path, kMaxAuditFileBytes, bytes) !=
        FileServices::ReadStatus::kOk) {
        return;
    }
    auto stored = std::make_unique<AuditRecord>();
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    if (stored->readFrom(stream)) {
        replies_->submitAudit(SharedRef<ServerMessage>(std::move(stored)));
    } else {
        logger_->warn("stored audit unreadable: dropped");
    }
    // Sent (or unreadable): the main loop writes the running session's values anew.
    (void)services_->DeleteFile(path);
}

// replies_ is made near the end of init(). A request before that is dropped and its listener hears
// nothing; the same goes for the point request and the two cancel calls below.
void NavigatorCoreImpl::sendIdentityRequest(LocationReplyListener* listener, int32_t priority,
                                            bool reportErrors) {
    if (replies_ != nullptr) {
        replies_->sendIdentityRequest(listener, priority, reportErrors);
    }
}

void NavigatorCoreImpl::sendPointRequest(LocationReplyListener* listener, int32_t latitude,
                                         int32_t longitude) {
    if (replies_ != nullptr) {
        replies_->sendPointRequest(listener, latitude, longitude);
    }
}

void NavigatorCoreImpl::cancelCurrentRequest() {
    if (replies_ != nullptr) {
        replies_->cancelCurrentRequest();
    }
}

void NavigatorCoreImpl::cancelPointRequest() {
    if (replies_ != nullptr) {
        replies_->cancelPointRequest();
    }
}

void NavigatorCoreImpl::cancelRequestsOf(LocationReplyListener* listener) {
    // The point request is the one request a screen's listener keeps in flight.
    (void)listener;
    cancelPointRequest();
}

String NavigatorCoreImpl::gpsSetting() { return settings().text(Settings::kTagGpsSetting); }

void NavigatorCoreImpl::storeGpsSetting(const String& setting) {
    settings().setText(Settings::kTagGpsSetting, setting);
}

void NavigatorCoreImpl::auditSetFlag8(bool flag) {
    if (audit_ != nullptr) {
        audit_->setCounter(8, flag ? 1 : 0);
    }
}

// Gives 1 if the player took the clips and 0 if it refused or there is none. PlayerLink::play(),
// which the main loop uses, reports true without a player instead.
int32_t NavigatorCoreImpl::playPrompt(const std::vector<int32_t>& clipIds) {
    if (mediaPlayer_ == nullptr) {
        return 0;
    }
    return mediaPlayer_->play(std::span<const int32_t>(clipIds.data(), clipIds.size())) ? 1 : 0;
}

int32_t NavigatorCoreImpl::playSound(int32_t index) {
    if (mediaPlayer_ == nullptr || soundTable_ == nullptr) {
        return 0;
    }
    // The id goes into a field, not a local, so the span still points at living memory after the
    // return. The next call overwrites it.
    clipList_[0] = soundTable_->clipAt(index);
    return mediaPlayer_->play(std::span<const int32_t>(clipList_, 1)) ? 1 : 0;
}

void NavigatorCoreImpl::forwardToCurrentScreen(int32_t first, int32_t second) {
    stack_->forwardToCurrent(first, second);
}

// Status 1 is the one value that counts as a fix. The answer is then also written into the
// session's start location. Otherwise the result is false, and with showStatus the user is told
// why through showStatusText().
bool NavigatorCoreImpl::getCurrentFix(int32_t maxAgeSeconds, bool showStatus, int32_t minFixCount) {
    // Without any fix the session leaves the record alone: an earlier answer must not count.
    fix_.init();
    navSession_->currentFix(fix_, static_cast<uint32_t>(maxAgeSeconds), minFixCount);
    if (fix_.status == 1) {
        // The place is changed in place instead of being replaced. planRoute() recognises an
        // origin or destination as the current position by being this very object, so a route from
        // here gets the fresh coordinates.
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

// Differs from getCurrentFix() only in setting the fix count to 1; showStatus still decides
// whether a message appears.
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
    // Halving is an integer division, so a factor of 5 becomes 2 before the limits apply. At a
    // limit the new factor equals the old one and the drive is not touched.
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
    // variant has no effect on which image is fetched. Before the cache exists the reference comes
    // back empty.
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
    (void)value;
    if (flag) {
        // A GPS was just chosen: the main loop builds its reader on its next turn, and the
        // test drive, which would keep it from being read, goes off (and stays off, stored).
        navSession_->sourceChanged = true;
        // The session flag ends the test drive for this run and the stored value keeps it off at
        // later starts. If only one were cleared, the two could disagree after the next load.
        settings_->setSessionFlag(false);
        settings_->setValue(Settings::kTagTestDrive, 0);
        settings_->markDirty();
        return;
    }
    // The set-up screens stop the source while the user looks for a receiver; leaving them
    // without a choice lets it read again.
    if (navSession_->positionSource != nullptr) {
        navSession_->positionSource->start();
    }
}

// The fixed time plus the time per byte, added up in microseconds and cut to milliseconds: 20000
// fixed and 125 per byte make 520000 for 4000 bytes, thus 520 ms. The sum is 64 bits wide because
// the product can exceed 32 bits. A missing clip gives 0.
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

// Sets null and 0 if there is no clip, so old values of the caller do not survive. Counter 6 rises
// only for a clip that was found here; the duration query uses the other overload and is not
// counted. The bytes are not copied, and the next lookup fills clipShape_ again, so take the
// pointer as good only until then.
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
    // The id 0x01020037, for example, carries the tag 1, element kind 2 and segment 55. The value
    // was made unsigned above so that the shifts bring in zeros.
    const auto segment = static_cast<int32_t>(id & 0xffffu);
    const auto kind = static_cast<int32_t>((id >> 16) & 0xffu);
    if (navSession_->route->fillShapeAndNames(segment, clipShape_) != RouteData::kFound) {
        return {};
    }
    // A segment can be found and still have no element of this kind; that also ends in an empty
    // span.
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

// The name is put in lower case first, so spellings that differ only in case ask for the same
// image. Unlike openCdeckStream(), this does not look at contentState_.
void NavigatorCoreImpl::getCdeckImage(SharedRef<Image>& out, const String& name) {
    out = SharedRef<Image>();
    CdeckResourceSource* cdeck = cdeckResources();
    if (cdeck != nullptr) {
        cdeck->getImage(out, name.toLowerCase());
    }
}

void NavigatorCoreImpl::showCdeckText(const String& text, int32_t first, int32_t second) {
    (void)text;  // the content error has a text of its own
    (void)first;
    (void)second;
    if (auto* controller = dynamic_cast<CdeckController*>(createHandler(CdeckController::kHandlerId))) {
        controller->showContentError();
    }
}

// A handler's refusal (an attribute that is no number, a parameter without type) reaches here
// as an empty text while the parser reads on: the page is still shown, so it is only logged.
// A text is a parse error, after which the parser has stopped: the content error.
void NavigatorCoreImpl::showCdeckText(const String& text) {
    if (text.isNull() || text.length() == 0) {
        log().warn("screen document: a value was refused");
        return;
    }
    // The page's own message does not show the parser's text, so the log is the place where that
    // text is kept.
    log().warn(String(String("screen document: "), text));
    showCdeckText(text, 0, 0);
}

void NavigatorCoreImpl::stampMainLoopTime() {
    // Item 77 is the idle time after which the main loop closes the network session.
    if (config_->flag(kItemMainLoopStamp) && mainLoop_ != nullptr) {
        mainLoop_->stampTime(0, 0);
    }
}

// ---- The slots of handlers that join later: nothing, none, false or 0 ----

// ---- A contact's address or phone number (handlers 950 and 952) ----

void NavigatorCoreImpl::navigateToContact(int32_t value) {
    if (auto* contacts = dynamic_cast<ContactAddressHandler*>(
            createHandler(ContactAddressHandler::kHandlerId))) {
        contacts->start(value);
    }
}

// ---- The inbox (handler 702) and the location messages (handler 700) ----

void NavigatorCoreImpl::openInbox(PlaceRequester* requester) {
    if (auto* inbox = dynamic_cast<Inbox*>(createHandler(Inbox::kHandlerId))) {
        inbox->openWithAction(requester);
    }
}

void NavigatorCoreImpl::sendLocationSms(const SharedRef<Location>& place, const String& title,
                                        const String& text) {
    // Handler 700 exists only with location messaging (configuration item 1).
    if (auto* sms = dynamic_cast<LocationSms*>(createHandler(LocationSms::kHandlerId))) {
        sms->prepare(title, text, place);
    }
}

// ---- The point-of-interest search (handler 610) ----

PoiCategories* NavigatorCoreImpl::poiCategories() const {
    return resourceBundle_ != nullptr
               ? dynamic_cast<PoiCategories*>(resourceBundle_->poiCategories())
               : nullptr;
}

// Without a given handler the search handler is looked up. A given handler of another type ends in
// null and is not replaced by the default one. The result is the handler on which the search
// began, so the caller can pass it in again.
HandlerBase* NavigatorCoreImpl::startSearch(HandlerBase* search, PlaceRequester* resultSet,
                                            int32_t value) {
    HandlerBase* handler = search != nullptr ? search : createHandler(PoiSearch::kHandlerId);
    auto* poi = dynamic_cast<PoiSearch*>(handler);
    if (poi == nullptr) {
        return nullptr;
    }
    poi->beginSearch(resultSet, value);
    return handler;
}

// ---- The place result list (handler 102) ----

namespace {

// Handler 102; null when the table has no place result list.
PoiResultList* placeResultListOf(NavigatorCore& core) {
    return dynamic_cast<PoiResultList*>(core.createHandler(PoiResultList::kHandlerId));
}

}  // namespace

void NavigatorCoreImpl::showPlaceResult(const SharedRef<Location>& place, const String& name,
                                        const SharedRef<Image>& icon, const String& phone,
                                        const String& description, PlaceRequester* listener) {
    if (PoiResultList* list = placeResultListOf(*this)) {
        list->show(place, name, icon, phone, description, listener);
    }
}

void NavigatorCoreImpl::showPlaceResults(const SharedRef<Location>& place,
                                         PlaceRequester* listener) {
    if (PoiResultList* list = placeResultListOf(*this)) {
        list->showLocation(place, listener);
    }
}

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

// ---- Messages and dialogs ----

namespace {

// Texts of the dialogs, the status notes and the route planning.
constexpr int32_t kTextBookNote = 47;
constexpr int32_t kTextNoFix = 78;
constexpr int32_t kTextSourceWaiting = 79;
constexpr int32_t kTextSourceChecked = 80;
constexpr int32_t kTextNoDestination = 83;
constexpr int32_t kTextSameAsOrigin = 84;
constexpr int32_t kTextAvoid = 131;
constexpr int32_t kTextAvoidAreas = 132;
constexpr int32_t kTextBookWait = 151;
constexpr int32_t kTextContentWait = 160;
constexpr int32_t kTextStateSession = 252;
constexpr int32_t kTextStateOff = 255;
constexpr int32_t kTextStateMissing = 256;
constexpr int32_t kTextStateFix = 257;
constexpr int32_t kTextStateSearching = 258;
constexpr int32_t kTextStateNoSource = 259;
constexpr int32_t kTextNoPlace = 263;
constexpr int32_t kTextCurrentPosition = 526;
// What text 131's "<avoid>" becomes for avoidance kinds 0 to 3.
constexpr int32_t kAvoidKindTexts[] = {303, 302, 304, 305};

// Handlers the core asks.
constexpr int32_t kRouteStartHandlerId = 300;
constexpr int32_t kNavigationHandlerId = 499;
constexpr int32_t kRoutePlanHandlerId = 500;
constexpr int32_t kAddressBookHandlerId = 650;
constexpr int32_t kContentHandlerId = 1000;

// The route options: the four that the mask's low bits choose, and the three that item 6
// offers, with their values.
constexpr int32_t kItemExtraRouteOptions = 6;
constexpr int32_t kBasicOptionCount = 4;
// Follows the basic options' bits 1, 2, 4 and 8, so that one stored mask holds both groups.
constexpr int32_t kExtraOptionBit = 16;
constexpr int32_t kFirstExtraOption = 4;
constexpr int32_t kLastExtraOption = 6;
constexpr int32_t kOptionChosen = 99;
constexpr int32_t kOptionPlain = 1;
// The route parameters by mask bit, in the order they go out.
constexpr struct {
    int32_t bit;
    int32_t id;
} kRouteParamBits[] = {{1, 1}, {4, 2}, {2, 3}};
constexpr const char* kParamOn = "true";

// Avoidance kinds that share one notice.
constexpr int8_t kFirstAreaKind = 4;
constexpr int8_t kLastAreaKind = 6;

bool isAreaKind(int8_t kind) { return kind >= kFirstAreaKind && kind <= kLastAreaKind; }

}  // namespace

String NavigatorCoreImpl::textOf(int32_t id) const { return texts_->getText(id); }

CommonScreenHandler* NavigatorCoreImpl::commonHandler() const {
    return registry_ != nullptr ? registry_->commonScreenHandler() : nullptr;
}

void NavigatorCoreImpl::showProgress(const String& title, const StringList& texts, int32_t kind,
                                     int32_t durationMs) {
    // A second message while one shows is dropped, not queued.
    if (currentScreenId() == kProgressScreenId) {
        return;
    }
    if (CommonScreenHandler* common = commonHandler()) {
        common->setProgress(title, texts, kind, durationMs);
    }
    UiComponent* screen = createComponent(kProgressScreenId, nullptr);
    // Leaves before the lock is set. dismissProgress() lifts the lock only while the progress
    // screen is current, so a lock without that screen would stay.
    if (screen == nullptr) {
        return;
    }
    // Shown before the lock is set: with the lock already on, the message itself would go beneath
    // the current top.
    showScreen(screen);
    // The message stays in front: screens opened meanwhile go beneath it.
    stack_->setLocked(true);
}

void NavigatorCoreImpl::showProgressDefault(const StringList& texts, int32_t kind,
                                            int32_t durationMs) {
    showProgress(String(session_->defaultTitle()), texts, kind, durationMs);
}

void NavigatorCoreImpl::showMessageWithTitle(const String& title, const String& text, int32_t kind,
                                             int32_t durationMs) {
    StringList lines(1);
    lines.append(text);
    showProgress(title, lines, kind, durationMs);
}

void NavigatorCoreImpl::showMessage(const String& text, int32_t kind, int32_t durationMs) {
    showMessageWithTitle(String(session_->defaultTitle()), text, kind, durationMs);
}

// Changes nothing and gives false unless the progress screen is current. The lock goes first
// because a locked top survives the pop. showNext chooses the stack's goBack() over its
// popScreens().
bool NavigatorCoreImpl::dismissProgress(bool showNext) {
    if (currentScreenId() != kProgressScreenId) {
        return false;
    }
    stack_->setLocked(false);
    if (showNext) {
        (void)stack_->goBack(1);
    } else {
        (void)stack_->popScreens(1);
    }
    return true;
}

// Text and listener go to the common handler before the screen is made. That handler is also where
// startAction() and onContentResult() later find the listener again, by messageListener(). Unlike
// showProgress(), this does not lock the stack.
void NavigatorCoreImpl::showConfirm(ProgressCancelListener* listener, const String& text,
                                    int32_t flags) {
    if (CommonScreenHandler* common = commonHandler()) {
        common->setMessage(listener, text, flags != 0);
    }
    showScreen(createComponent(kConfirmScreenId, nullptr));
}

void NavigatorCoreImpl::showConfirmDefault(ProgressCancelListener* listener, const String& text) {
    showConfirm(listener, text, 0);
}

// The counterpart of showConfirm(), which sets no lock, so none is lifted here. With another
// screen in front it gives false and changes nothing, which is why onSyncResult() can call it
// without asking first.
bool NavigatorCoreImpl::dismissDialog(bool showNext) {
    if (currentScreenId() != kConfirmScreenId) {
        return false;
    }
    if (showNext) {
        (void)stack_->goBack(1);
    } else {
        (void)stack_->popScreens(1);
    }
    return true;
}

// Does nothing without the common handler, which keeps the question and its listener. The integers
// count and flag are only tested against 0; the two text ids label the answers.
void NavigatorCoreImpl::showChoice(const String& text, DialogListener* listener, int32_t count,
                                   int32_t firstTextId, int32_t secondTextId, int32_t flag,
                                   Font* font) {
    CommonScreenHandler* common = commonHandler();
    if (common == nullptr) {
        return;
    }
    common->setChoice(listener, text, count != 0, firstTextId, secondTextId, flag != 0, font);
    showScreen(createComponent(kChoiceScreenId,
                               registry_->findHandler(ComponentRegistry::kCommonHandlerId)));
}

void NavigatorCoreImpl::setDialogText(const String& text) {
    if (CommonScreenHandler* common = commonHandler()) {
        common->setText(text);
    }
}

void NavigatorCoreImpl::setStatusText(const String& text) {
    if (CommonScreenHandler* common = commonHandler()) {
        common->setStatusText(text);
    }
}

void NavigatorCoreImpl::clearStatusText() { setStatusText(String("")); }

// ---- Actions and confirmations ----

void NavigatorCoreImpl::runConfirmed(std::unique_ptr<CoreAction> action) {
    // Takes over the action, which ends in one of three ways: run at once if nothing is active,
    // kept in pendingAction_ behind the question if a route is, or freed in a mode that is neither
    // guidance, 0 nor locked. The mode also decides which of the session's two words says that a
    // route is active.
    if (action == nullptr) {
        return;
    }
    // navSession_'s guidanceActive is the guidance word, routePlanActive the route-plan word.
    int32_t active = 0;
    if (routePlanningMode_ == kPlanningGuidance) {
        active = navSession_->guidanceActive;
    } else if (routePlanningMode_ == 0 || routePlanningMode_ == kPlanningModeLocked) {
        active = navSession_->routePlanActive;
    } else {
        // Nothing runs in another mode; the action is freed here.
        return;
    }
    if (active == 0) {
        action->run(0, 0);
        return;
    }
    // Kept, and the state set, before the question appears, because onRouteAnswer() looks for
    // both. The assignment frees an action still waiting from an earlier question.
    pendingAction_ = std::move(action);
    confirmState_ = kConfirmAsking;
    showChoice(textOf(kTextRouteQuestion), &choiceListener_, 1, kTextAccept, kTextDecline, 1,
               nullptr);
}

void NavigatorCoreImpl::ChoiceListener::onAnswer(int32_t first, int32_t second) {
    core_.onRouteAnswer(first, second);
}

// Closing the question without an answer counts as declining.
void NavigatorCoreImpl::ChoiceListener::onClose() { core_.onRouteDeclined(); }

// An answer counts only while a question is open, so a second one does nothing. The old route is
// ended before the kept action runs; the action then finds the session's active words at 0, and a
// further runConfirmed() does not ask again.
void NavigatorCoreImpl::onRouteAnswer(int32_t first, int32_t second) {
    const bool asked = confirmState_ == kConfirmAsking;
    confirmState_ = kConfirmIdle;
    if (!asked) {
        return;
    }
    // Out of its field before it runs: a run that starts another action must not free it.
    std::unique_ptr<CoreAction> action = std::move(pendingAction_);
    endRoute(1);
    if (action != nullptr) {
        action->run(first, second);
    }
}

// Guarded like onRouteAnswer(). It steps back from the question and frees the waiting action,
// while the route goes on unchanged.
void NavigatorCoreImpl::onRouteDeclined() {
    const bool asked = confirmState_ == kConfirmAsking;
    confirmState_ = kConfirmIdle;
    if (!asked) {
        return;
    }
    (void)stack_->goBack(1);
    pendingAction_.reset();
}

void NavigatorCoreImpl::showScreenConfirmed(int32_t id) {
    runConfirmed(std::make_unique<ShowScreenAction>(*this, id));
}

void NavigatorCoreImpl::beginRoutePlanningConfirmed(int32_t mode, int32_t value) {
    runConfirmed(std::make_unique<RoutePlanningAction>(*this, mode, value));
}

void NavigatorCoreImpl::goHomeConfirmed(int32_t value) {
    (void)value;
    showScreenConfirmed(kMenuScreenId);
}

// Normally passes the action to runConfirmed(). While a confirm dialog is in front, the action is
// parked instead and the dialog's listener is told to cancel. For the wait dialog that leads
// through onWaitLeft() to releaseHelper(), which runs the parked action once the dialog has
// closed.
void NavigatorCoreImpl::startAction(std::unique_ptr<CoreAction> action) {
    if (action == nullptr) {
        return;
    }
    if (currentScreenId() != kConfirmScreenId) {
        runConfirmed(std::move(action));
        return;
    }
    // Parked before onCancel() is called, because the listener may reach releaseHelper() within
    // that very call, as WaitListener does.
    pendingSuccessor_ = std::move(action);
    CommonScreenHandler* common = commonHandler();
    ProgressCancelListener* listener = common != nullptr ? common->messageListener() : nullptr;
    if (listener != nullptr) {
        listener->onCancel(1);
    }
}

void NavigatorCoreImpl::releaseHelper(int32_t first, int32_t second) {
    // Out of its field before it runs: a run that starts another action must not free it.
    std::unique_ptr<CoreAction> action = std::move(pendingSuccessor_);
    if (action != nullptr) {
        action->run(first, second);
    }
}

void NavigatorCoreImpl::dropPendingSuccessor() { pendingSuccessor_.reset(); }

void NavigatorCoreImpl::WaitListener::onCancel(int32_t value) {
    (void)value;
    core_.onWaitLeft();
}

// One wait dialog serves two waits, which dialogState_ tells apart. Leaving the wait for the
// address book puts the state back to kBookAsk, so the next opening waits again. Leaving the wait
// for content drops the pending listener, so onContentResult() opens nothing. A parked action runs
// last, after the dialog has gone.
void NavigatorCoreImpl::onWaitLeft() {
    (void)dismissDialog(true);
    if (dialogState_ == kBookWaiting) {
        dialogState_ = kBookAsk;
    } else {
        pendingContentItem_ = nullptr;
    }
    releaseHelper(0, 0);
}

// ---- The address book ----

void NavigatorCoreImpl::openAddressBook(PlaceRequester* requester) {
    // In state kBookAsk the book cannot be opened yet: the requester is kept, and setDialogState()
    // continues when a new state arrives. In state kBookNote a note is shown and the book opens
    // all the same; other states open it directly.
    if (dialogState_ == kBookAsk) {
        keptBookRequester_ = requester;
        dialogState_ = kBookWaiting;
        showConfirmDefault(&waitListener_, textOf(kTextBookWait));
        return;
    }
    if (dialogState_ == kBookNote) {
        showMessage(textOf(kTextBookNote), kMessageNote, kNoteMs);
    }
    if (auto* book = dynamic_cast<AddressBookOpener*>(createHandler(kAddressBookHandlerId))) {
        book->open(requester);
    }
}

void NavigatorCoreImpl::addToAddressBook(const SharedRef<Location>& place, int32_t returnScreenId,
                                         const String& name, const String& description,
                                         const String& phone) {
    if (auto* book = dynamic_cast<AddressBookHandler*>(createHandler(kAddressBookHandlerId))) {
        book->saveLocation(place, returnScreenId, name, description, phone);
    }
}

void NavigatorCoreImpl::editAddressBookEntry(const SharedRef<Location>& place,
                                             int32_t callerScreenId) {
    if (auto* book = dynamic_cast<AddressBookHandler*>(createHandler(kAddressBookHandlerId))) {
        book->saveLocationWithTexts(place, callerScreenId);
    }
}

// While nobody waits for the book, only the state is stored. During a wait, a new state closes the
// dialog and tries the opening again; if that state is kBookAsk once more, openAddressBook()
// simply begins a new wait.
void NavigatorCoreImpl::setDialogState(int32_t state) {
    if (dialogState_ != kBookWaiting) {
        dialogState_ = static_cast<int8_t>(state);
        return;
    }
    (void)dismissDialog(false);
    dialogState_ = static_cast<int8_t>(state);
    // The kept requester is cleared before the opening, which may keep one of its own.
    PlaceRequester* const requester = std::exchange(keptBookRequester_, nullptr);
    openAddressBook(requester);
}

int32_t NavigatorCoreImpl::getDialogState() { return dialogState_; }

// ---- Status texts ----

void NavigatorCoreImpl::showStatusText() {
    // The text for no fix stands unless the session flag is off and a source is available; the
    // device check then picks one of two other texts.
    PositionSource* source = navSession_->positionSource.get();
    int32_t id = kTextNoFix;
    if (!settings_->sessionFlag() && source != nullptr && source->isAvailable()) {
        id = device_.GetDeviceCheck() ? kTextSourceChecked : kTextSourceWaiting;
    }
    showMessage(textOf(id), kMessageNote, kNoteMs);
}

// The first test that holds decides: source switched off, session flag set, a fix, a source that
// is still searching, and otherwise no source. The settings are tested before the fix because
// getCurrentFixQuiet() has effects of its own: it overwrites fix_ and may move the session's start
// location.
void NavigatorCoreImpl::positionStateText(String& out) {
    int32_t id = kTextStateNoSource;
    PositionSource* source = navSession_->positionSource.get();
    if (!settings_->alwaysSetFlag() && !settings_->sessionFlag()) {
        id = kTextStateOff;
    } else if (settings_->sessionFlag()) {
        id = kTextStateSession;
    } else if (getCurrentFixQuiet(kFixMaxAgeSeconds, false)) {
        id = kTextStateFix;
    } else if (source != nullptr && source->isAvailable()) {
        id = kTextStateSearching;
    }
    out = textOf(id);
    // A null text is replaced by the text for a missing state, so that positionStateLine() has
    // something to put between its brackets.
    if (out.isNull()) {
        out = textOf(kTextStateMissing);
    }
}

// An unknown place gives the text for no place, the current position gives its label with the
// state in brackets, on the same or on a new line, and any other place gives its title. If there
// is no title, the empty string set at the beginning stays.
void NavigatorCoreImpl::positionStateLine(String& out, const Location& place, bool singleLine) {
    out = String("");
    if (place.kind == Location::kKindUnknown) {
        out = textOf(kTextNoPlace);
        return;
    }
    if (place.kind == NavSession::kKindCurrentPosition) {
        // In this one combination the opening bracket is written as a closing one, so the string
        // holds ")" on both sides of the state. Only the first bracket depends on it.
        const bool mirrored = session_->voiceLanguage().equals("he") &&
                              device_.GetPlatformName().equals(kMirroredBracketPlatform);
        String state;
        positionStateText(state);
        out = textOf(kTextCurrentPosition);
        out.append(singleLine ? " " : "\n");
        out.append(mirrored ? ")" : "(");
        out.append(state);
        out.append(")");
        return;
    }
    // The place's name, else what it is (an address found by a search has no name).
    const String title = place.titleText(singleLine);
    if (!title.isNull()) {
        out = title;
    }
}

// ---- Content loading ----

void NavigatorCoreImpl::openCdeckMain(PlaceRequester* listener) {
    (void)openCdeckContent(listener, String("main"), String(""));
}

void NavigatorCoreImpl::openCdeckPage(PlaceRequester* listener) {
    (void)openCdeckContent(listener, String("main"), String(""));
}

// Loaded content is opened at once. While it is loading, the page is set already but the opening
// waits: the wait dialog appears and listener is kept for onContentResult(). Any other state shows
// a message and gives null, which the caller can also get if the handler is absent.
HandlerBase* NavigatorCoreImpl::openCdeckContent(PlaceRequester* listener, const String& name,
                                                 const String& reference) {
    const bool loaded = contentState_ == kContentLoaded || contentState_ == kContentUpdated;
    if (!loaded && contentState_ != kContentLoading) {
        showMessage(withAppName(kTextContentUnavailable), kMessageError, kErrorMs);
        return nullptr;
    }
    HandlerBase* handler = createHandler(kContentHandlerId);
    auto* content = dynamic_cast<ContentOpener*>(handler);
    if (content != nullptr) {
        content->setPage(name, reference);
    }
    if (loaded) {
        if (content != nullptr) {
            content->openItemContent(listener);
        }
        return handler;
    }
    // The page opens once the load reports its result.
    showConfirmDefault(&waitListener_, textOf(kTextContentWait));
    pendingContentItem_ = listener;
    return handler;
}

// The state is stored even if nobody waits, because openCdeckStream() and openCdeckContent() test
// it later. With a listener waiting, a good state opens the page and another one shows the error
// message.
void NavigatorCoreImpl::onContentResult(int32_t state) {
    contentState_ = state;
    if (pendingContentItem_ == nullptr) {
        return;
    }
    CommonScreenHandler* common = commonHandler();
    // Closes the dialog only if it is the wait dialog. Another question may have taken its place
    // in the meantime, and that one has to stay.
    if (common != nullptr && common->messageListener() == &waitListener_) {
        (void)dismissDialog(false);
    }
    if (state != kContentLoaded && state != kContentUpdated) {
        showMessage(withAppName(kTextContentUnavailable), kMessageError, kErrorMs);
        return;
    }
    // Taken out of its field before the opening, so a further result that arrives meanwhile does
    // not open the page a second time.
    PlaceRequester* item = std::exchange(pendingContentItem_, nullptr);
    if (auto* content = dynamic_cast<ContentOpener*>(createHandler(kContentHandlerId))) {
        content->openItemContent(item);
    }
}

// ---- Route planning ----

RouteGuidanceControl* NavigatorCoreImpl::routeGuidance() const {
    return registry_ != nullptr ? dynamic_cast<RouteGuidanceControl*>(registry_->routeSession())
                                : nullptr;
}

// Unwinds to the menu, lays the route screen on it and then runs the checks: the route start
// handler may hold the start back, and the destination must be known and differ from the origin.
// Only then does guidance mode go to the route session and any other mode to planRoute().
void NavigatorCoreImpl::beginRoutePlanning(int32_t mode, int32_t value) {
    // Set before getComponent() is called, which reads it: in the locked mode the route screens
    // stay shut.
    routePlanningMode_ = mode;
    (void)unwindToScreen(kMenuScreenId);
    pushScreen(getComponent(kRouteScreenId, 0));
    // Without a route planning controller the start goes ahead.
    auto* controller = dynamic_cast<RouteStartConfirm*>(createHandler(kRouteStartHandlerId));
    // A result of 0 holds the start back. kPlanningMayLock then turns into the locked mode, and
    // the route session's screens stay shut until another start sets a new mode.
    if (controller != nullptr && controller->confirmStart(mode, value) == 0) {
        if (routePlanningMode_ == kPlanningMayLock) {
            routePlanningMode_ = kPlanningModeLocked;
        }
        return;
    }
    // Own references to both places, so that this start goes on with them even if the session's
    // fields are replaced by a call in between.
    SharedRef<Location> origin = navSession_->origin;
    SharedRef<Location> destination = navSession_->destination;
    String message("");
    // A missing destination and one of unknown kind are sorted out first, so equals() runs only on
    // a real place. A missing origin does not hold the start back here.
    if (destination.get() == nullptr || destination->kind == Location::kKindUnknown) {
        message = textOf(kTextNoDestination);
    } else if (origin.get() != nullptr && destination->equals(*origin)) {
        message = textOf(kTextSameAsOrigin);
    }
    if (message.length() > 0) {
        showMessage(message, kMessageNote, kNoteMs);
        return;
    }
    if (mode == kPlanningGuidance) {
        routeLogName(origin, destination);
        if (RouteGuidanceControl* route = routeGuidance()) {
            route->startGuidance(origin, destination, value);
        }
        return;
    }
    planRoute(std::move(origin), std::move(destination));
}

void NavigatorCoreImpl::planRoute(SharedRef<Location> origin, SharedRef<Location> destination) {
    String message(session_->defaultTitle());
    const Location* here = navSession_->startLocation.get();
    // Compared by identity and not by coordinates: only a route that begins or ends at the
    // session's own start object needs a fresh fix.
    const bool fromHere = here != nullptr && (origin.get() == here || destination.get() == here);
    if (fromHere && !getCurrentFixQuiet(kFixMaxAgeSeconds, false)) {
        PositionSource* source = navSession_->positionSource.get();
        message = !settings_->sessionFlag() && source != nullptr && source->isAvailable()
                      ? textOf(kTextSourceWaiting)
                      : textOf(kTextNoFix);
    }
    if (message.length() > 0) {
        showMessage(message, kMessageNote, kNoteMs);
        return;
    }
    // The log changes its name only after the checks have passed, so a refused start leaves it as
    // it was.
    routeLogName(origin, destination);
    if (auto* plan = dynamic_cast<RoutePlanRequests*>(createHandler(kRoutePlanHandlerId))) {
        plan->requestRoute(routePlanningMode_, origin, destination);
    }
}

// Builds a name such as 81234/unit7/A to B.log from the uptime, the user name and both places. The
// uptime in front keeps routes between the same places apart within one run. An empty user name
// loses its part together with the slash, and a missing place leaves its side empty.
void NavigatorCoreImpl::routeLogName(SharedRef<Location> origin, SharedRef<Location> destination) {
    String name(String::valueOf(static_cast<int64_t>(services_->GetUptimeMillis())));
    name.append("/");
    const String& user = settings_->text(Settings::kTagUserName);
    if (user.length() > 0) {
        name.append(user);
        name.append("/");
    }
    if (origin.get() != nullptr) {
        name.append(origin->fullText());
    }
    name.append(" to ");
    if (destination.get() != nullptr) {
        name.append(destination->fullText());
    }
    name.append(".log");
    logger_->reopenAs(name);
}

// The planning mode decides whether guidance is stopped or the planned route is reset. Both active
// words are cleared in either case, so runConfirmed() lets the next action through without a
// question. The mode itself stays as it was.
void NavigatorCoreImpl::endRoute(int32_t flag) {
    if (routePlanningMode_ == kPlanningGuidance) {
        // Saved before guidance stops, so that the values are still those of the running route.
        saveAudit(2);
        if (RouteGuidanceControl* route = routeGuidance()) {
            route->stopGuidance(flag, 1);
        }
    } else {
        resetRoutePlan(0);
    }
    if (navSession_ != nullptr) {
        navSession_->guidanceActive = 0;
        navSession_->routePlanActive = 0;
    }
}

void NavigatorCoreImpl::resetRoutePlan(int32_t value) {
    (void)value;
    if (auto* plan = dynamic_cast<RoutePlanRequests*>(createHandler(kRoutePlanHandlerId))) {
        plan->reset(1);
    }
}

void NavigatorCoreImpl::navigateTo(const SharedRef<Location>& place) {
    if (auto* handler = dynamic_cast<NavigationTarget*>(createHandler(kNavigationHandlerId))) {
        handler->navigateTo(place, true);
    }
}

// ---- Route request lists ----

void NavigatorCoreImpl::addRouteOptions(std::vector<RouteOption>& options) const {
    // A mask of 21 (16 + 4 + 1) with item 6 on gives the ids 0 and 2 with value 99 and no flag,
    // then 4, 5 and 6 with value 99 and the flag. A mask of 5 gives the same first two, but 4, 5
    // and 6 with value 1 and no flag. Basic options that were not chosen are left out, extra ones
    // are sent either way.
    options.clear();
    const int32_t mask = settings_->value(Settings::kTagRouteOptions);
    for (int32_t id = 0; id < kBasicOptionCount; ++id) {
        if ((mask & (1 << id)) != 0) {
            options.emplace_back(id, static_cast<int16_t>(kOptionChosen), false);
        }
    }
    if (!config_->flag(kItemExtraRouteOptions)) {
        return;
    }
    const bool chosen = (mask & kExtraOptionBit) != 0;
    for (int32_t id = kFirstExtraOption; id <= kLastExtraOption; ++id) {
        options.emplace_back(id, static_cast<int16_t>(chosen ? kOptionChosen : kOptionPlain),
                             chosen);
    }
}

void NavigatorCoreImpl::addRouteOptions(std::vector<RouteOption>& options) {
    // std::as_const picks the const overload; a plain call would choose this method again and
    // recurse without end.
    std::as_const(*this).addRouteOptions(options);
}

void NavigatorCoreImpl::addRouteParams(std::vector<RouteParam>& params) const {
    params.clear();
    const int32_t mask = settings_->value(Settings::kTagRouteParams);
    // The table's order decides, not that of the bits: a mask of 6 gives parameter 2 for bit 4 and
    // then parameter 3 for bit 2. A bit that is not set adds nothing.
    for (const auto& param : kRouteParamBits) {
        if ((mask & param.bit) != 0) {
            params.emplace_back(param.id, String(kParamOn));
        }
    }
}

void NavigatorCoreImpl::addRouteParams(std::vector<RouteParam>& params) {
    std::as_const(*this).addRouteParams(params);
}

// Appends without clearing the list, unlike addRouteOptions(). An id of 260 would arrive as 4,
// because only the low byte is kept.
void NavigatorCoreImpl::addRouteOption(std::vector<RouteOption>& options, int32_t id, int32_t value,
                                       bool flag) {
    // An option record holds its id in a byte and its value in 16 bits.
    options.emplace_back(id & 0xff, static_cast<int16_t>(value), flag);
}

void NavigatorCoreImpl::addRouteParam(std::vector<RouteParam>& params, int32_t id,
                                      const String& text) {
    params.emplace_back(id & 0xff, text);
}

// Takes one notice off the session's list per call, so repeated calls walk through the list. Kind
// 2 puts text 304 into the tag of text 131. With the notices 5, 1, 6 the first call gives the area
// text and removes the 6 too, and 1 is left for the next call. A kind outside both ranges is
// removed and gives an empty string.
void NavigatorCoreImpl::describeAvoidances(String& out) {
    out = String("");
    std::vector<int8_t>& notices = navSession_->avoidanceNotices;
    if (notices.empty()) {
        return;
    }
    const int8_t kind = notices.front();
    notices.erase(notices.begin());
    if (kind >= 0 && kind < static_cast<int8_t>(std::size(kAvoidKindTexts))) {
        out = texts_->getTextWithTag(kTextAvoid, "<avoid>", textOf(kAvoidKindTexts[kind]));
    } else if (isAreaKind(kind)) {
        // One notice stands for every area avoidance still waiting.
        out = textOf(kTextAvoidAreas);
        std::erase_if(notices, isAreaKind);
    }
}

// ---- Navigation requests and addresses ----

void NavigatorCoreImpl::navigateToAddress(const String& state, const String& country,
                                          const String& city, const String& street,
                                          const String& houseNumber, const String& zipCode,
                                          const String& description) {
    startAction(std::make_unique<AddressAction>(*this, state, country, city, street, houseNumber,
                                                zipCode, description));
}

void NavigatorCoreImpl::openAddressSearch(PlaceRequester* requester) {
    if (auto* search = dynamic_cast<AddressSearchEntry*>(createHandler(kAddressSearchId))) {
        search->start(requester);
    }
}

void NavigatorCoreImpl::openAddressSearchWith(const AddressFields& fields,
                                              const String& description) {
    if (auto* search = dynamic_cast<AddressSearchEntry*>(createHandler(kAddressSearchId))) {
        search->searchForAddress(fields, description);
    }
}

// ---- The slots of handlers that join later ----

bool NavigatorCoreImpl::chooseConnection() {
    // False means that no choice was put up: the item is off, the handler is absent, or its show()
    // declined.
    if (!config_->flag(CustomizationDefaults::kItemConnectionChoice)) {
        return false;
    }
    auto* choice =
        dynamic_cast<ConnectionChoiceHandler*>(createHandler(ConnectionChoiceHandler::kHandlerId));
    return choice != nullptr && choice->show();
}
// The inbox's message record and its action come with the inbox.
void NavigatorCoreImpl::openMessageLocation(const InboxMessage& message) {
    // Goes through startAction(), so a running route is asked about first. When the action runs,
    // it unwinds the screens and comes back into searchFromRecord() with its own copy of the
    // message.
    startAction(std::make_unique<MessageAction>(*this, message));
}

void NavigatorCoreImpl::searchFromRecord(const InboxMessage& message) {
    // The message action pushed the menu's level already; the menu's handler only learns that
    // the place it receives is the inbox's.
    if (auto* home = dynamic_cast<HomeHandler*>(createHandler(HomeHandler::kHandlerId))) {
        home->setInboxFlag(true);
    }
    auto* search = dynamic_cast<AddressSearchEntry*>(createHandler(kAddressSearchId));
    // A message without a place starts no search; the flag set above stays with the menu's
    // handler.
    if (search != nullptr && !message.location.isEmpty()) {
        search->searchFromRecord(*message.location);
    }
}
// A requested part is saved only if it could be filled. A call for both parts before guidance has
// started therefore still saves the session and leaves the route out. If nothing was filled, no
// file is written.
void NavigatorCoreImpl::saveAudit(int32_t kind) {
    if (audit_ == nullptr || services_ == nullptr) {
        return;
    }
    int32_t flags = 0;
    if ((kind & AuditData::kSaveSession) != 0 && fillSessionAudit()) {
        flags |= AuditData::kSaveSession;
    }
    if ((kind & AuditData::kSaveRoute) != 0 && fillRouteAudit()) {
        flags |= AuditData::kSaveRoute;
    }
    if (flags != 0 && !AuditData::save(*services_, audit_.get(), flags)) {
        logger_->warn("audit not saved");
    }
}

// ---- What the core holds for everyone ----

const TextTable& NavigatorCoreImpl::textTable() const { return *texts_; }
// Like the other reference accessors here, it needs init() to have run, as it dereferences without
// a test. mainLoop() gives a pointer instead, which is null before that.
TextFormatter& NavigatorCoreImpl::textFormatter() { return *formatter_; }
const UiConfig& NavigatorCoreImpl::uiConfig() const { return *uiConfig_; }
const CustomizationDefaults& NavigatorCoreImpl::configuration() const { return *config_; }
Settings& NavigatorCoreImpl::settings() { return *settings_; }
SessionConfig& NavigatorCoreImpl::sessionConfig() { return *session_; }
MainLoop* NavigatorCoreImpl::mainLoop() { return mainLoop_.get(); }

const NavigationSettings& NavigatorCoreImpl::navigationSettings() const { return *navSettings_; }

// Without a player the link counts as idle, takes prompts as played and is not muted, so the main
// loop can run its course before start() has fetched a player, or if there is none.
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
    // The settings are marked for saving only if the choice changed something; writing them is
    // left to a later save.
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

// loadTexts() replaces the table, so a pointer kept across a language change no longer points at a
// living one; ask for it again after setLanguage().
const TextSource* NavigatorCoreImpl::textSource() const { return texts_.get(); }

const CoordinateFormatter* NavigatorCoreImpl::coordinateFormatter() const {
    return formatter_.get();
}

}  // namespace kelvor
