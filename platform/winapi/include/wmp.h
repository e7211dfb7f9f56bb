/*
 * Lays down the binary interface between a host program and the Windows Media Player COM control.
 * A client creates the object by its class id, asks it for IWMPPlayer, and gets the separate
 * transport and settings objects from get_controls and get_settings on the IWMPCore part. Files
 * are opened with put_URL on the player, while position, volume and automatic start belong to
 * those two objects. Every method returns an HRESULT and hands its result back through a pointer,
 * so a result counts only after the call succeeded. The numbers, ids and method order are a
 * contract with binaries built elsewhere and cannot be changed on one side alone.
 */
#pragma once
// The media player control: its class, the player with its controls and settings, and the ids
// of its event interfaces. Each interface lists every method of its public declaration in that
// order, so that the tables agree slot by slot; an implementation may answer E_NOTIMPL for the
// ones it does not offer.

#include "oaidl.h"
#include "ocidl.h"

// The numbers cross the interface as they are. wmppsLast is a bound rather than a state: one past
// the highest, 11 + 1 = 12.
typedef enum WMPPlayState {
    wmppsUndefined = 0,
    wmppsStopped = 1,
    wmppsPaused = 2,
    wmppsPlaying = 3,
    wmppsScanForward = 4,
    wmppsScanReverse = 5,
    wmppsBuffering = 6,
    wmppsWaiting = 7,
    wmppsMediaEnded = 8,
    wmppsTransitioning = 9,
    wmppsReady = 10,
    wmppsReconnecting = 11,
    wmppsLast = 12
} WMPPlayState;

// Only the two ends that matter here have names; the player also passes through numbers in between
// while opening, so code must not treat "not undefined" as open but compare with wmposMediaOpen.
typedef enum WMPOpenState {
    wmposUndefined = 0,
    wmposMediaOpen = 13,
} WMPOpenState;

// Identifies the object to create, not an interface to query. It differs from IID_IWMPPlayer and
// DIID__WMPOCXEvents only in the first field (2a52 against 2a4f and 2a51), so a mix-up is easy to
// overlook.
constexpr CLSID CLSID_WindowsMediaPlayer = {
    0x6bf52a52, 0x394a, 0x11d3, {0xb1, 0x53, 0x00, 0xc0, 0x4f, 0x79, 0xfa, 0xa6}};
// IWMPPlayer derives from IWMPCore alone, so one object pointer can answer a query for either id.
constexpr IID IID_IWMPCore = {
    0xd84cca99, 0xcce2, 0x11d2, {0x9e, 0xcc, 0x00, 0x00, 0xf8, 0x08, 0x59, 0x81}};
constexpr IID IID_IWMPPlayer = {
    0x6bf52a4f, 0x394a, 0x11d3, {0xb1, 0x53, 0x00, 0xc0, 0x4f, 0x79, 0xfa, 0xa6}};
constexpr IID IID_IWMPControls = {
    0x74c09e02, 0xf828, 0x11d2, {0xa7, 0x4b, 0x00, 0xa0, 0xc9, 0x05, 0xf3, 0x6e}};
constexpr IID IID_IWMPSettings = {
    0x9104d1ab, 0x80c9, 0x4fed, {0xab, 0xf0, 0x2e, 0x64, 0x17, 0xa6, 0xdf, 0x14}};
// The event interfaces: the newer one, and the control's dispatch-only one.
constexpr IID IID_IWMPEvents = {
    0x19a6627b, 0xda9e, 0x47c1, {0xbb, 0x23, 0x00, 0xb5, 0xe6, 0x68, 0x23, 0x6a}};
// A sink for this id receives its events through IDispatch::Invoke by dispatch number, not through
// method slots of its own.
constexpr IID DIID__WMPOCXEvents = {
    0x6bf52a51, 0x394a, 0x11d3, {0xb1, 0x53, 0x00, 0xc0, 0x4f, 0x79, 0xfa, 0xa6}};

// Objects of the player that these declarations only name.
struct IWMPMedia;
// With the type incomplete, a pointer can be passed along, but not even Release can be called
// through it without first converting it to a known interface.
struct IWMPMediaCollection;
struct IWMPPlaylistCollection;
struct IWMPNetwork;
struct IWMPPlaylist;
struct IWMPCdromCollection;
struct IWMPClosedCaption;
struct IWMPError;

// IUnknown's three and IDispatch's four methods come first, so get_isAvailable has slot 7 counted
// from zero and play slot 8.
struct IWMPControls : public IDispatch {
    // VARIANT_BOOL's true is -1, not 1, so test the result against VARIANT_FALSE.
    virtual HRESULT STDMETHODCALLTYPE get_isAvailable(BSTR bstrItem,
                                                      VARIANT_BOOL* pIsAvailable) = 0;
    // Success means the request was taken; playback may begin later, which get_playState shows.
    virtual HRESULT STDMETHODCALLTYPE play() = 0;
    virtual HRESULT STDMETHODCALLTYPE stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE pause() = 0;
    virtual HRESULT STDMETHODCALLTYPE fastForward() = 0;
    virtual HRESULT STDMETHODCALLTYPE fastReverse() = 0;
    // In seconds from the start of the media.
    virtual HRESULT STDMETHODCALLTYPE get_currentPosition(double* pdCurrentPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_currentPosition(double pdCurrentPosition) = 0;
    // The caller owns the returned BSTR and frees it with SysFreeString.
    virtual HRESULT STDMETHODCALLTYPE get_currentPositionString(BSTR* pbstrCurrentPosition) = 0;
    virtual HRESULT STDMETHODCALLTYPE next() = 0;
    virtual HRESULT STDMETHODCALLTYPE previous() = 0;
    // A getter despite lacking the get_ prefix; the binary contract depends on its slot, not its
    // name.
    virtual HRESULT STDMETHODCALLTYPE currentItem(IWMPMedia** ppIWMPMedia) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_currentItem(IWMPMedia* ppIWMPMedia) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_currentMarker(LONG* plMarker) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_currentMarker(LONG plMarker) = 0;
    virtual HRESULT STDMETHODCALLTYPE playItem(IWMPMedia* pIWMPMedia) = 0;
};

struct IWMPSettings : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_isAvailable(BSTR bstrItem,
                                                      VARIANT_BOOL* pIsAvailable) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_autoStart(VARIANT_BOOL* pfAutoStart) = 0;
    // Decides whether media starts by itself once opened, so set it before put_URL.
    virtual HRESULT STDMETHODCALLTYPE put_autoStart(VARIANT_BOOL pfAutoStart) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_baseURL(BSTR* pbstrBaseURL) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_baseURL(BSTR pbstrBaseURL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_defaultFrame(BSTR* pbstrDefaultFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_defaultFrame(BSTR pbstrDefaultFrame) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_invokeURLs(VARIANT_BOOL* pfInvokeURLs) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_invokeURLs(VARIANT_BOOL pfInvokeURLs) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_mute(VARIANT_BOOL* pfMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_mute(VARIANT_BOOL pfMute) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_playCount(LONG* plCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_playCount(LONG plCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_rate(double* pdRate) = 0;
    // 1.0 is normal speed.
    virtual HRESULT STDMETHODCALLTYPE put_rate(double pdRate) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_balance(LONG* plBalance) = 0;
    // From -100 (left only) to 100 (right only), 0 being even.
    virtual HRESULT STDMETHODCALLTYPE put_balance(LONG plBalance) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_volume(LONG* plVolume) = 0;
    // 0 (silent) to 100.
    virtual HRESULT STDMETHODCALLTYPE put_volume(LONG plVolume) = 0;
    virtual HRESULT STDMETHODCALLTYPE getMode(BSTR bstrMode, VARIANT_BOOL* pvarfMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE setMode(BSTR bstrMode, VARIANT_BOOL varfMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_enableErrorDialogs(VARIANT_BOOL* pfEnableErrorDialogs) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_enableErrorDialogs(VARIANT_BOOL pfEnableErrorDialogs) = 0;
};

struct IWMPCore : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE close() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_URL(BSTR* pbstrURL) = 0;
    // Opening goes on after the call returns, so success does not yet prove that the media can be
    // played. The string stays the caller's to free.
    virtual HRESULT STDMETHODCALLTYPE put_URL(BSTR pbstrURL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_openState(WMPOpenState* pwmpos) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_playState(WMPPlayState* pwmpps) = 0;
    // The pointer comes with a reference that the caller must Release, as with the other interface
    // getters.
    virtual HRESULT STDMETHODCALLTYPE get_controls(IWMPControls** ppControl) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_settings(IWMPSettings** ppSettings) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_currentMedia(IWMPMedia** ppMedia) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_currentMedia(IWMPMedia* ppMedia) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_mediaCollection(IWMPMediaCollection** ppMediaCollection) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_playlistCollection(IWMPPlaylistCollection** ppPlaylistCollection) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_versionInfo(BSTR* pbstrVersionInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE launchURL(BSTR bstrURL) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_network(IWMPNetwork** ppQNI) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_currentPlaylist(IWMPPlaylist** ppPL) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_currentPlaylist(IWMPPlaylist* ppPL) = 0;
    virtual HRESULT STDMETHODCALLTYPE
    get_cdromCollection(IWMPCdromCollection** ppCdromCollection) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_closedCaption(IWMPClosedCaption** ppClosedCaption) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_isOnline(VARIANT_BOOL* pfOnline) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Error(IWMPError** ppError) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_status(BSTR* pbstrStatus) = 0;
};

// Continues IWMPCore's table: 7 inherited slots plus its 21 methods put get_enabled at slot 28, so
// a method added to IWMPCore would shift all of these.
struct IWMPPlayer : public IWMPCore {
    virtual HRESULT STDMETHODCALLTYPE get_enabled(VARIANT_BOOL* pbEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_enabled(VARIANT_BOOL pbEnabled) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_fullScreen(VARIANT_BOOL* pbFullScreen) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_fullScreen(VARIANT_BOOL pbFullScreen) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_enableContextMenu(VARIANT_BOOL* pbEnableContextMenu) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_enableContextMenu(VARIANT_BOOL pbEnableContextMenu) = 0;
    // "invisible", "none", "mini" or "full".
    virtual HRESULT STDMETHODCALLTYPE put_uiMode(BSTR pbstrMode) = 0;
    // Here the setter precedes the getter, unlike the other pairs. Swapping them for tidiness
    // would send each call to the other's slot.
    virtual HRESULT STDMETHODCALLTYPE get_uiMode(BSTR* pbstrMode) = 0;
};
