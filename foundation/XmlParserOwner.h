#pragma once
// The object an XmlParser reports its errors to (the core, which shows them with the content
// of the server-driven screens). Declared here so that the parser needs nothing above it.

#include "foundation/String.h"

namespace kelvor {

class XmlParserOwner {
public:
    virtual ~XmlParserOwner() = default;

    // A document could not be read: the error text with its position, or an empty text when
    // a handler refused what it was given.
    virtual void showCdeckText(const String& text) = 0;
};

}  // namespace kelvor
