#include "core/ServerRequestHandler.h"

#include <memory>
#include <set>
#include <utility>

#include "core/CoreNavigationSettings.h"
#include "core/CustomizationDefaults.h"
#include "core/NavigatorCoreImpl.h"
#include "core/ResourceBundle.h"
#include "core/ResourceSync.h"
#include "core/SessionConfig.h"
#include "core/SessionReply.h"
#include "core/Settings.h"
#include "core/api/AddressSearchEntry.h"
#include "foundation/ByteStream.h"
#include "foundation/CountedArray.h"
#include "foundation/Location.h"
#include "foundation/Log.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "net/AuditData.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/NetworkErrorText.h"
#include "net/RecordListMessage.h"
#include "net/ServerRequest.h"
#include "net/StoredDataStateMessage.h"
#include "places/AddressBookHandler.h"
#include "places/AddressBookSync.h"
#include "places/Inbox.h"
#include "places/StoredDataReply.h"
#include "platform/DeviceServices.h"

namespace kelvor {

namespace {

// The client build text that every session request carries: version, build and, after ".R", the
// version of the resources the client was built with ("4.57.42.01.08.R21").
String clientBuildText(const Settings& settings) {
    const String versionAndBuild(String(settings.clientVersion(), "."), settings.buildText());
    return String(String(versionAndBuild, ".R"), settings.resourceVersion());
}

// The address search, told of the session's region.
constexpr int32_t kAddressSearchId = 601;
// Configuration items the session reads.
constexpr int32_t kItemTrafficFlag = 2;
constexpr int32_t kItemRouteFlag = 3;
constexpr int32_t kItemCopiedFlag = 7;
constexpr int32_t kItemLanguageChoice = 12;
constexpr int32_t kItemQuietResend = 19;
constexpr int32_t kItemSettingsActions = 73;
constexpr int32_t kItemDefaultRegion = 21;
constexpr int32_t kItemChoiceAfterSession = 13;
constexpr int32_t kItemAskStoredPlace = 89;
// Settings tags the reply's flags set.
constexpr int32_t kTagTraffic = 25;
constexpr int32_t kTagTrafficShown = 37;
constexpr int32_t kTagTrafficAsked = 38;
constexpr int32_t kTagRouteFlagDefault = 26;
constexpr int32_t kTagRouteFlag = 18;
constexpr int32_t kTagRouteParamsDefault = 27;
constexpr int32_t kTagRouteParams = 33;
constexpr int32_t kTagUnits = 6;
constexpr int32_t kTagStartByte = 22;
constexpr int32_t kTagFirstStart = 23;
constexpr int32_t kTagScreenAfterSession = 19;
// The configuration byte a new installation's units fall back to.
constexpr int32_t kItemUnitsDefault = 6;
constexpr int32_t kMaxUnits = 3;
// The bits of the reply's flags.
constexpr int32_t kBitTraffic = 2;
constexpr int32_t kBitRouteFlag = 4;
constexpr int32_t kBitCopiedFlag = 8;
constexpr int32_t kBitIdentityRequest = 16;
constexpr int32_t kBitRouteParams = 32;
constexpr int32_t kRouteParamsOn = 7;
// Texts of the kind dialogs.
constexpr int32_t kTextRefresh = 149;
constexpr int32_t kTextSendText = 141;
constexpr int32_t kTextSendIds = 142;
constexpr int32_t kTextConfirm = 150;
// Screens.
constexpr int32_t kReplyScreen = 205;
constexpr int32_t kServerScreen = 206;
constexpr int32_t kScreenByMode = 215;
constexpr int32_t kScreenByModeAlt = 218;
constexpr int32_t kMessageNote = 3;
constexpr int32_t kNoTimeoutMs = 0x7fffffff;
// The content result the last post-session step hands the core.
constexpr int32_t kContentAfterSession = 2;
// The packs the last post-session step keeps current in the background, one exchange each.
constexpr const char* kSessionSyncPacks[] = {"cdeck", "images", "countries"};

bool startsWithNoCase(const String& text, const char* prefix) {
    int32_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.length()) {
            return false;
        }
        char16_t c = text.charAt(i);
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        if (c != static_cast<char16_t>(prefix[i])) {
            return false;
        }
    }
    return true;
}

// A copy of a fetch answer that outlives the listener call it came with.
std::unique_ptr<StoredDataReply> copyOf(const StoredDataReply& reply) {
    auto copy = std::make_unique<StoredDataReply>();
    copy->answerType = reply.answerType;
    copy->ids = reply.ids;
    for (const StoredDataReply::Entry& entry : reply.entries) {
        StoredDataReply::Entry& kept = copy->entries.emplace_back();
        kept.kind = entry.kind;
        kept.value = entry.value;
        kept.ids = entry.ids;
        for (const std::unique_ptr<SavedLocation>& record : entry.records) {
            kept.records.push_back(record->copy());
        }
    }
    return copy;
}

bool isStoredDataFetch(const SharedRef<ServerMessage>& request) {
    return !request.isEmpty() && request->typeId() == StoredDataStateMessage::kTypeId;
}

}  // namespace

ServerRequestHandler::ServerRequestHandler(NavigatorCoreImpl& core, int32_t id)
    : HandlerBase(core, id), Task("ServerRequestHandler"), core_(core) {
    for (std::unique_ptr<ResourceSync>& sync : syncs_) {
        sync = std::make_unique<ResourceSync>(core);
    }
    core.scheduler().addTask(*this, kTaskPriority);
}

ServerRequestHandler::~ServerRequestHandler() {
    NetworManager* manager = core_.networManager();
    if (manager != nullptr && current_.get() != nullptr) {
        manager->cancelRequests(current_);
    }
}

void ServerRequestHandler::startSession(int32_t value) {
    kind_ = kKindStart;
    continuation_ = &own_;
    startValue_ = value;
    started_ = true;
    sendSessionRequest();
}

void ServerRequestHandler::sendFor(RequestContinuation& continuation) {
    kind_ = kKindStart;
    continuation_ = &continuation;
    sendSessionRequest();
}

bool ServerRequestHandler::addParameter(int32_t id, const String& value) {
    if (static_cast<int32_t>(parameters_.size()) >= kMaxParameters) {
        return false;
    }
    parameters_.emplace_back(id, value);
    return true;
}

void ServerRequestHandler::showKindDialog(int32_t textId, bool withFlag) {
    const String text = core_.textTable().getText(textId);
    if (withFlag) {
        core_.showConfirm(&kindDialogs_, text, 1);
    } else {
        core_.showConfirmDefault(&kindDialogs_, text);
    }
    dialogShown_ = true;
}

void ServerRequestHandler::sendSessionRequest() {
    Settings& settings = core_.settings();
    const CustomizationDefaults& config = core_.configuration();
    identityWasUnset_ = !settings.hasRegistration();

    auto request = std::make_unique<ServerRequest>();
    request->setRequestKind(kind_);
    dialogShown_ = false;
    const bool quiet = config.flag(kItemQuietResend) && resend_;
    switch (kind_) {
        case kKindStart:
            request->setStartByte(startValue_);
            break;
        case kKindRefresh:
            idList_.clear();
            if (!quiet) {
                showKindDialog(kTextRefresh, false);
            }
            break;
        case kKindText:
            showKindDialog(kTextSendText, false);
            request->setKindText(pendingText_);
            break;
        case kKindIds:
            if (!quiet) {
                showKindDialog(kTextSendIds, false);
            }
            request->setIdList(idList_);
            break;
        case kKindConfirm:
            showKindDialog(kTextConfirm, true);
            break;
        case kKindConfirmDefault:
            showKindDialog(kTextConfirm, false);
            break;
        default:
            break;
    }
    if (kind_ != kKindStart) {
        request->setStartByte(settings.value(kTagStartByte));
    }

    request->setIdentity(settings.registrationHigh(), settings.registrationLow());
    request->setProjectName(settings.projectName());
    const SessionConfig& session = core_.sessionConfig();
    request->setLanguageCodes(session.uiLanguage(), session.voiceLanguage(),
                              config.flag(kItemLanguageChoice));
    DeviceServices& device = core_.getDeviceServices();
    request->setPlatformName(device.GetPlatformName());
    request->setDeviceText(device.GetDeviceText());
    request->setSystemParameter(device.GetSystemParameter());
    request->setIdentityEntries(device.GetIdentityEntries());
    request->setSoundFormat(device.GetSoundFormat());

    // The build text always travels; the list is full only when a caller filled all slots.
    const String build = clientBuildText(settings);
    if (!addParameter(kParamBuild, build)) {
        parameters_.back() = {kParamBuild, build};
    }
    for (const auto& [id, value] : parameters_) {
        request->addParameter(id, value);
    }
    parameters_.clear();

    NetworManager* manager = core_.networManager();
    if (manager != nullptr && current_.get() != nullptr) {
        manager->cancelRequests(current_);
    }
    current_ = SharedRef<ServerMessage>(std::move(request));
    if (manager == nullptr) {
        continuation_->fail(current_, kParseError, String(kParseErrorText));
        return;
    }
    manager->submit(current_, this, ServerMessage::kUserPriority);
}

void ServerRequestHandler::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                                    ByteStream& stream, int32_t length) {
    (void)length;
    if (answerType != SessionReply::kAnswerType) {
        return;
    }
    SessionReply reply;
    if (reply.read(stream) != 0) {
        const String text =
            networkErrorText(kParseError, String(kParseErrorText), core_.textTable(),
                             core_.sessionConfig().applicationName());
        continuation_->fail(message, kParseError, text);
        return;
    }
    applyReply(reply);
    if (reply.status == SessionReply::kStatusDispatch) {
        dispatchAction(action_);
    } else if (reply.status == 1 || reply.status == 2) {
        core_.showComponent(kReplyScreen, this);
    }
}

void ServerRequestHandler::applyReply(SessionReply& reply) {
    action_ = reply.action;
    secondAction_ = reply.secondAction;
    flags_ = reply.flags;
    url_ = reply.url;
    replyStatus_ = reply.status;
    for (size_t i = 0; i < replyTexts_.size(); ++i) {
        replyTexts_[i] = reply.texts[i];
    }
    NetworManager* manager = core_.networManager();
    if (manager != nullptr) {
        manager->setSessionId(reply.sessionId);
    }
    Settings& settings = core_.settings();
    settings.setRegistration(reply.identityHigh, reply.identityLow, settings.registrationText());
    if (!settings.saveRmsId()) {
        core_.log().warn("registration identity not saved");
    }
    if (reply.action == SessionReply::kActionProceed) {
        applyFlags(reply.flags);
    }
    NavSession* session = core_.navSession();
    if (session != nullptr) {
        session->sessionByte = reply.sessionByte;
        session->sessionTexts[0] = reply.sessionTexts[0];
        session->sessionTexts[1] = reply.sessionTexts[1];
        session->itemGroups = std::move(reply.itemGroups);
    }
    const int32_t count = static_cast<int32_t>(reply.serverParams.size());
    CountedArray<int16_t> ids(count);
    CountedArray<String> values(count);
    for (int32_t i = 0; i < count; ++i) {
        ids[i] = reply.serverParams[static_cast<size_t>(i)].first;
        values[i] = reply.serverParams[static_cast<size_t>(i)].second;
    }
    core_.sessionConfig().setServerParams(std::move(ids), std::move(values));
    applyUnits();
    // The server's parameters may name the region: the address search chooses its country
    // again, preferring the server's when the device had no identity before this session.
    if (auto* search = dynamic_cast<AddressSearchEntry*>(core_.createHandler(kAddressSearchId))) {
        search->chooseDefaultCountry(true, identityWasUnset_);
    }
}

void ServerRequestHandler::applyFlags(int32_t flags) {
    Settings& settings = core_.settings();
    const CustomizationDefaults& config = core_.configuration();
    if (config.flag(kItemTrafficFlag)) {
        const int32_t on = (flags & kBitTraffic) != 0 ? 1 : 0;
        if (on != settings.value(kTagTraffic)) {
            settings.setValue(kTagTraffic, on);
            settings.setValue(kTagTrafficShown, on);
            settings.setValue(kTagTrafficAsked, on);
        }
    } else {
        settings.setValue(kTagTraffic, 0);
    }
    if (config.flag(kItemRouteFlag)) {
        const int32_t on = (flags & kBitRouteFlag) != 0 ? 1 : 0;
        if (on != settings.value(kTagRouteFlagDefault)) {
            settings.setValue(kTagRouteFlagDefault, on);
            settings.setValue(kTagRouteFlag, on);
        }
        settings.setIdentityRequestFlag((flags & kBitIdentityRequest) != 0);
        const int32_t params = (flags & kBitRouteParams) != 0 ? 1 : 0;
        if (params != settings.value(kTagRouteParamsDefault)) {
            settings.setValue(kTagRouteParamsDefault, params);
            settings.setValue(kTagRouteParams, params != 0 ? kRouteParamsOn : 0);
        }
    }
    if (config.flag(kItemCopiedFlag)) {
        settings.setCopiedFlag((flags & kBitCopiedFlag) == 0);
    }
    if (const CoreNavigationSettings* reader = core_.writableNavigationSettings();
        reader != nullptr && reader->trafficSwitchOffAllowed()) {
        settings.setServerRestricted((flags & kBitCopiedFlag) == 0);
    }
    settings.markDirty();
}

void ServerRequestHandler::applyUnits() {
    SessionConfig& session = core_.sessionConfig();
    if (!identityWasUnset_ || !session.hasServerParam(kParamUnits)) {
        return;
    }
    const String value = session.getServerParam(kParamUnits);
    int32_t units = -1;
    if (value.length() > 0) {
        units = 0;
        for (int32_t i = 0; i < value.length() && units >= 0; ++i) {
            const char16_t c = value.charAt(i);
            units = c >= u'0' && c <= u'9' && units <= kMaxUnits ? units * 10 + (c - u'0') : -1;
        }
    }
    Settings& settings = core_.settings();
    if (units >= 0 && units <= kMaxUnits) {
        settings.setValue(kTagUnits, units);
    } else {
        settings.setValue(kTagUnits, core_.configuration().value(kItemUnitsDefault));
    }
}

void ServerRequestHandler::dispatchAction(int32_t action) {
    switch (action) {
        case SessionReply::kActionProceed:
            pendingText_ = String();
            continuation_->proceed();
            break;
        case SessionReply::kActionReplyScreen:
            // The request waits for the user's answer on the server's screen; without that
            // screen it cannot go on, and the one who waits is told so.
            if (!core_.returnToScreen(kServerScreen) &&
                !core_.showComponentOrRefuse(kServerScreen, this, false)) {
                continuation_->fail(current_, kNotAvailable, String(u""));
            }
            break;
        case SessionReply::kActionOpenUrl:
            // A server text must not reach the shell unchecked: only web addresses are opened.
            if (startsWithNoCase(url_, "http://") || startsWithNoCase(url_, "https://")) {
                core_.getDeviceServices().OpenUrlAndExit(url_);
            } else {
                core_.log().warn("session reply URL refused: not a web address");
            }
            break;
        case SessionReply::kActionProceedAndShow:
            continuation_->proceed();
            // The request went on: a screen that cannot be shown beside it is only logged.
            (void)openScreenByMode(false);
            break;
        case SessionReply::kActionSettings:
            if (core_.configuration().flag(kItemSettingsActions)) {
                core_.openSettingsActionsDefault(1);
            }
            break;
        default:
            break;
    }
}

void ServerRequestHandler::onScreenDismissed(bool goBack) {
    if (goBack) {
        (void)core_.goBack(1);
    } else {
        screenDismissed_ = true;
    }
    dispatchAction(action_);
}

void ServerRequestHandler::onScreenAccepted() {
    action_ = secondAction_;
    dispatchAction(action_);
}

bool ServerRequestHandler::openScreenByMode(bool tell) {
    return core_.showComponentOrRefuse(
        core_.configuration().flag(kItemQuietResend) ? kScreenByModeAlt : kScreenByMode, this,
        tell);
}

void ServerRequestHandler::leaveScreen(bool flag) {
    (void)core_.goBack(1);
    if (flag) {
        core_.getDeviceServices().LeaveScreenAction(0);
    }
}

void ServerRequestHandler::finishFlow(bool pop) {
    if (pop) {
        core_.popScreens(1);
    }
    runLastStep();
}

void ServerRequestHandler::gpsPromptDecision(bool accepted) {
    (void)core_.goBack(1);
    if (accepted) {
        core_.getDeviceServices().OpenGpsSetup();
    }
}

void ServerRequestHandler::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                           const String& text) {
    if (message.get() == current_.get()) {
        current_ = SharedRef<ServerMessage>();
    }
    if (message.get() != nullptr && message->typeId() == ServerRequest::kTypeId) {
        NetworManager* manager = core_.networManager();
        if (manager != nullptr) {
            // Every request that waited behind the session fails with its code, so that no
            // owner (keep-alive, synchronisations) waits for ever.
            manager->failPending(code, text);
        }
    }
    // A -61 on the session request itself is a failure like any other: nobody else would tell
    // the waiting caller.
    continuation_->fail(message, code, text);
}

void ServerRequestHandler::onRequestDone(const SharedRef<ServerMessage>& message) {
    if (message.get() == current_.get()) {
        current_ = SharedRef<ServerMessage>();
    }
}

void ServerRequestHandler::onCancel(int32_t value) {
    (void)value;
    NetworManager* manager = core_.networManager();
    if (manager != nullptr && current_.get() != nullptr) {
        manager->cancelRequests(current_);
    }
    current_ = SharedRef<ServerMessage>();
    (void)core_.dismissDialog(false);
    core_.releaseHelper(0, 0);
}

void ServerRequestHandler::KindDialogListener::onCancel(int32_t value) {
    (void)value;
    handler_.own_.proceed();
}

void ServerRequestHandler::KindDialogListener::onSecond() {
    if (handler_.kind_ == kKindIds) {
        // Sent again with its dialog; later id requests go without it where configuration
        // item 19 says so.
        handler_.resend_ = false;
        handler_.sendSessionRequest();
        handler_.resend_ = true;
    } else {
        handler_.core_.resetScreens(false, false);
    }
}

void ServerRequestHandler::KindDialogListener::onFurther() {
    NavigatorCoreImpl& core = handler_.core_;
    (void)core.dismissDialog(false);
    handler_.dialogShown_ = false;
    core.showMessageWithTitle(core.textTable().getText(kTextKindDialogTitle),
                              core.textTable().getText(kTextKindDialogNote), kMessageNote,
                              kNoTimeoutMs);
}

void ServerRequestHandler::OwnContinuation::proceed() { handler_.runPostSessionSteps(); }

void ServerRequestHandler::OwnContinuation::fail(const SharedRef<ServerMessage>& message,
                                                 int32_t code, const String& text) {
    (void)message;
    handler_.ownFail(code, text);
}

void ServerRequestHandler::ownFail(int32_t code, const String& text) {
    if (dialogShown_) {
        (void)core_.dismissDialog(false);
        dialogShown_ = false;
    } else {
        core_.closeSplashScreen();
    }
    core_.createHandlerWithValue(1);
    const String appName = core_.sessionConfig().applicationName();
    String shown = networkErrorText(code, text, core_.textTable(), appName);
    if (shown.length() == 0) {
        // A code without a text of its own (a forgotten session) still tells the user something.
        shown = core_.textTable().getText(kTextGeneralError);
    }
    core_.showMessageWithTitle(String(u""), shown, kMessageNote, kNoTimeoutMs);
}

void ServerRequestHandler::runPostSessionSteps() {
    if (dialogShown_) {
        (void)core_.dismissDialog(false);
        dialogShown_ = false;
    }
    if (started_) {
        core_.closeSplashScreen();
    }
    Settings& settings = core_.settings();
    const CustomizationDefaults& config = core_.configuration();
    // The default region is a text: it counts as set when it holds one.
    if (settings.flag(kTagFirstStart) && config.text(kItemDefaultRegion).length() > 0) {
        settings.setValue(kTagFirstStart, 0);
        settings.markDirty();
        // A device that offers a GPS set-up is asked about it once the session is through.
        if (core_.getDeviceServices().GetGpsChoiceText().length() > 0) {
            gpsPromptKept_ = core_.createComponent(kScreenGpsPrompt, this) != nullptr;
        }
    }
    core_.resetScreens(false, false);
    sendStoredDataState();
    if (core_.sessionConfig().hasServerParam(kParamIdentityFirst) &&
        settings.identityRequestFlag() && settings.unsavedFlag()) {
        // Nothing here waits for the answer: the core keeps the position it brings.
        core_.sendIdentityRequest(nullptr, kIdentityPriority, false);
        return;
    }
    runLastStep();
}

void ServerRequestHandler::runLastStep(bool withChoice) {
    if (withChoice && core_.configuration().flag(kItemChoiceAfterSession)) {
        pendingChoice_ = kChoiceAfterSession;
        core_.showChoice(core_.textTable().getText(kTextChoice), this, 1, kTextChoiceAccept,
                         kTextChoiceExit, 1, nullptr);
        return;
    }
    // The screens were reset before: without a kept prompt the default screen stands.
    if (std::exchange(gpsPromptKept_, false)) {
        core_.showComponent(kScreenGpsPrompt, this);
    }
    if (core_.settings().flag(kTagScreenAfterSession)) {
        // The position report question carries out its answer through the menu's actions.
        core_.showComponent(kScreenAfterSession, core_.createHandler(kHomeHandlerId));
    }
    core_.startListeners();
    core_.onContentResult(kContentAfterSession);
    // The content stays loading until the pages' synchronisation (the first) ends.
    for (size_t i = 0; i < syncs_.size(); ++i) {
        syncs_[i]->callSync({String(kSessionSyncPacks[i])}, i == 0 ? this : nullptr, false,
                            core_.sessionConfig().uiLanguage());
    }
    if (core_.settings().identityRequestFlag()) {
        core_.sendIdentityRequest(nullptr, kIdentityPriority, false);
    }
    core_.sendStoredAudit(AuditData::kSaveSession);
}

void ServerRequestHandler::onAnswer(int32_t first, int32_t second) {
    (void)first;
    (void)second;
    const int32_t choice = std::exchange(pendingChoice_, 0);
    // An exchange that ended while the choice was open finishes now.
    wake();
    if (choice == kChoiceAfterSession) {
        core_.resetScreens(false, false);
        runLastStep(false);
    } else if (choice == kChoiceStoredPlace) {
        // The core shows the route screen toward the place in place of every screen, the
        // question's too.
        core_.setSessionRef(std::exchange(keptPlace_, SharedRef<Location>()));
    }
}

void ServerRequestHandler::onClose() {
    const int32_t choice = std::exchange(pendingChoice_, 0);
    if (choice == kChoiceAfterSession) {
        core_.exitApplication(false);
    } else if (choice == kChoiceStoredPlace) {
        keptPlace_ = SharedRef<Location>();
        // The question closes; what was under it shows again.
        (void)core_.goBack(1);
    }
}

void ServerRequestHandler::onSyncResult(int32_t status) {
    onContentResult(status == MessageListener::kPackUpdated ? NavigatorCoreImpl::kContentUpdated
                                                            : NavigatorCoreImpl::kContentLoaded);
}

// ---- The stored-data exchange ----

AddressBookHandler* ServerRequestHandler::addressBook() {
    return dynamic_cast<AddressBookHandler*>(core_.createHandler(AddressBookHandler::kHandlerId));
}

AddressBookSync* ServerRequestHandler::storedDataSync() {
    return dynamic_cast<AddressBookSync*>(core_.createHandler(AddressBookSync::kHandlerId));
}

void ServerRequestHandler::sendStoredDataState() {
    AddressBookSync* sync = storedDataSync();
    if (sync == nullptr) {
        return;
    }
    auto request = std::make_unique<StoredDataStateMessage>();
    if (AddressBookHandler* book = addressBook()) {
        (void)request->addEntry(StoredDataStateMessage::kAddressBook, book->book().nextId());
    }
    if (auto* inbox = dynamic_cast<Inbox*>(core_.createHandler(Inbox::kHandlerId))) {
        (void)request->addEntry(StoredDataStateMessage::kInbox, inbox->sequence());
    }
    storedState_ = kStoredWaiting;
    storedRequest_ = SharedRef<ServerMessage>();
    storedReply_.reset();
    storedFailed_ = false;
    // An address book opened while this runs waits for it (state 1) behind its own dialog, so
    // the fetch itself shows no progress: the user goes on with the program meanwhile.
    core_.setDialogState(kDialogExchangeRunning);
    sync->send(this, SharedRef<ServerMessage>(std::move(request)), false);
}

void ServerRequestHandler::onSyncReply(const SharedRef<ServerMessage>& request,
                                       const StoredDataReply& reply) {
    if (!isStoredDataFetch(request)) {
        return;
    }
    storedRequest_ = request;
    storedReply_ = copyOf(reply);
    wake();
}

void ServerRequestHandler::onSyncFailed(const SharedRef<ServerMessage>& request,
                                        const String& text) {
    if (!isStoredDataFetch(request)) {
        return;
    }
    core_.log().warn("stored data not fetched:");
    core_.log().warn(text);
    storedFailed_ = true;
    wake();
}

int32_t ServerRequestHandler::run() {
    if (storedReply_ != nullptr) {
        finishFetch(addressBook());
    } else if (std::exchange(storedFailed_, false)) {
        storedState_ = kStoredDone;
        sendEntriesWithoutId(addressBook());
        core_.setDialogState(kDialogFetchFailed);
    }
    // The question must not take the place of a choice that is still open (the one after the
    // session): that choice's answer wakes the task again.
    if (askKeptPlace_ && pendingChoice_ == 0) {
        askKeptPlace_ = false;
        pendingChoice_ = kChoiceStoredPlace;
        core_.showChoice(core_.textTable().getText(kTextStoredPlace), this, 1,
                         kTextStoredPlaceAccept, kTextStoredPlaceDecline, 1, nullptr);
    }
    return kWaitForWake;
}

void ServerRequestHandler::finishFetch(AddressBookHandler* book) {
    const std::unique_ptr<StoredDataReply> reply = std::move(storedReply_);
    const SharedRef<ServerMessage> request = std::exchange(storedRequest_, SharedRef<ServerMessage>());
    // Which place is new has to be known before the book takes the answer in. The question is
    // asked last, so that it stands on top of an address book that waited for the exchange.
    const bool ask = book != nullptr && core_.configuration().flag(kItemAskStoredPlace);
    std::set<int64_t> heldBefore;
    if (ask) {
        for (const std::unique_ptr<SavedLocation>& entry : book->entryList()) {
            heldBefore.insert(entry->id);
        }
    }
    if (book != nullptr) {
        book->onSyncReply(request, *reply);
    }
    if (ask) {
        keptPlace_ = newPlace(*reply, *book, heldBefore);
        askKeptPlace_ = !keptPlace_.isEmpty();
    }
    // Only the exchange's own fetch is kept, so the exchange still waits here and the inbox
    // takes its part of the answer.
    if (auto* inbox = dynamic_cast<Inbox*>(core_.createHandler(Inbox::kHandlerId))) {
        inbox->onSyncReply(request, *reply);
    }
    storedState_ = kStoredDone;
    sendEntriesWithoutId(book);
    core_.setDialogState(kDialogExchangeOver);
}

SharedRef<Location> ServerRequestHandler::newPlace(const StoredDataReply& reply,
                                                   const AddressBookHandler& book,
                                                   const std::set<int64_t>& heldBefore) const {
    for (auto entry = reply.entries.rbegin(); entry != reply.entries.rend(); ++entry) {
        if (entry->kind != StoredDataReply::kAddressBook) {
            continue;
        }
        // A place the book had no room for is not offered: it is offered once it is stored.
        for (auto record = entry->records.rbegin(); record != entry->records.rend(); ++record) {
            const int64_t id = (*record)->id;
            if (heldBefore.count(id) == 0 && book.containsEntry(id)) {
                return (*record)->place;
            }
        }
    }
    return SharedRef<Location>();
}

void ServerRequestHandler::sendEntriesWithoutId(AddressBookHandler* book) {
    AddressBookSync* sync = storedDataSync();
    // The user's own change in flight keeps the handler busy: this batch would be refused, and
    // its refusal would end that change. The entries go with the next exchange.
    if (book == nullptr || sync == nullptr || sync->isBusy()) {
        return;
    }
    auto message = std::make_unique<RecordListMessage>(RecordListMessage::kSessionMode);
    for (const std::unique_ptr<SavedLocation>& entry : book->entryList()) {
        if (entry->id != 0) {
            continue;
        }
        // The book holds fewer entries than a change may carry.
        (void)message->addEntry(entry->copy());
    }
    // Handler 652 refuses an empty change with a message (text 42): with every entry known to
    // the server nothing goes.
    if (message->entryCount() == 0) {
        return;
    }
    // Once per exchange and quietly; the address book hears the answer and gives the entries
    // their ids, and neither outcome starts anything here, so the exchange never resends itself.
    sync->send(book, SharedRef<ServerMessage>(std::move(message)), false);
}

void ServerRequestHandler::onContentResult(int32_t state) {
    if (state == NavigatorCoreImpl::kContentLoaded || state == NavigatorCoreImpl::kContentUpdated) {
        ResourceBundle* bundle = core_.resourceBundle();
        if (bundle == nullptr || !bundle->loadCdeckResources()) {
            core_.log().warn("screen resources not reloaded");
        }
    }
    core_.onContentResult(state);
}

}  // namespace kelvor
