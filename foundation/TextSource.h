#pragma once
// Localised texts by id, as the records below the text table see them. The TextTable of
// the current language implements it; tests give fixed texts.

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class TextSource {
public:
    virtual ~TextSource() = default;

    // The text of the id; a null string when there is none.
    virtual String getText(int32_t id) const = 0;
};

}  // namespace kelvor
