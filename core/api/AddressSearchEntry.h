// What the core and its handlers ask of the address search (handler 601): opening it for a
// requester, a search for an address that arrived from outside the search screens, and the
// choice of the default country after start-up and after the server's session reply.
#pragma once

namespace kelvor {

class AddressFields;
class Location;
class PlaceRequester;
class String;

class AddressSearchEntry {
public:
    virtual ~AddressSearchEntry() = default;

    // The destination menu for level, which becomes the only level.
    virtual void start(PlaceRequester* level) = 0;
    // The server content "main" for level, which becomes the only level.
    virtual void startWithContent(PlaceRequester* level) = 0;
    // The requester that the chosen place goes to, above the current one.
    virtual void pushLevel(PlaceRequester* level) = 0;
    // Starts the search with the address and its description.
    virtual void searchForAddress(const AddressFields& fields, const String& description) = 0;
    // Starts the search with the address of a received message's place, in the region of its
    // first text.
    virtual void searchFromRecord(const Location& place) = 0;
    // Chooses the country of address entry again; addToRecent stores its region code, force
    // prefers the server's and the configured region to the last one used.
    virtual void chooseDefaultCountry(bool addToRecent, bool force) = 0;
};

}  // namespace kelvor
