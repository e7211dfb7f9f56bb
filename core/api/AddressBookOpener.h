// What the core asks of the address book's handler (handler 650).
#pragma once


namespace kelvor {

class PlaceRequester;

class AddressBookOpener {
public:
    virtual ~AddressBookOpener() = default;

    // Shows the list; requester (none from the main menu) takes the chosen entry's place.
    virtual void open(PlaceRequester* requester) = 0;
};

}  // namespace kelvor
