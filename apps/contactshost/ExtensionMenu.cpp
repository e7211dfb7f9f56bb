/*
 * Builds a popup menu from the extensions named in the registry and routes a chosen item back to
 * the one that added it. build() reads the class ids and passes each to add(), which creates the
 * object, gives it the site and lets it append items within its own range of command ids. That
 * range, kept beside the interface pointer, is what invoke() later searches. The popup itself
 * holds the items: items() and find() read them back from it on each call.
 */
#include "apps/contactshost/ExtensionMenu.h"

#include <ocidl.h>

namespace kelvor {
namespace {

constexpr char16_t kMenusKey[] = u"SOFTWARE\\Microsoft\\Shell\\Extensions\\ContextMenus\\Contacts\\";
// The longest key name a registry holds, with its NUL.
constexpr DWORD kNameUnits = 256;

}  // namespace

// Each entry owns one reference, taken in add(). COM must still be running on the thread when this
// runs.
ExtensionMenu::~ExtensionMenu() {
    for (const Extension& extension : extensions_) {
        extension.menu->Release();
    }
    if (menu_ != nullptr) {
        (void)DestroyMenu(menu_);
    }
}

bool ExtensionMenu::build(Kind kind, IUnknown* site) {
    menu_ = CreatePopupMenu();
    if (menu_ == nullptr) {
        return false;
    }
    // One failing extension does not stop the loop, so the others still reach the menu.
    for (const std::u16string& classId : registeredClasses(kind)) {
        const HRESULT added = add(classId, site);
        if (FAILED(added)) {
            failures_.push_back({classId, added});
        }
    }
    return true;
}

std::vector<std::u16string> ExtensionMenu::registeredClasses(Kind kind) {
    const std::u16string path =
        std::u16string(kMenusKey) + (kind == Kind::kContext ? u"Main_ContextMenu" : u"Main_Menu");
    std::vector<std::u16string> classes;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return classes;  // no extension was ever registered
    }
    for (DWORD index = 0;; ++index) {
        WCHAR name[kNameUnits] = {};
        // The call overwrites units with the name's length without its NUL, so it has to be set to
        // the full buffer size again in every round.
        DWORD units = kNameUnits;
        const LONG read =
            RegEnumKeyExW(key, index, name, &units, nullptr, nullptr, nullptr, nullptr);
        if (read == ERROR_MORE_DATA) {
            continue;  // no class id is that long
        }
        if (read != ERROR_SUCCESS) {
            break;
        }
        classes.emplace_back(name, units);
    }
    (void)RegCloseKey(key);
    return classes;
}

HRESULT ExtensionMenu::add(const std::u16string& classId, IUnknown* site) {
    CLSID clsid = {};
    const HRESULT parsed = CLSIDFromString(classId.c_str(), &clsid);
    if (FAILED(parsed)) {
        return parsed;
    }
    void* pointer = nullptr;
    const HRESULT made =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IContextMenu, &pointer);
    if (FAILED(made)) {
        return made;
    }
    auto* menu = static_cast<IContextMenu*>(pointer);
    // An extension that cannot be told its site still adds its items, as the phone's shell
    // lets it.
    void* withSite = nullptr;
    if (SUCCEEDED(menu->QueryInterface(IID_IObjectWithSite, &withSite))) {
        (void)static_cast<IObjectWithSite*>(withSite)->SetSite(site);
        static_cast<IObjectWithSite*>(withSite)->Release();
    }
    // With two extensions already kept, the third gets 100 + 2 * 100 = 300 as its first id and 399
    // as its last.
    const UINT first = kFirstCommand + static_cast<UINT>(extensions_.size()) * kCommandsPerExtension;
    // The current item count serves as the insert position, which puts the new items below those
    // already there.
    const int count = GetMenuItemCount(menu_);
    const HRESULT queried = menu->QueryContextMenu(menu_, static_cast<UINT>(count), first,
                                                   first + kCommandsPerExtension - 1, CMF_NORMAL);
    // A successful QueryContextMenu may carry a number in its code, so success is not just S_OK.
    if (FAILED(queried)) {
        menu->Release();
        return queried;
    }
    // The reference from CoCreateInstance passes to the list, and the destructor gives it back.
    extensions_.push_back({menu, first});
    return S_OK;
}

std::vector<ExtensionMenu::Item> ExtensionMenu::items() const {
    std::vector<Item> items;
    const int count = menu_ == nullptr ? 0 : GetMenuItemCount(menu_);
    for (int position = 0; position < count; ++position) {
        const auto at = static_cast<UINT>(position);
        Item item;
        const int length = GetMenuStringW(menu_, at, nullptr, 0, MF_BYPOSITION);
        // The extra unit is room for the NUL: a text of 3 units is read into 4, then cut back to
        // the 3 copied.
        item.text.resize(static_cast<size_t>(length) + 1);
        item.text.resize(static_cast<size_t>(
            GetMenuStringW(menu_, at, item.text.data(), length + 1, MF_BYPOSITION)));
        item.id = GetMenuItemID(menu_, position);
        item.greyed = (GetMenuState(menu_, at, MF_BYPOSITION) & MF_GRAYED) != 0;
        items.push_back(std::move(item));
    }
    return items;
}

bool ExtensionMenu::find(const std::u16string& text, Item& found) const {
    for (const Item& item : items()) {
        if (item.text == text) {
            found = item;
            return true;
        }
    }
    return false;
}

HRESULT ExtensionMenu::invoke(const Item& item) const {
    for (const Extension& extension : extensions_) {
        // Id 250 falls in the block 200 to 299, that of the second extension. An item that opens a
        // submenu has the id 0xFFFFFFFF, which lies in no block and ends in E_INVALIDARG.
        if (item.id < extension.firstCommand ||
            item.id >= extension.firstCommand + kCommandsPerExtension) {
            continue;
        }
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = sizeof info;
        // This device's verbs are UTF-16 texts in the narrow field (see shlobj.h).
        info.lpVerb = reinterpret_cast<LPCSTR>(item.text.c_str());
        info.nShow = SW_SHOWNORMAL;
        return extension.menu->InvokeCommand(&info);
    }
    return E_INVALIDARG;
}

}  // namespace kelvor
