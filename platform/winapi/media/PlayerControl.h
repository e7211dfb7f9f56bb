#pragma once
// The media player control of the stand-in: the player (IWMPPlayer) with its controls, settings
// and event points. A play decodes the whole file at once: play state 3 is sent at once and 8
// (media ended) when its duration has passed on the monotonic clock; a file that does not
// decode sends the error event instead, and stop sends state 1 and no end. Events reach the
// advised sinks through IDispatch::Invoke from the control's own thread, never under the
// control's lock, so a sink may call the control back. Release the last reference outside any
// lock that a sink takes: the control waits for its thread to end.

#include <objbase.h>
#include <wmp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winapi/media/ClipDecoder.h"
#include "platform/winapi/src/DispatchWithoutTypeInfo.h"

namespace kelvor {

class PlayerControl final : public DispatchWithoutTypeInfo<IWMPPlayer>,
                            public IConnectionPointContainer {
public:
    PlayerControl();

    // Live controls of the process, for DllCanUnloadNow.
    static long liveControls();

    // IUnknown.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IWMPCore.
    HRESULT STDMETHODCALLTYPE close() override;
    HRESULT STDMETHODCALLTYPE get_URL(BSTR* pbstrURL) override;
    HRESULT STDMETHODCALLTYPE put_URL(BSTR pbstrURL) override;
    HRESULT STDMETHODCALLTYPE get_openState(WMPOpenState* pwmpos) override;
    HRESULT STDMETHODCALLTYPE get_playState(WMPPlayState* pwmpps) override;
    HRESULT STDMETHODCALLTYPE get_controls(IWMPControls** ppControl) override;
    HRESULT STDMETHODCALLTYPE get_settings(IWMPSettings** ppSettings) override;
    HRESULT STDMETHODCALLTYPE get_currentMedia(IWMPMedia** ppMedia) override;
    HRESULT STDMETHODCALLTYPE put_currentMedia(IWMPMedia* ppMedia) override;
    HRESULT STDMETHODCALLTYPE get_mediaCollection(IWMPMediaCollection** ppMediaCollection) override;
    HRESULT STDMETHODCALLTYPE
    get_playlistCollection(IWMPPlaylistCollection** ppPlaylistCollection) override;
    HRESULT STDMETHODCALLTYPE get_versionInfo(BSTR* pbstrVersionInfo) override;
    HRESULT STDMETHODCALLTYPE launchURL(BSTR bstrURL) override;
    HRESULT STDMETHODCALLTYPE get_network(IWMPNetwork** ppQNI) override;
    HRESULT STDMETHODCALLTYPE get_currentPlaylist(IWMPPlaylist** ppPL) override;
    HRESULT STDMETHODCALLTYPE put_currentPlaylist(IWMPPlaylist* ppPL) override;
    HRESULT STDMETHODCALLTYPE get_cdromCollection(IWMPCdromCollection** ppCdromCollection) override;
    HRESULT STDMETHODCALLTYPE get_closedCaption(IWMPClosedCaption** ppClosedCaption) override;
    HRESULT STDMETHODCALLTYPE get_isOnline(VARIANT_BOOL* pfOnline) override;
    HRESULT STDMETHODCALLTYPE get_Error(IWMPError** ppError) override;
    HRESULT STDMETHODCALLTYPE get_status(BSTR* pbstrStatus) override;
    // IWMPPlayer.
    HRESULT STDMETHODCALLTYPE get_enabled(VARIANT_BOOL* pbEnabled) override;
    HRESULT STDMETHODCALLTYPE put_enabled(VARIANT_BOOL pbEnabled) override;
    HRESULT STDMETHODCALLTYPE get_fullScreen(VARIANT_BOOL* pbFullScreen) override;
    HRESULT STDMETHODCALLTYPE put_fullScreen(VARIANT_BOOL pbFullScreen) override;
    HRESULT STDMETHODCALLTYPE get_enableContextMenu(VARIANT_BOOL* pbEnableContextMenu) override;
    HRESULT STDMETHODCALLTYPE put_enableContextMenu(VARIANT_BOOL pbEnableContextMenu) override;
    HRESULT STDMETHODCALLTYPE put_uiMode(BSTR pbstrMode) override;
    HRESULT STDMETHODCALLTYPE get_uiMode(BSTR* pbstrMode) override;
    // IConnectionPointContainer: the points of IWMPEvents and _WMPOCXEvents.
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

private:
    // The IDispatch part of the nested objects: they share the control's count and its type
    // information, and answer no names or calls by dispatch id.
    template <class Interface>
    class OwnedDispatch : public Interface {
    public:
        explicit OwnedDispatch(PlayerControl& owner) : owner_(owner) {}
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) override {
            return owner_.GetTypeInfoCount(pctinfo);
        }
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*,
                                         EXCEPINFO*, UINT*) override {
            return E_NOTIMPL;
        }

    protected:
        PlayerControl& owner_;
    };

    // The controls object.
    class Controls final : public OwnedDispatch<IWMPControls> {
    public:
        explicit Controls(PlayerControl& owner) : OwnedDispatch(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
        HRESULT STDMETHODCALLTYPE get_isAvailable(BSTR bstrItem,
                                                  VARIANT_BOOL* pIsAvailable) override;
        HRESULT STDMETHODCALLTYPE play() override { return owner_.play(); }
        HRESULT STDMETHODCALLTYPE stop() override { return owner_.stop(); }
        HRESULT STDMETHODCALLTYPE pause() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE fastForward() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE fastReverse() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_currentPosition(double*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_currentPosition(double) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_currentPositionString(BSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE next() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE previous() override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE currentItem(IWMPMedia**) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_currentItem(IWMPMedia*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_currentMarker(LONG*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_currentMarker(LONG) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE playItem(IWMPMedia*) override { return E_NOTIMPL; }
    };

    // The settings object: volume and modes.
    class Settings final : public OwnedDispatch<IWMPSettings> {
    public:
        explicit Settings(PlayerControl& owner) : OwnedDispatch(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
        HRESULT STDMETHODCALLTYPE get_isAvailable(BSTR, VARIANT_BOOL*) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE get_autoStart(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_autoStart(VARIANT_BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_baseURL(BSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_baseURL(BSTR) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_defaultFrame(BSTR*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_defaultFrame(BSTR) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_invokeURLs(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_invokeURLs(VARIANT_BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_mute(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_mute(VARIANT_BOOL) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_playCount(LONG*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_playCount(LONG) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_rate(double*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_rate(double) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_balance(LONG*) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE put_balance(LONG) override { return E_NOTIMPL; }
        HRESULT STDMETHODCALLTYPE get_volume(LONG* plVolume) override;
        HRESULT STDMETHODCALLTYPE put_volume(LONG plVolume) override;
        HRESULT STDMETHODCALLTYPE getMode(BSTR bstrMode, VARIANT_BOOL* pvarfMode) override;
        HRESULT STDMETHODCALLTYPE setMode(BSTR bstrMode, VARIANT_BOOL varfMode) override;
        HRESULT STDMETHODCALLTYPE get_enableErrorDialogs(VARIANT_BOOL*) override {
            return E_NOTIMPL;
        }
        HRESULT STDMETHODCALLTYPE put_enableErrorDialogs(VARIANT_BOOL) override {
            return E_NOTIMPL;
        }
    };

    // One event point; shares the control's count. Sinks are held as IDispatch.
    class EventPoint final : public IConnectionPoint {
    public:
        EventPoint(PlayerControl& owner, const IID& iid) : owner_(owner), iid_(iid) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
        ULONG STDMETHODCALLTYPE AddRef() override { return owner_.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return owner_.Release(); }
        HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* pIID) override;
        HRESULT STDMETHODCALLTYPE
        GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override;
        HRESULT STDMETHODCALLTYPE Advise(IUnknown* pUnkSink, DWORD* pdwCookie) override;
        HRESULT STDMETHODCALLTYPE Unadvise(DWORD dwCookie) override;
        HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    private:
        PlayerControl& owner_;
        const IID iid_;
    };

    struct Sink {
        DWORD cookie;
        IDispatch* sink;  // counted
    };
    struct Event {
        std::chrono::steady_clock::time_point due;
        DISPID id;
        bool hasState;
        LONG state;
    };
    // The play in progress, for its record: what of the clip was heard is known at its end.
    struct Play {
        std::string file;
        uint64_t bytes = 0;
        int volume = 0;
        std::shared_ptr<const DecodedClip> clip;
        std::chrono::steady_clock::time_point start;
    };

    ~PlayerControl();

    HRESULT play();
    HRESULT stop();
    // Ends the play in progress with its record (under mutex_): the whole clip when it ended,
    // else the part played until now; no event.
    void endPlay(const char* how);
    // Stops the audio of the last play and waits for it.
    void stopAudio();
    void queue(DISPID id, bool hasState, LONG state,
               std::chrono::steady_clock::time_point due = std::chrono::steady_clock::now());
    void run();
    void send(const Event& event);

    std::atomic<ULONG> references_{1};
    Controls controls_{*this};
    Settings settings_{*this};
    EventPoint events_{*this, IID_IWMPEvents};
    EventPoint ocxEvents_{*this, DIID__WMPOCXEvents};

    std::mutex mutex_;
    std::condition_variable changed_;
    std::u16string url_;
    std::u16string uiMode_ = u"full";
    LONG volume_ = 100;
    bool loop_ = false;
    WMPPlayState state_ = wmppsUndefined;
    bool playing_ = false;
    Play current_;
    std::deque<Event> events_queue_;
    std::vector<Sink> sinks_;
    DWORD nextCookie_ = 1;
    bool quit_ = false;
    std::thread thread_;

    std::atomic<bool> cancelAudio_{false};
    std::thread audio_;
};

}  // namespace kelvor
