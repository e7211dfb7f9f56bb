// The state of the loaded Contacts extension module: its handle (for its path at registration),
// the count of live extension objects and factory locks, the menu texts chosen at load and the
// request channel to the program. One per loaded module, made when it is attached.
#pragma once

#include <windows.h>

#include <cstdint>

#include "contacts_ext/ContactsMenuTexts.h"
#include "contacts_ext/NavigationRequestSender.h"

namespace kelvor {

class ContactsMenuModule {
public:
    static ContactsMenuModule& instance();

    // The module entry's attach: keeps the handle, chooses the texts, opens the channel.
    void attach(HINSTANCE module);
    // The detach: closes the channel.
    void detach();

    void objectMade() { ++objects_; }
    void objectGone() { --objects_; }
    bool canUnload() const { return objects_ == 0; }

    const ContactsMenuTexts& texts() const { return texts_; }
    NavigationRequestSender& sender() { return sender_; }

    // Writes the four registry keys in order, stopping at the first failure, which unregisters
    // everything again: S_OK or E_FAIL.
    HRESULT registerServer() const;
    // Deletes the six keys in order: E_FAIL when the last deletion fails, else S_OK.
    HRESULT unregisterServer() const;

private:
    ContactsMenuModule() = default;

    HINSTANCE module_ = nullptr;
    // Live extension objects and factory locks; the Contacts application calls on one thread.
    int32_t objects_ = 0;
    ContactsMenuTexts texts_;
    NavigationRequestSender sender_;
};

}  // namespace kelvor
