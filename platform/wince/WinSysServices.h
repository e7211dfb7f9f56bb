// The platform services on the phone: the one SysServices object of the running program, made
// by the window application and reaching the window, the core and the device through it.
#pragma once

#include <windows.h>

#include <cemapi.h>
#include <connmgr.h>
#include <pimstore.h>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/ConnectionId.h"
#include "platform/SysServices.h"

namespace kelvor {

class AccessPointConfig;
class ImageCatalog;
class InboxState;
class InitiatorQueue;
class SmsSendState;
class Log;
class WinApplication;
class WinGraphics;
class WinTextBox;

class WinSysServices final : public SysServices {
public:
    static constexpr int32_t kSharedRecordBytes = 28;
    // Image files larger than this are not read.
    static constexpr int32_t kMaxImageFileBytes = 4 * 1024 * 1024;
    using SharedRecord = std::array<uint8_t, kSharedRecordBytes>;

    explicit WinSysServices(WinApplication& application);
    ~WinSysServices() override;

    WinSysServices(const WinSysServices&) = delete;
    WinSysServices& operator=(const WinSysServices&) = delete;

    // The program's folder, from the module file name up to its last "\" (computed once).
    static const std::u16string& programDirectory();
    // The program's folder, "\" and the relative name.
    static std::u16string resolvePath(const std::u16string& relative);

    // Time.
    void GetDateTimeText(String& date, String& time) override;
    uint32_t GetUptimeMillis() const override;
    void Sleep(int32_t ms) override;
    int32_t GetLocalSecondsOfDay() override;
    // Shell.
    void ExitApplication() override;
    bool HasConsole() override;
    bool OpenUrl(const String& url) override;
    // Drawing.
    String GetImageResourcePath() override;
    Graphics* GetBackBuffer() override;
    void RepaintAll() override;
    void RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override;
    SharedRecord& GetSharedRecord() { return sharedRecord_; }
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override;
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override;
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override;
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override;
    std::unique_ptr<Image> LoadImage(int32_t id) override;
    // Input panel.
    void ShowInputPanel(int32_t mode) override;
    int32_t GetInputPanelHeight() override;
    void RefreshInputPanelLayout() override;
    void SetInputPanelDocked(bool docked) override;
    // Network.
    // A WinHttpRequest of this application; nothing is sent before its send.
    std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener, const String& url,
                                                   ByteStream& response) override;
    // Closes the shared internet session and releases the data connection.
    void CloseNetworkSession() override;
    // The HTTP proxy of a destination network, reached over connection: a built-in network
    // asks the connection manager's proxy provider (providerMessage; none: no proxy), any
    // other is looked up in the device's CM_ProxyEntries. True when found, proxy then holding
    // its text (empty for an entry without one).
    static bool queryProxy(const ConnectionId& destination, HANDLE connection,
                           ConnMgrProviderMessageProc providerMessage, std::u16string& proxy);
    // In a CM_ProxyEntries answer, the first entry of the braced id whose Type begins with
    // "1": true with its Proxy value (empty when it has none).
    static bool findProxyEntry(const std::u16string& answer, const std::u16string& id,
                               std::u16string& proxy);
    std::unique_ptr<Socket> CreateSocket(SocketListener& listener, int32_t port) override;
    void RequestConnectionChoice() override;

    // Network destinations. The chosen one is the connection of the core's settings; what to
    // prefer or provision is the core's configuration (see AccessPointConfig).
    // False for no chosen destination; true for a built-in one when nothing is preferred or
    // provisioned; else the device must list it, under a preferred name when there are any,
    // under the configured network's name when provisioning is on.
    bool IsConfiguredDestinationValid() override;
    // The device's destinations, replacing what ids and names held.
    void EnumNetworkDestinations(Vector<ConnectionId>& ids, StringList& names) override;
    // The destination to use: with preferred names, the device's destination (else GPRS
    // entry) under the earliest of them; else, with provisioning on, a network provisioned
    // now; else, without preferred names, the Internet network. False (destination as it
    // was) when none of these is had.
    bool ProvisionAccessPoint(ConnectionId& destination) override;
    // The name under which the device lists the chosen destination; empty when it does not.
    String GetSelectedDestinationName() override;

    // A destination network with its name.
    struct NetworkDestination {
        ConnectionId id;
        std::u16string name;
    };
    // One of the platform's four well-known destination networks.
    static bool isBuiltInDestination(const ConnectionId& destination);
    // The connection manager's destinations, asked for by index until it fails; none without
    // the connection manager.
    static std::vector<NetworkDestination> enumerateDestinations();
    // The device's GPRS entries (their DestId and name) from a CM_GPRSEntries query; an entry
    // whose DestId is no id is left out; none when the query fails.
    static std::vector<NetworkDestination> queryGprsEntries();
    // Provisions the configured network, its GPRS entry and proxy under a new id, which then
    // stands in destination. False (destination unchanged) when the document cannot be made
    // or the device does not take it.
    static bool provisionNetwork(const AccessPointConfig& config, ConnectionId& destination);
    // Media, text boxes, files.
    std::unique_ptr<SoundPlayer> GetMediaPlayer() override;
    std::unique_ptr<TextBox> CreateTextBox() override;
    // A text box of the main window; null when its window cannot be made.
    std::unique_ptr<WinTextBox> CreateWinTextBox();
    std::unique_ptr<File> CreateFile() override;
    bool DeleteFile(const String& path) override;
    bool RenameFile(const String& from, const String& to) override;
    // Messaging.
    void SendSms(const String& recipient, int32_t port, const String& text,
                 SmsListener& listener) override;
    void StartListenInbox(const String& marker, InboxListener& listener) override;
    void SetKeyInputMode(int32_t mode) override;
    // On the window thread under the global lock: hands what the text message sender and the
    // inbox left for the window thread to their listeners.
    void DeliverMessagingReports();
    // One text message through the phone's text protocol (recipient: at most 255 units, '+'
    // first for an international number); whether the network took it.
    static bool sendSmsText(const std::u16string& recipient, const std::u16string& text);
    // The same with a user data header that addresses the application port.
    static bool sendSmsToPort(const std::u16string& recipient, uint16_t port,
                              const std::u16string& text);
    // The text protocol's data of a message: class 1 and the given user data header.
    static constexpr DWORD kSmsProviderDataBytes = 688;
    // The events of the text message store that make the inbox be read again: a message
    // created in it.
    static constexpr ULONG kInboxEventMask = fnevObjectCreated;
    // The inbox sink's callback: reads the inbox of the InboxState in context; on the store's
    // thread, or on the window thread when listening starts.
    static void onInboxChanged(void* context);
    // Releases the registration for new messages, the MAPI objects and MAPI itself.
    void stopInbox();
    // The phone's contact chooser, owned by the main window: the picked contact read through
    // the Pocket Outlook application. False (contact untouched) when the user cancels, the
    // contact cannot be read, or the application is not there (it failed to start or to log
    // on at construction).
    bool ChooseContact(ContactEntry& contact) override;
    // The chooser asking for a contact's mobile number: its text; empty when the user cancels
    // or the application is not there.
    String ChooseContactPhoneNumber() override;
    // The name and the home, work and other addresses of item into contact; an address is
    // present when any of its five texts is not empty. False (contact untouched) when a getter
    // fails.
    static bool readContact(IContact& item, ContactEntry& contact);
    void StartContactRequestListener(NavigationRequestListener& listener) override;
    // On the window thread under the global lock: hands the requests that the queue reader
    // read to its listener.
    void DeliverContactRequests();

    // The window application's own operations.
    // A new back buffer of the window's current client size; the arguments are not used.
    void RecreateBackBuffer(int32_t width, int32_t height);
    void SetLogger(Log* logger) { logger_ = logger; }
    String GetEmptyText() { return String(u""); }
    // The application's hidden key-input box, which SetKeyInputMode sets; null for none.
    void SetHiddenTextBox(TextBox* box) { hiddenTextBox_ = box; }

    // The whole file at the relative path, decoded; null when the name is empty, the file
    // cannot be read or does not decode.
    std::unique_ptr<Image> LoadImageFile(const String& path);
    // Writes once per function that the program reaches before its platform part exists.
    void notAvailable(const char* function);

private:
    // The core's configuration as it concerns destinations; nothing preferred or provisioned
    // without a core.
    AccessPointConfig accessPointConfig();
    // Opens the store named "SMS" of the stores table and its receive folder; false when any
    // step fails.
    bool openSmsInbox();
    // The core's chosen destination; the null id without a core.
    ConnectionId chosenDestination();
    // PNG bytes decoded; null when refused, with libpng's reason in the log.
    std::unique_ptr<Image> decodeImage(std::span<const uint8_t> bytes);

    WinApplication& application_;
    const DWORD startTicks_;
    std::unique_ptr<WinGraphics> backBuffer_;
    Log* logger_ = nullptr;
    TIME_ZONE_INFORMATION timeZone_{};
    std::unique_ptr<ImageCatalog> catalog_;
    SharedRecord sharedRecord_{};
    std::set<std::string> reported_;
    // The reader of the Contacts extension's requests, made on first use.
    std::unique_ptr<InitiatorQueue> initiator_;
    // The text message sender, shared with its thread.
    std::shared_ptr<SmsSendState> sms_;
    // The inbox listening: the state shared with the notifications, the MAPI session, its
    // stores table, the text message store, its inbox and the sink's connection.
    std::shared_ptr<InboxState> inbox_;
    bool mapiInitialised_ = false;
    IMAPISession* mapiSession_ = nullptr;
    IMAPITable* storesTable_ = nullptr;
    IMsgStore* smsStore_ = nullptr;
    IMAPIFolder* inboxFolder_ = nullptr;
    ULONG_PTR adviseConnection_ = 0;
    TextBox* hiddenTextBox_ = nullptr;
    // The Pocket Outlook application, logged on; null when it could not be had. comStarted_
    // says whether construction initialised COM on this thread, to be undone at teardown.
    IPOutlookApp* outlook_ = nullptr;
    bool comStarted_ = false;
};

}  // namespace kelvor
