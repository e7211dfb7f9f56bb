/*
 * Plays prompts through one Windows Media Player control that all players share. The first player
 * sets the control up and the last one tears it down. playClip assembles the prompt's bytes,
 * writes them to a numbered temporary file and has the control open and play it; stopClip closes
 * the control and deletes the file. Events come back through the shared sink to dispatchEvent,
 * which takes the global lock, finds the player that played last, reports the end or failure to it
 * and wakes the application's loop.
 */
#include "platform/wince/WinMediaPlayer.h"

#include <oleauto.h>
#include <windows.h>
#include <wmpids.h>

#include "foundation/Log.h"
#include "foundation/String.h"
#include "platform/GlobalLock.h"
#include "platform/wince/WinApplication.h"
#include "platform/wince/WinSysServices.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace kelvor {

// Receives the control's events. It knows the player that played last; that pointer is read
// and written under the global lock only, and cleared when that player goes.
class WinMediaPlayer::EventSink final : public IDispatch {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
            !IsEqualIID(riid, IID_IWMPEvents) && !IsEqualIID(riid, DIID__WMPOCXEvents)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = static_cast<IDispatch*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first, because no member may be read after the object deletes
        // itself.
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) {
            return E_POINTER;
        }
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // No names are resolved; callers must use the numeric event ids that dispatchEvent checks.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID dispIdMember, REFIID, LCID, WORD,
                                     DISPPARAMS* pDispParams, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return dispatchEvent(dispIdMember, pDispParams);
    }

    WinMediaPlayer* current = nullptr;  // under the global lock

private:
    // Starts at one for the reference that sharedSink holds and tearDown gives back; atomic, as
    // the control may count from another thread.
    std::atomic<ULONG> references_{1};
};

namespace {

// The shared objects; made and torn down on the window's thread.
struct SharedObjects {
    // Living players; the steps from 0 to 1 and back to 0 trigger setUp and tearDown.
    int32_t players = 0;
    bool comStarted = false;
    IWMPPlayer* player = nullptr;
    IWMPControls* controls = nullptr;
    IWMPSettings* settings = nullptr;
    IConnectionPoint* point = nullptr;
    // Names the event connection; tearDown disconnects only when it is not zero.
    DWORD cookie = 0;
};

SharedObjects shared;

// The ids of the control's events (its core events and those of the control itself).
bool isControlEvent(DISPID id) {
    return (id >= DISPID_WMPCOREEVENT_OPENSTATECHANGE && id <= DISPID_WMPCOREEVENT_STATUSCHANGE) ||
           (id >= DISPID_WMPCOREEVENT_PLAYSTATECHANGE &&
            id <= DISPID_WMPCOREEVENT_AUDIOLANGUAGECHANGE) ||
           (id >= DISPID_WMPCOREEVENT_ENDOFSTREAM &&
            id <= DISPID_WMPCOREEVENT_DURATIONUNITCHANGE) ||
           id == DISPID_WMPCOREEVENT_SCRIPTCOMMAND ||
           (id >= DISPID_WMPCOREEVENT_DISCONNECT && id <= DISPID_WMPCOREEVENT_NEWSTREAM) ||
           id == DISPID_WMPCOREEVENT_ERROR || id == DISPID_WMPCOREEVENT_WARNING ||
           id == DISPID_WMPCOREEVENT_CDROMMEDIACHANGE ||
           (id >= DISPID_WMPCOREEVENT_PLAYLISTCHANGE && id <= 5823) ||
           (id >= DISPID_WMPOCXEVENT_SWITCHEDTOPLAYERAPPLICATION &&
            id <= DISPID_WMPOCXEVENT_MOUSEUP);
}

// The play state argument as a number; false when it is none.
bool stateOf(const VARIANT& value, LONG& state) {
    // Accepts plain integer types only. A value passed by reference carries an extra flag in vt,
    // so it falls to the default and is refused.
    switch (value.vt) {
        case VT_I4:
        case VT_INT:
            state = value.lVal;
            return true;
        case VT_UI4:
        case VT_UINT:
            state = static_cast<LONG>(value.ulVal);
            return true;
        case VT_I2:
            state = value.iVal;
            return true;
        case VT_UI2:
            state = value.uiVal;
            return true;
        case VT_UI1:
            state = value.bVal;
            return true;
        default:
            return false;
    }
}

HRESULT putVolume(int32_t volume) {
    // Without a settings object this is only an error code, so a volume can be set even if setUp
    // failed.
    return shared.settings == nullptr ? E_POINTER : shared.settings->put_volume(volume);
}

}  // namespace

WinMediaPlayer::EventSink* WinMediaPlayer::sharedSink = nullptr;

WinMediaPlayer::WinMediaPlayer(WinApplication& application, Log& log, FileServices& files,
                               SoundTable& soundTable, SegmentClipSource* segmentClips)
    : PromptPlayer(files, soundTable, segmentClips), application_(application), log_(log) {
    // Leftover files go only when the first player is made; later, the same names may belong to
    // another player's clip.
    if (shared.players++ == 0) {
        removeLeftoverClips();
        setUp(log_);
    }
}

WinMediaPlayer::~WinMediaPlayer() {
    {
        // The lock keeps an event from reaching this player while its clip is stopped and the sink
        // forgets it.
        std::lock_guard<GlobalLock> guard(WinApplication::globalLock());
        stopClip();
        // The sink must not call a player that is gone.
        if (sharedSink != nullptr && sharedSink->current == this) {
            sharedSink->current = nullptr;
        }
    }
    // Outside the guard's scope on purpose: tearDown can wait for the control's thread, and that
    // thread may itself be waiting for the global lock in dispatchEvent.
    if (--shared.players == 0) {
        tearDown();
    }
}

std::u16string WinMediaPlayer::tempPath(int32_t n) {
    // Room for any 32-bit number: n = 3 gives temp3.mp3, and the longest name has 19 characters.
    char name[32];
    std::snprintf(name, sizeof name, "temp%d.mp3", static_cast<int>(n));
    return WinSysServices::resolvePath(
        std::u16string(name, name + std::char_traits<char>::length(name)));
}

void WinMediaPlayer::removeLeftoverClips() {
    for (int32_t n = 1; n <= kMaxTempFiles; ++n) {
        (void)DeleteFileW(tempPath(n).c_str());  // most names were never laid
    }
}

void WinMediaPlayer::setUp(Log& log) {
    // Each failure is logged and ends setUp, leaving what was already made in shared. Null fields
    // tell the other methods what is absent, and tearDown releases the rest.
    const auto failed = [&log] { log.error(kSetupFailedText); };
    // A thread that already has COM started this way yields S_FALSE, which counts as success and
    // needs its own CoUninitialize too.
    shared.comStarted = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    if (!shared.comStarted) {
        failed();
        return;
    }
    void* object = nullptr;
    if (FAILED(CoCreateInstance(CLSID_WindowsMediaPlayer, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IWMPPlayer, &object))) {
        failed();
        return;
    }
    shared.player = static_cast<IWMPPlayer*>(object);
    if (FAILED(shared.player->get_controls(&shared.controls))) {
        shared.controls = nullptr;
        failed();
        return;
    }
    BSTR invisible = SysAllocString(u"invisible");
    const HRESULT mode = shared.player->put_uiMode(invisible);
    SysFreeString(invisible);
    if (FAILED(mode) || FAILED(shared.player->get_settings(&shared.settings))) {
        shared.settings = nullptr;
        failed();
        return;
    }
    sharedSink = new EventSink();
    void* container = nullptr;
    if (FAILED(shared.player->QueryInterface(IID_IConnectionPointContainer, &container))) {
        failed();
        return;
    }
    auto* points = static_cast<IConnectionPointContainer*>(container);
    // The second interface is tried only if the first is refused; the point stays null when both
    // are.
    if (FAILED(points->FindConnectionPoint(IID_IWMPEvents, &shared.point)) &&
        FAILED(points->FindConnectionPoint(DIID__WMPOCXEvents, &shared.point))) {
        shared.point = nullptr;
    }
    points->Release();
    if (shared.point == nullptr || FAILED(shared.point->Advise(sharedSink, &shared.cookie))) {
        failed();
        return;
    }
    BSTR loop = SysAllocString(u"loop");
    // Looping is switched off, so a clip comes to an end instead of starting over.
    const HRESULT looping = shared.settings->setMode(loop, VARIANT_FALSE);
    SysFreeString(loop);
    if (FAILED(looping)) {
        failed();
    }
}

void WinMediaPlayer::tearDown() {
    // Events are disconnected first, so the control drops its reference to the sink before
    // sharedSink's own is released.
    if (shared.point != nullptr) {
        if (shared.cookie != 0) {
            (void)shared.point->Unadvise(shared.cookie);
        }
        shared.point->Release();
    }
    if (sharedSink != nullptr) {
        sharedSink->Release();
    }
    // The control goes with its last reference and waits for its own thread.
    for (IUnknown* object :
         {static_cast<IUnknown*>(shared.settings), static_cast<IUnknown*>(shared.controls),
          static_cast<IUnknown*>(shared.player)}) {
        if (object != nullptr) {
            object->Release();
        }
    }
    if (shared.comStarted) {
        // Comes after the releases, because COM must outlast the objects made through it.
        CoUninitialize();
    }
    // Back to null and zero, so that a player made later can run setUp afresh.
    shared = SharedObjects();
    sharedSink = nullptr;
}

void WinMediaPlayer::setVolume(int32_t v) {
    // Held to 0..100, so 150 becomes 100. The value is kept even if the control refuses it, and
    // playClip applies it again.
    volume_ = std::clamp<int32_t>(v, 0, 100);
    (void)putVolume(volume_);
}

bool WinMediaPlayer::playClip(std::span<const int32_t> ids) {
    // Also deletes this player's previous file, which frees its name for the search below.
    stopClip();
    setVolume(volume_);
    const std::span<const uint8_t> bytes = assemble(ids);

    std::u16string path;
    // Takes the first name that cannot be opened for reading: if temp1.mp3 opens and temp2.mp3
    // does not, temp2.mp3 is used. When all names open, the path stays empty and nothing is
    // written.
    for (int32_t n = 1; n <= kMaxTempFiles && path.empty(); ++n) {
        const std::u16string candidate = tempPath(n);
        HANDLE existing = CreateFileW(candidate.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (existing == INVALID_HANDLE_VALUE) {
            path = candidate;
        } else {
            CloseHandle(existing);
        }
    }
    if (path.empty()) {
        return false;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool whole = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                                 nullptr) != FALSE &&
                       written == bytes.size();
    // Closed before the control gets the path, since the handle shares the file with nobody.
    const bool closed = CloseHandle(file) != FALSE;
    if (!whole || !closed) {
        DeleteFileW(path.c_str());  // a part of a prompt is never played
        return false;
    }
    // Recorded before the control is involved, so that after a failure below the next stopClip or
    // the destructor still deletes the file.
    clipPath_ = path;
    fileWritten_ = true;
    // state_ is 1 once the file is written, 2 once play is accepted, 3 when the clip has ended and
    // 0 after stopClip.
    state_ = 1;

    if (shared.player == nullptr || shared.controls == nullptr) {
        return false;
    }
    BSTR url = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
    const HRESULT opened = shared.player->put_URL(url);
    SysFreeString(url);
    if (FAILED(opened)) {
        return false;
    }
    // Set before play, because an event may arrive from the control's thread as soon as playing
    // starts.
    if (sharedSink != nullptr) {
        sharedSink->current = this;
    }
    if (FAILED(shared.controls->play())) {
        return false;
    }
    state_ = 2;
    return true;
}

void WinMediaPlayer::stopClip() {
    // Acts on the shared control, so a clip started by another player stops as well, though that
    // player's file stays. Closing comes before the deletion, as the control may hold the file
    // open.
    if (shared.controls != nullptr) {
        (void)shared.controls->stop();
    }
    if (shared.player != nullptr) {
        (void)shared.player->close();
    }
    // The flag makes repeated calls harmless: only a file this player wrote is deleted, and only
    // once.
    if (fileWritten_) {
        DeleteFileW(clipPath_.c_str());
        fileWritten_ = false;
    }
    state_ = 0;
}

HRESULT WinMediaPlayer::dispatchEvent(DISPID id, const DISPPARAMS* parameters) {
    if (!isControlEvent(id)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (parameters == nullptr) {
        return E_POINTER;
    }
    // Arguments are found by position below, so named ones are refused.
    if (parameters->cNamedArgs > 0) {
        return DISP_E_NONAMEDARGS;
    }
    if (id == DISPID_WMPCOREEVENT_PLAYSTATECHANGE) {
        if (parameters->cArgs < 1 || parameters->rgvarg == nullptr) {
            return DISP_E_BADPARAMCOUNT;
        }
        LONG state = 0;
        // Automation passes arguments in reverse order, so the first one, the new state, is the
        // last in the array.
        if (!stateOf(parameters->rgvarg[parameters->cArgs - 1], state)) {
            return DISP_E_TYPEMISMATCH;
        }
        // Other states are acknowledged without taking the lock.
        if (state != wmppsMediaEnded) {
            return S_OK;
        }
        // All of it under the lock: the window's thread may be starting the next prompt.
        std::lock_guard<GlobalLock> guard(WinApplication::globalLock());
        WinMediaPlayer* player = sharedSink != nullptr ? sharedSink->current : nullptr;
        if (player != nullptr) {
            // State and callback come before the wake, so the loop finds the finished clip when it
            // runs.
            player->state_ = 3;
            player->onPlaybackDone();
            player->application_.wake();
        }
        return S_OK;
    }
    if (id == DISPID_WMPCOREEVENT_ERROR) {
        std::lock_guard<GlobalLock> guard(WinApplication::globalLock());
        WinMediaPlayer* player = sharedSink != nullptr ? sharedSink->current : nullptr;
        if (player != nullptr) {
            player->log_.error(String(String(kErrorText), String(player->clipPath_.c_str())));
            // The player hears of the failure before stopClip resets state_ to 0 and deletes the
            // file.
            player->onPlaybackFailed();
            player->application_.wake();
            player->stopClip();
        }
    }
    // Other known events are accepted and have no effect.
    return S_OK;
}

}  // namespace kelvor
