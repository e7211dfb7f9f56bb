// The actions behind the rows of the navigation menu and of the preferences and position
// report screens: the menu's handler carries them out, the screens only name them.
#pragma once

namespace kelvor {

class AppActions {
public:
    virtual ~AppActions() = default;

    // Plans a route: the address search for a destination.
    virtual void searchAddress() = 0;
    // Navigates from where the user is.
    virtual void reportCurrentPosition() = 0;
    // Points of interest: the address search's server content.
    virtual void openAddressEntry() = 0;
    virtual void openAddressBook() = 0;
    virtual void openInbox() = 0;
    // The preferences menu (screen 8) with these actions as its handler.
    virtual void openScreen8() = 0;
    // The settings, through the core's settings operation.
    virtual void forwardToSlot48() = 0;
    // The upgrade row: the server request handler's screen of the configured mode.
    virtual void openScreenByMode() = 0;
};

}  // namespace kelvor
