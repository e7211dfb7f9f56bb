// One country of the address search as the places see it: a copy of the core's country table
// entry, so that the handler and the screens keep it however the table changes.
#pragma once

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"

namespace kelvor {

struct CountryInfo {
    // The group's name (the table's key of the entry).
    String group;
    // What the lists show.
    String name;
    // The name of the data set the server searches in.
    String dataSet;
    // Two letters of the country and "--", such as "GB--".
    String regionCode;
    bool available = false;
    // The flag; empty when the country has none.
    SharedRef<Image> image;
};

}  // namespace kelvor
