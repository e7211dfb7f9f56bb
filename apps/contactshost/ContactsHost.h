// The stand-in of the phone's Contacts application, as far as its menu extensions see it: it
// registers an extension's library as an installer would, lists the device's contacts, builds
// a contact's menu with every registered extension and runs an item of it. Results go to the
// standard output (a command's result code as "0" or "0x80004005"), complaints to the standard
// error output.
#pragma once

#include <pimstore.h>

#include <string>
#include <vector>

#include "apps/contactshost/ExtensionMenu.h"

namespace kelvor {

class ContactsHost {
public:
    static constexpr int kSucceeded = 0;
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2;

    // Runs the command line's command: kSucceeded, kFailed, or kUsage for a command line that
    // names no command.
    int run(const std::vector<std::string>& args);

private:
    // LoadLibraryW of the library and its DllRegisterServer (or DllUnregisterServer).
    int registerLibrary(const std::string& path, const char* entry);
    int listContacts();
    int showMenu(CEOID contact, ExtensionMenu::Kind kind);
    int invoke(CEOID contact, const std::u16string& text);

    static int usage();
};

}  // namespace kelvor
