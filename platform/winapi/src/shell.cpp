// Shell family of the stand-in Windows API: the full-screen call and the extra controls, the
// soft input panel over "sip.txt" of the device folder, and ShellExecuteEx, which starts
// nothing and writes what it was asked to the device's log.

#include <aygshell.h>
#include <shellapi.h>
#include <sipapi.h>
#include <windows.h>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DeviceState.h"
#include "platform/winapi/src/WideText.h"

#include <mutex>
#include <string>

namespace kelvor {
namespace {

// One process at a time reads and writes the shell's files.
std::mutex& stateMutex() {
    static std::mutex* const mutex = new std::mutex();
    return *mutex;
}

// Where the panel sits before anything moved it: its 80 rows above the 26-row menu bar.
constexpr LONG kPanelRows = 80;
constexpr LONG kMenuBarRows = 26;

struct Panel {
    DWORD flags = SIPF_OFF;
    RECT rect{};
};

Panel readPanel() {
    const DisplaySettings display = DeviceFolder::display();
    Panel panel;
    panel.rect = {0, display.height - kMenuBarRows - kPanelRows, display.width,
                  display.height - kMenuBarRows};
    const DeviceState::Values values = DeviceState::read("sip.txt");
    if (const auto flags = values.find("flags");
        flags != values.end() && flags->second.size() == 1) {
        panel.flags = static_cast<DWORD>(flags->second[0]);
    }
    if (const auto rect = values.find("rect"); rect != values.end() && rect->second.size() == 4) {
        panel.rect = {static_cast<LONG>(rect->second[0]), static_cast<LONG>(rect->second[1]),
                      static_cast<LONG>(rect->second[2]), static_cast<LONG>(rect->second[3])};
    }
    return panel;
}

bool writePanel(const Panel& panel) {
    return DeviceState::write(
        "sip.txt",
        {{"flags", {static_cast<long>(panel.flags)}},
         {"rect", {panel.rect.left, panel.rect.top, panel.rect.right, panel.rect.bottom}}});
}

std::string textOf(LPCWSTR text) { return text == nullptr ? std::string() : utf8Of(text); }

}  // namespace
}  // namespace kelvor

BOOL SHFullScreen(HWND hwndRequester, DWORD dwState) {
    if (!IsWindow(hwndRequester)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    struct Pair {
        DWORD show;
        DWORD hide;
        const char* name;
    };
    const Pair pairs[] = {{SHFS_SHOWTASKBAR, SHFS_HIDETASKBAR, "taskbar"},
                          {SHFS_SHOWSIPBUTTON, SHFS_HIDESIPBUTTON, "sipbutton"},
                          {SHFS_SHOWSTARTICON, SHFS_HIDESTARTICON, "starticon"}};
    std::lock_guard<std::mutex> lock(kelvor::stateMutex());
    kelvor::DeviceState::Values values = kelvor::DeviceState::read("shell.txt");
    for (const Pair& pair : pairs) {
        if ((dwState & pair.show) != 0) {
            values[pair.name] = {1};
        } else if ((dwState & pair.hide) != 0) {
            values[pair.name] = {0};
        }
    }
    return kelvor::DeviceState::write("shell.txt", values) ? TRUE : FALSE;
}

BOOL SHInitExtraControls() { return TRUE; }

BOOL SipGetInfo(SIPINFO* pSipInfo) {
    if (pSipInfo == nullptr || pSipInfo->cbSize != sizeof(SIPINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(kelvor::stateMutex());
    const kelvor::Panel panel = kelvor::readPanel();
    const kelvor::DisplaySettings display = kelvor::DeviceFolder::display();
    pSipInfo->fdwFlags = panel.flags;
    pSipInfo->rcSipRect = panel.rect;
    pSipInfo->rcVisibleDesktop = {0, 0, display.width,
                                  (panel.flags & SIPF_ON) != 0 ? panel.rect.top : display.height};
    pSipInfo->dwImDataSize = 0;
    pSipInfo->pvImData = nullptr;
    return TRUE;
}

BOOL SipSetInfo(SIPINFO* pSipInfo) {
    if (pSipInfo == nullptr || pSipInfo->cbSize != sizeof(SIPINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(kelvor::stateMutex());
    kelvor::Panel panel;
    panel.flags = pSipInfo->fdwFlags;
    panel.rect = pSipInfo->rcSipRect;
    return kelvor::writePanel(panel) ? TRUE : FALSE;
}

BOOL SipShowIM(DWORD dwFlag) {
    if (dwFlag != SIPF_ON && dwFlag != SIPF_OFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(kelvor::stateMutex());
    kelvor::Panel panel = kelvor::readPanel();
    panel.flags = dwFlag == SIPF_ON ? (panel.flags | SIPF_ON) : (panel.flags & ~SIPF_ON);
    return kelvor::writePanel(panel) ? TRUE : FALSE;
}

BOOL ShellExecuteEx(SHELLEXECUTEINFOW* pExecInfo) {
    if (pExecInfo == nullptr || pExecInfo->cbSize != sizeof(SHELLEXECUTEINFOW) ||
        pExecInfo->lpFile == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    kelvor::DeviceFolder::appendLog("shell execute: " + kelvor::textOf(pExecInfo->lpVerb) + " " +
                                    kelvor::textOf(pExecInfo->lpFile));
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
    pExecInfo->hProcess = nullptr;
    return TRUE;
}
