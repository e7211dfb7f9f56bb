// The include order and the macro tables below are laid out by hand.
// clang-format off
// Compiled, never run: checks that this platform's Windows declarations give the same values,
// sizes and field offsets as the Windows headers of a 64-bit Windows build. Ours are read first
// into a namespace and captured; then the Windows headers come in and every capture is compared.

#include <stddef.h>
#include <stdint.h>

namespace ours {
#include "../../../platform/winapi/include/windows.h"
#include "../../../platform/winapi/include/winsock2.h"
#include "../../../platform/winapi/include/ws2bth.h"
#include "../../../platform/winapi/include/bthdef.h"
#include "../../../platform/winapi/include/bthutil.h"
#include "../../../platform/winapi/include/objbase.h"
#include "../../../platform/winapi/include/objidl.h"
#include "../../../platform/winapi/include/shellapi.h"
#include "../../../platform/winapi/include/aygshell.h"
#include "../../../platform/winapi/include/sipapi.h"
#include "../../../platform/winapi/include/wininet.h"
#include "../../../platform/winapi/include/connmgr.h"
#include "../../../platform/winapi/include/connmgr_proxy.h"
#include "../../../platform/winapi/include/cfgmgrapi.h"
#include "../../../platform/winapi/include/oleauto.h"
#include "../../../platform/winapi/include/ocidl.h"
#include "../../../platform/winapi/include/wmp.h"
#include "../../../platform/winapi/include/wmpids.h"
#include "../../../platform/winapi/include/tapi.h"
#include "../../../platform/winapi/include/extapi.h"
#include "../../../platform/winapi/include/ril.h"
#include "../../../platform/winapi/include/pm.h"
#include "../../../platform/winapi/include/tlhelp32.h"
#include "../../../platform/winapi/include/shlobj.h"
#include "../../../platform/winapi/include/imm.h"
#include "../../../platform/winapi/include/sms.h"
#include "../../../platform/winapi/include/cemapi.h"
}  // namespace ours

// Names that both sides define as macros.
#undef WINAPI
#undef CALLBACK
#undef STDMETHODCALLTYPE
#undef STDAPI

#undef INVALID_HANDLE_VALUE
#undef HKEY_CLASSES_ROOT
#undef HKEY_CURRENT_USER
#undef HKEY_LOCAL_MACHINE
#undef HKEY_USERS
#undef HGDI_ERROR
#undef MAPI_DIM
#undef SizedSPropTagArray

// One list serves two passes: X is first the capture macro, which reads each name out of namespace
// ours, and later the check macro, which compares the capture with the Windows headers' own value.
// X(TRUE), for instance, first yields ours_TRUE and then a static_assert on it. A name must exist
// on both sides, so values that belong to the phone alone go into the tables with documented
// values further down. A name may be listed once only, since a second entry would define its
// capture twice. A line comment inside the list would swallow the lines after it, because the
// backslashes join them.
#define KELVOR_CONSTANTS(X)                                                                    \
    X(TRUE) X(FALSE) X(MAXDWORD)                                                               \
    X(ERROR_SUCCESS) X(NO_ERROR) X(ERROR_FILE_NOT_FOUND) X(ERROR_PATH_NOT_FOUND)               \
    X(ERROR_TOO_MANY_OPEN_FILES) X(ERROR_ACCESS_DENIED) X(ERROR_INVALID_HANDLE)                \
    X(ERROR_NOT_ENOUGH_MEMORY) X(ERROR_GEN_FAILURE) X(ERROR_SHARING_VIOLATION)                 \
    X(ERROR_HANDLE_EOF) X(ERROR_NOT_SUPPORTED) X(ERROR_INVALID_PARAMETER)                      \
    X(ERROR_INSUFFICIENT_BUFFER) X(ERROR_INVALID_NAME) X(ERROR_ALREADY_EXISTS)                 \
    X(ERROR_MORE_DATA) X(ERROR_NO_MORE_ITEMS) X(ERROR_OPERATION_ABORTED) X(ERROR_BADDB)        \
    X(ERROR_DEVICE_NOT_CONNECTED)                                                              \
    X(INFINITE) X(WAIT_OBJECT_0) X(WAIT_ABANDONED) X(WAIT_TIMEOUT) X(WAIT_FAILED)              \
    X(STILL_ACTIVE) X(CREATE_SUSPENDED)                                                        \
    X(GENERIC_READ) X(GENERIC_WRITE) X(FILE_SHARE_READ) X(FILE_SHARE_WRITE) X(CREATE_NEW)      \
    X(CREATE_ALWAYS) X(OPEN_EXISTING) X(OPEN_ALWAYS) X(TRUNCATE_EXISTING)                      \
    X(FILE_ATTRIBUTE_NORMAL) X(FILE_ATTRIBUTE_READONLY) X(FILE_ATTRIBUTE_HIDDEN)               \
    X(FILE_ATTRIBUTE_SYSTEM) X(FILE_ATTRIBUTE_DIRECTORY) X(FILE_ATTRIBUTE_ARCHIVE)             \
    X(INVALID_FILE_ATTRIBUTES) X(INVALID_FILE_SIZE) X(INVALID_SET_FILE_POINTER) X(FILE_BEGIN)  \
    X(FILE_CURRENT) X(FILE_END) X(MAX_PATH) X(ERROR_FILE_EXISTS) X(ERROR_DISK_FULL)            \
    X(ERROR_NEGATIVE_SEEK) X(ERROR_MOD_NOT_FOUND) X(ERROR_PROC_NOT_FOUND)                      \
    X(ERROR_DLL_INIT_FAILED) X(DLL_PROCESS_ATTACH) X(DLL_PROCESS_DETACH)                      \
    X(ERROR_KEY_DELETED) X(ERROR_NOT_LOCKED) X(ERROR_INVALID_MENU_HANDLE) X(KEY_WRITE)         \
    X(KEY_ALL_ACCESS) X(REG_CREATED_NEW_KEY) X(REG_OPENED_EXISTING_KEY)                        \
    X(MF_BYCOMMAND) X(MF_BYPOSITION) X(MF_STRING) X(MF_ENABLED) X(MF_GRAYED) X(MF_DISABLED)    \
    X(MF_BITMAP) X(MF_POPUP) X(MF_OWNERDRAW) X(MF_SEPARATOR)                                   \
    X(GMEM_FIXED) X(GMEM_MOVEABLE) X(GMEM_ZEROINIT) X(GHND) X(GPTR)                            \
    X(DVASPECT_CONTENT) X(TYMED_NULL) X(TYMED_HGLOBAL) X(TYMED_FILE) X(TYMED_ISTREAM)          \
    X(TYMED_ISTORAGE) X(DV_E_FORMATETC) X(DV_E_TYMED)                                          \
    X(CMF_NORMAL) X(CMF_DEFAULTONLY) X(GCS_VERBA) X(GCS_HELPTEXTA) X(GCS_VERBW)                \
    X(GCS_HELPTEXTW)                                                                           \
    X(TIME_ZONE_ID_INVALID) X(TIME_ZONE_ID_UNKNOWN) X(TIME_ZONE_ID_STANDARD)                   \
    X(TIME_ZONE_ID_DAYLIGHT) X(S_OK) X(S_FALSE) X(E_FAIL) X(E_INVALIDARG) X(E_OUTOFMEMORY)     \
    X(RPC_E_CHANGED_MODE) X(COINIT_MULTITHREADED) X(COINIT_APARTMENTTHREADED)                  \
    X(SEE_MASK_NOCLOSEPROCESS) X(SEE_MASK_FLAG_NO_UI)                                          \
    X(TH32CS_SNAPPROCESS) X(CSIDL_PROGRAM_FILES) X(ERROR_NO_MORE_FILES)                        \
    X(ERROR_PIPE_NOT_CONNECTED) X(ERROR_TIMEOUT)                                               \
    X(CBR_110) X(CBR_300) X(CBR_600) X(CBR_1200) X(CBR_2400) X(CBR_4800) X(CBR_9600)           \
    X(CBR_19200) X(CBR_38400) X(CBR_57600) X(CBR_115200)                                       \
    X(NOPARITY) X(ODDPARITY) X(EVENPARITY) X(MARKPARITY) X(SPACEPARITY) X(ONESTOPBIT)          \
    X(ONE5STOPBITS) X(TWOSTOPBITS)                                                             \
    X(REG_NONE) X(REG_SZ) X(REG_EXPAND_SZ) X(REG_BINARY) X(REG_DWORD) X(REG_MULTI_SZ)          \
    X(KEY_QUERY_VALUE) X(KEY_SET_VALUE) X(KEY_CREATE_SUB_KEY) X(KEY_ENUMERATE_SUB_KEYS)        \
    X(KEY_NOTIFY) X(KEY_READ)                                                                  \
    X(INVALID_SOCKET) X(SOCKET_ERROR) X(AF_UNSPEC) X(AF_INET) X(SOCK_STREAM) X(SOCK_DGRAM)     \
    X(IPPROTO_TCP) X(WSAEINTR) X(WSAEFAULT) X(WSAEINVAL) X(WSAEMFILE) X(WSAEWOULDBLOCK)        \
    X(WSAEALREADY) X(WSAENOTSOCK) X(WSAEPROTONOSUPPORT) X(WSAESOCKTNOSUPPORT)                  \
    X(WSAEOPNOTSUPP) X(WSAEAFNOSUPPORT) X(WSAENETDOWN) X(WSAENETUNREACH) X(WSAECONNABORTED)    \
    X(WSAECONNRESET) X(WSAENOBUFS) X(WSAEISCONN) X(WSAENOTCONN) X(WSAETIMEDOUT)                \
    X(WSAECONNREFUSED) X(WSAEHOSTUNREACH) X(WSAVERNOTSUPPORTED) X(WSANOTINITIALISED)           \
    X(WSADESCRIPTION_LEN) X(WSASYS_STATUS_LEN)                                                 \
    X(AF_BTH) X(BTHPROTO_RFCOMM) X(BT_PORT_ANY)                                                \
    X(WSAENOMORE) X(WSA_E_NO_MORE) X(NS_BTH) X(LUP_CONTAINERS) X(LUP_RETURN_NAME)              \
    X(LUP_RETURN_ADDR) X(LUP_FLUSHCACHE)                                                       \
    X(ERROR_NOT_OWNER) X(ERROR_TOO_MANY_POSTS) X(ERROR_INVALID_WINDOW_HANDLE)                  \
    X(ERROR_CANNOT_FIND_WND_CLASS) X(ERROR_CLASS_ALREADY_EXISTS) X(ERROR_INVALID_INDEX)        \
    X(ERROR_RESOURCE_NAME_NOT_FOUND)                                                           \
    X(SYNCHRONIZE) X(SEMAPHORE_MODIFY_STATE) X(SEMAPHORE_ALL_ACCESS)                           \
    X(WM_NULL) X(WM_CREATE) X(WM_DESTROY) X(WM_MOVE) X(WM_SIZE) X(WM_ACTIVATE) X(WM_SETFOCUS)  \
    X(WM_KILLFOCUS) X(WM_ENABLE) X(WM_SETTEXT) X(WM_GETTEXT) X(WM_GETTEXTLENGTH) X(WM_PAINT)   \
    X(WM_CLOSE) X(WM_QUIT) X(WM_ERASEBKGND) X(WM_SHOWWINDOW) X(WM_SETFONT) X(WM_GETFONT)       \
    X(WM_NCDESTROY) X(WM_GETDLGCODE) X(WM_KEYDOWN) X(WM_KEYUP) X(WM_CHAR) X(WM_COMMAND)        \
    X(WM_TIMER) X(WM_CTLCOLOREDIT) X(WM_MOUSEMOVE) X(WM_LBUTTONDOWN) X(WM_LBUTTONUP) X(WM_USER)\
    X(SIZE_RESTORED) X(MK_LBUTTON) X(DLGC_WANTARROWS) X(DLGC_WANTTAB) X(DLGC_WANTALLKEYS)      \
    X(DLGC_HASSETSEL) X(DLGC_WANTCHARS)                                                        \
    X(VK_BACK) X(VK_TAB) X(VK_RETURN) X(VK_SHIFT) X(VK_CONTROL) X(VK_ESCAPE) X(VK_SPACE)       \
    X(VK_END) X(VK_HOME) X(VK_LEFT) X(VK_UP) X(VK_RIGHT) X(VK_DOWN) X(VK_DELETE) X(VK_APPS)    \
    X(VK_NUMPAD0) X(VK_NUMPAD9) X(VK_MULTIPLY) X(VK_ADD) X(VK_SUBTRACT) X(VK_DECIMAL)          \
    X(VK_DIVIDE) X(VK_F1) X(VK_F2) X(VK_F3) X(VK_F4) X(VK_F8) X(VK_F9) X(VK_F12)               \
    X(WS_OVERLAPPED) X(WS_POPUP) X(WS_CHILD) X(WS_VISIBLE) X(WS_DISABLED) X(WS_CLIPCHILDREN)   \
    X(WS_BORDER) X(WS_VSCROLL) X(WS_TABSTOP) X(CS_VREDRAW) X(CS_HREDRAW)                       \
    X(ES_LEFT) X(ES_CENTER) X(ES_RIGHT) X(ES_MULTILINE) X(ES_AUTOVSCROLL) X(ES_AUTOHSCROLL)    \
    X(ES_READONLY) X(ES_WANTRETURN) X(ES_NUMBER)                                               \
    X(EM_GETSEL) X(EM_SETSEL) X(EM_GETLINECOUNT) X(EM_LINEINDEX) X(EM_LINELENGTH)              \
    X(EM_REPLACESEL) X(EM_LIMITTEXT) X(EM_LINEFROMCHAR) X(EM_GETLIMITTEXT)                     \
    X(CW_USEDEFAULT) X(SW_HIDE) X(SW_SHOWNORMAL) X(SW_SHOWNOACTIVATE) X(SW_SHOW) X(SW_SHOWNA)  \
    X(SWP_NOSIZE) X(SWP_NOMOVE) X(SWP_NOZORDER) X(SWP_NOREDRAW) X(SWP_NOACTIVATE)              \
    X(SWP_SHOWWINDOW) X(SWP_HIDEWINDOW)                                                        \
    X(GWLP_WNDPROC) X(GWLP_HINSTANCE) X(GWLP_HWNDPARENT) X(GWLP_ID) X(GWL_STYLE)               \
    X(GWL_EXSTYLE) X(GWLP_USERDATA)                                                            \
    X(PM_NOREMOVE) X(PM_REMOVE) X(PM_NOYIELD) X(USER_TIMER_MINIMUM)                            \
    X(RDW_INVALIDATE) X(RDW_INTERNALPAINT) X(RDW_ERASE) X(RDW_VALIDATE) X(RDW_NOERASE)         \
    X(RDW_NOCHILDREN) X(RDW_ALLCHILDREN) X(RDW_UPDATENOW) X(RDW_ERASENOW)                      \
    X(SM_CXSCREEN) X(SM_CYSCREEN) X(SM_CYCAPTION)                                              \
    X(MB_OK) X(MB_ICONERROR) X(MB_ICONEXCLAMATION) X(MB_ICONINFORMATION) X(IDOK) X(IDCANCEL) \
    X(CLR_INVALID) X(GDI_ERROR) X(WHITE_BRUSH) X(NULL_BRUSH) X(HOLLOW_BRUSH) X(WHITE_PEN)      \
    X(BLACK_PEN) X(SYSTEM_FONT) X(HORZRES) X(VERTRES) X(BITSPIXEL) X(LOGPIXELSX) X(LOGPIXELSY) \
    X(BI_RGB) X(BI_BITFIELDS) X(DIB_RGB_COLORS) X(DIB_PAL_COLORS) X(SRCCOPY) X(BLACKNESS)      \
    X(WHITENESS) X(PS_SOLID) X(RGN_ERROR) X(NULLREGION) X(SIMPLEREGION) X(COMPLEXREGION)       \
    X(LF_FACESIZE) X(FW_NORMAL) X(FW_BOLD) X(TA_NOUPDATECP) X(TA_UPDATECP) X(TA_LEFT)          \
    X(TA_RIGHT) X(TA_CENTER) X(TA_TOP) X(TA_BOTTOM) X(TA_BASELINE) X(TA_RTLREADING)            \
    X(ETO_OPAQUE) X(ETO_CLIPPED) X(ETO_RTLREADING) X(TRANSPARENT) X(OPAQUE)                  \
    X(WSAHOST_NOT_FOUND)                                                                       \
    X(INTERNET_OPEN_TYPE_PRECONFIG) X(INTERNET_OPEN_TYPE_DIRECT) X(INTERNET_OPEN_TYPE_PROXY)   \
    X(INTERNET_SERVICE_HTTP) X(INTERNET_FLAG_RELOAD) X(INTERNET_FLAG_NO_CACHE_WRITE)           \
    X(INTERNET_FLAG_SECURE) X(INTERNET_FLAG_KEEP_CONNECTION) X(INTERNET_FLAG_RESYNCHRONIZE)    \
    X(INTERNET_FLAG_PRAGMA_NOCACHE) X(INTERNET_OPTION_CONNECT_TIMEOUT)                         \
    X(INTERNET_OPTION_SEND_TIMEOUT) X(INTERNET_OPTION_RECEIVE_TIMEOUT)                         \
    X(HTTP_QUERY_STATUS_CODE) X(HTTP_QUERY_FLAG_NUMBER) X(INTERNET_INVALID_PORT_NUMBER)        \
    X(INTERNET_DEFAULT_HTTP_PORT) X(INTERNET_DEFAULT_HTTPS_PORT) X(INTERNET_SCHEME_UNKNOWN)    \
    X(INTERNET_SCHEME_HTTP) X(INTERNET_SCHEME_HTTPS)                                           \
    X(ERROR_INTERNET_TIMEOUT) X(ERROR_INTERNET_INTERNAL_ERROR) X(ERROR_INTERNET_INVALID_URL)   \
    X(ERROR_INTERNET_UNRECOGNIZED_SCHEME) X(ERROR_INTERNET_NAME_NOT_RESOLVED)                  \
    X(ERROR_INTERNET_INVALID_OPTION) X(ERROR_INTERNET_BAD_OPTION_LENGTH)                       \
    X(ERROR_INTERNET_INCORRECT_HANDLE_TYPE) X(ERROR_INTERNET_INCORRECT_HANDLE_STATE)           \
    X(ERROR_INTERNET_CANNOT_CONNECT) X(ERROR_INTERNET_CONNECTION_ABORTED)                      \
    X(ERROR_INTERNET_CONNECTION_RESET) X(ERROR_HTTP_HEADER_NOT_FOUND) \
    X(E_NOTIMPL) X(E_NOINTERFACE) X(E_POINTER) X(E_ABORT) X(E_UNEXPECTED)                      \
    X(DISP_E_MEMBERNOTFOUND)                                                                   \
    X(DISP_E_TYPEMISMATCH) X(DISP_E_NONAMEDARGS) X(DISP_E_BADPARAMCOUNT) X(DISP_E_BADVARTYPE)  \
    X(CLASS_E_NOAGGREGATION) X(CLASS_E_CLASSNOTAVAILABLE) X(REGDB_E_CLASSNOTREG)               \
    X(CONNECT_E_NOCONNECTION) X(CONNECT_E_ADVISELIMIT) X(CONNECT_E_CANNOTCONNECT)              \
    X(CO_E_CLASSSTRING) X(CO_E_NOTINITIALIZED) X(CO_E_DLLNOTFOUND) X(CO_E_ERRORINDLL)          \
    X(CLSCTX_INPROC_SERVER) X(CLSCTX_INPROC_HANDLER) X(CLSCTX_LOCAL_SERVER) X(CLSCTX_ALL)      \
    X(VARIANT_TRUE) X(VARIANT_FALSE) X(VT_EMPTY) X(VT_NULL) X(VT_I2) X(VT_I4) X(VT_R4)         \
    X(VT_R8) X(VT_DATE) X(VT_BSTR) X(VT_DISPATCH) X(VT_ERROR) X(VT_BOOL) X(VT_VARIANT)         \
    X(VT_UNKNOWN) X(VT_I1) X(VT_UI1) X(VT_UI2) X(VT_UI4) X(VT_I8) X(VT_UI8) X(VT_INT)          \
    X(VT_UINT) X(VT_BYREF) X(DISPATCH_METHOD) X(DISPATCH_PROPERTYGET) X(DISPATCH_PROPERTYPUT)  \
    X(DISPATCH_PROPERTYPUTREF)                                                                 \
    X(wmppsUndefined) X(wmppsStopped) X(wmppsPaused) X(wmppsPlaying) X(wmppsScanForward)       \
    X(wmppsScanReverse) X(wmppsBuffering) X(wmppsWaiting) X(wmppsMediaEnded)                   \
    X(wmppsTransitioning) X(wmppsReady) X(wmppsReconnecting) X(wmppsLast) X(wmposUndefined)    \
    X(wmposMediaOpen)                                                                          \
    X(DISPID_WMPCOREEVENT_OPENSTATECHANGE) X(DISPID_WMPCOREEVENT_STATUSCHANGE)                 \
    X(DISPID_WMPCOREEVENT_PLAYSTATECHANGE) X(DISPID_WMPCOREEVENT_AUDIOLANGUAGECHANGE)          \
    X(DISPID_WMPCOREEVENT_ENDOFSTREAM) X(DISPID_WMPCOREEVENT_POSITIONCHANGE)                   \
    X(DISPID_WMPCOREEVENT_MARKERHIT) X(DISPID_WMPCOREEVENT_DURATIONUNITCHANGE)                 \
    X(DISPID_WMPCOREEVENT_SCRIPTCOMMAND) X(DISPID_WMPCOREEVENT_DISCONNECT)                     \
    X(DISPID_WMPCOREEVENT_BUFFERING) X(DISPID_WMPCOREEVENT_NEWSTREAM)                          \
    X(DISPID_WMPCOREEVENT_ERROR) X(DISPID_WMPCOREEVENT_WARNING)                                \
    X(DISPID_WMPCOREEVENT_CDROMMEDIACHANGE) X(DISPID_WMPCOREEVENT_PLAYLISTCHANGE)              \
    X(DISPID_WMPCOREEVENT_MEDIACHANGE) X(DISPID_WMPCOREEVENT_CURRENTMEDIAITEMAVAILABLE)        \
    X(DISPID_WMPCOREEVENT_CURRENTPLAYLISTCHANGE)                                               \
    X(DISPID_WMPCOREEVENT_CURRENTPLAYLISTITEMAVAILABLE) X(DISPID_WMPCOREEVENT_CURRENTITEMCHANGE)\
    X(DISPID_WMPCOREEVENT_MEDIACOLLECTIONCHANGE) X(DISPID_WMPCOREEVENT_MODECHANGE)             \
    X(DISPID_WMPCOREEVENT_MEDIAERROR) X(DISPID_WMPOCXEVENT_SWITCHEDTOPLAYERAPPLICATION)        \
    X(DISPID_WMPOCXEVENT_SWITCHEDTOCONTROL) X(DISPID_WMPOCXEVENT_PLAYERDOCKEDSTATECHANGE)      \
    X(DISPID_WMPOCXEVENT_PLAYERRECONNECT) X(DISPID_WMPOCXEVENT_CLICK)                          \
    X(DISPID_WMPOCXEVENT_DOUBLECLICK) X(DISPID_WMPOCXEVENT_KEYDOWN)                            \
    X(DISPID_WMPOCXEVENT_KEYPRESS) X(DISPID_WMPOCXEVENT_KEYUP) X(DISPID_WMPOCXEVENT_MOUSEDOWN) \
    X(DISPID_WMPOCXEVENT_MOUSEMOVE) X(DISPID_WMPOCXEVENT_MOUSEUP)                             \
    X(VK_F24) X(KEYEVENTF_EXTENDEDKEY) X(KEYEVENTF_KEYUP)                                      \
    X(LINEERR_BADDEVICEID) X(LINEERR_INCOMPATIBLEAPIVERSION) X(LINEERR_INVALAPPHANDLE)         \
    X(LINEERR_INVALLINEHANDLE) X(LINEERR_INVALPOINTER) X(LINEERR_NODEVICE) X(LINEERR_NOMEM)    \
    X(LINEERR_OPERATIONFAILED) X(LINEERR_OPERATIONUNAVAIL) X(LINEERR_STRUCTURETOOSMALL)        \
    X(TAPIERR_NOREQUESTRECIPIENT) X(TAPIERR_INVALDESTADDRESS)                                  \
    X(LINEINITIALIZEEXOPTION_USEHIDDENWINDOW) X(LINEINITIALIZEEXOPTION_USEEVENT)               \
    X(LINEINITIALIZEEXOPTION_USECOMPLETIONPORT) X(LINECALLPRIVILEGE_NONE)                      \
    X(LINECALLPRIVILEGE_MONITOR) X(LINECALLPRIVILEGE_OWNER) X(LINEMEDIAMODE_UNKNOWN)           \
    X(LINEMEDIAMODE_INTERACTIVEVOICE) X(LINEMEDIAMODE_AUTOMATEDVOICE)                          \
    X(LINEMEDIAMODE_DATAMODEM) X(STRINGFORMAT_ASCII) X(STRINGFORMAT_DBCS)                      \
    X(STRINGFORMAT_UNICODE) X(STRINGFORMAT_BINARY)                                             \
    X(IPPROTO_UDP) X(WSAEACCES) X(WSAEADDRINUSE) X(WSAESHUTDOWN) X(INADDR_ANY) X(SD_RECEIVE)   \
    X(SD_SEND) X(SD_BOTH)                                                                      \
    X(PT_UNSPECIFIED) X(PT_NULL) X(PT_I2) X(PT_LONG) X(PT_R4) X(PT_DOUBLE) X(PT_ERROR)         \
    X(PT_BOOLEAN) X(PT_OBJECT) X(PT_I8) X(PT_STRING8) X(PT_UNICODE) X(PT_SYSTIME) X(PT_CLSID)  \
    X(PT_BINARY) X(MAPI_STORE) X(MAPI_ADDRBOOK) X(MAPI_FOLDER) X(MAPI_ABCONT) X(MAPI_MESSAGE)  \
    X(MAPI_MAILUSER) X(MAPI_ATTACH) X(MAPI_DISTLIST) X(MAPI_PROFSECT) X(MAPI_STATUS)           \
    X(MAPI_SESSION) X(MAPI_MODIFY) X(MAPI_DEFERRED_ERRORS) X(MAPI_BEST_ACCESS) X(MAPI_UNICODE) \
    X(MDB_NO_DIALOG) X(MSGFLAG_READ) X(MSGFLAG_UNMODIFIED) X(MSGFLAG_SUBMIT) X(MSGFLAG_UNSENT) \
    X(fnevCriticalError) X(fnevNewMail) X(fnevObjectCreated) X(fnevObjectDeleted)              \
    X(fnevObjectModified) X(fnevObjectMoved) X(fnevObjectCopied) X(fnevSearchComplete)         \
    X(fnevTableModified) X(fnevStatusObjectModified) X(PR_ENTRYID) X(PR_MESSAGE_FLAGS)         \
    X(MAPI_E_CALL_FAILED) X(MAPI_E_NOT_ENOUGH_MEMORY) X(MAPI_E_INVALID_PARAMETER)              \
    X(MAPI_E_INTERFACE_NOT_SUPPORTED) X(MAPI_E_NO_SUPPORT) X(MAPI_E_INVALID_ENTRYID)           \
    X(MAPI_E_NOT_FOUND) X(MAPI_E_LOGON_FAILED) X(MAPI_E_NOT_INITIALIZED)                       \
    X(MAPI_W_ERRORS_RETURNED)

// Types whose size and alignment are both compared. Alignment is checked beside size because two
// records can have the same size and still be placed differently inside a larger one. Handles and
// other pointer types are listed with the records because any record that holds them takes its
// padding from them. LINEDEVCAPS is left out on purpose: the phone's version ends earlier than the
// Windows one, so its sizes cannot agree; its common fields are in KELVOR_FIELDS and its own end
// is asserted further down.
#define KELVOR_TYPES(X)                                                                        \
    X(BYTE) X(WORD) X(DWORD) X(BOOL) X(SHORT) X(USHORT) X(INT) X(UINT) X(LONG) X(ULONG)        \
    X(LONGLONG) X(ULONGLONG) X(CHAR) X(WCHAR) X(u_short) X(INT_PTR) X(LONG_PTR) X(UINT_PTR)    \
    X(ULONG_PTR) X(DWORD_PTR) X(SIZE_T) X(HANDLE) X(LPVOID) X(LPCWSTR) X(HKEY) X(REGSAM)       \
    X(LSTATUS) X(SOCKET) X(BTH_ADDR) X(LPTHREAD_START_ROUTINE)                                 \
    X(FILETIME) X(GUID) X(SECURITY_ATTRIBUTES) X(DCB) X(COMMTIMEOUTS) X(WSADATA) X(SOCKADDR)   \
    X(SOCKADDR_BTH) X(PROCESSENTRY32W) X(SOCKET_ADDRESS) X(CSADDR_INFO) X(WSAQUERYSETW)        \
    X(WPARAM) X(LPARAM) X(LRESULT) X(ATOM) X(COLORREF) X(HWND) X(HINSTANCE) X(HICON)           \
    X(HCURSOR) X(HMENU) X(HDC) X(HBRUSH) X(HFONT) X(HRGN) X(WNDPROC) X(TIMERPROC)              \
    X(POINT) X(RECT) X(MSG) X(WNDCLASSW) X(CREATESTRUCTW) X(PAINTSTRUCT)                      \
    X(HBITMAP) X(HPEN) X(HPALETTE) X(HGDIOBJ) X(SIZE) X(LPINT) X(BITMAPINFOHEADER) X(RGBQUAD)  \
    X(BITMAPINFO) X(LOGFONTW) X(TEXTMETRICW) X(PALETTEENTRY) X(LOGPALETTE)                    \
    X(SYSTEMTIME) X(TIME_ZONE_INFORMATION) X(SHELLEXECUTEINFOW) X(HRESULT) X(FARPROC)          \
    X(HMODULE) X(hostent) X(HINTERNET) X(INTERNET_PORT) X(URL_COMPONENTSW) \
    X(IID) X(CLSID) X(SCODE) X(OLECHAR) X(BSTR) X(VARTYPE) X(VARIANT_BOOL) X(DISPID) X(LCID)   \
    X(VARIANT) X(DISPPARAMS) X(EXCEPINFO)                                                     \
    X(MEMORYSTATUS) X(HLINEAPP) X(HLINE) X(LINEEXTENSIONID) X(LINEINITIALIZEEXPARAMS)          \
    X(LINEDIALPARAMS) X(LINEADDRESSCAPS) X(VARSTRING)                                         \
    X(SOCKADDR_IN) X(HIMC) X(HKL) X(ENTRYID) X(SBinary) X(ENTRYLIST) X(SPropTagArray)  \
    X(SPropValue) X(SRow) X(SRowSet) X(ERROR_NOTIFICATION) X(NEWMAIL_NOTIFICATION)             \
    X(OBJECT_NOTIFICATION) X(TABLE_NOTIFICATION) X(EXTENDED_NOTIFICATION)                      \
    X(STATUS_OBJECT_NOTIFICATION) X(NOTIFICATION) X(HGLOBAL) X(CLIPFORMAT) X(FORMATETC)       \
    X(STGMEDIUM) X(CMINVOKECOMMANDINFO)

// Pairs of record and field whose offsets are compared. Size alone does not show the order of
// fields: if the two halves of FILETIME changed places, its size would stay the same while
// dwLowDateTime moved from 0 to 4. Members of a union, such as llVal, lVal and bstrVal of VARIANT,
// are listed one by one although they share an offset, so that each name is known to lie in the
// union. The flags of DCB are not here because offsetof cannot be applied to a bit field;
// KELVOR_DCB_BITS covers them.
#define KELVOR_FIELDS(X)                                                                       \
    X(FORMATETC, cfFormat) X(FORMATETC, ptd) X(FORMATETC, dwAspect) X(FORMATETC, lindex)      \
    X(FORMATETC, tymed) X(STGMEDIUM, tymed) X(STGMEDIUM, hGlobal) X(STGMEDIUM, pUnkForRelease) \
    X(CMINVOKECOMMANDINFO, cbSize) X(CMINVOKECOMMANDINFO, fMask) X(CMINVOKECOMMANDINFO, hwnd)  \
    X(CMINVOKECOMMANDINFO, lpVerb) X(CMINVOKECOMMANDINFO, lpParameters)                        \
    X(CMINVOKECOMMANDINFO, lpDirectory) X(CMINVOKECOMMANDINFO, nShow)                          \
    X(CMINVOKECOMMANDINFO, dwHotKey) X(CMINVOKECOMMANDINFO, hIcon)                             \
    X(FILETIME, dwLowDateTime) X(FILETIME, dwHighDateTime)                                     \
    X(PROCESSENTRY32W, th32ProcessID) X(PROCESSENTRY32W, szExeFile)                            \
    X(GUID, Data1) X(GUID, Data2) X(GUID, Data3) X(GUID, Data4)                                \
    X(SECURITY_ATTRIBUTES, nLength) X(SECURITY_ATTRIBUTES, lpSecurityDescriptor)               \
    X(SECURITY_ATTRIBUTES, bInheritHandle)                                                     \
    X(DCB, DCBlength) X(DCB, BaudRate) X(DCB, wReserved) X(DCB, XonLim) X(DCB, XoffLim)        \
    X(DCB, ByteSize) X(DCB, Parity) X(DCB, StopBits) X(DCB, XonChar) X(DCB, XoffChar)          \
    X(DCB, ErrorChar) X(DCB, EofChar) X(DCB, EvtChar) X(DCB, wReserved1)                       \
    X(COMMTIMEOUTS, ReadIntervalTimeout) X(COMMTIMEOUTS, ReadTotalTimeoutMultiplier)           \
    X(COMMTIMEOUTS, ReadTotalTimeoutConstant) X(COMMTIMEOUTS, WriteTotalTimeoutMultiplier)     \
    X(COMMTIMEOUTS, WriteTotalTimeoutConstant)                                                 \
    X(WSADATA, wVersion) X(WSADATA, wHighVersion) X(WSADATA, iMaxSockets)                      \
    X(WSADATA, iMaxUdpDg) X(WSADATA, lpVendorInfo) X(WSADATA, szDescription)                   \
    X(WSADATA, szSystemStatus)                                                                 \
    X(SOCKADDR, sa_family) X(SOCKADDR, sa_data)                                                \
    X(SOCKADDR_BTH, addressFamily) X(SOCKADDR_BTH, btAddr) X(SOCKADDR_BTH, serviceClassId)     \
    X(SOCKADDR_BTH, port)                                                                      \
    X(SOCKET_ADDRESS, lpSockaddr) X(SOCKET_ADDRESS, iSockaddrLength)                           \
    X(CSADDR_INFO, LocalAddr) X(CSADDR_INFO, RemoteAddr) X(CSADDR_INFO, iSocketType)           \
    X(CSADDR_INFO, iProtocol)                                                                  \
    X(WSAQUERYSETW, dwSize) X(WSAQUERYSETW, lpszServiceInstanceName)                           \
    X(WSAQUERYSETW, lpServiceClassId) X(WSAQUERYSETW, lpVersion) X(WSAQUERYSETW, lpszComment)  \
    X(WSAQUERYSETW, dwNameSpace) X(WSAQUERYSETW, lpNSProviderId) X(WSAQUERYSETW, lpszContext)  \
    X(WSAQUERYSETW, dwNumberOfProtocols) X(WSAQUERYSETW, lpafpProtocols)                       \
    X(WSAQUERYSETW, lpszQueryString) X(WSAQUERYSETW, dwNumberOfCsAddrs)                        \
    X(WSAQUERYSETW, lpcsaBuffer) X(WSAQUERYSETW, dwOutputFlags) X(WSAQUERYSETW, lpBlob)        \
    X(hostent, h_name) X(hostent, h_aliases) X(hostent, h_addrtype) X(hostent, h_length)       \
    X(hostent, h_addr_list)                                                                    \
    X(URL_COMPONENTSW, dwStructSize) X(URL_COMPONENTSW, lpszScheme)                            \
    X(URL_COMPONENTSW, dwSchemeLength) X(URL_COMPONENTSW, nScheme)                             \
    X(URL_COMPONENTSW, lpszHostName) X(URL_COMPONENTSW, dwHostNameLength)                      \
    X(URL_COMPONENTSW, nPort) X(URL_COMPONENTSW, lpszUserName)                                 \
    X(URL_COMPONENTSW, dwUserNameLength) X(URL_COMPONENTSW, lpszPassword)                      \
    X(URL_COMPONENTSW, dwPasswordLength) X(URL_COMPONENTSW, lpszUrlPath)                       \
    X(URL_COMPONENTSW, dwUrlPathLength) X(URL_COMPONENTSW, lpszExtraInfo)                      \
    X(URL_COMPONENTSW, dwExtraInfoLength)                                                      \
    X(POINT, x) X(POINT, y) X(RECT, left) X(RECT, top) X(RECT, right) X(RECT, bottom)          \
    X(MSG, hwnd) X(MSG, message) X(MSG, wParam) X(MSG, lParam) X(MSG, time) X(MSG, pt)         \
    X(WNDCLASSW, style) X(WNDCLASSW, lpfnWndProc) X(WNDCLASSW, cbClsExtra)                     \
    X(WNDCLASSW, cbWndExtra) X(WNDCLASSW, hInstance) X(WNDCLASSW, hIcon) X(WNDCLASSW, hCursor) \
    X(WNDCLASSW, hbrBackground) X(WNDCLASSW, lpszMenuName) X(WNDCLASSW, lpszClassName)         \
    X(CREATESTRUCTW, lpCreateParams) X(CREATESTRUCTW, hInstance) X(CREATESTRUCTW, hMenu)       \
    X(CREATESTRUCTW, hwndParent) X(CREATESTRUCTW, cy) X(CREATESTRUCTW, cx) X(CREATESTRUCTW, y) \
    X(CREATESTRUCTW, x) X(CREATESTRUCTW, style) X(CREATESTRUCTW, lpszName)                     \
    X(CREATESTRUCTW, lpszClass) X(CREATESTRUCTW, dwExStyle)                                    \
    X(PAINTSTRUCT, hdc) X(PAINTSTRUCT, fErase) X(PAINTSTRUCT, rcPaint) X(PAINTSTRUCT, fRestore)\
    X(PAINTSTRUCT, fIncUpdate) X(PAINTSTRUCT, rgbReserved)                                     \
    X(SIZE, cx) X(SIZE, cy)                                                                    \
    X(BITMAPINFOHEADER, biSize) X(BITMAPINFOHEADER, biWidth) X(BITMAPINFOHEADER, biHeight)     \
    X(BITMAPINFOHEADER, biPlanes) X(BITMAPINFOHEADER, biBitCount)                              \
    X(BITMAPINFOHEADER, biCompression) X(BITMAPINFOHEADER, biSizeImage)                        \
    X(BITMAPINFOHEADER, biXPelsPerMeter) X(BITMAPINFOHEADER, biYPelsPerMeter)                  \
    X(BITMAPINFOHEADER, biClrUsed) X(BITMAPINFOHEADER, biClrImportant)                         \
    X(RGBQUAD, rgbBlue) X(RGBQUAD, rgbGreen) X(RGBQUAD, rgbRed) X(RGBQUAD, rgbReserved)        \
    X(BITMAPINFO, bmiHeader) X(BITMAPINFO, bmiColors)                                          \
    X(LOGFONTW, lfHeight) X(LOGFONTW, lfWidth) X(LOGFONTW, lfEscapement)                       \
    X(LOGFONTW, lfOrientation) X(LOGFONTW, lfWeight) X(LOGFONTW, lfItalic)                     \
    X(LOGFONTW, lfUnderline) X(LOGFONTW, lfStrikeOut) X(LOGFONTW, lfCharSet)                   \
    X(LOGFONTW, lfOutPrecision) X(LOGFONTW, lfClipPrecision) X(LOGFONTW, lfQuality)            \
    X(LOGFONTW, lfPitchAndFamily) X(LOGFONTW, lfFaceName)                                      \
    X(TEXTMETRICW, tmHeight) X(TEXTMETRICW, tmAscent) X(TEXTMETRICW, tmDescent)                \
    X(TEXTMETRICW, tmInternalLeading) X(TEXTMETRICW, tmExternalLeading)                        \
    X(TEXTMETRICW, tmAveCharWidth) X(TEXTMETRICW, tmMaxCharWidth) X(TEXTMETRICW, tmWeight)     \
    X(TEXTMETRICW, tmOverhang) X(TEXTMETRICW, tmDigitizedAspectX)                              \
    X(TEXTMETRICW, tmDigitizedAspectY) X(TEXTMETRICW, tmFirstChar) X(TEXTMETRICW, tmLastChar)  \
    X(TEXTMETRICW, tmDefaultChar) X(TEXTMETRICW, tmBreakChar) X(TEXTMETRICW, tmItalic)         \
    X(TEXTMETRICW, tmUnderlined) X(TEXTMETRICW, tmStruckOut) X(TEXTMETRICW, tmPitchAndFamily)  \
    X(TEXTMETRICW, tmCharSet)                                                                  \
    X(PALETTEENTRY, peRed) X(PALETTEENTRY, peGreen) X(PALETTEENTRY, peBlue)                    \
    X(PALETTEENTRY, peFlags) X(LOGPALETTE, palVersion) X(LOGPALETTE, palNumEntries)            \
    X(LOGPALETTE, palPalEntry)                                                                 \
    X(SYSTEMTIME, wYear) X(SYSTEMTIME, wMonth) X(SYSTEMTIME, wDayOfWeek) X(SYSTEMTIME, wDay)   \
    X(SYSTEMTIME, wHour) X(SYSTEMTIME, wMinute) X(SYSTEMTIME, wSecond)                         \
    X(SYSTEMTIME, wMilliseconds)                                                               \
    X(TIME_ZONE_INFORMATION, Bias) X(TIME_ZONE_INFORMATION, StandardName)                      \
    X(TIME_ZONE_INFORMATION, StandardDate) X(TIME_ZONE_INFORMATION, StandardBias)              \
    X(TIME_ZONE_INFORMATION, DaylightName) X(TIME_ZONE_INFORMATION, DaylightDate)              \
    X(TIME_ZONE_INFORMATION, DaylightBias)                                                     \
    X(SHELLEXECUTEINFOW, cbSize) X(SHELLEXECUTEINFOW, fMask) X(SHELLEXECUTEINFOW, hwnd)        \
    X(SHELLEXECUTEINFOW, lpVerb) X(SHELLEXECUTEINFOW, lpFile) X(SHELLEXECUTEINFOW, lpParameters)\
    X(SHELLEXECUTEINFOW, lpDirectory) X(SHELLEXECUTEINFOW, nShow) X(SHELLEXECUTEINFOW, hInstApp)\
    X(SHELLEXECUTEINFOW, lpIDList) X(SHELLEXECUTEINFOW, lpClass) X(SHELLEXECUTEINFOW, hkeyClass)\
    X(SHELLEXECUTEINFOW, dwHotKey) X(SHELLEXECUTEINFOW, hIcon) X(SHELLEXECUTEINFOW, hProcess)  \
    X(VARIANT, vt) X(VARIANT, wReserved1) X(VARIANT, wReserved2) X(VARIANT, wReserved3)        \
    X(VARIANT, llVal) X(VARIANT, lVal) X(VARIANT, boolVal) X(VARIANT, bstrVal)                 \
    X(VARIANT, punkVal) X(VARIANT, pdispVal) X(VARIANT, dblVal) X(VARIANT, byref)              \
    X(DISPPARAMS, rgvarg) X(DISPPARAMS, rgdispidNamedArgs) X(DISPPARAMS, cArgs)                \
    X(DISPPARAMS, cNamedArgs) X(EXCEPINFO, wCode) X(EXCEPINFO, bstrSource)                     \
    X(EXCEPINFO, bstrDescription) X(EXCEPINFO, bstrHelpFile) X(EXCEPINFO, dwHelpContext)       \
    X(EXCEPINFO, pvReserved) X(EXCEPINFO, pfnDeferredFillIn) X(EXCEPINFO, scode)              \
    X(MEMORYSTATUS, dwLength) X(MEMORYSTATUS, dwMemoryLoad) X(MEMORYSTATUS, dwTotalPhys)       \
    X(MEMORYSTATUS, dwAvailPhys) X(MEMORYSTATUS, dwTotalPageFile)                              \
    X(MEMORYSTATUS, dwAvailPageFile) X(MEMORYSTATUS, dwTotalVirtual)                           \
    X(MEMORYSTATUS, dwAvailVirtual)                                                            \
    X(LINEEXTENSIONID, dwExtensionID0) X(LINEEXTENSIONID, dwExtensionID3)                      \
    X(LINEINITIALIZEEXPARAMS, dwTotalSize) X(LINEINITIALIZEEXPARAMS, dwNeededSize)             \
    X(LINEINITIALIZEEXPARAMS, dwUsedSize) X(LINEINITIALIZEEXPARAMS, dwOptions)                 \
    X(LINEINITIALIZEEXPARAMS, Handles) X(LINEINITIALIZEEXPARAMS, dwCompletionKey)              \
    X(LINEDIALPARAMS, dwDialPause) X(LINEDIALPARAMS, dwWaitForDialtone)                        \
    X(LINEDEVCAPS, dwNeededSize) X(LINEDEVCAPS, dwUsedSize) X(LINEDEVCAPS, dwPermanentLineID)  \
    X(LINEDEVCAPS, dwLineNameSize) X(LINEDEVCAPS, dwLineNameOffset)                            \
    X(LINEDEVCAPS, dwStringFormat) X(LINEDEVCAPS, dwNumAddresses) X(LINEDEVCAPS, dwMediaModes) \
    X(LINEDEVCAPS, dwUUICallInfoSize) X(LINEDEVCAPS, MinDialParams)                            \
    X(LINEDEVCAPS, DefaultDialParams) X(LINEDEVCAPS, dwNumTerminals)                           \
    X(LINEDEVCAPS, dwDevSpecificOffset) X(LINEDEVCAPS, dwLineFeatures)                         \
    X(LINEDEVCAPS, dwSettableDevStatus) X(LINEDEVCAPS, dwDeviceClassesOffset)                  \
    X(LINEADDRESSCAPS, dwLineDeviceID) X(LINEADDRESSCAPS, dwAddressSize)                       \
    X(LINEADDRESSCAPS, dwAddressOffset) X(LINEADDRESSCAPS, dwDevSpecificOffset)                \
    X(LINEADDRESSCAPS, dwMaxNumActiveCalls) X(LINEADDRESSCAPS, dwCallCompletionModes)          \
    X(LINEADDRESSCAPS, dwCompletionMsgTextOffset) X(LINEADDRESSCAPS, dwAddressFeatures)        \
    X(LINEADDRESSCAPS, dwPredictiveAutoTransferStates) X(LINEADDRESSCAPS, dwDeviceClassesOffset)\
    X(LINEADDRESSCAPS, dwAvailableMediaModes)                                                  \
    X(VARSTRING, dwTotalSize) X(VARSTRING, dwNeededSize) X(VARSTRING, dwUsedSize)              \
    X(VARSTRING, dwStringFormat) X(VARSTRING, dwStringSize) X(VARSTRING, dwStringOffset)       \
    X(SOCKADDR_IN, sin_family) X(SOCKADDR_IN, sin_port) X(SOCKADDR_IN, sin_addr)               \
    X(SOCKADDR_IN, sin_zero)                                                                   \
    X(ENTRYID, abFlags) X(ENTRYID, ab) X(SBinary, cb) X(SBinary, lpb) X(ENTRYLIST, cValues)    \
    X(ENTRYLIST, lpbin) X(SPropTagArray, cValues) X(SPropTagArray, aulPropTag)                 \
    X(SPropValue, ulPropTag) X(SPropValue, dwAlignPad) X(SPropValue, Value)                    \
    X(SRow, ulAdrEntryPad) X(SRow, cValues) X(SRow, lpProps) X(SRowSet, cRows)                 \
    X(SRowSet, aRow) X(NEWMAIL_NOTIFICATION, cbEntryID) X(NEWMAIL_NOTIFICATION, lpEntryID)     \
    X(NEWMAIL_NOTIFICATION, cbParentID) X(NEWMAIL_NOTIFICATION, lpParentID)                    \
    X(NEWMAIL_NOTIFICATION, ulFlags) X(NEWMAIL_NOTIFICATION, lpszMessageClass)                 \
    X(NEWMAIL_NOTIFICATION, ulMessageFlags) X(OBJECT_NOTIFICATION, cbEntryID)                  \
    X(OBJECT_NOTIFICATION, lpEntryID) X(OBJECT_NOTIFICATION, ulObjType)                        \
    X(OBJECT_NOTIFICATION, cbParentID) X(OBJECT_NOTIFICATION, lpParentID)                      \
    X(OBJECT_NOTIFICATION, cbOldID) X(OBJECT_NOTIFICATION, lpOldID)                            \
    X(OBJECT_NOTIFICATION, cbOldParentID) X(OBJECT_NOTIFICATION, lpOldParentID)                \
    X(OBJECT_NOTIFICATION, lpPropTagArray) X(TABLE_NOTIFICATION, ulTableEvent)                 \
    X(TABLE_NOTIFICATION, hResult) X(TABLE_NOTIFICATION, propIndex)                            \
    X(TABLE_NOTIFICATION, propPrior) X(TABLE_NOTIFICATION, row) X(TABLE_NOTIFICATION, ulPad)   \
    X(NOTIFICATION, ulEventType) X(NOTIFICATION, ulAlignPad) X(NOTIFICATION, info)

// The interface and class ids, each with the type that carries it on the Windows side.
#define KELVOR_IIDS(X)                                                                         \
    X(IID_IUnknown, IUnknown) X(IID_IClassFactory, IClassFactory) X(IID_IDispatch, IDispatch)  \
    X(IID_IConnectionPointContainer, IConnectionPointContainer)                                \
    X(IID_IConnectionPoint, IConnectionPoint) X(CLSID_WindowsMediaPlayer, WindowsMediaPlayer)  \
    X(IID_IWMPCore, IWMPCore) X(IID_IWMPPlayer, IWMPPlayer) X(IID_IWMPControls, IWMPControls)  \
    X(IID_IWMPSettings, IWMPSettings) X(IID_IWMPEvents, IWMPEvents)                            \
    X(DIID__WMPOCXEvents, _WMPOCXEvents) X(IID_IDataObject, IDataObject)                      \
    X(IID_IObjectWithSite, IObjectWithSite) X(IID_IContextMenu, IContextMenu)

// The bit fields of the line settings in their order: widths are compared, and the field that a
// positional initialiser sets is found by name, so that the order agrees as well.
#define KELVOR_DCB_BITS(X)                                                                     \
    X(fBinary) X(fParity) X(fOutxCtsFlow) X(fOutxDsrFlow) X(fDtrControl) X(fDsrSensitivity)    \
    X(fTXContinueOnXoff) X(fOutX) X(fInX) X(fErrorChar) X(fNull) X(fRtsControl)                \
    X(fAbortOnError) X(fDummy2)

// One step of the search, pasted once for each bit field inside the lambda of KELVOR_DCB_ORDER; it
// works on that lambda's locals dcb, found and index, so it has no use elsewhere. The test found <
// 0 keeps the first match, while index goes up for each field whether it matched or not. With k =
// 2 the first two fields hold 0 and take index to 2, then fOutxCtsFlow holds 1 and found becomes
// 2. When no field holds 1, found stays -1, which equals no valid position.
#define KELVOR_FIND_SET(field)                                                                 \
    if (found < 0 && dcb.field == 1) {                                                         \
        found = index;                                                                         \
    }                                                                                          \
    ++index;
// The index (in KELVOR_DCB_BITS) of the named field that holds 1 when the k-th bit field in
// declaration order is set to 1.
#define KELVOR_DCB_ORDER(Dcb)                                                                  \
    [](int k) {                                                                                \
        Dcb dcb{0,      0,      k == 0, k == 1,  k == 2,  k == 3,  k == 4,                     \
                k == 5, k == 6, k == 7, k == 8,  k == 9,  k == 10, k == 11,                    \
                k == 12, k == 13, 0,      0,       0,       0,       0,                             \
                0,      0,      0,      0,       0,       0,       0};                         \
        int found = -1;                                                                        \
        int index = 0;                                                                         \
        KELVOR_DCB_BITS(KELVOR_FIND_SET)                                                       \
        return found;                                                                          \
    }

// The value has to be taken before the Windows headers arrive: many of these names are macros
// there, and the preprocessor would then replace the name after ours:: by a number, which does not
// compile. Pasting the name into ours_name gives an identifier that no longer matches the macro.
// The auto keeps the type of our constant, which the check later uses for its cast, and constexpr
// makes the build stop if our value is not a compile-time constant.
#define KELVOR_CAPTURE_CONSTANT(name) constexpr auto ours_##name = ours::name;
// Makes two constants for each type, for example ours_size_RECT and ours_align_RECT. The words
// size and align in the names keep them apart from each other and from the plain ours_ constants.
// Only numbers are carried over to the second pass, so the check can use the bare type name there
// and mean the Windows type.
#define KELVOR_CAPTURE_TYPE(name)                                                              \
    constexpr size_t ours_size_##name = sizeof(ours::name);                                    \
    constexpr size_t ours_align_##name = alignof(ours::name);
// Both names go into the constant, as in ours_offset_MSG_pt, because field names repeat across
// records: dwNeededSize, for one, is in LINEDEVCAPS and VARSTRING alike. The pair of type and
// field must therefore be unique in KELVOR_FIELDS.
#define KELVOR_CAPTURE_FIELD(type, field)                                                      \
    constexpr size_t ours_offset_##type##_##field = offsetof(ours::type, field);
// Neither sizeof nor offsetof accepts a bit field, so the width is measured by storing 32 one bits
// and reading back what the field could hold. The result is a mask and not a count: a field of one
// bit gives 1, a field of two bits gives 3. Equal masks mean equal widths for unsigned fields. The
// lambda is called on the spot within a constant initialiser, so the record is built and read by
// the compiler. The check macro repeats the same steps on the Windows DCB.
#define KELVOR_CAPTURE_WIDTH(field)                                                            \
    constexpr unsigned ours_width_##field = [] {                                               \
        ours::DCB dcb{};                                                                       \
        unsigned all = 0xffffffffu;                                                            \
        dcb.field = all;                                                                       \
        return static_cast<unsigned>(dcb.field);                                               \
    }();

// Copies the id under a name of its own. The second column of the table is not used in this pass;
// it names the Windows type from which the check later takes the id to compare. The copy keeps the
// type ours::GUID, which is unrelated to the Windows GUID for the compiler even though both have
// the same members, and this is why sameGuid compares member by member.
#define KELVOR_CAPTURE_IID(name, type) constexpr ours::GUID ours_##name = ours::name;

// First pass over the tables. These expansions must stay after the namespace block, which declares
// what they read, and before the Windows includes, whose macros would rewrite the names. A new
// table needs its capture here and its check in the second pass below. The last line of the group
// differs from the others: ours_dcb_order is not a number but a lambda with our DCB built in,
// which sameDcbOrder calls later for each position.
KELVOR_CONSTANTS(KELVOR_CAPTURE_CONSTANT)
KELVOR_IIDS(KELVOR_CAPTURE_IID)
KELVOR_TYPES(KELVOR_CAPTURE_TYPE)
KELVOR_FIELDS(KELVOR_CAPTURE_FIELD)
KELVOR_DCB_BITS(KELVOR_CAPTURE_WIDTH)
constexpr auto ours_dcb_order = KELVOR_DCB_ORDER(ours::DCB);

// Captured by hand because KELVOR_IIDS has no place for it: the check of that table asks for a
// type that carries the id, and here only the id is compared. The copy is read in the
// static_assert on ours_spp after the second pass.
constexpr ours::GUID ours_spp = ours::SerialPortServiceClass_UUID;

// The phone's texts are of 16-bit units: its text property tags are those of the Windows
// headers' 16-bit forms (captured here, before the Windows headers make the names macros).
#define KELVOR_TEXT_TAGS(X)                                                                    \
    X(PR_DISPLAY_NAME, PR_DISPLAY_NAME_W) X(PR_SUBJECT, PR_SUBJECT_W)                          \
    X(PR_SENDER_EMAIL_ADDRESS, PR_SENDER_EMAIL_ADDRESS_W) X(PR_BODY, PR_BODY_W)                \
    X(PR_MESSAGE_CLASS, PR_MESSAGE_CLASS_W)
// Uses the first column only; the second one names the Windows form and exists for the check
// below. The prefix ours_tag_ keeps these captures apart from the ours_ names made by
// KELVOR_CONSTANTS, where other property tags such as PR_ENTRYID are compared directly.
#define KELVOR_CAPTURE_TEXT_TAG(name, windows) constexpr auto ours_tag_##name = ours::name;
// The first argument is only pasted and turned into text, so it is not expanded even when the
// Windows headers have made it a macro; the second is expanded to its value. A property tag
// carries its type in the low 16 bits, so the two text forms differ there: PR_SUBJECT_W is
// 0x0037001F, while the 8-bit form is 0x0037001E. Comparing with the plain Windows name would make
// the result depend on whether UNICODE is defined for the build.
#define KELVOR_CHECK_TEXT_TAG(name, windows) static_assert(ours_tag_##name == (windows), #name);
// Must stand above the Windows includes. After mapitags.h the name PR_SUBJECT is a macro, and
// ours::PR_SUBJECT would expand into a cast expression behind the namespace qualifier, which is a
// syntax error. The matching check comes near the end, once the _W names are known.
KELVOR_TEXT_TAGS(KELVOR_CAPTURE_TEXT_TAG)

#include <winsock2.h>
#include <windows.h>
#include <ws2bth.h>
#include <bthdef.h>
#include <objbase.h>
#include <shellapi.h>
#include <wininet.h>
#include <tlhelp32.h>
#include <shlobj.h>
#include <oleauto.h>
#include <ocidl.h>
#include <wmp.h>
#include <wmpids.h>
#include <olectl.h>
#include <tapi.h>
#include <imm.h>
#include <mapidefs.h>
#include <mapitags.h>
#include <mapicode.h>
#include <mapix.h>

#define KELVOR_CHECK_CONSTANT(name)                                                            \
    static_assert(ours_##name == static_cast<decltype(ours_##name)>(name), #name);
#define KELVOR_CHECK_TYPE(name)                                                                \
    static_assert(ours_size_##name == sizeof(name), "size of " #name);                        \
    static_assert(ours_align_##name == alignof(name), "alignment of " #name);
#define KELVOR_CHECK_FIELD(type, field)                                                        \
    static_assert(ours_offset_##type##_##field == offsetof(type, field), #type "." #field);
#define KELVOR_CHECK_WIDTH(field)                                                              \
    static_assert(ours_width_##field == [] {                                                   \
        DCB dcb{};                                                                             \
        unsigned all = 0xffffffffu;                                                            \
        dcb.field = all;                                                                       \
        return static_cast<unsigned>(dcb.field);                                               \
    }(), "width of DCB." #field);

// Ours against the id that the Windows headers attach to the type (__uuidof is a constant
// expression there).
constexpr bool sameGuid(const ours::GUID& a, const GUID& b) {
    // The two parameters have different types, so no common comparison exists for them and each
    // part is compared by itself. A call to memcmp would not do, as it cannot be used in a
    // constant expression and the result is needed inside static_assert. The three integers are
    // compared as numbers, so byte order in memory plays no part.
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) {
        return false;
    }
    // Data4 is an array of 8 bytes in a GUID. The bound has to match it exactly: a smaller one
    // would leave bytes uncompared, and reading past the end would stop the constant evaluation
    // with a compile error.
    for (int i = 0; i < 8; ++i) {
        // The bytes are compared one at a time because applying != to the arrays themselves would
        // compare their addresses and not their contents. Position counts: two ids with the same
        // bytes in another order are different.
        if (a.Data4[i] != b.Data4[i]) {
            return false;
        }
    }
    // Reached only when the three integers and the eight bytes agree, which together are the 4 + 2
    // + 2 + 8 = 16 bytes of an id.
    return true;
}
// The name is used only to find the capture and to label the error; the Windows value comes from
// __uuidof(type). For the row of IID_IUnknown the assertion becomes sameGuid(ours_IID_IUnknown,
// __uuidof(IUnknown)). The Windows type must therefore have an id attached to it in its header,
// and a row whose type is merely declared without one does not compile. With two arguments the
// call picks the overload above, not the five-argument one defined further down.
#define KELVOR_CHECK_IID(name, type) static_assert(sameGuid(ours_##name, __uuidof(type)), #name);

// Second pass over the same tables; the bare names now mean the Windows declarations. A mismatch
// stops the build with a message that names the entry, such as "size of MSG", "MSG.pt" or "width
// of DCB.fNull". For constants the Windows value is first cast to the type of our capture, so it
// is the value that has to agree and not the type: if ours is an unsigned 32-bit 0xFFFFFFFF, a
// Windows macro written as -1 still matches. The order of these lines among themselves does not
// matter, but they need the captures above and sameGuid.
KELVOR_CONSTANTS(KELVOR_CHECK_CONSTANT)
KELVOR_IIDS(KELVOR_CHECK_IID)
KELVOR_TYPES(KELVOR_CHECK_TYPE)
KELVOR_FIELDS(KELVOR_CHECK_FIELD)
KELVOR_DCB_BITS(KELVOR_CHECK_WIDTH)

constexpr auto windows_dcb_order = KELVOR_DCB_ORDER(DCB);
// Tells whether the bit fields of both DCB records are declared in the order of KELVOR_DCB_BITS.
// Each order lambda sets the k-th bit field by position and returns the index of the name that
// received the 1. Both results are compared with k, not with each other, so the table's own order
// is confirmed at the same time: two records that agreed with each other but not with the table
// would still fail. The two sides need separate lambdas because each one has its record type fixed
// by the macro.
constexpr bool sameDcbOrder() {
    // 14 is the number of names in KELVOR_DCB_BITS and also the number of k == n entries in the
    // initialiser of KELVOR_DCB_ORDER, which run from k == 0 to k == 13. The three have to change
    // together. For a k outside that range no field would be set, and the lambda would return -1.
    for (int k = 0; k < 14; ++k) {
        // Were fOutX and fInX exchanged in one of the records, k = 7 would set the field named
        // fInX there and the lambda would return 8, so the test fails. The width check cannot
        // notice this, since both fields are one bit wide. A result of -1, when no named field
        // received the 1, differs from any k and fails as well.
        if (ours_dcb_order(k) != k || windows_dcb_order(k) != k) {
            return false;
        }
    }
    // All positions have matched in both records, so a positional initialiser of DCB sets the same
    // flags on either side.
    return true;
}
// This is where the function is evaluated, by the compiler alone. Unlike the width checks it does
// not say which field is out of place; to find it, compare the order of declaration with
// KELVOR_DCB_BITS.
static_assert(sameDcbOrder(), "order of the DCB bit fields");

// Ours compared as bytes with the Bluetooth base UUID of the Serial Port Profile; the Windows
// one is not a constant expression there.
static_assert(ours_spp.Data1 == 0x00001101 && ours_spp.Data2 == 0 && ours_spp.Data3 == 0x1000 &&
              ours_spp.Data4[0] == 0x80 && ours_spp.Data4[3] == 0x80 &&
              ours_spp.Data4[4] == 0x5f && ours_spp.Data4[7] == 0xfb);

// The device shell's full-screen flags and the input panel's state flags belong to the phone's
// platform alone, which the Windows headers here lack: they are checked against the values of
// the platform's public documentation.
//
// | Name               | Documented value |
// |--------------------|------------------|
// | SHFS_SHOWTASKBAR   | 0x0001           |
// | SHFS_HIDETASKBAR   | 0x0002           |
// | SHFS_SHOWSIPBUTTON | 0x0004           |
// | SHFS_HIDESIPBUTTON | 0x0008           |
// | SHFS_SHOWSTARTICON | 0x0010           |
// | SHFS_HIDESTARTICON | 0x0020           |
// | SIPF_OFF           | 0x00000000       |
// | SIPF_ON            | 0x00000001       |
// | SIPF_DOCKED        | 0x00000002       |
// | SIPF_LOCKED        | 0x00000004       |
#define KELVOR_DEVICE_ONLY(X)                                                                  \
    X(SHFS_SHOWTASKBAR, 0x0001) X(SHFS_HIDETASKBAR, 0x0002) X(SHFS_SHOWSIPBUTTON, 0x0004)      \
    X(SHFS_HIDESIPBUTTON, 0x0008) X(SHFS_SHOWSTARTICON, 0x0010) X(SHFS_HIDESTARTICON, 0x0020)  \
    X(SIPF_OFF, 0x0) X(SIPF_ON, 0x1) X(SIPF_DOCKED, 0x2) X(SIPF_LOCKED, 0x4)
// Compares with a number written in the table, so it needs no capture and is used after the
// Windows includes. That works only as long as the Windows headers do not define the name as a
// macro, for ours::name is then spelled out here for the first time. The parentheses keep a value
// such as -1 together as one operand. The later tables of documented values reuse this macro.
#define KELVOR_CHECK_DOCUMENTED(name, value) static_assert(ours::name == (value), #name);
// For SHFS_HIDETASKBAR this gives static_assert(ours::SHFS_HIDETASKBAR == (0x0002),
// "SHFS_HIDETASKBAR"). The six shell flags are separate single bits that together make 0x3F, and
// the three panel flags above SIPF_OFF make 0x7, so flags of one group can be combined without
// touching each other. The values stand both in the comment table and in the macro, and only those
// in the macro are checked.
KELVOR_DEVICE_ONLY(KELVOR_CHECK_DOCUMENTED)

// The Bluetooth utility library's radio modes are the phone's alone too.
//
// | Name             | Documented value |
// |------------------|------------------|
// | BTH_POWER_OFF    | 0                |
// | BTH_CONNECTABLE  | 1                |
// | BTH_DISCOVERABLE | 2                |
#define KELVOR_RADIO_MODES(X) X(BTH_POWER_OFF, 0) X(BTH_CONNECTABLE, 1) X(BTH_DISCOVERABLE, 2)
KELVOR_RADIO_MODES(KELVOR_CHECK_DOCUMENTED)

// The panel record: a size, the flags, two rectangles, the size and pointer of the input
// method's data, in that order.
static_assert(offsetof(ours::SIPINFO, fdwFlags) == 4 && offsetof(ours::SIPINFO, rcVisibleDesktop) == 8 &&
              offsetof(ours::SIPINFO, rcSipRect) == 24 && offsetof(ours::SIPINFO, dwImDataSize) == 40 &&
              offsetof(ours::SIPINFO, pvImData) == 48);

// The connection manager, its proxy configuration and the configuration manager's flags are
// the phone's alone: values from the platform's public documentation.
//
// | Name                             | Documented value |
// |----------------------------------|------------------|
// | CONNMGR_STATUS_UNKNOWN           | 0x00             |
// | CONNMGR_STATUS_CONNECTED         | 0x10             |
// | CONNMGR_STATUS_DISCONNECTED      | 0x20             |
// | CONNMGR_STATUS_CONNECTIONFAILED  | 0x21             |
// | CONNMGR_PARAM_GUIDDESTNET        | 0x1              |
// | CONNMGR_FLAG_PROXY_HTTP          | 0x1              |
// | CONNMGR_PRIORITY_USERINTERACTIVE | 0x08000          |
// | CMPROXY_PROXYSERVER_MAXSIZE      | 256              |
// | CMPROXY_USERNAME_MAXSIZE         | 32               |
// | CMPROXY_PASSWORD_MAXSIZE         | 32               |
// | CMPROXY_PROXYOVERRIDE_MAXSIZE    | 256              |
// | CMPROXY_EXTRACONFIG_MAXSIZE      | 64               |
// | CFGFLAG_PROCESS                  | 0x0001           |
// | CFGFLAG_METADATA                 | 0x0002           |
// | CONNMGR_MAX_DESC                 | 128              |
#define KELVOR_CONNMGR_VALUES(X)                                                               \
    X(CONNMGR_STATUS_UNKNOWN, 0x00) X(CONNMGR_STATUS_CONNECTED, 0x10)                          \
    X(CONNMGR_STATUS_DISCONNECTED, 0x20) X(CONNMGR_STATUS_CONNECTIONFAILED, 0x21)              \
    X(CONNMGR_PARAM_GUIDDESTNET, 0x1) X(CONNMGR_FLAG_PROXY_HTTP, 0x1)                          \
    X(CONNMGR_PRIORITY_USERINTERACTIVE, 0x08000) X(CMPROXY_PROXYSERVER_MAXSIZE, 256)           \
    X(CMPROXY_USERNAME_MAXSIZE, 32) X(CMPROXY_PASSWORD_MAXSIZE, 32)                            \
    X(CMPROXY_PROXYOVERRIDE_MAXSIZE, 256) X(CMPROXY_EXTRACONFIG_MAXSIZE, 64)                   \
    X(CFGFLAG_PROCESS, 0x0001) X(CFGFLAG_METADATA, 0x0002) X(CONNMGR_MAX_DESC, 128)
// Some of these numbers return in the layout checks below as plain literals and have to be changed
// together with them. CONNMGR_MAX_DESC is the 128 in the destination record: 16 bytes of id, 128 *
// 2 bytes of text and a 4-byte flag make 276. The five CMPROXY sizes add up to 640 text units, so
// with two DWORDs in front the proxy record has 8 + 640 * 2 = 1288 bytes.
// CONNMGR_STATUS_CONNECTIONFAILED is 0x21, which contains the bits of CONNMGR_STATUS_DISCONNECTED,
// so the status values are numbers to compare and not flags to test.
KELVOR_CONNMGR_VALUES(KELVOR_CHECK_DOCUMENTED)

// The documented identifiers: the four built-in destination networks and the proxy provider.
constexpr bool sameGuid(const ours::GUID& guid, unsigned long data1, unsigned short data2,
                        unsigned short data3, unsigned long long data4) {
    // This overload takes the id as literals, for ids that have no Windows type to compare with.
    // The result is gathered in one variable instead of returning early, and a mismatch in the
    // first three parts already decides it.
    bool same = guid.Data1 == data1 && guid.Data2 == data2 && guid.Data3 == data3;
    // The last eight bytes come in as one 64-bit number, written in the order in which the text
    // form of an id shows them. The loop therefore starts at the most significant byte, which
    // belongs to Data4[0].
    for (int i = 0; i < 8; ++i) {
        // The shift goes from 56 for i = 0 down to 0 for i = 7, and the mask keeps one byte. With
        // 0xA0418F905A62C572, i = 0 gives 0xA0, i = 1 shifts by 48 and gives 0x41, and i = 7 gives
        // 0x72. Working by shifts makes the result independent of how the machine stores a 64-bit
        // number. Once same is false the && keeps it false, so a later byte that matches cannot
        // restore it.
        same = same && guid.Data4[i] == ((data4 >> (56 - 8 * i)) & 0xff);
    }
    return same;
}
// The arguments follow the text form of the id, with its last two groups run together into one
// number: {436EF144-B4FB-4863-A041-8F905A62C572} becomes 0x436EF144, 0xB4FB, 0x4863 and
// 0xA0418F905A62C572. The five arguments select the overload above. An id differing in a single
// digit would still compile in the program and simply name another network, which is why it is
// pinned here.
static_assert(sameGuid(ours::IID_DestNetInternet, 0x436EF144, 0xB4FB, 0x4863, 0xA0418F905A62C572));
// The first group has its top bit set. Written in hexadecimal the literal is unsigned, so it
// reaches data1 unchanged, with no sign to extend.
static_assert(sameGuid(ours::IID_DestNetCorp, 0xA1182988, 0x0D73, 0x439E, 0x87AD2A5B369F808B));
static_assert(sameGuid(ours::IID_DestNetWAP, 0x7022E968, 0x5A97, 0x4051, 0xBC1CC578E2FBA5D9));
// The last byte is 0x0C. The leading zero of such a byte must be kept when the two groups are
// joined, or the bytes before it would shift by half a byte; the number always has 16 digits.
static_assert(sameGuid(ours::IID_DestNetSecureWAP, 0xF28D1F74, 0x72BE, 0x4394, 0xA4A74E296219390C));
// The byte 0xA0 occurs twice in the last part, at Data4[0] and Data4[6], and each is compared in
// its own position.
static_assert(sameGuid(ours::IID_ConnPrv_IProxyExtension, 0xAF96B0BD, 0xA481, 0x482C,
                       0xA094A8448767A0C0));

// The connection information record in its documented order (sizes follow the build: the
// phone's 32-bit record is 64 bytes).
static_assert(offsetof(ours::CONNMGR_CONNECTIONINFO, cbSize) == 0 &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, dwParams) == sizeof(ours::DWORD) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, dwFlags) == 2 * sizeof(ours::DWORD) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, dwPriority) == 3 * sizeof(ours::DWORD) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, bExclusive) == 4 * sizeof(ours::DWORD) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, bDisabled) == 5 * sizeof(ours::DWORD) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, guidDestNet) == 6 * sizeof(ours::DWORD) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, hWnd) >=
                  offsetof(ours::CONNMGR_CONNECTIONINFO, guidDestNet) + sizeof(ours::GUID) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, uMsg) >
                  offsetof(ours::CONNMGR_CONNECTIONINFO, hWnd) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, lParam) >
                  offsetof(ours::CONNMGR_CONNECTIONINFO, uMsg) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, ulMaxCost) >
                  offsetof(ours::CONNMGR_CONNECTIONINFO, lParam) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, ulMinRcvBw) >
                  offsetof(ours::CONNMGR_CONNECTIONINFO, ulMaxCost) &&
              offsetof(ours::CONNMGR_CONNECTIONINFO, ulMaxConnLatency) >
                  offsetof(ours::CONNMGR_CONNECTIONINFO, ulMinRcvBw));
// The destination information: id, name, secure flag (276 bytes on the phone).
static_assert(offsetof(ours::CONNMGR_DESTINATION_INFO, szDescription) == sizeof(ours::GUID) &&
              offsetof(ours::CONNMGR_DESTINATION_INFO, fSecure) ==
                  sizeof(ours::GUID) + 128 * sizeof(ours::WCHAR) &&
              sizeof(ours::CONNMGR_DESTINATION_INFO) == 276);
// The proxy configuration: type, enable flag, then the five texts (1288 bytes on the phone).
static_assert(offsetof(ours::PROXY_CONFIG, szProxyServer) == 2 * sizeof(ours::DWORD) &&
              sizeof(ours::PROXY_CONFIG) ==
                  2 * sizeof(ours::DWORD) + (256 + 32 + 32 + 256 + 64) * sizeof(ours::WCHAR));

// The rest of the phone's telephony, its radio interface layer, power management and the
// system parameter query belong to the phone alone: values and layouts from the platform's
// public documentation.
//
// | Name                               | Documented value                  |
// |------------------------------------|-----------------------------------|
// | SPI_GETOEMINFO                     | 258                               |
// | LINEREGSTATUS_UNKNOWN ... _ANALOG  | 0x01, 0x02, 0x04, ... 0x80        |
// | RIL_RESULT_OK                      | 0x00000001                        |
// | RIL_NCLASS_ALL                     | 0x00ff0000                        |
// | RIL_PARAM_CTI_MOBILECOUNTRYCODE    | 0x00000001                        |
// | RIL_PARAM_CTI_MOBILENETWORKCODE    | 0x00000002                        |
// | RIL_PARAM_CTI_LOCATIONAREACODE     | 0x00000004                        |
// | RIL_PARAM_CTI_CELLID               | 0x00000008                        |
// | MAXLENGTH_BCCH, MAXLENGTH_NMR      | 48, 16                            |
// | D0 ... D4, PwrDeviceUnspecified    | 0 ... 4, -1                       |
// | POWER_NAME, POWER_FORCE            | 0x00000001, 0x00001000            |
// | LINEGENERALINFO                    | 13 DWORDs: sizes, then size and   |
// |                                    | offset of maker, model, revision, |
// |                                    | serial and subscriber number      |
// | RILCELLTOWERINFO                   | 19 DWORDs, then 48 and 16 bytes:  |
// |                                    | 140 bytes                         |
#define KELVOR_PHONE_VALUES(X)                                                                 \
    X(SPI_GETOEMINFO, 258)                                                                     \
    X(LINEREGSTATUS_UNKNOWN, 0x01) X(LINEREGSTATUS_DENIED, 0x02)                               \
    X(LINEREGSTATUS_UNREGISTERED, 0x04) X(LINEREGSTATUS_ATTEMPTING, 0x08)                      \
    X(LINEREGSTATUS_HOME, 0x10) X(LINEREGSTATUS_ROAMING, 0x20) X(LINEREGSTATUS_DIGITAL, 0x40)  \
    X(LINEREGSTATUS_ANALOG, 0x80)                                                              \
    X(RIL_RESULT_OK, 0x1) X(RIL_NCLASS_ALL, 0x00ff0000)                                        \
    X(RIL_PARAM_CTI_MOBILECOUNTRYCODE, 0x1) X(RIL_PARAM_CTI_MOBILENETWORKCODE, 0x2)            \
    X(RIL_PARAM_CTI_LOCATIONAREACODE, 0x4) X(RIL_PARAM_CTI_CELLID, 0x8)                        \
    X(MAXLENGTH_BCCH, 48) X(MAXLENGTH_NMR, 16)                                                 \
    X(PwrDeviceUnspecified, -1) X(D0, 0) X(D1, 1) X(D2, 2) X(D3, 3) X(D4, 4)                   \
    X(POWER_NAME, 0x00000001) X(POWER_FORCE, 0x00001000)
// The eight line registration states are single bits, each double the one before, from 0x01 to
// 0x80, and the four RIL_PARAM_CTI values are single bits as well, so each group can be combined
// in one DWORD. PwrDeviceUnspecified is the one negative value in the list, just below D0.
// MAXLENGTH_BCCH and MAXLENGTH_NMR are also the lengths of the two byte arrays that end
// RILCELLTOWERINFO, whose offsets are checked below.
KELVOR_PHONE_VALUES(KELVOR_CHECK_DOCUMENTED)

// The phone's telephony is of version 2.0: its line capabilities end with the device classes,
// where the headers here go on with the fields of later versions (the fields both have are
// compared above).
static_assert(sizeof(ours::LINEDEVCAPS) == offsetof(ours::LINEDEVCAPS, dwDeviceClassesOffset) + 4);

// The record has three total sizes at 0, 4 and 8, then five pairs of size and offset of 8 bytes
// each: maker at 12, model at 20, revision at 28, serial number at 36 and subscriber number at 44.
// The last offset stands at 48 and ends the record at 52 bytes, which is 13 * 4. The model and
// revision pairs are not named in the check; they are bounded by the maker's size at 12 and the
// serial number's size at 36.
static_assert(sizeof(ours::LINEGENERALINFO) == 13 * sizeof(ours::DWORD) &&
              offsetof(ours::LINEGENERALINFO, dwManufacturerSize) == 12 &&
              offsetof(ours::LINEGENERALINFO, dwSerialNumberSize) == 36 &&
              offsetof(ours::LINEGENERALINFO, dwSerialNumberOffset) == 40 &&
              offsetof(ours::LINEGENERALINFO, dwSubscriberNumberSize) == 44 &&
              offsetof(ours::LINEGENERALINFO, dwSubscriberNumberOffset) == 48);
// The offsets follow from 19 DWORDs of 4 bytes: the last of them, dwNumBCCH, is at 18 * 4 = 72, so
// rgbBCCH starts at 76. Its 48 bytes lead to rgbNMR at 124, whose 16 bytes end the record at 140.
// As 140 is a multiple of 4, no padding is added at the end. Between dwCellID at 20 and dwNumBCCH
// at 72 lie 12 more DWORDs that are fixed only as a group: one added or dropped moves dwNumBCCH,
// but two of them exchanged would not show here.
static_assert(sizeof(ours::RILCELLTOWERINFO) == 140 &&
              offsetof(ours::RILCELLTOWERINFO, dwParams) == 4 &&
              offsetof(ours::RILCELLTOWERINFO, dwMobileCountryCode) == 8 &&
              offsetof(ours::RILCELLTOWERINFO, dwMobileNetworkCode) == 12 &&
              offsetof(ours::RILCELLTOWERINFO, dwLocationAreaCode) == 16 &&
              offsetof(ours::RILCELLTOWERINFO, dwCellID) == 20 &&
              offsetof(ours::RILCELLTOWERINFO, dwNumBCCH) == 72 &&
              offsetof(ours::RILCELLTOWERINFO, rgbBCCH) == 76 &&
              offsetof(ours::RILCELLTOWERINFO, rgbNMR) == 124);

// Second half of the text tag comparison: the captures were made before the Windows includes, and
// the names ending in _W are available only now. PR_BODY, for example, is compared as
// ours_tag_PR_BODY == (PR_BODY_W), and the message on failure is the plain name.
KELVOR_TEXT_TAGS(KELVOR_CHECK_TEXT_TAG)

// The messaging interfaces' documented ids: {0002030X-0000-0000-C000-000000000046}.
static_assert(sameGuid(ours::IID_IMAPISession, 0x00020300, 0, 0, 0xC000000000000046));
// These ids differ only in Data1, whose last digits tell the interfaces apart; the two zeros and
// the common tail are the same in each line. A mistake in a single digit would therefore give the
// id of a neighbouring interface and not an unknown one, so each id is asserted by itself.
static_assert(sameGuid(ours::IID_IMAPITable, 0x00020301, 0, 0, 0xC000000000000046));
static_assert(sameGuid(ours::IID_IMAPIAdviseSink, 0x00020302, 0, 0, 0xC000000000000046));
// The shared tail 0xC000000000000046 spreads to Data4 as 0xC0, six zero bytes and 0x46, with the
// first byte taken from the top of the number.
static_assert(sameGuid(ours::IID_IMAPIProp, 0x00020303, 0, 0, 0xC000000000000046));
// The numbering is not continuous: the ids checked here go from 0x00020303 to 0x00020306. A value
// must not be worked out by counting on from the line before.
static_assert(sameGuid(ours::IID_IMsgStore, 0x00020306, 0, 0, 0xC000000000000046));
static_assert(sameGuid(ours::IID_IMessage, 0x00020307, 0, 0, 0xC000000000000046));
// The X in the comment above is a hexadecimal digit, so the container has B and the folder after
// it has C.
static_assert(sameGuid(ours::IID_IMAPIContainer, 0x0002030B, 0, 0, 0xC000000000000046));
// The folder's id is only one higher than the container's. The two are distinct ids, and a query
// for one must not be answered under the number of the other.
static_assert(sameGuid(ours::IID_IMAPIFolder, 0x0002030C, 0, 0, 0xC000000000000046));

// The input method's mode escape and the text message layer belong to the phone alone: values
// and layouts from the platform's public documentation.
//
// | Name                           | Documented value                              |
// |--------------------------------|-----------------------------------------------|
// | IME_ESC_SET_MODE               | 0x0800                                        |
// | IM_SPELL, IM_NUMBERS           | 0, 2                                          |
// | SMS_MODE_RECEIVE, _SEND        | 1, 2                                          |
// | SMS_MAX_ADDRESS_LENGTH         | 256                                           |
// | SMS_DATAGRAM_SIZE              | 140                                           |
// | SMSAT_UNKNOWN, _INTERNATIONAL  | 0, 1                                          |
// | SMSDE_OPTIMAL, _GSM, _UCS2     | 0, 1, 2                                       |
// | PS_MESSAGE_CLASS0 ... 3        | 0 ... 3                                       |
// | PSRO_NONE                      | 0                                             |
// | SMS_ADDRESS                    | the type, then 256 text units: 516 bytes      |
// | TEXT_PROVIDER_SPECIFIC_DATA    | four DWORDs, 140 header bytes, a BOOL and a   |
// |                                | DWORD: 164 bytes                              |
#define KELVOR_PHONE_MESSAGING_VALUES(X)                                                       \
    X(IME_ESC_SET_MODE, 0x0800) X(IM_SPELL, 0) X(IM_NUMBERS, 2)                                \
    X(SMS_MODE_RECEIVE, 1) X(SMS_MODE_SEND, 2) X(SMS_MAX_ADDRESS_LENGTH, 256)                  \
    X(SMS_DATAGRAM_SIZE, 140) X(SMSAT_UNKNOWN, 0) X(SMSAT_INTERNATIONAL, 1)                    \
    X(SMSDE_OPTIMAL, 0) X(SMSDE_GSM, 1) X(SMSDE_UCS2, 2) X(PS_MESSAGE_CLASS0, 0)               \
    X(PS_MESSAGE_CLASS1, 1) X(PS_MESSAGE_CLASS2, 2) X(PS_MESSAGE_CLASS3, 3) X(PSRO_NONE, 0)
// Several names here share a value, as IM_SPELL, SMSAT_UNKNOWN, SMSDE_OPTIMAL, PS_MESSAGE_CLASS0
// and PSRO_NONE are all 0; a value has a meaning only within its own group. Two of the numbers
// also fix layouts checked below. SMS_MAX_ADDRESS_LENGTH gives SMS_ADDRESS its 4 + 256 * 2 = 516
// bytes, and SMS_DATAGRAM_SIZE is the length of the header bytes in TEXT_PROVIDER_SPECIFIC_DATA. A
// change to either constant has to go together with those literals.
KELVOR_PHONE_MESSAGING_VALUES(KELVOR_CHECK_DOCUMENTED)
static_assert(sizeof(ours::SMS_ADDRESS) == 516 && offsetof(ours::SMS_ADDRESS, ptsAddress) == 4);
// Four fields of 4 bytes fill 0 to 15, so the header bytes start at 16 and their 140 bytes end at
// 156. That is a multiple of 4, so the BOOL follows without padding, the last DWORD is at 160 and
// the record ends at 164. For psMessageClass at 4 and dwHeaderDataSize at 12 to hold, the fields
// in front of them must keep 4 bytes each, enumerations included. The field at 8 is not named, but
// its neighbours on both sides leave it exactly 4 bytes.
static_assert(sizeof(ours::TEXT_PROVIDER_SPECIFIC_DATA) == 164 &&
              offsetof(ours::TEXT_PROVIDER_SPECIFIC_DATA, psMessageClass) == 4 &&
              offsetof(ours::TEXT_PROVIDER_SPECIFIC_DATA, dwHeaderDataSize) == 12 &&
              offsetof(ours::TEXT_PROVIDER_SPECIFIC_DATA, pbHeaderData) == 16 &&
              offsetof(ours::TEXT_PROVIDER_SPECIFIC_DATA, fMessageContainsEMSHeaders) == 156 &&
              offsetof(ours::TEXT_PROVIDER_SPECIFIC_DATA, dwProtocolID) == 160);
