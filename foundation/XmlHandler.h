#pragma once
// What the XML parser reports to: the handler on top of its handler stack receives each start
// tag, end tag, element text and the end of the document. Element handlers push themselves for
// the subtree they read and pop themselves at its end tag.

#include <cstdint>

#include "foundation/String.h"
#include "foundation/StringMap.h"

namespace kelvor {

class XmlParser;

class XmlHandler {
public:
    virtual ~XmlHandler() = default;

    // Every result is ANDed into the parser's flag that tells whether the document was read
    // well; a false result is reported to the parser's owner as an empty error text.

    // Called once when the handler is given a new input; the parser passes (1, '"').
    virtual bool begin(int32_t mode, int32_t quote) = 0;
    // Names arrive lower-cased; attribute values and text as written.
    virtual bool startTag(const String& name, const StringMap& attributes) = 0;
    virtual bool endTag(const String& name) = 0;
    virtual bool endDocument() = 0;
    // Text between a start tag and the next tag, for the element that start tag opened.
    virtual bool text(const String& elementName, const String& text) = 0;
    // An element handler takes over the parser for the subtree of `name` (it pushes itself).
    virtual bool attach(XmlParser& parser, const String& name) = 0;
};

}  // namespace kelvor
