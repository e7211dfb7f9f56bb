// Where the server-driven screens' message screen finds what it shows: the title and the text
// that the cdeck controller last stored for it.
#pragma once

#include "foundation/String.h"

namespace kelvor {

class CdeckMessageSource {
public:
    virtual ~CdeckMessageSource() = default;

    virtual String messageScreenTitle() const = 0;
    virtual String messageScreenText() const = 0;
};

}  // namespace kelvor
