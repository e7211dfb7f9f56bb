/*
 * Keeps an editable list row's text in step with the canvas' text box. While the screen reports a
 * box editing this row, getText pulls the box's text into the row and setLabel pushes new text out
 * to it. Otherwise only the stored text counts.
 */
#include "ui/TextBoxItem.h"

#include "platform/TextBox.h"
#include "ui/ListScreen.h"
#include "ui/SysCanvas.h"

namespace kelvor {

TextBoxItem::TextBoxItem(ListScreen& screen, int32_t id, int32_t mode, int32_t first,
                         int32_t second, int32_t maximum, int32_t history)
    : ListItem(screen, id),
      inputMode(mode),
      firstValue(first),
      maxLength(maximum),
      secondValue(second),
      historyField(history) {
    kind = kTextEntry;
    backgroundColour = kBackgroundColour;
}

TextBoxItem::~TextBoxItem() = default;

String TextBoxItem::getText() {
    if (TextBox* box = screen().textBoxEditing(this); box != nullptr) {
        text = box->getText();
        // The base setLabel is called directly, since this class's own would write the text
        // straight back into the box it was just read from.
        CdeckItem::setLabel(text);
    }
    return text;
}

void TextBoxItem::setLabel(const String& newText) {
    text = newText;
    if (TextBox* box = screen().textBoxEditing(this); box != nullptr) {
        box->setText(newText);
    }
    CdeckItem::setLabel(newText);
}

bool TextBoxItem::parseCommonAttributes(const String& tag, const StringMap& attributes) {
    if (const String* value = attributes.find(String("isnumeric"));
        value != nullptr && value->equalsIgnoreCase(String("true"))) {
        inputMode = TextBox::kDigitsOnly;
    }
    return ListItem::parseCommonAttributes(tag, attributes);
}

// Copies from this row into target, not the other way round. A target of another type gets only
// what ListItem copies.
void TextBoxItem::copyFrom(CdeckItem& target) const {
    ListItem::copyFrom(target);
    auto* item = dynamic_cast<TextBoxItem*>(&target);
    if (item == nullptr) {
        return;
    }
    item->inputMode = inputMode;
    item->firstValue = firstValue;
    item->secondValue = secondValue;
    item->maxLength = maxLength;
    item->historyField = historyField;
    item->text = text;
}

std::unique_ptr<CdeckItem> TextBoxItem::clone() const {
    auto copy = std::make_unique<TextBoxItem>(screen(), -1, 0, 0, 0, 0, kNoHistory);
    copyFrom(*copy);
    return copy;
}

}  // namespace kelvor
