/*
 * Holds what the extension objects of the loaded module share, and writes or deletes the module's
 * registration. attach comes first: it stores the handle from which registerServer gets the file
 * path, picks the menu texts by the user's language and opens the sender. Each of the two classes
 * gets a class key, an InprocServer32 key with the path and a key under the Contacts menus, six in
 * all; unregisterServer builds the same six paths again.
 */
#include "contacts_ext/ContactsMenuModule.h"

#include "contacts_ext/ContactsMenuClassIds.h"

#include <string>

namespace kelvor {
namespace {

// These two have to spell the same ids as kContactsSoftkeyMenuClass and kContactsContextMenuClass.
// DllGetClassObject accepts only those, so a changed digit would register a class that cannot be
// made.
constexpr char16_t kSoftkeyClass[] = u"{E23947DB-D1DF-40C4-8E33-E41BD13C8621}";
constexpr char16_t kContextClass[] = u"{883D0675-0F20-4DED-A781-EB961DD2F9DA}";
constexpr char16_t kSoftkeyName[] = u"Contacts Softkey Menu Extension";
constexpr char16_t kContextName[] = u"Contacts Context Menu Extension";
constexpr char16_t kMenus[] = u"SOFTWARE\\Microsoft\\Shell\\Extensions\\ContextMenus\\Contacts\\";

// Creates the key with full access and sets its default value to the text (with its NUL).
bool writeKey(HKEY root, const std::u16string& path, const std::u16string& text) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS) {
        return false;
    }
    // The size is in bytes and counts the NUL: a name of 31 units is stored as 32 * 2 = 64 bytes.
    const LONG set = RegSetValueExW(key, nullptr, 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
    RegCloseKey(key);
    return set == ERROR_SUCCESS;
}

}  // namespace

ContactsMenuModule& ContactsMenuModule::instance() {
    // Lives as long as the loaded module and goes with it; its channel is closed at the detach.
    static ContactsMenuModule module;
    return module;
}

void ContactsMenuModule::attach(HINSTANCE module) {
    module_ = module;
    texts_ = ContactsMenuTexts::forLanguage(GetUserDefaultLangID());
    // Without the channel no request is sent; the menu still shows.
    (void)sender_.open();
}

void ContactsMenuModule::detach() { sender_.close(); }

HRESULT ContactsMenuModule::registerServer() const {
    WCHAR path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameW(module_, path, MAX_PATH + 1);
    // A path too long for the buffer is cut and reported as the full buffer size, MAX_PATH + 1, so
    // the second test keeps a cut path out of the registry.
    if (length == 0 || length > MAX_PATH) {
        return E_FAIL;
    }
    const std::u16string softkeyClass = std::u16string(u"CLSID\\") + kSoftkeyClass;
    const std::u16string contextClass = std::u16string(u"CLSID\\") + kContextClass;
    const bool written =
        writeKey(HKEY_CLASSES_ROOT, softkeyClass, kSoftkeyName) &&
        writeKey(HKEY_CLASSES_ROOT, softkeyClass + u"\\InprocServer32", path) &&
        writeKey(HKEY_LOCAL_MACHINE, std::u16string(kMenus) + u"Main_Menu\\" + kSoftkeyClass,
                 kSoftkeyName) &&
        writeKey(HKEY_CLASSES_ROOT, contextClass, kContextName) &&
        writeKey(HKEY_CLASSES_ROOT, contextClass + u"\\InprocServer32", path) &&
        writeKey(HKEY_LOCAL_MACHINE,
                 std::u16string(kMenus) + u"Main_ContextMenu\\" + kContextClass, kContextName);
    if (!written) {
        (void)unregisterServer();  // leaves nothing of a half registration
        return E_FAIL;
    }
    return S_OK;
}

HRESULT ContactsMenuModule::unregisterServer() const {
    // Each InprocServer32 key goes before its class key, so the deletion does not rely on
    // RegDeleteKeyW taking subkeys along. The earlier results are ignored so that one absent key
    // does not stop the others from being deleted, as after a half registration.
    const std::u16string softkeyClass = std::u16string(u"CLSID\\") + kSoftkeyClass;
    const std::u16string contextClass = std::u16string(u"CLSID\\") + kContextClass;
    (void)RegDeleteKeyW(HKEY_CLASSES_ROOT, (softkeyClass + u"\\InprocServer32").c_str());
    (void)RegDeleteKeyW(HKEY_CLASSES_ROOT, softkeyClass.c_str());
    (void)RegDeleteKeyW(HKEY_CLASSES_ROOT, (contextClass + u"\\InprocServer32").c_str());
    (void)RegDeleteKeyW(HKEY_CLASSES_ROOT, contextClass.c_str());
    (void)RegDeleteKeyW(HKEY_LOCAL_MACHINE,
                        (std::u16string(kMenus) + u"Main_Menu\\" + kSoftkeyClass).c_str());
    const LONG last = RegDeleteKeyW(
        HKEY_LOCAL_MACHINE, (std::u16string(kMenus) + u"Main_ContextMenu\\" + kContextClass).c_str());
    return last == ERROR_SUCCESS ? S_OK : E_FAIL;
}

}  // namespace kelvor
