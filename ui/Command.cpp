/*
 * Fills a command from its "command" element by way of the parser's handler stack. readElement
 * remembers the parser and pushes the command, an "action" child then uses that parser to read its
 * own subtree, and the closing tag pops the command and forgets the parser. Attributes that are
 * absent leave the earlier values in place.
 */
#include "ui/Command.h"

#include "foundation/XmlParser.h"

namespace kelvor {

Command::Command(const String& label, int32_t type, int32_t priority)
    : label_(label), type_(type), priority_(priority) {}

// The action goes first, then the texts.
Command::~Command() = default;

bool Command::readElement(XmlParser& parser, const String& tag, const StringMap& attributes) {
    parser_ = &parser;
    if (!tag.equals("command")) {
        return false;
    }
    parser.pushHandler(*this);
    if (const String* rightSide = attributes.find(String("isrightside")); rightSide != nullptr) {
        type_ = rightSide->equalsIgnoreCase(String("true")) ? kRightSoftKey : kOtherSoftKey;
    }
    if (const String* label = attributes.find(String("label")); label != nullptr) {
        label_ = *label;
    }
    return true;
}

bool Command::begin(int32_t /*mode*/, int32_t /*quote*/) { return false; }

bool Command::startTag(const String& name, const StringMap& attributes) {
    if (!name.equals("action") || parser_ == nullptr) {
        return true;
    }
    // A second "action" is read into the same record.
    if (!action_) {
        action_ = std::make_unique<CdeckAction>();
    }
    return action_->begin(*parser_, name, attributes);
}

bool Command::endTag(const String& name) {
    if (!name.equals("command")) {
        return true;
    }
    // The flag is only raised here: an empty label leaves it as it was.
    if (!label_.isNull() && label_.length() > 0) {
        shown_ = true;
    }
    // Forgetting the parser keeps a repeated end tag from popping another handler.
    if (parser_ != nullptr) {
        parser_->popHandler();
        parser_ = nullptr;
    }
    return true;
}

bool Command::endDocument() { return false; }

bool Command::text(const String& /*elementName*/, const String& /*text*/) { return true; }

bool Command::attach(XmlParser& parser, const String& name) {
    return readElement(parser, name, StringMap());
}

}  // namespace kelvor
