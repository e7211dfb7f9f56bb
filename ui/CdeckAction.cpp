/*
 * Fills one record from an "action" element while the record sits on the parser's handler stack.
 * begin pushes it and remembers the parser; the matching end tag pops it and drops the pointer, so
 * the record must stay alive until the element closes.
 */
#include "ui/CdeckAction.h"

#include "foundation/XmlParser.h"

namespace kelvor {

bool CdeckAction::begin(XmlParser& parser, const String& tag, const StringMap& attributes) {
    if (!tag.equals("action")) {
        return false;
    }
    parser_ = &parser;
    // Pushed before the attributes are read, so a "type" that fails to parse returns false with
    // the record still on the stack until endTag pops it.
    parser.pushHandler(*this);
    bool typeParsed = true;
    if (const String* type = attributes.find(String("type")); type != nullptr) {
        int32_t value = 0;
        typeParsed = type->parseInt(value, 10);
        if (typeParsed) {
            // Only the low byte counts: "255" is -1, no action.
            type_ = static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
        }
    }
    if (const String* parameter = attributes.find(String("parameter")); parameter != nullptr) {
        parameter_ = *parameter;
    }
    if (const String* message = attributes.find(String("message")); message != nullptr) {
        message_ = *message;
    }
    return typeParsed;
}

std::unique_ptr<CdeckAction> CdeckAction::copy() const {
    auto copied = std::make_unique<CdeckAction>();
    copied->type_ = type_;
    copied->parameter_ = parameter_;
    copied->message_ = message_;
    return copied;
}

bool CdeckAction::begin(int32_t /*mode*/, int32_t /*quote*/) { return false; }

bool CdeckAction::startTag(const String& /*name*/, const StringMap& /*attributes*/) { return true; }

bool CdeckAction::endTag(const String& name) {
    // parser_ is null once the element has closed, so a repeated end tag cannot pop some other
    // handler.
    if (name.equals("action") && parser_ != nullptr) {
        parser_->popHandler();
        parser_ = nullptr;
    }
    return true;
}

bool CdeckAction::endDocument() { return false; }

bool CdeckAction::text(const String& /*elementName*/, const String& /*text*/) { return true; }

bool CdeckAction::attach(XmlParser& parser, const String& name) {
    return begin(parser, name, StringMap());
}

}  // namespace kelvor
