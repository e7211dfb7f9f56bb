// Shell family of the stand-in Windows API: the full-screen call and the extra controls, the
// soft input panel over "sip.txt" of the device folder, the special folders, and
// ShellExecuteEx, which writes what it was asked to the device's log and starts only the
// program itself (the program root's "kelvornav", in the same device folder).

#include <aygshell.h>
#include <shellapi.h>
#include <shlobj.h>
#include <sipapi.h>
#include <windows.h>

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/DeviceState.h"
#include "platform/winapi/src/HandleTable.h"
#include "platform/winapi/src/KernelObject.h"
#include "platform/winapi/src/ProgramPaths.h"
#include "foundation/Utf8.h"

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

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

bool isOwnProgram(LPCWSTR file) {
    const std::u16string& own = ProgramPaths::moduleFileName();
    size_t i = 0;
    for (; file[i] != 0; ++i) {
        const auto fold = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        };
        if (i >= own.size() || fold(file[i]) != fold(own[i])) {
            return false;
        }
    }
    return i == own.size();
}

// Starts the program root's executable in its own session, with this process's environment
// and the same device folder and root named; its end is reaped by a thread of its own, which
// signals exited. errno's value when it cannot start. Its output goes to the device folder's
// "program.out", not to the starter's: whoever waits for the starter's output to end (a script
// that reads a command's answer) does not wait for the program too.
int startProgramProcess(const std::shared_ptr<Waitable>& exited) {
    std::string device = DeviceFolder::path();
    char resolved[PATH_MAX];
    if (::realpath(device.c_str(), resolved) != nullptr) {
        device = resolved;
    }
    std::vector<std::string> variables{"KELVOR_DEVICE=" + device,
                                       "KELVOR_ROOT=" + ProgramPaths::root()};
    for (char** each = environ; *each != nullptr; ++each) {
        const std::string variable = *each;
        if (variable.rfind("KELVOR_DEVICE=", 0) != 0 && variable.rfind("KELVOR_ROOT=", 0) != 0) {
            variables.push_back(variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string program = ProgramPaths::root() + "/kelvornav";
    char* argv[] = {program.data(), nullptr};
    const std::string output = device + "/program.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        return failed;
    }
    std::thread([pid, exited] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        exited->set();
    }).detach();
    return 0;
}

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
    pExecInfo->hProcess = nullptr;
    if (kelvor::isOwnProgram(pExecInfo->lpFile)) {
        auto exited = std::make_shared<kelvor::Waitable>(true, false);
        const int failed = kelvor::startProgramProcess(exited);
        if (failed != 0) {
            // SE_ERR_FNF or SE_ERR_ACCESSDENIED, as the shell answers a file it cannot run.
            const bool missing = failed == ENOENT || failed == ENOTDIR;
            pExecInfo->hInstApp =
                reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(missing ? 2 : 5));
            SetLastError(missing ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if ((pExecInfo->fMask & SEE_MASK_NOCLOSEPROCESS) != 0) {
            pExecInfo->hProcess = kelvor::HandleTable::instance().add(exited);
        }
    }
    pExecInfo->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
    return TRUE;
}

BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPWSTR lpszPath, int nFolder, BOOL fCreate) {
    (void)hwndOwner;
    (void)fCreate;
    if (lpszPath == nullptr || nFolder != CSIDL_PROGRAM_FILES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const char16_t folder[] = u"\\Program Files";
    std::copy(std::begin(folder), std::end(folder), lpszPath);
    return TRUE;
}
