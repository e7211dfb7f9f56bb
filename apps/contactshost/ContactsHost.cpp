/*
 * Turns a command line into calls on an extension library, the contact store or an extension menu,
 * and the outcome into an exit code. Commands that name a contact have its id parsed before
 * anything else happens. Showing a menu and invoking an item each start COM, make a site for the
 * contact and build a fresh menu on it, so nothing is kept from one command to the next. Texts are
 * UTF-16 towards the system and UTF-8 on the command line and in the output.
 */
#include "apps/contactshost/ContactsHost.h"

#include "apps/contactshost/ContactSite.h"
#include "foundation/Utf8.h"
#include "platform/winapi/src/ContactStore.h"

#include <objbase.h>
#include <windows.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

namespace kelvor {
namespace {

// Converts in two passes: the first measures, the second fills a string of exactly that length.
// Empty text and text that cannot be converted both give an empty string, so a caller cannot tell
// them apart.
std::u16string wide(const std::string& text) {
    int32_t length = 0;
    const auto count = static_cast<int32_t>(text.size());
    if (!utf8ToWideLength(text.data(), count, length) || length <= 0) {
        return {};
    }
    std::u16string result(static_cast<size_t>(length), u'\0');
    return utf8ToWide(text.data(), count, result.data(), length) ? result : std::u16string();
}

std::string narrow(const std::u16string& text) {
    int32_t length = 0;
    const auto count = static_cast<int32_t>(text.size());
    if (!wideToUtf8Length(text.data(), count, length) || length <= 0) {
        return {};
    }
    std::string result(static_cast<size_t>(length), '\0');
    return wideToUtf8(text.data(), count, result.data(), length) ? result : std::string();
}

// A contact's object id as the store writes it: decimal, or hex after "0x"; 1 to 0x7fffffff.
bool parseContact(const std::string& text, CEOID& contact) {
    // "0x1F" skips two characters and reads 1F as 31. A bare "0x" is too short to count as hex: it
    // is read as decimal, stops at the x and is refused below.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* first = text.data() + (hex ? 2 : 0);
    const char* last = text.data() + text.size();
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
    // from_chars stops at the first character that is no digit, so "12a" parses as 12 but leaves
    // end short of last. The 64-bit value lets 0x80000000 be read whole and then refused by the
    // range instead of being cut to fit.
    if (error != std::errc() || end != last || value == 0 || value > 0x7fffffff) {
        return false;
    }
    contact = static_cast<CEOID>(value);
    return true;
}

void printResult(HRESULT result) {
    std::printf("%#x\n", static_cast<unsigned>(result));
}

// The address's fields that are set, joined by ", ".
std::string addressLine(const ContactStore::Address& address) {
    std::string line;
    for (const std::u16string* field : {&address.street, &address.city, &address.state,
                                        &address.postalCode, &address.country}) {
        if (!field->empty()) {
            // The separator goes in only once the line has text, so a missing street does not
            // leave a leading comma.
            line += (line.empty() ? "" : ", ") + narrow(*field);
        }
    }
    return line;
}

// COM for the calling thread while it lives.
class ComScope {
public:
    // S_FALSE, for a thread that already has COM, counts as success here and needs its own
    // CoUninitialize. A failed call must not be balanced by one, hence the flag.
    ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComScope() {
        if (initialised_) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool initialised() const { return initialised_; }

private:
    bool initialised_;
};

}  // namespace

// The commands without a contact are matched first, because everything after them reads args[1] as
// a contact id.
int ContactsHost::run(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "register") {
        return registerLibrary(args[1], "DllRegisterServer");
    }
    if (args.size() == 2 && args[0] == "unregister") {
        return registerLibrary(args[1], "DllUnregisterServer");
    }
    if (args.size() == 1 && args[0] == "contacts") {
        return listContacts();
    }
    CEOID contact = 0;
    // The size test comes first: it guards args[1] here and args[0] below.
    if (args.size() < 2 || !parseContact(args[1], contact)) {
        return usage();
    }
    if (args[0] == "menu" && args.size() <= 3) {
        // With two arguments the kind defaults to the context menu, and args[2] is not read. An
        // unknown kind falls through to the usage text.
        if (args.size() == 2 || args[2] == "context") {
            return showMenu(contact, ExtensionMenu::Kind::kContext);
        }
        if (args[2] == "softkey") {
            return showMenu(contact, ExtensionMenu::Kind::kSoftkey);
        }
    }
    if (args[0] == "invoke" && args.size() == 3) {
        return invoke(contact, wide(args[2]));
    }
    return usage();
}

int ContactsHost::usage() {
    std::fprintf(stderr,
                 "usage: contactshost register LIBRARY\n"
                 "       contactshost unregister LIBRARY\n"
                 "       contactshost contacts\n"
                 "       contactshost menu CONTACT [context|softkey]\n"
                 "       contactshost invoke CONTACT TEXT\n"
                 "CONTACT is a contact's object id in the device's store (see contacts).\n");
    return kUsage;
}

// Loads the library, calls the named export once and unloads the library again. The exit code
// follows the export's own result, which is printed even when it is a failure.
int ContactsHost::registerLibrary(const std::string& path, const char* entry) {
    // The registry keeps the library's path for every later process: an absolute one.
    std::error_code failure;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failure);
    const HMODULE module = failure ? nullptr : LoadLibraryW(wide(absolute.string()).c_str());
    if (module == nullptr) {
        std::fprintf(stderr, "contactshost: cannot load %s (error %lu)\n", path.c_str(),
                     static_cast<unsigned long>(GetLastError()));
        return kFailed;
    }
    typedef HRESULT (*Registration)();
    const auto call =
        reinterpret_cast<Registration>(reinterpret_cast<void (*)()>(GetProcAddress(module, entry)));
    // The library is loaded by now, so this way out has to free it too.
    if (call == nullptr) {
        std::fprintf(stderr, "contactshost: %s exports no %s\n", path.c_str(), entry);
        (void)FreeLibrary(module);
        return kFailed;
    }
    const HRESULT result = call();
    (void)FreeLibrary(module);
    printResult(result);
    return SUCCEEDED(result) ? kSucceeded : kFailed;
}

int ContactsHost::listContacts() {
    // The Contacts application owns the store; its stand-in reads the stand-in's store whole.
    const ContactStore store = ContactStore::load();
    for (const ContactStore::Contact& contact : store.contacts()) {
        std::string name = narrow(contact.firstName);
        if (!contact.lastName.empty()) {
            // A contact with only a last name gets no leading space.
            name += (name.empty() ? "" : " ") + narrow(contact.lastName);
        }
        std::printf("%lu %s\n", static_cast<unsigned long>(contact.oid), name.c_str());
        const std::pair<const char*, const ContactStore::Address*> addresses[] = {
            {"work", &contact.work}, {"home", &contact.home}, {"other", &contact.other}};
        for (const auto& [label, address] : addresses) {
            const std::string line = addressLine(*address);
            if (!line.empty()) {
                std::printf("  %s: %s\n", label, line.c_str());
            }
        }
    }
    return kSucceeded;
}

int ContactsHost::showMenu(CEOID contact, ExtensionMenu::Kind kind) {
    // The order of these locals matters, since they are destroyed in reverse: the menu releases
    // its extensions first, then the site goes, and COM is closed last. Declared otherwise, an
    // extension could be released after COM had ended or still hold a site that is gone.
    const ComScope com;
    if (!com.initialised()) {
        std::fprintf(stderr, "contactshost: COM cannot be initialised\n");
        return kFailed;
    }
    ContactSite site(contact);
    ExtensionMenu menu;
    if (!menu.build(kind, &site)) {
        std::fprintf(stderr, "contactshost: no menu can be made\n");
        return kFailed;
    }
    // An extension left out is reported but does not fail the command: the rest of the menu is
    // still printed.
    for (const ExtensionMenu::Failure& failure : menu.failures()) {
        std::fprintf(stderr, "contactshost: extension %s left out (%#x)\n",
                     narrow(failure.classId).c_str(), static_cast<unsigned>(failure.result));
    }
    for (const ExtensionMenu::Item& item : menu.items()) {
        std::printf("%s\t%u\t%s\n", narrow(item.text).c_str(), item.id,
                    item.greyed ? "greyed" : "enabled");
    }
    return kSucceeded;
}

int ContactsHost::invoke(CEOID contact, const std::u16string& text) {
    const ComScope com;
    if (!com.initialised()) {
        std::fprintf(stderr, "contactshost: COM cannot be initialised\n");
        return kFailed;
    }
    ContactSite site(contact);
    ExtensionMenu menu;
    // Items are looked for in the context menu only, so an item that just the soft key menu holds
    // is not found here.
    if (!menu.build(ExtensionMenu::Kind::kContext, &site)) {
        std::fprintf(stderr, "contactshost: no menu can be made\n");
        return kFailed;
    }
    ExtensionMenu::Item item;
    if (!menu.find(text, item)) {
        std::fprintf(stderr, "contactshost: the menu has no item \"%s\"\n", narrow(text).c_str());
        return kFailed;
    }
    // A user cannot choose a greyed item.
    if (item.greyed) {
        std::fprintf(stderr, "contactshost: \"%s\" is greyed\n", narrow(text).c_str());
        return kFailed;
    }
    // The extension's code is printed whether it succeeded or not; the exit code only tells the
    // two apart.
    const HRESULT result = menu.invoke(item);
    printResult(result);
    return SUCCEEDED(result) ? kSucceeded : kFailed;
}

}  // namespace kelvor
