// A soft-key or menu command of a screen: a label, a type that says where it goes (one of the
// two soft keys or the menu) and a priority. Screens make them in code; the screen language
// makes them from "command" elements, each of which may hold an "action" saying what choosing
// the command does.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/XmlHandler.h"
#include "ui/CdeckAction.h"

namespace kelvor {

class XmlParser;

// How the element is read through the parser's handler interface:
// - The element's begin is readElement (parser, tag, attributes): the handler that received
//   the "command" start tag hands over its attributes; the command pushes itself on the
//   parser's handler stack for the subtree and reads "isrightside" and "label". attach (parser,
//   name) is the same without attributes.
// - startTag ("action") hands the action record the parser, the tag and the attributes (its
//   begin); the record then reads its own subtree and pops itself at its end tag.
// - endTag ("command") sets the shown flag when the label is not empty and pops the command.
// - XmlHandler::begin and endDocument answer false (a command never reads a whole document);
//   text is ignored.
class Command : public XmlHandler {
public:
    // Types: the right-hand soft key (and every type below it), the other soft key, a menu
    // entry of a screen-language screen.
    static constexpr int32_t kRightSoftKey = 0;
    static constexpr int32_t kOtherSoftKey = 9;
    static constexpr int32_t kMenuEntry = 2;

    // Copies the label; both flags set, no action, no parser.
    Command(const String& label, int32_t type, int32_t priority);
    ~Command() override;

    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // Only for "command" (false and nothing more otherwise, the parser still remembered):
    // pushes the command on the parser; "isrightside" makes it the right soft key when it is
    // "true" in any case and the other soft key for any other value (absent: the type stays);
    // "label" becomes the label. True.
    bool readElement(XmlParser& parser, const String& tag, const StringMap& attributes);

    // Copies the label into out.
    void getLabel(String& out) const { out = label_; }
    const String& label() const { return label_; }
    void setLabel(const String& label) { label_ = label; }
    int32_t type() const { return type_; }
    void setType(int32_t type) { type_ = type; }
    int32_t priority() const { return priority_; }
    void setPriority(int32_t priority) { priority_ = priority; }
    // Where a screen places the command (0, 1 or 2); 0 at construction.
    int32_t placement() const { return placement_; }
    void setPlacement(int32_t placement) { placement_ = placement; }
    // The label fitted to the command menu's width, kept here by the menu; empty until then.
    const SharedString& fittedLabel() const { return fittedLabel_; }
    void setFittedLabel(const SharedString& label) { fittedLabel_ = label; }
    // Only shown commands appear in the command menu and on the soft keys.
    bool isShown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }
    // A cleared enabled flag shows the command disabled.
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // The screen-language action; null until an "action" child was read.
    const CdeckAction* action() const { return action_.get(); }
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
    String label_;
    int32_t type_;
    int32_t placement_ = 0;
    SharedString fittedLabel_;
    bool shown_ = true;
    bool enabled_ = true;
    int32_t priority_;
    std::unique_ptr<CdeckAction> action_;
    XmlParser* parser_ = nullptr;
};

}  // namespace kelvor
