// The input method family: a window's input context is its own handle in disguise, so that
// the open state and the mode are recorded per window without a table of contexts.
#include <imm.h>

#include "platform/winapi/src/InputMethodState.h"
#include "platform/winapi/src/WindowManager.h"

#include <map>
#include <mutex>

namespace kelvor {
namespace {

// Keeps the open state and the mode of each window in one map behind one mutex and answers the Imm
// calls from it. ImmGetContext hands out the window's own handle cast to a context; the other
// calls cast it back with windowOf and reach the map through InputMethodState. A window gains its
// entry at the first setOpen or setMode, and no function here takes an entry out.
struct States {
    std::mutex mutex;
    std::map<HWND, InputMethodState::Entry> entries;
};

// Made at first use and never destroyed, so a thread still running while the process exits finds
// the mutex and the map intact.
States& states() {
    static States* const all = new States();
    return *all;
}

HWND windowOf(HIMC context) { return reinterpret_cast<HWND>(context); }

}  // namespace

void InputMethodState::setOpen(HWND window, bool open) {
    States& all = states();
    std::lock_guard<std::mutex> lock(all.mutex);
    // operator[] makes the entry of a new window, whose mode then keeps its default until setMode
    // runs.
    all.entries[window].open = open;
}

void InputMethodState::setMode(HWND window, DWORD mode) {
    States& all = states();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.entries[window].mode = mode;
}

bool InputMethodState::of(HWND window, Entry& entry) {
    States& all = states();
    std::lock_guard<std::mutex> lock(all.mutex);
    const auto found = all.entries.find(window);
    if (found == all.entries.end()) {
        // entry stays untouched here, so a caller must test the result first, as ImmGetOpenStatus
        // does.
        return false;
    }
    entry = found->second;
    return true;
}

}  // namespace kelvor

using kelvor::InputMethodState;

HIMC ImmGetContext(HWND hWnd) {
    if (hWnd == nullptr || !kelvor::WindowManager::instance().exists(hWnd)) {
        return nullptr;
    }
    return reinterpret_cast<HIMC>(hWnd);
}

BOOL ImmSetOpenStatus(HIMC hIMC, BOOL fOpen) {
    if (hIMC == nullptr) {
        return FALSE;
    }
    InputMethodState::setOpen(kelvor::windowOf(hIMC), fOpen != FALSE);
    return TRUE;
}

BOOL ImmGetOpenStatus(HIMC hIMC) {
    InputMethodState::Entry entry;
    return hIMC != nullptr && InputMethodState::of(kelvor::windowOf(hIMC), entry) && entry.open
               ? TRUE
               : FALSE;
}

LRESULT ImmEscapeW(HKL hKL, HIMC hIMC, UINT uEscape, LPVOID lpData) {
    (void)hKL;
    if (hIMC == nullptr || uEscape != IME_ESC_SET_MODE) {
        return 0;
    }
    // The mode is the pointer's own value, not something it points to: an lpData of 3 sets mode 3.
    InputMethodState::setMode(kelvor::windowOf(hIMC),
                              static_cast<DWORD>(reinterpret_cast<uintptr_t>(lpData)));
    return 1;
}

BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC) {
    (void)hWnd;
    return hIMC != nullptr ? TRUE : FALSE;
}
