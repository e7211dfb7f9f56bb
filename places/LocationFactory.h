// Makes the place record that a stored or received form names by its kind byte: every list of
// places that reads places back (recent locations, the address book, the server's address book
// answer, the inbox) makes them here, so all of them read the same classes.
#pragma once

#include <cstdint>
#include <memory>

namespace kelvor {

class Location;
class RichLocationContext;

class LocationFactory {
public:
    // Kind 13 a stored place, 15 a rich place, any other kind a plain place of that kind.
    static std::unique_ptr<Location> makeForKind(int32_t kind, RichLocationContext& places);
};

}  // namespace kelvor
