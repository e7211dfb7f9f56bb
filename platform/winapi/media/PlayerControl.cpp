/*
 * Plays one file at a time and tells listeners about it through COM events timed by the clock, not
 * by the sound output. play() decodes the file, queues a playing event and an end event due after
 * the clip's length, and may start an audio thread; run(), on a thread of its own, takes the due
 * events and calls the sinks. mutex_ guards the queue, state, sinks and settings that callers
 * share with that thread. endPlay() and queue() need it held, while stopAudio() joins the audio
 * thread and is called without it.
 */
#include "platform/winapi/media/PlayerControl.h"

#include <oleauto.h>
#include <wmpids.h>

#include "foundation/Utf8.h"
#include "platform/winapi/media/AudioOutput.h"
#include "platform/winapi/media/PlayRecords.h"
#include "platform/winapi/src/ProgramPaths.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kelvor {

namespace {

// Atomic because controls may be made and released on different threads.
std::atomic<long> controlCount{0};

// Takes the length from the BSTR itself, so embedded zero characters are kept; a null BSTR reads
// as an empty string.
std::u16string textOf(BSTR text) {
    return text == nullptr ? std::u16string() : std::u16string(text, SysStringLen(text));
}

// The machine path of a URL: an absolute path of this machine as it is, else a device path.
bool machinePath(const std::u16string& url, std::string& path) {
    if (url.empty()) {
        return false;
    }
    if (url[0] == u'/') {
        path.clear();
        for (const char16_t unit : url) {
            // Each unit becomes one char, which is right for ASCII alone, so any other character
            // refuses the URL. path may then hold the part before it.
            if (unit >= 0x80) {
                return false;
            }
            path += static_cast<char>(unit);
        }
        return true;
    }
    return ProgramPaths::map(url.c_str(), path);
}

// The shared QueryInterface: it stores the same pointer for each accepted id, so the list may name
// only interfaces that Interface derives from at that very address. The reference is added before
// the pointer is handed out, and an unknown id gives a null pointer.
template <class Interface>
HRESULT answer(Interface* object, REFIID riid, void** ppvObject,
               std::initializer_list<IID> accepted) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    for (const IID& iid : accepted) {
        if (IsEqualIID(riid, iid)) {
            object->AddRef();
            *ppvObject = object;
            return S_OK;
        }
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

}  // namespace

PlayerControl::PlayerControl() {
    ++controlCount;
    // Started in the body, when the other members are already constructed, because run() uses the
    // mutex and the queue at once.
    thread_ = std::thread([this] { run(); });
}

PlayerControl::~PlayerControl() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        quit_ = true;
        // A play cut off by the release still gets its log line and its WAV samples.
        if (playing_) {
            endPlay("stopped");
        }
    }
    changed_.notify_all();
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // released by a sink while it was told an event
    } else {
        // After the join run() no longer reads sinks_, so the list can be released below without
        // the lock.
        thread_.join();
    }
    // The audio thread reads cancelAudio_ in this object, so it has to end before the members go.
    stopAudio();
    for (const Sink& sink : sinks_) {
        sink.sink->Release();
    }
    --controlCount;
}

long PlayerControl::liveControls() { return controlCount; }

HRESULT PlayerControl::QueryInterface(REFIID riid, void** ppvObject) {
    // Handled apart from answer() because this base has an address of its own inside the object.
    // IUnknown is always answered through IWMPPlayer, which keeps the COM rule of one identity
    // pointer per object.
    if (ppvObject != nullptr && IsEqualIID(riid, IID_IConnectionPointContainer)) {
        AddRef();
        *ppvObject = static_cast<IConnectionPointContainer*>(this);
        return S_OK;
    }
    return answer(static_cast<IWMPPlayer*>(this), riid, ppvObject,
                  {IID_IUnknown, IID_IDispatch, IID_IWMPCore, IID_IWMPPlayer});
}

ULONG PlayerControl::AddRef() { return ++references_; }

ULONG PlayerControl::Release() {
    // The count is copied first, since the member is gone after the delete.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT PlayerControl::close() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (playing_) {
            endPlay("stopped");
        }
        // Drops the pending end event as well; with the URL emptied, a later play() returns
        // E_UNEXPECTED until a new one is put.
        events_queue_.clear();
        url_.clear();
        state_ = wmppsUndefined;
    }
    stopAudio();
    return S_OK;
}

HRESULT PlayerControl::get_URL(BSTR* pbstrURL) {
    if (pbstrURL == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    *pbstrURL = SysAllocStringLen(url_.data(), static_cast<UINT>(url_.size()));
    return *pbstrURL == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT PlayerControl::put_URL(BSTR pbstrURL) {
    // A new address ends what plays; playing starts with the controls' play.
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (playing_) {
            endPlay("stopped");
        }
        // Events of the old address, even those already due but not yet told, are dropped.
        events_queue_.clear();
        url_ = textOf(pbstrURL);
    }
    stopAudio();
    return S_OK;
}

HRESULT PlayerControl::get_openState(WMPOpenState* pwmpos) {
    if (pwmpos == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    *pwmpos = url_.empty() ? wmposUndefined : wmposMediaOpen;
    return S_OK;
}

HRESULT PlayerControl::get_playState(WMPPlayState* pwmpps) {
    if (pwmpps == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    *pwmpps = state_;
    return S_OK;
}

HRESULT PlayerControl::get_controls(IWMPControls** ppControl) {
    if (ppControl == nullptr) {
        return E_POINTER;
    }
    // The caller gets a pointer to a member of this player, not to an object allocated for it, and
    // owes a Release for the reference added here.
    controls_.AddRef();
    *ppControl = &controls_;
    return S_OK;
}

HRESULT PlayerControl::get_settings(IWMPSettings** ppSettings) {
    if (ppSettings == nullptr) {
        return E_POINTER;
    }
    settings_.AddRef();
    *ppSettings = &settings_;
    return S_OK;
}

// The calls answering E_NOTIMPL leave their out parameters untouched, so a caller has to look at
// the result before reading them.
HRESULT PlayerControl::get_currentMedia(IWMPMedia**) { return E_NOTIMPL; }
HRESULT PlayerControl::put_currentMedia(IWMPMedia*) { return E_NOTIMPL; }
HRESULT PlayerControl::get_mediaCollection(IWMPMediaCollection**) { return E_NOTIMPL; }
HRESULT PlayerControl::get_playlistCollection(IWMPPlaylistCollection**) { return E_NOTIMPL; }
HRESULT PlayerControl::get_versionInfo(BSTR*) { return E_NOTIMPL; }
HRESULT PlayerControl::launchURL(BSTR) { return E_NOTIMPL; }
HRESULT PlayerControl::get_network(IWMPNetwork**) { return E_NOTIMPL; }
HRESULT PlayerControl::get_currentPlaylist(IWMPPlaylist**) { return E_NOTIMPL; }
HRESULT PlayerControl::put_currentPlaylist(IWMPPlaylist*) { return E_NOTIMPL; }
HRESULT PlayerControl::get_cdromCollection(IWMPCdromCollection**) { return E_NOTIMPL; }
HRESULT PlayerControl::get_closedCaption(IWMPClosedCaption**) { return E_NOTIMPL; }
HRESULT PlayerControl::get_isOnline(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT PlayerControl::get_Error(IWMPError**) { return E_NOTIMPL; }
HRESULT PlayerControl::get_status(BSTR*) { return E_NOTIMPL; }
HRESULT PlayerControl::get_enabled(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT PlayerControl::put_enabled(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT PlayerControl::get_fullScreen(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT PlayerControl::put_fullScreen(VARIANT_BOOL) { return E_NOTIMPL; }
HRESULT PlayerControl::get_enableContextMenu(VARIANT_BOOL*) { return E_NOTIMPL; }
HRESULT PlayerControl::put_enableContextMenu(VARIANT_BOOL) { return E_NOTIMPL; }

HRESULT PlayerControl::put_uiMode(BSTR pbstrMode) {
    const std::u16string mode = textOf(pbstrMode);
    // The match is exact, including case; any other text is refused and the former mode stays.
    if (mode != u"invisible" && mode != u"none" && mode != u"mini" && mode != u"full") {
        return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    uiMode_ = mode;
    return S_OK;
}

HRESULT PlayerControl::get_uiMode(BSTR* pbstrMode) {
    if (pbstrMode == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    *pbstrMode = SysAllocStringLen(uiMode_.data(), static_cast<UINT>(uiMode_.size()));
    return *pbstrMode == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT PlayerControl::EnumConnectionPoints(IEnumConnectionPoints**) { return E_NOTIMPL; }

HRESULT PlayerControl::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) {
    if (ppCP == nullptr) {
        return E_POINTER;
    }
    *ppCP = nullptr;
    // Both event interfaces are offered, but their sinks land in one list and are told the same
    // events.
    EventPoint* point = IsEqualIID(riid, IID_IWMPEvents)       ? &events_
                        : IsEqualIID(riid, DIID__WMPOCXEvents) ? &ocxEvents_
                                                               : nullptr;
    if (point == nullptr) {
        return CONNECT_E_NOCONNECTION;
    }
    point->AddRef();
    *ppCP = point;
    return S_OK;
}

HRESULT PlayerControl::play() {
    std::u16string url;
    LONG volume = 0;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (playing_) {
            endPlay("stopped");
        }
        // An end event left from the former play would otherwise come due during the new one, and
        // run() would end the new play with it.
        events_queue_.clear();
        url = url_;
        // Taken once here, so a volume set during a play counts from the next play on.
        volume = volume_;
    }
    // Joins the old audio thread before audio_ is given a new one; assigning over a running
    // std::thread would terminate the process.
    stopAudio();
    if (url.empty()) {
        return E_UNEXPECTED;
    }
    // The file is read and decoded before anything is told, outside the lock.
    std::string path;
    std::vector<uint8_t> bytes;
    auto clip = std::make_shared<DecodedClip>();
    bool decoded = false;
    if (machinePath(url, path)) {
        std::ifstream file(path, std::ios::binary);
        // The decoder opens the path by itself; this stream serves to copy the raw bytes for the
        // records, and is read only once decoding succeeded.
        if (file && ClipDecoder::decode(path, *clip)) {
            bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            decoded = true;
        }
    }
    const std::string name = utf8Of(url);
    if (!decoded) {
        // bytes is still empty here, so a failed play is logged with 0 bytes and 0 ms.
        PlayRecords::logPlay(name, bytes.size(), 0, volume, "error");
        std::lock_guard<std::mutex> guard(mutex_);
        // The failure reaches the sinks as an event, while the call itself returns S_OK.
        queue(DISPID_WMPCOREEVENT_ERROR, false, 0);
        return S_OK;
    }
    // A path without a slash is kept whole: rfind gives npos, and npos + 1 wraps to 0.
    PlayRecords::keepCopy(path.substr(path.rfind('/') + 1), bytes);
    // Taken after reading, decoding and copying, so that their time does not count as playing
    // time.
    const auto start = std::chrono::steady_clock::now();
    {
        std::lock_guard<std::mutex> guard(mutex_);
        playing_ = true;
        state_ = wmppsPlaying;
        current_ = Play{name, bytes.size(), volume, clip, start};
        queue(DISPID_WMPCOREEVENT_PLAYSTATECHANGE, true, wmppsPlaying, start);
        // The end is planned now from the length: 66150 frames at 44100 Hz end 1500 ms after
        // start. A clip under 1 ms gives both events the same time, and queue() then keeps them in
        // this order.
        queue(DISPID_WMPCOREEVENT_PLAYSTATECHANGE, true, wmppsMediaEnded,
              start + std::chrono::milliseconds(clip->durationMs()));
    }
    std::string driver;
    std::string device;
    if (AudioOutput::wanted(driver, device)) {
        // stopAudio() left this set; it must be cleared before the thread starts, or nothing would
        // be played.
        cancelAudio_ = false;
        // The thread holds its own share of the clip, so endPlay() can let go of current_.clip
        // while samples are still being played. Whether the output opens changes nothing in the
        // events.
        audio_ = std::thread([this, clip, driver, device, volume] {
            (void)AudioOutput::play(driver, device, *clip, volume, cancelAudio_);
        });
    }
    return S_OK;
}

HRESULT PlayerControl::stop() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        // What was already told stays told (the start of the play); its end never comes.
        const auto now = std::chrono::steady_clock::now();
        // The start event is due at the start time and so survives a quick stop, while the end
        // event lies ahead and is removed.
        events_queue_.erase(std::remove_if(events_queue_.begin(), events_queue_.end(),
                                           [now](const Event& event) { return event.due > now; }),
                            events_queue_.end());
        // With nothing playing, a stop changes no state and tells no event.
        if (playing_) {
            endPlay("stopped");
            state_ = wmppsStopped;
            queue(DISPID_WMPCOREEVENT_PLAYSTATECHANGE, true, wmppsStopped);
        }
    }
    stopAudio();
    return S_OK;
}

// Needs mutex_ held and a play under way, since it reads current_.clip. It takes the records' own
// lock inside mutex_, so PlayRecords must not call back into a player. The new state_ is left to
// the caller.
void PlayerControl::endPlay(const char* how) {
    // A play stopped early was heard only up to the stop: the WAV and the log say so, so that
    // they hold what the user heard and not what was handed to the player.
    const DecodedClip& clip = *current_.clip;
    int64_t frames = clip.frames();
    if (std::strcmp(how, "ended") != 0 && clip.rate > 0) {
        const auto heardMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - current_.start)
                                 .count();
        // A 10 s clip at 44100 Hz stopped after 2500 ms keeps 2500 * 44100 / 1000 = 110250 frames;
        // the minimum covers a stop that comes later than the clip's length.
        frames = std::min<int64_t>(frames, heardMs * clip.rate / 1000);
    }
    PlayRecords::appendWav(clip, frames);
    const auto heardMs = static_cast<uint32_t>(clip.rate > 0 ? frames * 1000 / clip.rate : 0);
    PlayRecords::logPlay(current_.file, current_.bytes, heardMs, current_.volume, how);
    playing_ = false;
    // Comes last, because clip above refers to the object this may free.
    current_.clip.reset();
}

// The flag is set before the join, so the wait is about the block being played and not the rest of
// the clip. The flag stays set until play() clears it. Without an audio thread the call does
// nothing more.
void PlayerControl::stopAudio() {
    cancelAudio_ = true;
    if (audio_.joinable()) {
        audio_.join();
    }
}

void PlayerControl::queue(DISPID id, bool hasState, LONG state,
                          std::chrono::steady_clock::time_point due) {
    events_queue_.push_back(Event{due, id, hasState, state});
    // The front must be the next event due, as run() looks at no other. The stable sort leaves
    // events of equal time in the order they were queued.
    std::stable_sort(events_queue_.begin(), events_queue_.end(),
                     [](const Event& a, const Event& b) { return a.due < b.due; });
    // Wakes run() even from a timed wait, as the new event may be due before the one it waits for.
    changed_.notify_all();
}

void PlayerControl::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!quit_) {
        if (events_queue_.empty()) {
            changed_.wait(lock);
            // Everything is checked again after a wait: the player may be quitting, the queue may
            // have been cleared or have a new front, or the wake may be spurious.
            continue;
        }
        const Event next = events_queue_.front();
        if (std::chrono::steady_clock::now() < next.due) {
            changed_.wait_until(lock, next.due);
            continue;
        }
        events_queue_.pop_front();
        if (next.hasState && next.state == wmppsMediaEnded) {
            if (playing_) {
                endPlay("ended");
            }
            // Set before the sinks are told, so that a sink asking for the play state in its
            // handler already gets the end.
            state_ = wmppsMediaEnded;
        }
        std::vector<IDispatch*> sinks;
        for (const Sink& sink : sinks_) {
            // Once the lock is gone Unadvise() may drop its reference, so this round holds its
            // own. A sink removed meanwhile can still be told this one event.
            sink.sink->AddRef();
            sinks.push_back(sink.sink);
        }
        // A sink may call play() or stop() from its handler, and these take mutex_; telling it
        // under the lock would deadlock.
        lock.unlock();
        for (IDispatch* sink : sinks) {
            VARIANT argument;
            VariantInit(&argument);
            DISPPARAMS parameters{};
            // Events with a state pass it as their one argument; the error event goes out with no
            // arguments.
            if (next.hasState) {
                argument.vt = VT_I4;
                argument.lVal = next.state;
                parameters.rgvarg = &argument;
                parameters.cArgs = 1;
            }
            (void)sink->Invoke(next.id, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr,
                               nullptr);
            sink->Release();
        }
        lock.lock();
    }
}

HRESULT PlayerControl::Controls::QueryInterface(REFIID riid, void** ppvObject) {
    return answer(this, riid, ppvObject, {IID_IUnknown, IID_IDispatch, IID_IWMPControls});
}

HRESULT PlayerControl::Controls::get_isAvailable(BSTR bstrItem, VARIANT_BOOL* pIsAvailable) {
    if (pIsAvailable == nullptr) {
        return E_POINTER;
    }
    const std::u16string item = textOf(bstrItem);
    *pIsAvailable = item == u"play" || item == u"stop" ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT PlayerControl::Settings::QueryInterface(REFIID riid, void** ppvObject) {
    return answer(this, riid, ppvObject, {IID_IUnknown, IID_IDispatch, IID_IWMPSettings});
}

HRESULT PlayerControl::Settings::get_volume(LONG* plVolume) {
    if (plVolume == nullptr) {
        return E_POINTER;
    }
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    *plVolume = owner_.volume_;
    return S_OK;
}

HRESULT PlayerControl::Settings::put_volume(LONG plVolume) {
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    // Out of range values are pulled in and not refused: 150 becomes 100 and -5 becomes 0. The
    // scaling of samples in AudioOutput relies on this range.
    owner_.volume_ = std::clamp<LONG>(plVolume, 0, 100);
    return S_OK;
}

HRESULT PlayerControl::Settings::getMode(BSTR bstrMode, VARIANT_BOOL* pvarfMode) {
    if (pvarfMode == nullptr) {
        return E_POINTER;
    }
    if (textOf(bstrMode) != u"loop") {
        return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    *pvarfMode = owner_.loop_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT PlayerControl::Settings::setMode(BSTR bstrMode, VARIANT_BOOL varfMode) {
    // Only "loop" is kept; a looping play still ends once (prompts never loop).
    if (textOf(bstrMode) != u"loop") {
        return E_INVALIDARG;
    }
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    // VARIANT_TRUE is -1, so the test is against false and any other value counts as true.
    owner_.loop_ = varfMode != VARIANT_FALSE;
    return S_OK;
}

HRESULT PlayerControl::EventPoint::QueryInterface(REFIID riid, void** ppvObject) {
    return answer(this, riid, ppvObject, {IID_IUnknown, IID_IConnectionPoint});
}

HRESULT PlayerControl::EventPoint::GetConnectionInterface(IID* pIID) {
    if (pIID == nullptr) {
        return E_POINTER;
    }
    *pIID = iid_;
    return S_OK;
}

HRESULT PlayerControl::EventPoint::GetConnectionPointContainer(IConnectionPointContainer** ppCPC) {
    if (ppCPC == nullptr) {
        return E_POINTER;
    }
    // The container is the player itself, which the caller then keeps alive until its Release.
    owner_.AddRef();
    *ppCPC = &owner_;
    return S_OK;
}

HRESULT PlayerControl::EventPoint::Advise(IUnknown* pUnkSink, DWORD* pdwCookie) {
    if (pUnkSink == nullptr || pdwCookie == nullptr) {
        return E_POINTER;
    }
    *pdwCookie = 0;
    void* dispatch = nullptr;
    // Asked before the lock is taken, since this runs the sink's own code. The reference it
    // returns is kept in sinks_ until Unadvise() or the player's end.
    if (FAILED(pUnkSink->QueryInterface(IID_IDispatch, &dispatch)) || dispatch == nullptr) {
        return CONNECT_E_CANNOTCONNECT;
    }
    std::lock_guard<std::mutex> guard(owner_.mutex_);
    *pdwCookie = owner_.nextCookie_++;
    owner_.sinks_.push_back(Sink{*pdwCookie, static_cast<IDispatch*>(dispatch)});
    return S_OK;
}

HRESULT PlayerControl::EventPoint::Unadvise(DWORD dwCookie) {
    IDispatch* sink = nullptr;
    {
        std::lock_guard<std::mutex> guard(owner_.mutex_);
        const auto found = std::find_if(owner_.sinks_.begin(), owner_.sinks_.end(),
                                        [dwCookie](const Sink& s) { return s.cookie == dwCookie; });
        if (found == owner_.sinks_.end()) {
            return CONNECT_E_NOCONNECTION;
        }
        sink = found->sink;
        owner_.sinks_.erase(found);
    }
    // Released outside the lock, because the last release runs the sink's destruction, which may
    // call the player again.
    sink->Release();
    return S_OK;
}

}  // namespace kelvor
