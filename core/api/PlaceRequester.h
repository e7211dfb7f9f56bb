// What asks for a place: the address search's levels, the route planning, the map's picked
// objects. The address search and the server's location menu hand the chosen place back
// through it. The defaults are what a requester that has nothing to say answers.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/Location.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class PlaceRequester {
public:
    virtual ~PlaceRequester() = default;

    // 1: what the place is for.
    virtual int32_t requestCode() { return 5; }
    // 2: the same code, given two values.
    virtual int32_t requestCodeFor(int32_t first, int32_t second) {
        (void)first;
        (void)second;
        return 5;
    }
    // 3: 1 shows the chosen place on the place details screen instead of handing it over.
    virtual int32_t answerMode() { return 2; }
    // 4: the chosen place.
    virtual int32_t deliverPlace(SharedRef<Location> place) {
        place.reset();
        return 0;
    }
    // 5: the objects picked on a map, count of them.
    virtual void onObjectsPicked(const std::vector<SharedRef<Location>>& objects, int32_t count) {
        (void)objects;
        (void)count;
    }
    // 6: two values forwarded to the current level.
    virtual void takeValues(int32_t first, int32_t second) {
        (void)first;
        (void)second;
    }
    // 7, 8: the place details list's hand-back commands.
    virtual int32_t editPlace(SharedRef<Location> place) {
        place.reset();
        return 0;
    }
    virtual int32_t removePlace(SharedRef<Location> place) {
        place.reset();
        return 0;
    }
    // 9: the destination menu's first line.
    virtual void menuText(String& out, int32_t flag) {
        (void)flag;
        out = String();
    }
    // 10: the destination menu's title.
    virtual String menuTitle(int32_t first, int32_t second) {
        (void)first;
        (void)second;
        return String();
    }
};

}  // namespace kelvor
