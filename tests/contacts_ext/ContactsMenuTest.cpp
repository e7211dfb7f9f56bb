// The Contacts extension as the Contacts application loads it: an in-process server found
// through the device registry, given a site whose data object names the chosen contact, which
// the Pocket Outlook application of the device folder's store describes.
#include <objbase.h>
#include <objidl.h>
#include <ocidl.h>
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "contacts_ext/ContactsMenuClassIds.h"
#include "contacts_ext/ItemRefArray.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempDeviceFolder.h"

namespace kelvor {
namespace {

namespace fs = std::filesystem;

// Upper limit for each wait on the reader process, first for its "ready" line and later for its
// end. A wait that succeeds returns before it.
constexpr int kReaderBoundMs = 20000;
// These texts serve twice: as the menu texts expected from the extension and, for work, as the
// verb that selects an address. An edit here therefore changes both.
constexpr char16_t kWork[] = u"Navigate to Work";
constexpr char16_t kHome[] = u"Navigate to Home";
constexpr char16_t kOther[] = u"Navigate to Other";

// A file that cannot be opened reads as an empty string, so a missing log or request file shows up
// as a failed comparison and not as an error here.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds one registry entry as text: a key line for the class's InprocServer32 and its default
// value, the path. The path goes between the quotes as given, without any escaping.
std::string serverEntry(const std::string& clsid, const std::string& path) {
    return "[HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32]\n\"\"=\"" + path + "\"\n";
}

// The Contacts application's site: its data object gives the "ItemRefArray" of one item in a
// block of the given size (a contact's by default).
class ContactSite final : public IDataObject {
public:
    // A blockBytes smaller than ItemRefArray makes GetData hand out a cut block, which is how a
    // test gets a malformed answer.
    ContactSite(uintptr_t oid, SIZE_T blockBytes = sizeof(ItemRefArray))
        : oid_(oid), blockBytes_(blockBytes) {}

    // Only the two interfaces the site has are answered. The out pointer is cleared on refusal, as
    // COM requires, and a granted pointer counts as a reference, so references() can show what the
    // extension still holds.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDataObject)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = static_cast<IDataObject*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }  // lives on the stack

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        // Recorded before the format is checked, so a refused request can be inspected through
        // asked() as well.
        asked_ = *format;
        // Registering the same name again returns the same format number, so the extension and the
        // site agree on it without sharing a constant.
        if (format->cfFormat != RegisterClipboardFormatW(u"ItemRefArray")) {
            return DV_E_FORMATETC;
        }
        // A moveable block is only a handle; GlobalLock gives the address to write to and has to
        // be paired with GlobalUnlock before the block is handed over.
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, blockBytes_);
        auto* bytes = static_cast<BYTE*>(GlobalLock(block));
        const ItemRefArray items = {1, &kContactItemType, oid_};
        // Copies no more than the smaller of the two sizes: a block one byte short gets all but
        // the last byte of the array and is not written past its end.
        std::memcpy(bytes, &items, std::min(blockBytes_, sizeof items));
        (void)GlobalUnlock(block);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        // With no release object given, the block belongs to the receiver, which frees it through
        // ReleaseStgMedium.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    // GetData is the one working way to the contact. An extension that asked through any of the
    // methods below would get E_NOTIMPL and find no address.
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

    ULONG references() const { return references_; }
    const FORMATETC& asked() const { return asked_; }

private:
    uintptr_t oid_;
    SIZE_T blockBytes_;
    // Starts at 1 for the test that owns the object on its stack, so a count of 1 means that the
    // extension holds nothing any more.
    ULONG references_ = 1;
    FORMATETC asked_ = {};
};

// One row of a menu in a form that vectors can compare. itemsOf leaves id at 0, so the expected
// rows use 0 too, and tests check command ids through separate lookups by command.
struct MenuItem {
    std::u16string text;
    UINT id;
    bool greyed;
    bool operator==(const MenuItem& other) const {
        return text == other.text && id == other.id && greyed == other.greyed;
    }
};

// Reads the rows by position, because a position reaches each row whatever its id. A text longer
// than 63 characters would be cut by the buffer.
std::vector<MenuItem> itemsOf(HMENU menu) {
    std::vector<MenuItem> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        WCHAR text[64] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        items.push_back({text, 0, (state & MF_GRAYED) != 0});
    }
    return items;
}

// Sets up a device folder with contacts and a registry, and a temporary root for the program and
// its requests, then enters COM. The tests create the extension through create(), give it a
// contact through setSite and drive it through the IContextMenu calls. They release it before its
// ContactSite leaves scope, since the site is a stack object.
class ContactsMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kelvor-menu-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and pattern holds the real path afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        ::setenv("KELVOR_ROOT", root_.c_str(), 1);
        ::setenv("KELVOR_TEST_READER_OUT", (root_ / "requests.txt").c_str(), 1);
        ::setenv("KELVOR_TEST_READER_DELAY_MS", "0", 1);
        // The two contacts complement each other: 17 has a home address only, 18 has work and
        // other but no home. Each test of greyed items relies on these gaps.
        ASSERT_TRUE(device_.write(
            "contacts.txt",
            "contact 17\nfirst Anna\nhome city Springfield\nhome street Main Street\n"
            "contact 18\nfirst Ben\nwork city Shelbyville\nwork street Elm Road\n"
            "work postal 4711\nother city Ogdenville\n"));
        // Has to be there before the first CoCreateInstance, which finds the path of the module in
        // this registry.
        ASSERT_TRUE(device_.write("registry.txt", registered()));
        // S_OK, and not S_FALSE, means that COM was not yet initialised on this thread, so
        // TearDown has to balance this call after each test.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    void TearDown() override {
        CoUninitialize();
        ::unsetenv("KELVOR_ROOT");
        // Passing an error code keeps remove_all from throwing; a folder that cannot be removed
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    static std::string registered() {
        return serverEntry("{883D0675-0F20-4DED-A781-EB961DD2F9DA}", KELVOR_CONTACTS_MENU) +
               serverEntry("{05058F23-20BE-11D2-8F18-0000F87A4335}", KELVOR_POCKET_OUTLOOK);
    }
    // Writes the language as four hex digits, so 0x0407 gives "language 0x0407". It has to come
    // before create(), because the module picks its texts when it loads.
    void setLanguage(int language) {
        char line[32];
        std::snprintf(line, sizeof line, "language 0x%04x\n", language);
        ASSERT_TRUE(device_.write("system.txt", line));
    }
    // The extension as the Contacts application makes it.
    IContextMenu* create() {
        // Stays null if the creation fails, which is why callers assert on the result. On success
        // the caller owns one reference and has to release it.
        void* menu = nullptr;
        EXPECT_EQ(CoCreateInstance(kContactsContextMenuClass, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IContextMenu, &menu),
                  S_OK);
        return static_cast<IContextMenu*>(menu);
    }
    void setSite(IContextMenu* menu, IUnknown* site) {
        void* withSite = nullptr;
        // The query adds a reference of its own, released below; the menu pointer the caller holds
        // is not affected.
        ASSERT_EQ(menu->QueryInterface(IID_IObjectWithSite, &withSite), S_OK);
        EXPECT_EQ(static_cast<IObjectWithSite*>(withSite)->SetSite(site), S_OK);
        static_cast<IObjectWithSite*>(withSite)->Release();
    }
    HRESULT invoke(IContextMenu* menu, LPCSTR verb) {
        // The other fields stay zero. lpVerb carries either a pointer to a text or a small number,
        // the command offset, in the same field.
        CMINVOKECOMMANDINFO info = {};
        info.cbSize = sizeof info;
        info.lpVerb = verb;
        return menu->InvokeCommand(&info);
    }
    std::string requests() const { return readText(root_ / "requests.txt"); }

    TempDeviceFolder device_;
    fs::path root_;
};

TEST_F(ContactsMenuTest, AContactWithOnlyAHomeCityGreysWorkAndOther) {
    IContextMenu* extension = create();
    ASSERT_NE(extension, nullptr);
    ContactSite site(17);
    setSite(extension, &site);
    // A menu the host made, with an item of its own, filled by the extension.
    const HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 1, u"Edit"));
    // Index 0 puts the three items ahead of the host's "Edit". Work comes last of them although it
    // has the first id, 100, so position and id run in opposite directions.
    ASSERT_EQ(extension->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL), S_OK);
    EXPECT_EQ(itemsOf(menu), (std::vector<MenuItem>{{kOther, 0, true},
                                                    {kHome, 0, false},
                                                    {kWork, 0, true},
                                                    {u"Edit", 0, false}}));
    // With no buffer the call returns the length alone, and "Navigate to Work" has 16 characters.
    EXPECT_EQ(GetMenuStringW(menu, 100, nullptr, 0, MF_BYCOMMAND), 16);  // work's id
    EXPECT_EQ(site.asked().dwAspect, 0u);
    EXPECT_EQ(site.asked().lindex, -1);
    EXPECT_EQ(site.asked().tymed, TYMED_HGLOBAL);

    // Another contact replaces the addresses read before.
    ContactSite other(18);
    // Contact 18 turns the picture round: work and other become usable and home is greyed, so
    // nothing of contact 17 may remain.
    setSite(extension, &other);
    EXPECT_EQ(site.references(), 1u);  // the old site let go
    const HMENU second = CreatePopupMenu();
    ASSERT_EQ(extension->QueryContextMenu(second, 0, 100, 200, CMF_NORMAL), S_OK);
    EXPECT_EQ(itemsOf(second), (std::vector<MenuItem>{{kOther, 0, false},
                                                      {kHome, 0, true},
                                                      {kWork, 0, false}}));
    extension->Release();
    // Releasing the extension has to let go of its last site too, or it would keep a pointer to a
    // stack object.
    EXPECT_EQ(other.references(), 1u);
    DestroyMenu(menu);
    DestroyMenu(second);
    // The device log shows that the session with Pocket Outlook was closed, not just dropped.
    EXPECT_NE(readText(fs::path(device_.path()) / "log.txt").find("pocket outlook: logoff"),
              std::string::npos);
}

// Neither failure is reported: SetSite and QueryContextMenu still return S_OK and the menu still
// gets its three items. The first case cuts the block by one byte, the second names contact 99,
// which contacts.txt does not have.
TEST_F(ContactsMenuTest, WhatCannotBeReadLeavesEveryItemGreyed) {
    struct Case {
        const char* what;
        uintptr_t oid;
        SIZE_T blockBytes;
    };
    const Case cases[] = {
        {"a short ItemRefArray block", 17, sizeof(ItemRefArray) - 1},
        {"an unknown contact", 99, sizeof(ItemRefArray)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IContextMenu* extension = create();
        ASSERT_NE(extension, nullptr);
        ContactSite site(c.oid, c.blockBytes);
        setSite(extension, &site);
        const HMENU menu = CreatePopupMenu();
        ASSERT_EQ(extension->QueryContextMenu(menu, 0, 10, 20, CMF_NORMAL), S_OK);
        for (const MenuItem& item : itemsOf(menu)) {
            EXPECT_TRUE(item.greyed);
        }
        // Needed beside the loop above, which would pass without a single check on an empty menu.
        EXPECT_EQ(GetMenuItemCount(menu), 3);
        extension->Release();
        DestroyMenu(menu);
    }
}

// Runs the same verb twice, first with no program to take the request and then with a reader in
// place, so the result depends on delivery as well as on the verb.
TEST_F(ContactsMenuTest, VerbsSelectTheAddressByItsExactText) {
    IContextMenu* extension = create();
    ASSERT_NE(extension, nullptr);
    ContactSite site(18);
    setSite(extension, &site);
    const HMENU menu = CreatePopupMenu();
    ASSERT_EQ(extension->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL), S_OK);

    // No program to start: the request is not delivered.
    EXPECT_EQ(invoke(extension, reinterpret_cast<LPCSTR>(kWork)), E_FAIL);
    // A missing structure gives E_FAIL too, while a verb that is not recognised gives E_INVALIDARG
    // below.
    EXPECT_EQ(extension->InvokeCommand(nullptr), E_FAIL);

    // The reader stands in for the navigation program under the name "kelvornav" in the folder
    // that KELVOR_ROOT names.
    fs::copy_file(KELVOR_REQUEST_READER, root_ / "kelvornav");
    ChildProcess program({(root_ / "kelvornav").string()}, {}, (root_ / "program.out").string());
    // Waiting for "ready" keeps the first request from being sent before the reader can take it.
    ASSERT_TRUE(program.waitForOutput("ready\n", kReaderBoundMs)) << program.output();
    struct Case {
        const char* what;
        LPCSTR verb;
        HRESULT expected;
    };
    // Only the exact text is accepted. Offset 0 is refused even though the work item has the first
    // id, so a choice by number does not work. The accepted verb comes last, after the three that
    // must send nothing.
    const Case cases[] = {
        {"the work text in lower case", reinterpret_cast<LPCSTR>(u"navigate to work"),
         E_INVALIDARG},
        {"command offset 0", reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0)), E_INVALIDARG},
        {"command offset 7", reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(7)), E_INVALIDARG},
        {"the work text", reinterpret_cast<LPCSTR>(kWork), S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(invoke(extension, c.verb), c.expected);
    }
    // The request file is read only after the reader has ended, so that it is complete.
    ASSERT_TRUE(program.wait(kReaderBoundMs));
    // Only the work text was sent.
    EXPECT_EQ(requests(),
              "VERSION=1.0|ACTION=NAVIGATE|CITY=Shelbyville|STREET=Elm Road|ZIP_CODE=4711|\n");
    extension->Release();
    DestroyMenu(menu);
}

// No site is set, since the texts of the commands do not depend on a contact.
TEST_F(ContactsMenuTest, CommandStringsFitTheCallersBuffer) {
    IContextMenu* extension = create();
    ASSERT_NE(extension, nullptr);
    const HMENU menu = CreatePopupMenu();
    ASSERT_EQ(extension->QueryContextMenu(menu, 0, 100, 200, CMF_NORMAL), S_OK);
    char16_t text[32] = {};
    // The number passed is the full command id, not an offset: the menu was filled from 100, so
    // 101 is home and 102 is other.
    ASSERT_EQ(extension->GetCommandString(101, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(text),
                                          32),
              S_OK);
    EXPECT_EQ(std::u16string(text), kHome);
    // Room for 9 characters means 8 and the closing zero, so the text is cut to "Navigate" and the
    // call still succeeds.
    ASSERT_EQ(extension->GetCommandString(102, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(text),
                                          9),
              S_OK);
    EXPECT_EQ(std::u16string(text), u"Navigate");
    // The three items use 100 to 102, so 103 is the first id past them.
    EXPECT_EQ(extension->GetCommandString(103, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(text),
                                          32),
              E_FAIL);
    EXPECT_EQ(extension->GetCommandString(100, GCS_VERBW, nullptr, nullptr, 32), E_FAIL);
    extension->Release();
    DestroyMenu(menu);
}

// The low ten bits of a language id are its primary language: 0x0c0a gives 0x0a and 0x0413 gives
// 0x13. The first two rows have no texts of their own here and get the English one.
TEST_F(ContactsMenuTest, TextsFollowTheDevicesPrimaryLanguage) {
    struct Case {
        int language;
        std::u16string work;
    };
    const Case cases[] = {
        {0x0407, kWork},
        {0x0c0a, kWork},
        {0x040c, u"Se rendre au travail"},
        {0x0408, u"Πλοήγηση στον τόπο εργασίας"},
        {0x0413, u"Ins Büro navigieren"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        // The texts are chosen when the module is loaded.
        IContextMenu* extension = create();
        ASSERT_NE(extension, nullptr);
        const HMENU menu = CreatePopupMenu();
        ASSERT_EQ(extension->QueryContextMenu(menu, 0, 1, 9, CMF_NORMAL), S_OK);
        WCHAR text[64] = {};
        // The menu was filled from id 1, so command 1 is the work item.
        GetMenuStringW(menu, 1, text, 64, MF_BYCOMMAND);
        EXPECT_EQ(std::u16string(text), c.work);
        extension->Release();
        DestroyMenu(menu);
        // Unloads the module so that the next create() loads it again and reads the new language.
        // It can work only after the extension has been released.
        CoFreeUnusedLibraries();
    }
}

// Returns the default value of a key, or one of two marker texts, so that a test can tell a
// missing key from a key without a value.
std::u16string defaultText(HKEY root, const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return u"<no key>";
    }
    // Zeroed, so the text is terminated whatever the value holds. The size passed below is in
    // bytes, not characters, and a value that does not fit reads as "<no value>".
    char16_t buffer[300] = {};
    DWORD size = sizeof buffer;
    const LONG read =
        RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::u16string(buffer) : u"<no value>";
}

// Looks up an export and gives it the type the caller names; nothing checks that the type fits. A
// missing export gives null, which callers assert on. The step through a plain void function
// pointer avoids a compiler warning about casting between unrelated function types.
template <class Function>
Function exportOf(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

TEST_F(ContactsMenuTest, RegistrationWritesTheFourKeysAndUnregistrationRemovesThem) {
    const std::string machinePath = KELVOR_CONTACTS_MENU;
    // Widens byte by byte, which gives the right path only as long as it is ASCII.
    const std::u16string path(machinePath.begin(), machinePath.end());
    const HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    auto registerServer = exportOf<HRESULT (*)()>(module, "DllRegisterServer");
    auto unregisterServer = exportOf<HRESULT (*)()>(module, "DllUnregisterServer");
    ASSERT_NE(registerServer, nullptr);
    ASSERT_NE(unregisterServer, nullptr);
    const std::u16string softkey = u"CLSID\\{E23947DB-D1DF-40C4-8E33-E41BD13C8621}";
    const std::u16string context = u"CLSID\\{883D0675-0F20-4DED-A781-EB961DD2F9DA}";
    const std::u16string menus = u"SOFTWARE\\Microsoft\\Shell\\Extensions\\ContextMenus\\Contacts\\";
    const std::u16string mainMenu = menus + u"Main_Menu\\{E23947DB-D1DF-40C4-8E33-E41BD13C8621}";
    const std::u16string contextMenu =
        menus + u"Main_ContextMenu\\{883D0675-0F20-4DED-A781-EB961DD2F9DA}";

    // Each of the two classes gets a CLSID key with its server path and an entry under the
    // Contacts menus, both carrying the same description.
    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_EQ(defaultText(HKEY_CLASSES_ROOT, softkey), u"Contacts Softkey Menu Extension");
    EXPECT_EQ(defaultText(HKEY_CLASSES_ROOT, softkey + u"\\InprocServer32"), path);
    EXPECT_EQ(defaultText(HKEY_LOCAL_MACHINE, mainMenu), u"Contacts Softkey Menu Extension");
    EXPECT_EQ(defaultText(HKEY_CLASSES_ROOT, context), u"Contacts Context Menu Extension");
    EXPECT_EQ(defaultText(HKEY_CLASSES_ROOT, context + u"\\InprocServer32"), path);
    EXPECT_EQ(defaultText(HKEY_LOCAL_MACHINE, contextMenu), u"Contacts Context Menu Extension");

    ASSERT_EQ(unregisterServer(), S_OK);
    for (const auto& [root, key] : {std::pair{HKEY_CLASSES_ROOT, softkey},
                                    std::pair{HKEY_CLASSES_ROOT, context},
                                    std::pair{HKEY_LOCAL_MACHINE, mainMenu},
                                    std::pair{HKEY_LOCAL_MACHINE, contextMenu}}) {
        EXPECT_EQ(defaultText(root, key), u"<no key>");
    }
    EXPECT_EQ(unregisterServer(), E_FAIL);  // the last key was gone already

    // A registry that has room for the first key only: the failure midway leaves none.
    const size_t limit = 1024 * 1024;
    const std::string head = "[HKEY_CURRENT_USER\\Filler]\n\"F\"=\"";
    // The 200 left out of the limit is the free room: head, the x characters and the two closing
    // characters add up to exactly limit - 200. Changing head does not shift this, as its size is
    // subtracted.
    const std::string filler = head + std::string(limit - 200 - head.size() - 2, 'x') + "\"\n";
    ASSERT_TRUE(device_.write("registry.txt", filler));
    EXPECT_EQ(registerServer(), E_FAIL);
    EXPECT_EQ(defaultText(HKEY_CLASSES_ROOT, softkey), u"<no key>");
    // The class key is taken back, but its parent CLSID, made on the way, stays, and the filler is
    // unchanged.
    EXPECT_EQ(readText(fs::path(device_.path()) / "registry.txt"),
              "[HKEY_CLASSES_ROOT\\CLSID]\n" + filler);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ContactsMenuTest, TheModuleGoesOnlyWithoutObjectsAndLocks) {
    const std::string machinePath = KELVOR_CONTACTS_MENU;
    const std::u16string path(machinePath.begin(), machinePath.end());
    const HMODULE module = LoadLibraryW(path.c_str());
    ASSERT_NE(module, nullptr);
    auto canUnload = exportOf<HRESULT (*)()>(module, "DllCanUnloadNow");
    auto classObject = exportOf<HRESULT (*)(REFCLSID, REFIID, LPVOID*)>(module, "DllGetClassObject");
    ASSERT_NE(canUnload, nullptr);
    ASSERT_NE(classObject, nullptr);
    void* pointer = nullptr;
    // IID_IUnknown serves here as a class id the module does not have; the out pointer has to be
    // null after the refusal.
    EXPECT_EQ(classObject(IID_IUnknown, IID_IClassFactory, &pointer), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(pointer, nullptr);
    ASSERT_EQ(classObject(kContactsContextMenuClass, IID_IClassFactory, &pointer), S_OK);
    static_cast<IClassFactory*>(pointer)->Release();
    ASSERT_EQ(classObject(kContactsSoftkeyMenuClass, IID_IClassFactory, &pointer), S_OK);
    auto* factory = static_cast<IClassFactory*>(pointer);
    // A factory that is still held does not keep the module loaded; only locks and extension
    // objects do.
    EXPECT_EQ(canUnload(), S_OK);

    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    ASSERT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnload(), S_OK);

    void* object = nullptr;
    // The factory is passed as the outer object just to have a non-null one, which asks for
    // aggregation.
    EXPECT_EQ(factory->CreateInstance(factory, IID_IContextMenu, &object), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IContextMenu, &object), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    void* site = nullptr;
    // The extension takes a data object from its site but is not one itself.
    EXPECT_EQ(static_cast<IContextMenu*>(object)->QueryInterface(IID_IDataObject, &site),
              E_NOINTERFACE);
    static_cast<IContextMenu*>(object)->Release();
    EXPECT_EQ(canUnload(), S_OK);
    // Has to come before FreeLibrary, because the code of Release lies in the module.
    factory->Release();
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
}  // namespace kelvor
