// Menu family of the stand-in Windows API: pop-up menus of text items, each with its command id
// and state, which a program builds and another module (an in-process menu extension) fills.

#include <windows.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Keeps pop-up menus as ordered lists of items in one process-wide table, where a numeric handle
// stands for each menu. The exported functions take the table's mutex, look the handle up and then
// work on the list while still holding the lock, so calls from several threads don't interleave.
// Those that name an item share one lookup, by position or by command id, chosen by the caller's
// flags. Nothing is drawn or tracked here; the calls only store, change and report items.
struct MenuItem {
    UINT id = 0;
    std::u16string text;
    UINT state = 0;  // MF_GRAYED, MF_DISABLED, MF_SEPARATOR
};

// The mutex is public because the exported functions hold it across both the lookup and their use
// of the result. A pointer from findLocked is good only under that lock, since another thread
// could erase the menu once it is released.
class Menus {
public:
    static Menus& instance() {
        static Menus* const menus = new Menus();  // never destroyed
        return *menus;
    }

    HMENU create() {
        std::lock_guard<std::mutex> lock(mutex);
        const uintptr_t value = next_;
        next_ += 4;
        // Indexing the map is what creates the empty item list, and without it the handle would
        // name nothing. The first menu gets 0x10000, the second 0x10004.
        menus[value];
        return reinterpret_cast<HMENU>(value);
    }
    // Null for a handle that names no menu; the caller holds the mutex.
    std::vector<MenuItem>* findLocked(HMENU menu) {
        const auto found = menus.find(reinterpret_cast<uintptr_t>(menu));
        return found == menus.end() ? nullptr : &found->second;
    }

    std::mutex mutex;
    std::map<uintptr_t, std::vector<MenuItem>> menus;

private:
    // Values are never reused, so a destroyed menu's handle names nothing.
    uintptr_t next_ = 0x10000;
};

// The index of the item that item names (a position with MF_BYPOSITION, else a command id);
// -1 when there is none.
int32_t indexOf(const std::vector<MenuItem>& items, UINT item, UINT flags) {
    if ((flags & MF_BYPOSITION) != 0) {
        return item < items.size() ? static_cast<int32_t>(item) : -1;
    }
    // Separators are passed over because their stored id is whatever the inserter gave, so a
    // search for id 0 can't stop at a separator added with 0. They still count as positions. With
    // duplicate ids the first item wins.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].id == item && (items[i].state & MF_SEPARATOR) == 0) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

}  // namespace
}  // namespace kelvor

using kelvor::Menus;

HMENU CreatePopupMenu() { return Menus::instance().create(); }

BOOL DestroyMenu(HMENU hMenu) {
    Menus& menus = Menus::instance();
    std::lock_guard<std::mutex> lock(menus.mutex);
    if (menus.menus.erase(reinterpret_cast<uintptr_t>(hMenu)) != 1) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    return TRUE;
}

BOOL InsertMenuW(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem,
                 LPCWSTR lpNewItem) {
    // Items carry text only, so submenus, bitmaps and owner-drawn items are refused before the
    // menu is looked up.
    if ((uFlags & (MF_POPUP | MF_BITMAP | MF_OWNERDRAW)) != 0) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    Menus& menus = Menus::instance();
    std::lock_guard<std::mutex> lock(menus.mutex);
    std::vector<kelvor::MenuItem>* items = menus.findLocked(hMenu);
    if (items == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    // The item is completed before the list is touched, so a failure on the way leaves the menu as
    // it was. A separator needs no text and ignores any that is passed.
    kelvor::MenuItem item;
    item.id = static_cast<UINT>(uIDNewItem);
    item.state = uFlags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR);
    if ((uFlags & MF_SEPARATOR) == 0) {
        if (lpNewItem == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        item.text = lpNewItem;
    }
    // A position past the end (or -1) appends; a command id that names no item too.
    const int32_t at = kelvor::indexOf(*items, uPosition, uFlags);
    // An unknown command id is refused unless it is -1, which appends. By position nothing is
    // refused: in a menu of three items, position 1 puts the new item second and moves the old
    // second to third, while position 7 appends.
    if (at < 0 && (uFlags & MF_BYPOSITION) == 0 && uPosition != static_cast<UINT>(-1)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    items->insert(at < 0 ? items->end() : items->begin() + at, std::move(item));
    return TRUE;
}

// uEnable does two jobs: its MF_BYPOSITION bit steers the lookup and its MF_GRAYED and MF_DISABLED
// bits become the new state. With neither state bit set the item is enabled. The result is the
// earlier pair of bits, so 0 means it was enabled, and -1 means no such menu or item.
BOOL EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
    Menus& menus = Menus::instance();
    std::lock_guard<std::mutex> lock(menus.mutex);
    std::vector<kelvor::MenuItem>* items = menus.findLocked(hMenu);
    const int32_t at = items == nullptr ? -1 : kelvor::indexOf(*items, uIDEnableItem, uEnable);
    if (at < 0) {
        return -1;
    }
    kelvor::MenuItem& item = (*items)[static_cast<size_t>(at)];
    const UINT before = item.state & (MF_GRAYED | MF_DISABLED);
    item.state = (item.state & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(before);
}

int GetMenuItemCount(HMENU hMenu) {
    Menus& menus = Menus::instance();
    std::lock_guard<std::mutex> lock(menus.mutex);
    const std::vector<kelvor::MenuItem>* items = menus.findLocked(hMenu);
    if (items == nullptr) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(items->size());
}

int GetMenuStringW(HMENU hMenu, UINT uIDItem, LPWSTR lpString, int cchMax, UINT flags) {
    Menus& menus = Menus::instance();
    std::lock_guard<std::mutex> lock(menus.mutex);
    std::vector<kelvor::MenuItem>* items = menus.findLocked(hMenu);
    const int32_t at = items == nullptr ? -1 : kelvor::indexOf(*items, uIDItem, flags);
    if (at < 0) {
        return 0;
    }
    const std::u16string& text = (*items)[static_cast<size_t>(at)].text;
    if (lpString == nullptr || cchMax <= 0) {
        return static_cast<int>(text.size());
    }
    // What fits, terminated.
    const size_t copied = std::min(text.size(), static_cast<size_t>(cchMax) - 1);
    text.copy(lpString, copied);
    lpString[copied] = 0;
    return static_cast<int>(copied);
}

UINT GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
    Menus& menus = Menus::instance();
    std::lock_guard<std::mutex> lock(menus.mutex);
    std::vector<kelvor::MenuItem>* items = menus.findLocked(hMenu);
    const int32_t at = items == nullptr ? -1 : kelvor::indexOf(*items, uId, uFlags);
    if (at < 0) {
        return static_cast<UINT>(-1);
    }
    return (*items)[static_cast<size_t>(at)].state;
}

UINT GetMenuItemID(HMENU hMenu, int nPos) {
    Menus& menus = Menus::instance();
    std::lock_guard<std::mutex> lock(menus.mutex);
    std::vector<kelvor::MenuItem>* items = menus.findLocked(hMenu);
    if (items == nullptr || nPos < 0 || static_cast<size_t>(nPos) >= items->size()) {
        return static_cast<UINT>(-1);
    }
    return (*items)[static_cast<size_t>(nPos)].id;
}
