// contactshost: the stand-in of the phone's Contacts application for the Contacts menu
// extension (see ContactsHost.h). Run with the device folder in KELVOR_DEVICE and the program
// root in KELVOR_ROOT, as the program is.
#include "apps/contactshost/ContactsHost.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return kelvor::ContactsHost().run(args);
}
