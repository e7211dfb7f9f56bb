// The record of one "action" element of the screen language: what choosing the item or command
// that holds it does (a numeric type with a parameter and a waiting text). The command or item
// owns it; the cdeck controller executes it by its type.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/XmlHandler.h"

namespace kelvor {

class XmlParser;

// How the element is read through the parser's handler interface:
// - The element's begin is begin (parser, tag, attributes): the handler that received the
//   "action" start tag (with its attributes) hands them over; the record pushes itself on the
//   parser's handler stack for the element's subtree and reads "type", "parameter" and
//   "message". attach (parser, name) is the same begin without attributes.
// - The element's end is endTag ("action"): the record pops itself and forgets the parser.
// - Tags and text inside the element are accepted and ignored.
// XmlHandler::begin (a new document) and endDocument are not the record's to answer: false.
class CdeckAction : public XmlHandler {
public:
    // The type of an element without "type": nothing is done.
    static constexpr int8_t kNoType = -1;

    CdeckAction() = default;
    ~CdeckAction() override = default;

    CdeckAction(const CdeckAction&) = delete;
    CdeckAction& operator=(const CdeckAction&) = delete;

    // Only for "action" (false and nothing done otherwise): pushes the record on the parser,
    // then reads the attributes that are there: "type" as a decimal number of which the low
    // 8 bits are kept as a signed value, "parameter" and "message". Attributes that are absent
    // leave their field as it was. Answers whether "type" parsed (true when it is absent).
    bool begin(XmlParser& parser, const String& tag, const StringMap& attributes);

    // A new record with the same type, parameter and message, read by no parser.
    [[nodiscard]] std::unique_ptr<CdeckAction> copy() const;

    int8_t type() const { return type_; }
    // Null when absent: a content name, a URL or a text, by type.
    const String& parameter() const { return parameter_; }
    // Null when absent: the waiting dialog's text of a submission.
    const String& message() const { return message_; }
    // The parser reading the element; null outside it.
    XmlParser* parser() const { return parser_; }

    // XmlHandler.
    bool begin(int32_t mode, int32_t quote) override;
    bool startTag(const String& name, const StringMap& attributes) override;
    bool endTag(const String& name) override;
    bool endDocument() override;
    bool text(const String& elementName, const String& text) override;
    bool attach(XmlParser& parser, const String& name) override;

private:
    XmlParser* parser_ = nullptr;
    int8_t type_ = kNoType;
    String parameter_;
    String message_;
};

}  // namespace kelvor
