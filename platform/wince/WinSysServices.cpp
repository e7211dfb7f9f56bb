/*
 * Serves the core's requests for system services with Win32, Pocket Outlook, MAPI and connection
 * manager calls. Relative file names are normalised and joined to the program's folder before they
 * reach the system, and image bytes from files or memory pass through decodeImage. Message reports
 * are handed on when DeliverMessagingReports runs, which asks the SMS sender and then the inbox
 * state. The choice of a network combines the core's configuration and settings with the device's
 * own destination list, and talks to the configuration manager in XML documents. Outlook and the
 * inbox depend on their libraries being started first, so teardown runs from the objects back to
 * the libraries.
 */
#include "platform/wince/WinSysServices.h"

#include <aygshell.h>
#include <cfgmgrapi.h>
#include <connmgr_proxy.h>
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <sipapi.h>
#include <sms.h>

#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "foundation/ConnectionId.h"
#include "foundation/ContactEntry.h"
#include "foundation/Log.h"
#include "foundation/String.h"
#include "platform/DeviceServices.h"
#include "platform/HttpRequest.h"
#include "platform/SmsListener.h"
#include "platform/Socket.h"
#include "platform/SoundPlayer.h"
#include "platform/TextBox.h"
#include "platform/posix/RelativePath.h"
#include "platform/wince/AccessPointConfig.h"
#include "platform/wince/InboxAdviseSink.h"
#include "platform/wince/InboxState.h"
#include "platform/wince/InitiatorQueue.h"
#include "platform/wince/ProvisioningDocument.h"
#include "platform/wince/SmsSendState.h"
#include "platform/wince/WinApplication.h"
#include "platform/wince/WinFile.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "platform/wince/WinHttpRequest.h"
#include "platform/wince/WinImage.h"
#include "platform/wince/WinMediaPlayer.h"
#include "platform/wince/WinSocket.h"
#include "platform/wince/WinTextBox.h"
#include "platform/wince/WinNetworkSession.h"
#include "ui/CanvasBar.h"
#include "ui/SysCanvas.h"
#include "ui/images/ImageCatalog.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Process-wide state of the input panel: whether the user wants it, whether it is docked above
// the program's bar, and its bottom edge before the first docking (-1 until then).
bool panelWanted = false;
// The state last asked of SetInputPanelDocked, kept so that RefreshInputPanelLayout can apply it
// again.
bool panelDocked = false;
// Written once, at the first docking, and then kept: undocking moves the panel back to this edge.
LONG panelFirstBottom = -1;

// The length is passed along, so a zero unit inside the text does not cut it short.
std::u16string unitsOf(const String& text) {
    return text.isNull() ? std::u16string()
                         : std::u16string(text.chars(), static_cast<size_t>(text.length()));
}

// The relative name with "\" between folders; false for a name that leaves the program's folder.
bool windowsName(const String& path, std::u16string& name) {
    std::string relative;
    // A refused path leaves name untouched. A normalised "res/i/a.png" comes out as "res\i\a.png".
    if (!RelativePath::normalize(path, relative)) {
        return false;
    }
    name = unitsOf(String(relative.c_str()));
    for (char16_t& unit : name) {
        if (unit == u'/') {
            unit = u'\\';
        }
    }
    return true;
}

template <class Object>
void releaseObject(Object*& object) {
    // Clearing the pointer makes a second call harmless, so stopInbox can run over state that was
    // only partly built.
    if (object != nullptr) {
        object->Release();
        object = nullptr;
    }
}

bool readPanel(SIPINFO& info) {
    // SipGetInfo needs the size filled in beforehand; clearing the rest keeps values of an earlier
    // read out of a failed one.
    info = SIPINFO{};
    info.cbSize = sizeof(SIPINFO);
    return SipGetInfo(&info) != FALSE;
}

}  // namespace

WinSysServices::WinSysServices(WinApplication& application)
    : application_(application),
      startTicks_(GetTickCount()),
      catalog_(std::make_unique<ImageCatalog>(String("res/i/"), String(".png"))),
      sms_(std::make_shared<SmsSendState>(application)) {
    catalog_->fillNames();
    // Both sizes are ignored: the buffer takes the window's client area, and stays null while
    // there is no window.
    RecreateBackBuffer(0, 0);
    (void)GetTimeZoneInformation(&timeZone_);
    // The contacts are read through the Pocket Outlook application, logged on without a
    // window; without it, or when it refuses the log-on, contacts cannot be chosen.
    comStarted_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    void* outlook = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPOutlookApp, &outlook))) {
        outlook_ = static_cast<IPOutlookApp*>(outlook);
        // Dropping the object on a refused log-on leaves a null outlook_ as the single sign,
        // tested by both contact choosers, that contacts are out of reach.
        if (FAILED(outlook_->Logon(0))) {
            releaseObject(outlook_);
        }
    }
}

// The session and the connection manager library go with the program's services.
WinSysServices::~WinSysServices() {
    stopInbox();
    // A message still being sent ends on its own thread and reports to no one.
    sms_->stop();
    if (outlook_ != nullptr) {
        (void)outlook_->Logoff();
        releaseObject(outlook_);
    }
    // Only a CoInitializeEx that succeeded may be balanced, and COM must still be running when the
    // Outlook object above is released.
    if (comStarted_) {
        CoUninitialize();
    }
    initiator_.reset();
    // The network session object is never destroyed, so its handles and library have to be freed
    // by this call.
    WinNetworkSession::instance().teardown();
}

const std::u16string& WinSysServices::programDirectory() {
    // Worked out on the first call and kept, since the module does not move while it runs.
    static const std::u16string directory = [] {
        std::vector<WCHAR> name(MAX_PATH + 1, 0);
        // A result of MAX_PATH means that the name was cut, so it is treated as no name and the
        // directory stays empty.
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), MAX_PATH);
        const std::u16string module(name.data(), length < MAX_PATH ? length : 0);
        // "\Program Files\App\app.exe" gives "\Program Files\App", without the last backslash. A
        // program in the root, "\app.exe", gives an empty directory.
        const size_t slash = module.rfind(u'\\');
        return slash == std::u16string::npos ? std::u16string() : module.substr(0, slash);
    }();
    return directory;
}

std::u16string WinSysServices::resolvePath(const std::u16string& relative) {
    // The backslash is added here, so relative must not begin with one. With an empty program
    // directory "a.txt" becomes "\a.txt", which is again the root.
    return programDirectory() + u"\\" + relative;
}

void WinSysServices::notAvailable(const char* function) {
    // insert reports true only for a new entry, so each function is logged once. The logger is
    // tested first, so a call made before there is one does not use up that single warning.
    if (logger_ != nullptr && reported_.insert(function).second) {
        logger_->warn(String(String(function), " is not available yet"));
    }
}

void WinSysServices::GetDateTimeText(String& date, String& time) {
    date = String("Not implemented");
    time = String("Not implemented");
}

// Unsigned subtraction stays right when the 32-bit tick count wraps after about 49.7 days: a start
// of 0xFFFFFF00 and a count of 0x100 give 0x200, or 512 ms.
uint32_t WinSysServices::GetUptimeMillis() const { return GetTickCount() - startTicks_; }

void WinSysServices::Sleep(int32_t ms) {
    // A negative time would turn into a huge unsigned one, and -1 into an endless wait, so such
    // calls return at once, as does zero.
    if (ms > 0) {
        ::Sleep(static_cast<DWORD>(ms));
    }
}

int32_t WinSysServices::GetLocalSecondsOfDay() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Runs from 0 at midnight to 86399 at 23:59:59 (82800 + 3540 + 59), in the phone's local time.
    return now.wHour * 3600 + now.wMinute * 60 + now.wSecond;
}

// DestroyWindow works only on the thread that created the window, so this has to be called there.
void WinSysServices::ExitApplication() { DestroyWindow(application_.getWindow()); }

bool WinSysServices::HasConsole() { return false; }

bool WinSysServices::OpenUrl(const String& url) {
    const std::u16string file = unitsOf(url);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.hwnd = application_.getWindow();
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOW;
    return ShellExecuteEx(&info) != FALSE;
}

String WinSysServices::GetImageResourcePath() { return String("res/i/"); }

// The buffer stays owned here and is replaced by RecreateBackBuffer, so a caller must not keep the
// pointer across that call. It is null when no buffer could be made.
Graphics* WinSysServices::GetBackBuffer() { return backBuffer_.get(); }

void WinSysServices::RepaintAll() {
    // A null window stands for the desktop, so the windows on the whole screen are invalidated.
    // The background is erased before the call returns, while the painting itself follows with the
    // ordinary WM_PAINT.
    RedrawWindow(nullptr, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASENOW);
}

void WinSysServices::RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // With no window named, the rectangle is measured in screen coordinates, not in those of the
    // program's client area.
    const RECT rect{left, top, right, bottom};
    RedrawWindow(nullptr, &rect, nullptr, RDW_INVALIDATE | RDW_ERASENOW);
}

std::unique_ptr<Font> WinSysServices::CreateFont(int32_t style, int32_t sizeCode) {
    return WinFont::create(style, sizeCode);
}

std::unique_ptr<Image> WinSysServices::CreateMutableImage(int32_t width, int32_t height) {
    return WinImage::createMutable(width, height);
}

std::unique_ptr<Image> WinSysServices::LoadImageFile(const String& path) {
    std::vector<uint8_t> bytes;
    // An unreadable file gives null without a warning from here, as LoadSplashImage tries sized
    // names that need not exist. The size limit bounds what is read into memory before decoding.
    if (path.length() == 0 || readWholeFile(path, kMaxImageFileBytes, bytes) != ReadStatus::kOk) {
        return nullptr;
    }
    return decodeImage(bytes);
}

std::unique_ptr<Image> WinSysServices::LoadSplashImage(int32_t kind) {
    if (kind != ImageCatalog::kSplashScreen && kind != ImageCatalog::kBackground) {
        return LoadImageFile(catalog_->imagePath(kind));
    }
    // The drawing size the canvas knows; the window's until the canvas is there.
    const SysCanvas* canvas = application_.canvas();
    const int32_t width = canvas != nullptr ? canvas->width() : application_.clientWidth();
    const int32_t height = canvas != nullptr ? canvas->height() : application_.clientHeight();
    const char* base =
        kind == ImageCatalog::kSplashScreen ? "res/i/splash_screen" : "res/i/background";
    // On a canvas of 240 by 320 the splash screen is looked for as
    // "res/i/splash_screen_240x320.png".
    const String sized(String(String(String(String(base), "_"), width), "x"), height);
    std::unique_ptr<Image> image = LoadImageFile(String(sized, ".png"));
    if (image != nullptr) {
        return image;
    }
    // The fallback goes by the shape of the whole screen, not of the canvas, and a square screen
    // counts as not wide. Only the splash screen has a wide variant.
    const bool wide = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
    const char* fallback = kind == ImageCatalog::kBackground ? "res/i/background.png"
                           : wide                            ? "res/i/splash_screen_w.png"
                                                             : "res/i/splash_screen.png";
    return LoadImageFile(String(fallback));
}

std::unique_ptr<Image> WinSysServices::CreateImageFromBytes(std::span<const uint8_t> bytes) {
    return decodeImage(bytes);
}

// Image bytes come from the server too: a refused image says why in the log.
std::unique_ptr<Image> WinSysServices::decodeImage(std::span<const uint8_t> bytes) {
    std::string why;
    std::unique_ptr<WinImage> image = WinImage::fromBytes(bytes, why);
    if (image == nullptr && logger_ != nullptr) {
        logger_->warn(String(String("image refused: "), why.c_str()));
    }
    return image;
}

std::unique_ptr<Image> WinSysServices::CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                             int32_t width, int32_t height,
                                                             bool hasAlpha) {
    return WinImage::fromPixels(pixels, width, height, hasAlpha);
}

std::unique_ptr<Image> WinSysServices::LoadImage(int32_t id) {
    // The core asks by the number of a branded logo.
    return LoadImageFile(catalog_->brandedPoiPath(id));
}

void WinSysServices::ShowInputPanel(int32_t mode) {
    DeviceServices* device = application_.deviceServices();
    if (device == nullptr || !device->HasInputPanel()) {
        return;
    }
    // -1 flips the wish, 0 clears it and 2 sets it. Other modes leave it alone, and the code below
    // then applies the wish as it stands.
    if (mode == -1) {
        panelWanted = !panelWanted;
    } else if (mode == 0) {
        panelWanted = false;
    } else if (mode == 2) {
        panelWanted = true;
    }
    // Docking comes before the panel is read, because it may move the rectangle; an info read
    // earlier would put the old position back through SipSetInfo.
    SetInputPanelDocked(true);
    SIPINFO info;
    if (readPanel(info)) {
        // A panel that is already up needs nothing more. Hiding has no such shortcut and is
        // carried out each time.
        if (panelWanted && (info.fdwFlags & SIPF_ON) != 0) {
            return;
        }
        // Showing adds to the present flags, while hiding replaces them all, so the lock set with
        // the showing goes too. If the flags cannot be set, the plain SipShowIM below is the
        // second way.
        info.fdwFlags = panelWanted ? (info.fdwFlags | SIPF_ON | SIPF_LOCKED) : SIPF_OFF;
        if (SipSetInfo(&info)) {
            return;
        }
    }
    (void)SipShowIM(panelWanted ? SIPF_ON : SIPF_OFF);
}

int32_t WinSysServices::GetInputPanelHeight() {
    SIPINFO info;
    if (!readPanel(info)) {
        return 0;
    }
    // A panel that is not up covers nothing: a list would otherwise scroll its rows clear of
    // where the panel would stand, on a phone that may never show it.
    if ((info.fdwFlags & SIPF_ON) == 0) {
        // -1 says that the panel is down, which a caller can tell from the 0 returned when its
        // state cannot be read.
        return -1;
    }
    // This is the room from one caption height below the screen's top down to the panel's upper
    // edge, not the panel's own extent: an edge at 214 and a caption of 26 give 188.
    return info.rcSipRect.top - GetSystemMetrics(SM_CYCAPTION);
}

void WinSysServices::RefreshInputPanelLayout() { SetInputPanelDocked(panelDocked); }

void WinSysServices::SetInputPanelDocked(bool docked) {
    panelDocked = docked;
    SIPINFO info;
    if (!readPanel(info)) {
        return;
    }
    LONG shift = 0;
    if (docked) {
        const SysCanvas* canvas = application_.canvas();
        const CanvasBar* bar = canvas != nullptr ? canvas->barInUse() : nullptr;
        const LONG barHeight = bar != nullptr ? bar->height() : 0;
        // A positive shift moves the panel up. With its bottom at 320 on a screen of 320 and a bar
        // of 26 the shift is 26 and the panel ends at 294; docking again gives 294 - 320 + 26 = 0,
        // so repeated calls do not make it climb. A negative shift becomes 0, which leaves a panel
        // that already stands higher where it is.
        shift = info.rcSipRect.bottom - GetSystemMetrics(SM_CYSCREEN) + barHeight;
        shift = shift < 0 ? 0 : shift;
        // Taken before the shift is applied, so that it holds the undocked position.
        if (panelFirstBottom == -1) {
            panelFirstBottom = info.rcSipRect.bottom;
        }
    } else {
        // Without an earlier docking there is no position to go back to.
        if (panelFirstBottom == -1) {
            return;
        }
        // Continuing the example, 294 - 320 gives -26, and subtracting that below brings the
        // bottom back to 320.
        shift = info.rcSipRect.bottom - panelFirstBottom;
    }
    if (shift != 0) {
        // Both edges move by the same amount, which keeps the panel's height.
        info.rcSipRect.top -= shift;
        info.rcSipRect.bottom -= shift;
        (void)SipSetInfo(&info);
    }
}

std::unique_ptr<HttpRequest> WinSysServices::CreateHttpRequest(HttpListener& listener,
                                                               const String& url,
                                                               ByteStream& response) {
    return std::make_unique<WinHttpRequest>(application_, listener, url, response);
}

void WinSysServices::CloseNetworkSession() { WinNetworkSession::instance().close(); }

std::unique_ptr<Socket> WinSysServices::CreateSocket(SocketListener& listener, int32_t port) {
    return std::make_unique<WinSocket>(application_, listener, static_cast<uint16_t>(port));
}

void WinSysServices::RequestConnectionChoice() {
    if (NavigatorCore* core = application_.core()) {
        (void)core->chooseConnection();  // the list shows or not; nothing is answered
    }
}

std::unique_ptr<SoundPlayer> WinSysServices::GetMediaPlayer() {
    NavigatorCore* core = application_.core();
    if (core == nullptr || core->soundTable() == nullptr) {
        return nullptr;  // the core loads its sounds before it asks
    }
    return std::make_unique<WinMediaPlayer>(application_, core->log(), *this, *core->soundTable(),
                                            core->segmentClipSource());
}

std::unique_ptr<TextBox> WinSysServices::CreateTextBox() { return CreateWinTextBox(); }

std::unique_ptr<WinTextBox> WinSysServices::CreateWinTextBox() {
    auto box = std::make_unique<WinTextBox>(application_);
    // A box whose window could not be made is destroyed here, so callers need to test only the
    // returned pointer.
    return box->window() != nullptr ? std::move(box) : nullptr;
}

std::unique_ptr<File> WinSysServices::CreateFile() { return std::make_unique<WinFile>(); }

bool WinSysServices::DeleteFile(const String& path) {
    std::u16string name;
    if (!windowsName(path, name)) {
        return false;
    }
    const std::u16string full = resolvePath(name);
    // A file that is already gone counts as deleted. A missing folder is another error code and
    // still gives false.
    return DeleteFileW(full.c_str()) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool WinSysServices::RenameFile(const String& from, const String& to) {
    std::u16string source;
    std::u16string target;
    // The target's folders are made before the source is looked at, so they can remain even when
    // the rename is then refused.
    if (!windowsName(from, source) || !windowsName(to, target) ||
        !WinFile::makeDirectories(target)) {
        return false;
    }
    const std::u16string sourcePath = resolvePath(source);
    const std::u16string targetPath = resolvePath(target);
    const DWORD sourceAttributes = GetFileAttributesW(sourcePath.c_str());
    // Only files are renamed: a missing source and a folder are both refused before the target is
    // touched.
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES ||
        (sourceAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    // Over an existing file in one step, so that it is the old or the new one at every moment.
    if (GetFileAttributesW(targetPath.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // This call takes the target first and the source second, the reverse of MoveFileW below,
        // which in turn fails when the target exists.
        return DeleteAndRenameFile(targetPath.c_str(), sourcePath.c_str()) != FALSE;
    }
    return MoveFileW(sourcePath.c_str(), targetPath.c_str()) != FALSE;
}

void WinSysServices::SendSms(const String& recipient, int32_t port, const String& text,
                             SmsListener& listener) {
    // A refused start is reported from inside this call, so the listener must be ready to be
    // called before SendSms returns.
    if (!SmsSendState::start(sms_, unitsOf(recipient), port, unitsOf(text), listener)) {
        listener.onSmsFailed(SmsListener::kBusy);
    }
}

namespace {

// Sends text to recipient with the given user data header (none when empty).
bool sendSms(const std::u16string& recipient, const std::u16string& text,
             const std::vector<BYTE>& header) {
    SMS_HANDLE protocol = nullptr;
    if (SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &protocol, nullptr) < 0) {
        return false;
    }
    SMS_ADDRESS destination{};
    // A leading "+" marks a number in international form; any other recipient, an empty one
    // included, is left for the network to interpret.
    destination.smsatAddressType =
        !recipient.empty() && recipient[0] == u'+' ? SMSAT_INTERNATIONAL : SMSAT_UNKNOWN;
    // The last unit stays 0: an address as long as the field is cut, never left unterminated.
    const size_t length = std::min<size_t>(recipient.size(), SMS_MAX_ADDRESS_LENGTH - 1);
    std::copy_n(recipient.begin(), length, destination.ptsAddress);

    // The send call gets a buffer of fixed size, with the provider data at its front and zeros
    // behind it. The assertion stops the build if the structure ever outgrows that buffer, which
    // the memcpy below relies on.
    static_assert(sizeof(TEXT_PROVIDER_SPECIFIC_DATA) <= WinSysServices::kSmsProviderDataBytes);
    TEXT_PROVIDER_SPECIFIC_DATA provider{};
    provider.psMessageClass = PS_MESSAGE_CLASS1;
    // The copy below does not check the room in pbHeaderData. The two callers pass either no
    // header or one of six bytes; a longer one would need a check here.
    provider.dwHeaderDataSize = static_cast<DWORD>(header.size());
    std::copy(header.begin(), header.end(), provider.pbHeaderData);
    std::array<BYTE, WinSysServices::kSmsProviderDataBytes> providerData{};
    std::memcpy(providerData.data(), &provider, sizeof provider);

    std::vector<BYTE> data;
    data.reserve(text.size() * 2);
    // Each unit is written low byte first, so u"A" (0x0041) becomes 0x41, 0x00 and the data is
    // twice as many bytes as the text has units.
    for (const char16_t unit : text) {
        data.push_back(static_cast<BYTE>(unit & 0xff));
        data.push_back(static_cast<BYTE>(unit >> 8));
    }
    SMS_MESSAGE_ID id = 0;
    const HRESULT result =
        SmsSendMessage(protocol, nullptr, &destination, nullptr, data.data(),
                       static_cast<DWORD>(data.size()), providerData.data(),
                       static_cast<DWORD>(providerData.size()), SMSDE_OPTIMAL,
                       SMS_OPTION_DELIVERY_NONE, &id);
    (void)SmsClose(protocol);
    // The outcome is judged only after SmsClose, so the handle is closed for a failed send as
    // well.
    return result >= 0;
}

}  // namespace

bool WinSysServices::sendSmsText(const std::u16string& recipient, const std::u16string& text) {
    return sendSms(recipient, text, {});
}

bool WinSysServices::sendSmsToPort(const std::u16string& recipient, uint16_t port,
                                   const std::u16string& text) {
    // Application port addressing with 16-bit ports: the destination port, originator port 0.
    const std::vector<BYTE> header = {5, 4, static_cast<BYTE>(port >> 8),
                                      static_cast<BYTE>(port & 0xff), 0, 0};
    // For port 5000, which is 0x1388, the header is 5, 4, 0x13, 0x88, 0, 0: the element's
    // identifier, the four bytes that follow it, then both ports with the high byte first.
    return sendSms(recipient, text, header);
}

void WinSysServices::DeliverMessagingReports() {
    sms_->deliver();
    // The listener may start listening anew, which drops the services' state.
    if (const std::shared_ptr<InboxState> inbox = inbox_) {
        inbox->deliver();
    }
}

void WinSysServices::StartListenInbox(const String& marker, InboxListener& listener) {
    // Starting again replaces the earlier listener. It also clears what a failed start left
    // behind, since the early returns below keep their partly opened objects for stopInbox to
    // release.
    stopInbox();
    mapiInitialised_ = MAPIInitialize(nullptr) >= 0;
    // Each step needs the one before it, and the chain stops at the first that fails.
    // mapiInitialised_ is kept apart so that stopInbox balances MAPIInitialize even when the
    // log-on failed.
    if (!mapiInitialised_ || MAPILogonEx(0, nullptr, nullptr, 0, &mapiSession_) < 0 ||
        mapiSession_ == nullptr || mapiSession_->GetMsgStoresTable(0, &storesTable_) < 0 ||
        storesTable_ == nullptr) {
        if (logger_ != nullptr) {
            logger_->error(String("WinSysServices::StartListenInbox logon error"));
        }
        return;
    }
    if (!openSmsInbox()) {
        return;
    }
    inbox_ = std::make_shared<InboxState>(application_, unitsOf(marker), listener, inboxFolder_);
    // The sink shares ownership of the inbox state, so that a notification still has it after
    // inbox_ is reset.
    auto* sink = new InboxAdviseSink(&WinSysServices::onInboxChanged, inbox_);
    if (smsStore_->Advise(0, nullptr, kInboxEventMask, sink, &adviseConnection_) < 0) {
        // Zero means no registration, and stopInbox then skips Unadvise. Listening is not given
        // up: the messages already waiting are still collected below.
        adviseConnection_ = 0;
        if (logger_ != nullptr) {
            logger_->error(
                String("WinSysServices::StartListenInbox - Cannot register for incoming messages"));
        }
    }
    // Gives up the reference that came with new; after a successful Advise the store holds its
    // own.
    sink->Release();
    // Messages that came while the program was not running; this is the window thread.
    const std::shared_ptr<InboxState> inbox = inbox_;
    // Collecting comes after Advise, so a message that arrives in between is not missed. The local
    // pointer keeps the state alive if the listener starts listening anew during deliver, which
    // resets inbox_.
    onInboxChanged(inbox.get());
    inbox->deliver();
}

bool WinSysServices::openSmsInbox() {
    // The order of the columns fixes the order of each row's properties: index 0 is the display
    // name and index 1 the entry id.
    SizedSPropTagArray(2, columns) = {2, {PR_DISPLAY_NAME, PR_ENTRYID}};
    LPSRowSet rows = nullptr;
    // At most ten message stores are fetched, so the SMS store is looked for among those only.
    if (storesTable_->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0) < 0 ||
        storesTable_->QueryRows(10, 0, &rows) < 0 || rows == nullptr) {
        return false;
    }
    for (ULONG i = 0; i < rows->cRows && smsStore_ == nullptr; ++i) {
        const SRow& row = rows->aRow[i];
        // MAPI returns a property that it could not read under an error tag, and its value is then
        // no pointer. The tags are therefore compared before the name is read.
        if (row.cValues < 2 || row.lpProps[0].ulPropTag != PR_DISPLAY_NAME ||
            row.lpProps[1].ulPropTag != PR_ENTRYID ||
            std::u16string(row.lpProps[0].Value.lpszW) != u"SMS") {
            continue;
        }
        const SBinary& id = row.lpProps[1].Value.bin;
        // The entry id lies inside the row set, so the store has to be opened before FreeProws. A
        // failed opening leaves the pointer null and the loop goes on to the next row.
        if (mapiSession_->OpenMsgStore(0, id.cb, reinterpret_cast<LPENTRYID>(id.lpb), nullptr,
                                       MDB_NO_DIALOG | MAPI_BEST_ACCESS, &smsStore_) < 0) {
            smsStore_ = nullptr;
        }
    }
    FreeProws(rows);
    if (smsStore_ == nullptr) {
        return false;
    }
    ULONG idSize = 0;
    LPENTRYID id = nullptr;
    // Without a message class the store names its default receive folder. MAPI allocates the id,
    // which is freed right after OpenEntry whether that succeeded or not.
    if (smsStore_->GetReceiveFolder(nullptr, 0, &idSize, &id, nullptr) < 0 || id == nullptr) {
        return false;
    }
    ULONG type = 0;
    LPUNKNOWN folder = nullptr;
    const HRESULT opened = smsStore_->OpenEntry(idSize, id, nullptr, 0, &type, &folder);
    MAPIFreeBuffer(id);
    if (opened < 0 || folder == nullptr) {
        return false;
    }
    // The type is checked before the cast, which checks nothing itself; an object of another type
    // is released here, as nobody else would do it.
    if (type != MAPI_FOLDER) {
        folder->Release();
        return false;
    }
    // The reference from OpenEntry passes to the member, and stopInbox releases it.
    inboxFolder_ = static_cast<IMAPIFolder*>(folder);
    return true;
}

// The callback handed to the sink, also called directly for the first collection. The context must
// point to an InboxState, since the cast cannot tell.
void WinSysServices::onInboxChanged(void* context) { static_cast<InboxState*>(context)->collect(); }

void WinSysServices::stopInbox() {
    if (inbox_ != nullptr) {
        // A notification under way finds it stopped; it holds its own references.
        inbox_->stop();
        inbox_.reset();
    }
    if (smsStore_ != nullptr && adviseConnection_ != 0) {
        (void)smsStore_->Unadvise(adviseConnection_);
    }
    // The registration was ended above while the store was still open. What follows releases the
    // folder before its store, and the store and the table before the session that opened them.
    adviseConnection_ = 0;
    releaseObject(inboxFolder_);
    releaseObject(smsStore_);
    releaseObject(storesTable_);
    releaseObject(mapiSession_);
    // Last of all, because the MAPI objects must be released while the library is still
    // initialised.
    if (mapiInitialised_) {
        MAPIUninitialize();
        mapiInitialised_ = false;
    }
}

void WinSysServices::SetKeyInputMode(int32_t mode) {
    // There is nothing to switch until a hidden text box exists, and the mode is not remembered
    // for a later one.
    if (hiddenTextBox_ == nullptr) {
        return;
    }
    hiddenTextBox_->setInputMode(mode, 0);
    // Losing and taking the focus again tells the input method the new mode.
    hiddenTextBox_->setFocused(false);
    hiddenTextBox_->setFocused(true);
}

namespace {

// The chooser's answer to request (the shell library's entry, by ordinal); E_FAIL without it.
HRESULT runContactChooser(CHOOSECONTACT& request) {
    const HMODULE shell = LoadLibraryW(u"aygshell.dll");
    if (shell == nullptr) {
        return E_FAIL;
    }
    // GetProcAddress accepts an ordinal in place of a name when it is passed as a pointer value
    // that fits in 16 bits, hence the cast from a number.
    const auto choose =
        reinterpret_cast<ChooseContactProc>(reinterpret_cast<void (*)()>(GetProcAddress(
            shell, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kChooseContactOrdinal)))));
    // The strings that the chooser puts into request belong to the caller, who must free them
    // whatever the result.
    const HRESULT result = choose != nullptr ? choose(&request) : E_FAIL;
    FreeLibrary(shell);
    return result;
}

// The text a getter gives (empty for none), freeing it; false when the getter fails.
template <class Getter>
bool readText(IContact& item, Getter getter, String& text) {
    // Starts as null so that freeing it after a failed getter is harmless. In that case text keeps
    // its former value.
    BSTR value = nullptr;
    if (FAILED((item.*getter)(&value))) {
        SysFreeString(value);
        return false;
    }
    // A null string has length 0 here, so a field that was never filled in reads as empty text and
    // not as a failure.
    const UINT length = SysStringLen(value);
    text = length == 0 ? String(u"")
                       : String(value, 0, static_cast<int32_t>(std::min<UINT>(length, INT32_MAX)));
    SysFreeString(value);
    return true;
}

// The getters of one address: street, city, state, postal code, country.
using ContactGetter = HRESULT (STDMETHODCALLTYPE IContact::*)(BSTR*);
// Held as member pointers so that one readAddress serves the home, business and other address
// alike.
struct AddressGetters {
    ContactGetter street;
    ContactGetter city;
    ContactGetter state;
    ContactGetter postalCode;
    ContactGetter country;
};

// The address of getters into address: null when all its texts are empty; false when a getter
// fails.
bool readAddress(IContact& item, const AddressGetters& getters,
                 std::unique_ptr<AddressFields>& address) {
    String street;
    String city;
    String state;
    String postalCode;
    String country;
    // The first failing getter ends the reading, and address then keeps what it held before.
    if (!readText(item, getters.street, street) || !readText(item, getters.city, city) ||
        !readText(item, getters.state, state) || !readText(item, getters.postalCode, postalCode) ||
        !readText(item, getters.country, country)) {
        return false;
    }
    address.reset();
    if (street.length() > 0 || city.length() > 0 || state.length() > 0 || postalCode.length() > 0 ||
        country.length() > 0) {
        // fromParts takes state and country ahead of city and street, unlike the getters' order.
        // Its fifth text is left empty, as no getter supplies one.
        address = std::make_unique<AddressFields>(
            AddressFields::fromParts(state, country, city, street, String(u""), postalCode));
    }
    return true;
}

}  // namespace

bool WinSysServices::readContact(IContact& item, ContactEntry& contact) {
    // The row number is the index into the entry's addresses: 0 home, 1 business, 2 other.
    static constexpr AddressGetters kGetters[ContactEntry::kAddressCount] = {
        {&IContact::get_HomeAddressStreet, &IContact::get_HomeAddressCity,
         &IContact::get_HomeAddressState, &IContact::get_HomeAddressPostalCode,
         &IContact::get_HomeAddressCountry},
        {&IContact::get_BusinessAddressStreet, &IContact::get_BusinessAddressCity,
         &IContact::get_BusinessAddressState, &IContact::get_BusinessAddressPostalCode,
         &IContact::get_BusinessAddressCountry},
        {&IContact::get_OtherAddressStreet, &IContact::get_OtherAddressCity,
         &IContact::get_OtherAddressState, &IContact::get_OtherAddressPostalCode,
         &IContact::get_OtherAddressCountry}};
    // Everything is read into a local entry first, so a getter that fails halfway leaves the
    // caller's contact unchanged.
    ContactEntry read;
    if (!readText(item, &IContact::get_FirstName, read.firstName) ||
        !readText(item, &IContact::get_LastName, read.lastName)) {
        return false;
    }
    for (int32_t i = 0; i < ContactEntry::kAddressCount; ++i) {
        if (!readAddress(item, kGetters[i], read.addresses[static_cast<size_t>(i)])) {
            return false;
        }
    }
    contact = std::move(read);
    return true;
}

bool WinSysServices::ChooseContact(ContactEntry& contact) {
    if (outlook_ == nullptr) {
        return false;
    }
    // Cleared to zero, so the two strings are null, and may be freed, even if the chooser never
    // ran.
    CHOOSECONTACT request{};
    request.cbSize = sizeof request;
    request.hwndOwner = application_.getWindow();
    request.dwFlags = CCF_CHOOSECONTACTONLY;
    const HRESULT chosen = runContactChooser(request);
    // Neither string is needed, as the contact is looked up by its number. Freeing them before the
    // result is tested covers the failing path too.
    SysFreeString(request.bstrContactName);
    SysFreeString(request.bstrPropertyValueSelected);
    if (FAILED(chosen)) {
        return false;
    }
    IDispatch* item = nullptr;
    if (FAILED(outlook_->GetItemFromOid(static_cast<LONG>(request.oidContactID), &item)) ||
        item == nullptr) {
        return false;
    }
    void* person = nullptr;
    bool read = false;
    // QueryInterface adds a reference of its own, so person and item are released separately.
    if (SUCCEEDED(item->QueryInterface(IID_IContact, &person)) && person != nullptr) {
        read = readContact(*static_cast<IContact*>(person), contact);
        static_cast<IContact*>(person)->Release();
    }
    item->Release();
    return read;
}

String WinSysServices::ChooseContactPhoneNumber() {
    static const CEPROPID kMobile = PIMPR_MOBILE_TELEPHONE_NUMBER;
    if (outlook_ == nullptr) {
        return String(u"");
    }
    CHOOSECONTACT request{};
    request.cbSize = sizeof request;
    request.hwndOwner = application_.getWindow();
    request.dwFlags = CCF_HIDENEW | CCF_RETURNPROPERTYVALUE;
    // The mobile number is the one property asked for, and its value comes back as text in the
    // request, so the contact need not be opened through Outlook as ChooseContact does.
    request.cRequiredProperties = 1;
    request.rgpropidRequiredProperties = &kMobile;
    const HRESULT chosen = runContactChooser(request);
    // A null string counts as length 0, so a failed choice and a contact without a value both give
    // an empty number.
    const UINT length = SysStringLen(request.bstrPropertyValueSelected);
    const String number = SUCCEEDED(chosen) && length > 0
                              ? String(request.bstrPropertyValueSelected, 0,
                                       static_cast<int32_t>(std::min<UINT>(length, INT32_MAX)))
                              : String(u"");
    SysFreeString(request.bstrContactName);
    SysFreeString(request.bstrPropertyValueSelected);
    return number;
}

void WinSysServices::StartContactRequestListener(NavigationRequestListener& listener) {
    // The queue is made on the first request and then kept, so a later start reuses it with the
    // new listener.
    if (initiator_ == nullptr) {
        initiator_ = std::make_unique<InitiatorQueue>(application_);
    }
    initiator_->start(listener);
}

void WinSysServices::DeliverContactRequests() {
    if (initiator_ != nullptr) {
        initiator_->deliverPending();
    }
}

void WinSysServices::RecreateBackBuffer(int32_t width, int32_t height) {
    (void)width;
    (void)height;
    // The old buffer goes before the new one is made, so the two never take up memory together.
    // Without a window, or when its size cannot be read, there is none afterwards.
    backBuffer_.reset();
    const HWND window = application_.getWindow();
    RECT client{};
    if (window != nullptr && GetClientRect(window, &client)) {
        backBuffer_ = WinGraphics::create(window, client.right - client.left,
                                          client.bottom - client.top, true);
    }
}

// The platform's well-known destination networks, whose proxy the proxy provider knows.
bool WinSysServices::isBuiltInDestination(const ConnectionId& destination) {
    for (const GUID& known :
         {IID_DestNetInternet, IID_DestNetCorp, IID_DestNetWAP, IID_DestNetSecureWAP}) {
        // idOf copies a GUID into a ConnectionId byte for byte, so comparing the bytes is enough.
        if (std::memcmp(&known, destination.bytes(), ConnectionId::kSize) == 0) {
            return true;
        }
    }
    return false;
}

namespace {

bool equalIgnoringAsciiCase(char16_t a, char16_t b) {
    auto fold = [](char16_t c) {
        // Only a to z are folded, 'a' (97) to 'A' (65); other letters must match exactly. That
        // covers the hexadecimal digits of an id.
        return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
    };
    return fold(a) == fold(b);
}

size_t findIgnoringAsciiCase(const std::u16string& text, const std::u16string& part, size_t from) {
    // An empty part is never found. findProxyEntry advances by the part's length, so a match on an
    // empty one would keep it in place forever.
    if (part.empty() || text.size() < part.size()) {
        return std::u16string::npos;
    }
    for (size_t at = from; at + part.size() <= text.size(); ++at) {
        size_t i = 0;
        while (i < part.size() && equalIgnoringAsciiCase(text[at + i], part[i])) ++i;
        if (i == part.size()) {
            return at;
        }
    }
    return std::u16string::npos;
}

// The value of the parm element named name inside entry, up to its closing quote.
bool parmValue(const std::u16string& entry, const std::u16string& name, std::u16string& value) {
    // The quotes belong to the search text, so "Proxy" does not match a longer name that begins
    // with it. Unlike the search for the id, this one heeds upper and lower case.
    const std::u16string nameAttribute = u"name=\"" + name + u"\"";
    size_t at = 0;
    while ((at = entry.find(u"<parm", at)) != std::u16string::npos) {
        size_t end = entry.find(u'>', at);
        if (end == std::u16string::npos) {
            end = entry.size();
        }
        const std::u16string element = entry.substr(at, end - at);
        const size_t valueStart = element.find(u"value=\"");
        // Both attributes must lie in the same element but may come in either order.
        if (element.find(nameAttribute) != std::u16string::npos &&
            valueStart != std::u16string::npos) {
            // 7 is the length of value=" and so skips to the first unit of the value: an element
            // with name="Type" value="1" yields 1.
            const size_t from = valueStart + 7;
            const size_t quote = element.find(u'"', from);
            if (quote != std::u16string::npos) {
                value = element.substr(from, quote - from);
                return true;
            }
        }
        // Goes on from the end of this element, which is always past its start, so the loop cannot
        // stand still.
        at = end;
    }
    return false;
}

// Hands document to the configuration manager (the shell library's entry, by ordinal) to be
// processed; answer (when given) receives the answer document. The call's result; E_FAIL
// without the entry.
HRESULT processConfiguration(const std::u16string& document, std::u16string* answer) {
    const HMODULE shell = LoadLibraryW(u"aygshell.dll");
    if (shell == nullptr) {
        return E_FAIL;
    }
    const auto process =
        reinterpret_cast<DMProcessConfigXMLProc>(reinterpret_cast<void (*)()>(GetProcAddress(
            shell, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kProcessConfigXmlOrdinal)))));
    HRESULT result = E_FAIL;
    if (process != nullptr) {
        LPWSTR out = nullptr;
        // The answer is allocated by the callee and freed below with delete[], after it has been
        // copied and before the library is unloaded.
        result = process(document.c_str(), CFGFLAG_PROCESS, &out);
        if (answer != nullptr) {
            // Copied even when the call failed, so callers must look at the result first. Without
            // the entry the caller's text is not touched at all.
            answer->assign(out != nullptr ? out : u"");
        }
        delete[] out;
    }
    FreeLibrary(shell);
    return result;
}

ConnectionId idOf(const GUID& guid) {
    ConnectionId id;
    std::memcpy(id.bytes(), &guid, ConnectionId::kSize);
    return id;
}

// The destination among found whose name is the earliest of names (the first found among
// those of the same name); false when no name matches.
bool choosePreferred(const std::vector<std::u16string>& names,
                     const std::vector<WinSysServices::NetworkDestination>& found,
                     ConnectionId& chosen) {
    // names.size() stands for no match yet. Only names ahead of the best one are tried, so with
    // names A, B and found B, A the first pass picks B (1) and the second replaces it with A (0);
    // a second A changes nothing. Without a match chosen is left as it was.
    size_t best = names.size();
    for (const WinSysServices::NetworkDestination& destination : found) {
        for (size_t k = 0; k < best; ++k) {
            if (destination.name == names[k]) {
                best = k;
                chosen = destination.id;
                break;
            }
        }
    }
    return best < names.size();
}

}  // namespace

bool WinSysServices::findProxyEntry(const std::u16string& answer, const std::u16string& id,
                                    std::u16string& proxy) {
    static const std::u16string kEntryEnd = u"</characteristic>";
    size_t at = 0;
    // The id can occur in several places of the answer, so each occurrence is tried in turn. An
    // entry runs from the id to the next closing characteristic tag, or to the end of the answer
    // when there is none.
    while ((at = findIgnoringAsciiCase(answer, id, at)) != std::u16string::npos) {
        size_t end = answer.find(kEntryEnd, at);
        if (end == std::u16string::npos) {
            end = answer.size();
        }
        const std::u16string entry = answer.substr(at, end - at);
        std::u16string type;
        // An occurrence whose entry has no Type, or one that does not begin with "1", is passed
        // over and the search goes on behind that id.
        if (parmValue(entry, u"Type", type) && !type.empty() && type[0] == u'1') {
            std::u16string value;
            proxy = parmValue(entry, u"Proxy", value) ? value : std::u16string();
            return true;
        }
        at += id.size();
    }
    return false;
}

bool WinSysServices::queryProxy(const ConnectionId& destination, HANDLE connection,
                                ConnMgrProviderMessageProc providerMessage, std::u16string& proxy) {
    // Emptied first, so that a false result never leaves the text of an earlier query behind.
    proxy.clear();
    // There are two sources: the provider of the live connection for the well-known networks, and
    // the configuration manager's proxy entries for networks set up on the device.
    if (isBuiltInDestination(destination)) {
        if (providerMessage == nullptr) {
            return false;
        }
        PROXY_CONFIG config;
        std::memset(&config, 0, sizeof config);
        config.dwType = CONNMGR_FLAG_PROXY_HTTP;
        const HRESULT result = providerMessage(connection, &IID_ConnPrv_IProxyExtension, nullptr, 0,
                                               0, reinterpret_cast<PBYTE>(&config), sizeof config);
        // The provider fills in the structure that carried the question, so a type other than the
        // one asked for counts as no proxy.
        if (result < 0 || config.dwType != CONNMGR_FLAG_PROXY_HTTP) {
            return false;
        }
        // The scan is bounded by the field's size, so a name that fills it without a closing zero
        // is still read within the array.
        size_t length = 0;
        while (length < CMPROXY_PROXYSERVER_MAXSIZE && config.szProxyServer[length] != 0) ++length;
        proxy.assign(config.szProxyServer, length);
        return true;
    }
    GUID id;
    std::memcpy(&id, destination.bytes(), sizeof id);
    // The text of a GUID with braces and hyphens takes 38 units and a closing zero, so 40 are
    // enough.
    WCHAR idText[40] = {};
    if (StringFromGUID2(id, idText, 40) == 0) {
        return false;
    }
    static const char16_t kQuery[] =
        u"<wap-provisioningdoc>\t\t\t\t\t\t\t\t\t\t"
        u"<characteristic-query type=\"CM_ProxyEntries\"/>"
        u"\t\t\t\t\t\t\t\t\t</wap-provisioningdoc>";
    std::u16string answer;
    // The answer is searched only when the call succeeded.
    const bool found =
        processConfiguration(kQuery, &answer) >= 0 && findProxyEntry(answer, idText, proxy);
    return found;
}

// ---- Network destinations ----

AccessPointConfig WinSysServices::accessPointConfig() {
    NavigatorCore* const core = application_.core();
    // Before the core exists the default configuration stands in, so callers need no test of their
    // own.
    return core == nullptr ? AccessPointConfig() : AccessPointConfig::from(core->configuration());
}

ConnectionId WinSysServices::chosenDestination() {
    NavigatorCore* const core = application_.core();
    // Without a core the null id is returned, which IsConfiguredDestinationValid reads as no
    // choice.
    return core == nullptr ? ConnectionId() : core->settings().connection();
}

std::vector<WinSysServices::NetworkDestination> WinSysServices::enumerateDestinations() {
    std::vector<NetworkDestination> found;
    const HMODULE cellcore = LoadLibraryW(u"cellcore.dll");
    if (cellcore == nullptr) {
        return found;
    }
    const auto enumerate =
        reinterpret_cast<ConnMgrEnumDestinationsProc>(reinterpret_cast<void (*)()>(GetProcAddress(
            cellcore,
            reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(kConnMgrEnumDestinationsOrdinal)))));
    // The connection manager says when the list ends; the bound keeps a device that never
    // does from holding the program.
    constexpr int kMaxDestinations = 1000;
    // Without the entry the loop does not run. Callers get the same empty list as for a device
    // without destinations.
    for (int index = 0; enumerate != nullptr && index < kMaxDestinations; ++index) {
        CONNMGR_DESTINATION_INFO info;
        std::memset(&info, 0, sizeof info);
        if (enumerate(index, &info) < 0) {
            break;
        }
        // The description is read up to its zero or the field's end, whichever comes first.
        size_t length = 0;
        while (length < CONNMGR_MAX_DESC && info.szDescription[length] != 0) ++length;
        found.push_back({idOf(info.guid), std::u16string(info.szDescription, length)});
    }
    FreeLibrary(cellcore);
    return found;
}

std::vector<WinSysServices::NetworkDestination> WinSysServices::queryGprsEntries() {
    std::vector<NetworkDestination> found;
    std::u16string answer;
    if (processConfiguration(ProvisioningDocument::gprsQuery(), &answer) < 0) {
        return found;
    }
    for (const ProvisioningDocument::GprsEntry& entry : ProvisioningDocument::gprsEntries(answer)) {
        GUID id{};
        // An entry whose id text is not a valid GUID is left out, as it could not be connected to.
        if (CLSIDFromString(entry.destId.c_str(), &id) >= 0) {
            found.push_back({idOf(id), entry.name});
        }
    }
    return found;
}

bool WinSysServices::provisionNetwork(const AccessPointConfig& config, ConnectionId& destination) {
    GUID id{};
    WCHAR idText[40] = {};
    // Each call makes a new id, so the document describes a new network and does not reuse the id
    // of an existing one.
    if (CoCreateGuid(&id) < 0 || StringFromGUID2(id, idText, 40) == 0) {
        return false;
    }
    std::u16string document;
    // Stricter than the queries, which accept every non-negative result: a success code other than
    // 0 counts as failure here. The caller's destination is set only after that.
    if (!ProvisioningDocument::networkDocument(config, idText, document) ||
        processConfiguration(document, nullptr) != 0) {
        return false;
    }
    destination = idOf(id);
    return true;
}

bool WinSysServices::IsConfiguredDestinationValid() {
    const ConnectionId chosen = chosenDestination();
    if (chosen.isNull()) {
        return false;
    }
    const AccessPointConfig config = accessPointConfig();
    // With neither preferred names nor provisioning configured, a well-known network is accepted
    // without looking at the device's list.
    if (config.preferredNames.empty() && !config.provisioningEnabled &&
        isBuiltInDestination(chosen)) {
        return true;
    }
    for (const NetworkDestination& destination : enumerateDestinations()) {
        if (destination.id != chosen) {
            continue;
        }
        // Preferred names decide first, and one of them must match. Without them, provisioning
        // asks for the configured network name, and with neither it is enough that the destination
        // is on the device.
        if (!config.preferredNames.empty()) {
            for (const std::u16string& name : config.preferredNames) {
                if (destination.name == name) {
                    return true;
                }
            }
        } else if (!config.provisioningEnabled || destination.name == config.networkName) {
            return true;
        }
    }
    return false;
}

void WinSysServices::EnumNetworkDestinations(Vector<ConnectionId>& ids, StringList& names) {
    // The two lists are filled side by side, so the same index in both means the same destination.
    ids.clear();
    names.clear();
    for (const NetworkDestination& destination : enumerateDestinations()) {
        ids.append(destination.id);
        names.append(String(destination.name.c_str()));
    }
}

bool WinSysServices::ProvisionAccessPoint(ConnectionId& destination) {
    const AccessPointConfig config = accessPointConfig();
    // Destinations already on the device come before its GPRS entries, and the configuration
    // manager is queried only when the first list has no match.
    if (!config.preferredNames.empty() &&
        (choosePreferred(config.preferredNames, enumerateDestinations(), destination) ||
         choosePreferred(config.preferredNames, queryGprsEntries(), destination))) {
        return true;
    }
    if (config.provisioningEnabled) {
        return provisionNetwork(config, destination);
    }
    if (config.preferredNames.empty()) {
        // The well-known Internet network is what IsConfiguredDestinationValid accepts under these
        // same conditions, so the choice passes that check afterwards.
        destination = idOf(IID_DestNetInternet);
        return true;
    }
    // Preferred names that the device does not have, and nothing to provision: no
    // destination, so that the user is asked or the choice is cleared.
    return false;
}

String WinSysServices::GetSelectedDestinationName() {
    const ConnectionId chosen = chosenDestination();
    // The settings hold only the id, so the name is looked up anew each time; a network that has
    // left the device's list gives an empty text.
    for (const NetworkDestination& destination : enumerateDestinations()) {
        if (destination.id == chosen) {
            return String(destination.name.c_str());
        }
    }
    return String(u"");
}

}  // namespace kelvor
