// The client's session with the server: before the client starts and before every request a
// user starts, it sends the session request (type 8), reads the session reply (answer 11) into
// the settings, the request queue, the session configuration and the navigation session, and
// then does what the reply's action says: most often it lets the waiting continuation proceed.
// After its own session it exchanges the stored data (address book and inbox) with the server
// through handler 652.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "core/MessageListener.h"
#include "core/RequestContinuation.h"
#include "core/api/DialogListener.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "net/RequestListener.h"
#include "places/AddressBookSyncListener.h"
#include "screens/ServerReplySource.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class AddressBookHandler;
class AddressBookSync;
class Location;
class NavigatorCoreImpl;
class ResourceSync;
class ServerRequest;
class SessionReply;
class StoredDataReply;

class ServerRequestHandler final : public HandlerBase,
                                   public RequestListener,
                                   public ProgressCancelListener,
                                   public DialogListener,
                                   public MessageListener,
                                   public AddressBookSyncListener,
                                   public Task,
                                   public ServerReplySource {
public:
    static constexpr int32_t kHandlerId = 212;
    // Request kinds.
    static constexpr int32_t kKindStart = 1;
    static constexpr int32_t kKindRefresh = 2;
    static constexpr int32_t kKindText = 3;
    static constexpr int32_t kKindIds = 4;
    static constexpr int32_t kKindConfirm = 7;
    static constexpr int32_t kKindConfirmDefault = 9;
    // The parameter that carries the client's build text.
    static constexpr int32_t kParamBuild = 24;
    // The server parameter that chooses the units of a new installation.
    static constexpr int32_t kParamUnits = 14;
    static constexpr int32_t kMaxParameters = 5;
    // A read failure of the reply, with its own text.
    static constexpr int32_t kParseError = -2;
    static constexpr const char* kParseErrorText = "Error parsing response";
    // The general error text, shown where the code itself has no text to show.
    static constexpr int32_t kTextGeneralError = 28;
    // A reply whose action needs a screen this program does not have ends the waiting request
    // with this code (the service is not available at the moment).
    static constexpr int32_t kNotAvailable = -31;
    // The choice asked after the session when the configuration wants it, and its buttons.
    static constexpr int32_t kChoiceAfterSession = 2;
    static constexpr int32_t kTextChoice = 355;
    static constexpr int32_t kTextChoiceAccept = 374;
    static constexpr int32_t kTextChoiceExit = 410;
    // The screen shown after the session while settings tag 19 asks for it.
    static constexpr int32_t kScreenAfterSession = 213;
    // The home handler, whose actions that screen carries out.
    static constexpr int32_t kHomeHandlerId = 100;
    // The prompt made on a first start when the device offers a GPS set-up, shown by the last
    // step after the session.
    static constexpr int32_t kScreenGpsPrompt = 204;
    // The message a kind dialog's further operation shows, and its title.
    static constexpr int32_t kTextKindDialogNote = 61;
    static constexpr int32_t kTextKindDialogTitle = 206;
    // The server parameter that makes the device identity go before anything else.
    static constexpr int32_t kParamIdentityFirst = 8;
    // The identity request's priority after the session.
    static constexpr int32_t kIdentityPriority = 10;
    // The stored-data exchange: the task that finishes it, the question about a place the
    // address book did not know and its buttons, the exchange's states, and the core's dialog
    // states it sets (exchange running, fetch failed, exchange over).
    static constexpr int32_t kTaskPriority = 5;
    static constexpr int32_t kChoiceStoredPlace = 3;
    static constexpr int32_t kTextStoredPlace = 124;
    static constexpr int32_t kTextStoredPlaceAccept = 370;
    static constexpr int32_t kTextStoredPlaceDecline = 476;
    static constexpr int32_t kStoredWaiting = 1;
    static constexpr int32_t kStoredDone = 2;
    static constexpr int32_t kDialogExchangeRunning = 1;
    static constexpr int32_t kDialogFetchFailed = 3;
    static constexpr int32_t kDialogExchangeOver = 4;

    ServerRequestHandler(NavigatorCoreImpl& core, int32_t id);
    ~ServerRequestHandler() override;

    // The client's own session start: kind 1 with the handler's own continuation.
    void startSession(int32_t value);
    // Kind 1 for continuation (the request sender's), which hears how the session step ended.
    void sendFor(RequestContinuation& continuation);
    void sendSessionRequest();
    // By the reply's action: proceed, show a screen, open a URL, open the settings actions.
    void dispatchAction(int32_t action);
    // The reply screen's commands.
    void onScreenDismissed(bool goBack) override;
    void onScreenAccepted() override;
    // ServerReplySource: what the reply screen (205) shows. The reply's first four texts are its
    // title, its message and the two button labels; status 2 asks for both buttons, status 1
    // for the first alone.
    String replyTitle() const override { return replyTexts_[0]; }
    String replyText() const override { return replyTexts_[1]; }
    String firstButtonLabel() const override { return replyTexts_[2]; }
    String secondButtonLabel() const override { return replyTexts_[3]; }
    bool hasTwoButtons() const override { return replyStatus_ == kStatusTwoButtons; }
    static constexpr int32_t kStatusTwoButtons = 2;
    // Screen 215, or 218 with configuration item 19. Neither is in this program: the log names
    // the one asked for and, with tell, the user is told it is not available. False then.
    bool openScreenByMode(bool tell);
    void leaveScreen(bool flag);
    // Optionally pops one screen, then runs the last post-session step.
    void finishFlow(bool pop);
    // The GPS prompt's answer: back one screen and, when accepted, the device's GPS set-up.
    void gpsPromptDecision(bool accepted);

    // RequestListener.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;
    // ProgressCancelListener: the progress dialog of the session request was left: the request
    // is withdrawn.
    void onCancel(int32_t value) override;
    // DialogListener: the two answers of the open choice.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;
    // A content load ended in state: loaded or updated content (3, 4) brings the screen
    // resources up to date first; the core hears the state in every case.
    void onContentResult(int32_t state);
    // MessageListener: the pages' synchronisation after the session ended. Updated pages are
    // content result 4; any other outcome leaves the pages on the phone, which are loaded (3).
    void onSyncResult(int32_t status) override;

    // The stored-data fetch's outcome: kept for the task, which finishes the exchange.
    void onSyncFailed(const SharedRef<ServerMessage>& request, const String& text) override;
    void onSyncReply(const SharedRef<ServerMessage>& request, const StoredDataReply& reply) override;
    // Task: hands a kept fetch answer to the address book and the inbox, sends the entries
    // without a server id, and asks about a place the book did not know.
    int32_t run() override;

    // The listener of the dialogs that the request kinds 2, 3, 4, 7 and 9 show: leaving the
    // dialog (its first operation, which screen 3 calls) goes on as after a session; the
    // second sends an id request again quietly, or resets the screens for the other kinds; a
    // further one closes the dialog with a note.
    class KindDialogListener final : public ProgressCancelListener {
    public:
        explicit KindDialogListener(ServerRequestHandler& handler) : handler_(handler) {}
        void onCancel(int32_t value) override;
        void onSecond();
        void onFurther();

    private:
        ServerRequestHandler& handler_;
    };

    // What the last reply asked for and what tests read.
    RequestContinuation& ownContinuation() { return own_; }
    KindDialogListener& kindDialogListener() { return kindDialogs_; }
    bool gpsPromptKept() const { return gpsPromptKept_; }
    int32_t requestKind() const { return kind_; }
    void setRequestKind(int32_t kind) { kind_ = kind; }
    bool hasCurrentRequest() const { return current_.get() != nullptr; }
    // Whether a dialog of the request kind is on screen; the home handler sets it when it
    // shows the request screen itself.
    bool dialogShown() const { return dialogShown_; }
    void setDialogShown(bool shown) { dialogShown_ = shown; }
    int32_t lastAction() const { return action_; }
    int32_t pendingChoice() const { return pendingChoice_; }
    const String& replyUrl() const { return url_; }
    // 0 before any exchange, then kStoredWaiting or kStoredDone.
    int32_t storedDataState() const { return storedState_; }
    // The place that choice 3 offers (or will offer once no other choice is open) as the
    // session's reference.
    const SharedRef<Location>& keptPlace() const { return keptPlace_; }
    // The background synchronisations of the last post-session step, one per pack kind.
    ResourceSync& sessionSync(int32_t i) { return *syncs_[static_cast<size_t>(i)]; }
    // Adds a parameter for the next session request; false when the list is full.
    bool addParameter(int32_t id, const String& value);

private:
    // The continuation used when nobody else waits: it runs the post-session steps, or shows
    // the failure.
    class OwnContinuation final : public RequestContinuation {
    public:
        explicit OwnContinuation(ServerRequestHandler& handler) : handler_(handler) {}
        void proceed() override;
        void fail(const SharedRef<ServerMessage>& message, int32_t code,
                  const String& text) override;

    private:
        ServerRequestHandler& handler_;
    };

    void applyReply(SessionReply& reply);
    void applyFlags(int32_t flags);
    void applyUnits();
    void runPostSessionSteps();
    // Step 6 after the session; withChoice asks the configured choice first.
    void runLastStep(bool withChoice = true);
    void ownFail(int32_t code, const String& text);
    void showKindDialog(int32_t textId, bool withFlag);
    // Post-session step 4.
    void sendStoredDataState();
    void finishFetch(AddressBookHandler* book);
    void sendEntriesWithoutId(AddressBookHandler* book);
    // The last of the answer's address book entries that the book took in and did not hold
    // before (by the ids in heldBefore).
    SharedRef<Location> newPlace(const StoredDataReply& reply, const AddressBookHandler& book,
                                 const std::set<int64_t>& heldBefore) const;
    AddressBookHandler* addressBook();
    AddressBookSync* storedDataSync();

    NavigatorCoreImpl& core_;
    OwnContinuation own_{*this};
    KindDialogListener kindDialogs_{*this};
    RequestContinuation* continuation_ = &own_;
    int32_t kind_ = kKindStart;
    int32_t startValue_ = 0;
    bool started_ = false;
    SharedRef<ServerMessage> current_;
    bool dialogShown_ = false;
    bool identityWasUnset_ = false;
    bool resend_ = false;
    bool screenDismissed_ = false;
    bool gpsPromptKept_ = false;
    int32_t pendingChoice_ = 0;
    String pendingText_;
    std::vector<int32_t> idList_;
    std::vector<std::pair<int32_t, String>> parameters_;
    int8_t action_ = 0;
    int8_t secondAction_ = 0;
    int32_t flags_ = 0;
    String url_;
    std::array<String, 4> replyTexts_;
    int8_t replyStatus_ = 0;
    std::array<std::unique_ptr<ResourceSync>, 3> syncs_;
    // The stored-data exchange: its state, the fetch's answer (or failure) kept for the task,
    // and the place choice 3 offers.
    int8_t storedState_ = 0;
    SharedRef<ServerMessage> storedRequest_;
    std::unique_ptr<StoredDataReply> storedReply_;
    bool storedFailed_ = false;
    SharedRef<Location> keptPlace_;
    bool askKeptPlace_ = false;
};

}  // namespace kelvor
