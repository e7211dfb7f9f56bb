#pragma once
// The window manager: window classes and windows, one message queue per thread, timers, focus
// and capture, painting, the EDIT control, string resources and message boxes. A top-level window
// covers the device's screen; its pixels are kept in a frame buffer that the device's display
// shows.

#include "windef.h"
#include "winerror.h"

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// ---- Messages ----

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_MOVE = 0x0003;
inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_SETFOCUS = 0x0007;
inline constexpr UINT WM_KILLFOCUS = 0x0008;
inline constexpr UINT WM_ENABLE = 0x000a;
inline constexpr UINT WM_SETTEXT = 0x000c;
inline constexpr UINT WM_GETTEXT = 0x000d;
inline constexpr UINT WM_GETTEXTLENGTH = 0x000e;
inline constexpr UINT WM_PAINT = 0x000f;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ERASEBKGND = 0x0014;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_SETFONT = 0x0030;
inline constexpr UINT WM_GETFONT = 0x0031;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_GETDLGCODE = 0x0087;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_CTLCOLOREDIT = 0x0133;
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_USER = 0x0400;

// WM_SIZE's kind, WM_MOUSEMOVE's button state.
inline constexpr WPARAM SIZE_RESTORED = 0;
inline constexpr WPARAM MK_LBUTTON = 0x0001;

// WM_GETDLGCODE's answers.
inline constexpr LRESULT DLGC_WANTARROWS = 0x0001;
inline constexpr LRESULT DLGC_WANTTAB = 0x0002;
inline constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
inline constexpr LRESULT DLGC_HASSETSEL = 0x0008;
inline constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// ---- Virtual keys ----

inline constexpr UINT VK_BACK = 0x08;
inline constexpr UINT VK_TAB = 0x09;
inline constexpr UINT VK_RETURN = 0x0d;
inline constexpr UINT VK_SHIFT = 0x10;
inline constexpr UINT VK_CONTROL = 0x11;
inline constexpr UINT VK_ESCAPE = 0x1b;
inline constexpr UINT VK_SPACE = 0x20;
inline constexpr UINT VK_END = 0x23;
inline constexpr UINT VK_HOME = 0x24;
inline constexpr UINT VK_LEFT = 0x25;
inline constexpr UINT VK_UP = 0x26;
inline constexpr UINT VK_RIGHT = 0x27;
inline constexpr UINT VK_DOWN = 0x28;
inline constexpr UINT VK_DELETE = 0x2e;
inline constexpr UINT VK_APPS = 0x5d;
inline constexpr UINT VK_NUMPAD0 = 0x60;
inline constexpr UINT VK_NUMPAD9 = 0x69;
inline constexpr UINT VK_MULTIPLY = 0x6a;
inline constexpr UINT VK_ADD = 0x6b;
inline constexpr UINT VK_SUBTRACT = 0x6d;
inline constexpr UINT VK_DECIMAL = 0x6e;
inline constexpr UINT VK_DIVIDE = 0x6f;
inline constexpr UINT VK_F1 = 0x70;
inline constexpr UINT VK_F2 = 0x71;
inline constexpr UINT VK_F3 = 0x72;
inline constexpr UINT VK_F4 = 0x73;
inline constexpr UINT VK_F8 = 0x77;
inline constexpr UINT VK_F9 = 0x78;
inline constexpr UINT VK_F12 = 0x7b;
inline constexpr UINT VK_F24 = 0x87;

inline constexpr DWORD KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;

// A key press, or with KEYEVENTF_KEYUP its release, posted to the focus window as keyboard
// input is; the scan code and extra information are not used.
void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);

// ---- Window and class styles ----

inline constexpr DWORD WS_OVERLAPPED = 0x00000000;
inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_CHILD = 0x40000000;
inline constexpr DWORD WS_VISIBLE = 0x10000000;
inline constexpr DWORD WS_DISABLED = 0x08000000;
inline constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
inline constexpr DWORD WS_BORDER = 0x00800000;
inline constexpr DWORD WS_VSCROLL = 0x00200000;
inline constexpr DWORD WS_TABSTOP = 0x00010000;

inline constexpr UINT CS_VREDRAW = 0x0001;
inline constexpr UINT CS_HREDRAW = 0x0002;

// The EDIT control's styles.
inline constexpr DWORD ES_LEFT = 0x0000;
inline constexpr DWORD ES_CENTER = 0x0001;
inline constexpr DWORD ES_RIGHT = 0x0002;
inline constexpr DWORD ES_MULTILINE = 0x0004;
inline constexpr DWORD ES_AUTOVSCROLL = 0x0040;
inline constexpr DWORD ES_AUTOHSCROLL = 0x0080;
inline constexpr DWORD ES_READONLY = 0x0800;
inline constexpr DWORD ES_WANTRETURN = 0x1000;
inline constexpr DWORD ES_NUMBER = 0x2000;

// The EDIT control's messages.
inline constexpr UINT EM_GETSEL = 0x00b0;
inline constexpr UINT EM_SETSEL = 0x00b1;
inline constexpr UINT EM_GETLINECOUNT = 0x00ba;
inline constexpr UINT EM_LINEINDEX = 0x00bb;
inline constexpr UINT EM_LINELENGTH = 0x00c1;
inline constexpr UINT EM_REPLACESEL = 0x00c2;
inline constexpr UINT EM_LIMITTEXT = 0x00c5;
inline constexpr UINT EM_LINEFROMCHAR = 0x00c9;
inline constexpr UINT EM_GETLIMITTEXT = 0x00d5;

// The position or size that lets the system choose: a top-level window then covers the screen.
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);

// ---- Window classes and windows ----

typedef struct tagWNDCLASSW {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
} WNDCLASSW, *PWNDCLASSW, *LPWNDCLASSW;

// What WM_CREATE's lParam points to.
typedef struct tagCREATESTRUCTW {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTW, *LPCREATESTRUCTW;

// The class "EDIT" is always registered. A second class of a name is refused with
// ERROR_CLASS_ALREADY_EXISTS; names compare without regard to ASCII case.
ATOM RegisterClassW(const WNDCLASSW* lpWndClass);
// WM_CREATE (returning -1 refuses the window), then WM_SIZE with the client size. A window
// without WS_CHILD is top-level: CW_USEDEFAULT places it at (0, 0) with the screen's size.
HWND CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle,
                     int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                     HINSTANCE hInstance, LPVOID lpParam);
// WM_DESTROY to the window, then to its children; the handle is invalid afterwards, and the
// window's timers and queued messages are gone.
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
BOOL IsChild(HWND hWndParent, HWND hWnd);
HWND GetParent(HWND hWnd);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_SHOW = 5;
inline constexpr int SW_SHOWNA = 8;

// True when the window was visible before.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOREDRAW = 0x0008;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_SHOWWINDOW = 0x0040;
inline constexpr UINT SWP_HIDEWINDOW = 0x0080;

// Moves and sizes; windows have no z-order here, so hWndInsertAfter is not used. A new size
// sends WM_SIZE and invalidates the window.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
// The client area is the whole window: windows have no frame or caption here.
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
// In screen coordinates.
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);

// Through WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH, so that a control answers for its text.
BOOL SetWindowTextW(HWND hWnd, LPCWSTR lpString);
int GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int GetWindowTextLengthW(HWND hWnd);

inline constexpr int GWLP_WNDPROC = -4;
inline constexpr int GWLP_HINSTANCE = -6;
inline constexpr int GWLP_HWNDPARENT = -8;
inline constexpr int GWLP_ID = -12;
inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;
inline constexpr int GWLP_USERDATA = -21;

// The pointer-sized forms: a procedure or an object pointer is kept whole. Other indexes are
// refused with ERROR_INVALID_INDEX.
LONG_PTR SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG_PTR GetWindowLongPtrW(HWND hWnd, int nIndex);

LRESULT CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The default handling: WM_CLOSE destroys the window, the text messages read and write the
// window's text, WM_PAINT validates, WM_ERASEBKGND reports the background erased when the class
// has a brush.
LRESULT DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

// The window that has the class and title (either may be null to match any) among the visible
// and hidden top-level windows of every live process of the device; null when none has.
HWND FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
// Brings a top-level window to the front, also one of another process of the device.
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();

// ---- Messages and queues ----

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *PMSG, *LPMSG;

inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// Messages come in this order: messages sent from other threads (handled inside the call),
// posted messages in their order, WM_QUIT, WM_PAINT for an invalid window, then WM_TIMER of a
// due timer. A null window takes every message of the thread; a range of 0, 0 every message.
// GetMessageW waits for one and returns 0 for WM_QUIT, -1 for a window that is not valid.
BOOL GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// A null window posts to the calling thread's queue.
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// A window of the calling thread: a direct call. A window of another thread: waits until that
// thread handles it inside GetMessageW or PeekMessageW; messages sent to the waiting thread
// meanwhile are handled. 0 when the window is destroyed before it answered.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Posts WM_CHAR for a WM_KEYDOWN of a key that types a character, as the device's keyboard
// gives it (letters in lower case unless shift is held; Return 13, Backspace 8, Escape 27).
BOOL TranslateMessage(const MSG* lpMsg);
LRESULT DispatchMessageW(const MSG* lpMsg);
void PostQuitMessage(int nExitCode);

// ---- Timers ----

inline constexpr UINT USER_TIMER_MINIMUM = 0x0000000a;

// WM_TIMER every uElapse milliseconds (at least USER_TIMER_MINIMUM) to the window's thread, or
// lpTimerFunc called through DispatchMessageW. The same window and id replaces the timer. Any
// thread may set or kill a window's timer; a thread waiting in GetMessageW wakes when it is due.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// ---- Focus, capture ----

// WM_KILLFOCUS to the old window with the new one in wParam, then WM_SETFOCUS to the new one
// with the old one. Returns the old one.
HWND SetFocus(HWND hWnd);
HWND GetFocus();
// The captured window gets the stylus messages also when the point is outside it.
HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

// ---- Painting ----

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// bErase also asks for WM_ERASEBKGND before the next paint. A null rectangle is the whole client
// area.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// Sends WM_PAINT at once when the window is invalid.
BOOL UpdateWindow(HWND hWnd);

inline constexpr UINT RDW_INVALIDATE = 0x0001;
inline constexpr UINT RDW_INTERNALPAINT = 0x0002;
inline constexpr UINT RDW_ERASE = 0x0004;
inline constexpr UINT RDW_VALIDATE = 0x0008;
inline constexpr UINT RDW_NOERASE = 0x0020;
inline constexpr UINT RDW_NOCHILDREN = 0x0040;
inline constexpr UINT RDW_ALLCHILDREN = 0x0080;
inline constexpr UINT RDW_UPDATENOW = 0x0100;
inline constexpr UINT RDW_ERASENOW = 0x0200;

// A null window is the device's desktop: every top-level window of the process and its
// children, the rectangle in screen coordinates.
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

// The device context of the window's client area, over the frame buffer of its top-level
// window. BeginPaint sends WM_ERASEBKGND when an erase was asked for and validates the window.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
HDC GetDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);

// ---- The screen ----

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CYCAPTION = 4;

// The screen's width and height and a caption bar's height, from the device's display settings.
int GetSystemMetrics(int nIndex);

// ---- Resources and message boxes ----

inline LPSTR MAKEINTRESOURCEA(WORD id) {
    return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(id));
}
inline LPWSTR MAKEINTRESOURCEW(WORD id) {
    return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id));
}

// The string of that id from the program's string table. With a buffer size of 0 the buffer
// receives a pointer to the read-only string itself. The length without the terminator; 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND when the table has no such string.
int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax);
// A handle that names the icon; icons are not drawn.
HICON LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);

// The system's cursors by number; LoadCursorW(nullptr, IDC_WAIT) is the busy cursor.
inline const LPCWSTR IDC_ARROW = MAKEINTRESOURCEW(32512);
inline const LPCWSTR IDC_WAIT = MAKEINTRESOURCEW(32514);
// A handle that names the system cursor (only nullptr as instance); null for an unknown one.
HCURSOR LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Makes cursor the shown one (null hides it) and answers the one shown before (null at first).
// Each change appends "cursor: wait", "cursor: arrow" or "cursor: none" to the device's log.
HCURSOR SetCursor(HCURSOR hCursor);

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// No window is shown: the caption and text go to standard error and the device's log, and the
// answer is IDOK at once.
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// ---- System parameters ----

// The maker's information text, answered from the device folder's "system.txt"; the query
// fails with ERROR_FILE_NOT_FOUND when the device has none. uiParam is the buffer's size in
// bytes.
inline constexpr UINT SPI_GETOEMINFO = 258;
BOOL SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

// ---- Menus ----
// Pop-up menus of text items, each with its command id and state. An item is named by its
// command id, or by its position with MF_BYPOSITION.

inline constexpr UINT MF_BYCOMMAND = 0x00000000;
inline constexpr UINT MF_BYPOSITION = 0x00000400;
inline constexpr UINT MF_STRING = 0x00000000;
inline constexpr UINT MF_ENABLED = 0x00000000;
inline constexpr UINT MF_GRAYED = 0x00000001;
inline constexpr UINT MF_DISABLED = 0x00000002;
inline constexpr UINT MF_BITMAP = 0x00000004;
inline constexpr UINT MF_POPUP = 0x00000010;
inline constexpr UINT MF_OWNERDRAW = 0x00000100;
inline constexpr UINT MF_SEPARATOR = 0x00000800;

HMENU CreatePopupMenu();
// FALSE with ERROR_INVALID_MENU_HANDLE for a handle that names no menu.
BOOL DestroyMenu(HMENU hMenu);
// Inserts a text item (or a separator) before the item that uPosition names; a position past
// the end, or -1, appends. Pop-up, bitmap and owner-drawn items give ERROR_NOT_SUPPORTED.
BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
// Sets MF_GRAYED and MF_DISABLED of the item as uEnable says; the item's state of the two before,
// or -1 when there is no such item.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// -1 for a handle that names no menu.
int GetMenuItemCount(HMENU hMenu);
// The item's text into lpString (what fits of cchMax units, terminated); the units copied, or
// the text's length without a buffer; 0 when there is no such item.
int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags);
// The item's MF_GRAYED, MF_DISABLED and MF_SEPARATOR flags; -1 when there is no such item.
UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags);
// The command id of the item at position nPos; -1 when there is no such item.
UINT GetMenuItemID(HMENU hMenu, int nPos);

// ---- Clipboard formats ----

// The number of the format of that name (compared without regard to ASCII case), the same for
// every module of the process, from 0xC000 up; 0 for an empty name.
UINT RegisterClipboardFormatW(LPCWSTR lpszFormat);
