// The text entry row of list screens: a list item of kind 3 that holds the entered text and
// what the list screen hands the canvas' text box while the row is being edited.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "ui/ListItem.h"

namespace kelvor {

class ListScreen;

class TextBoxItem : public ListItem {
public:
    static constexpr int32_t kBackgroundColour = 0xFEFEDA;
    // History fields: -1 none; 0 .. kHistorySlots - 1 name a text input history.
    static constexpr int32_t kNoHistory = -1;
    static constexpr int32_t kHistorySlots = 6;

    TextBoxItem(ListScreen& screen, int32_t id, int32_t inputMode, int32_t firstValue,
                int32_t secondValue, int32_t maxLength, int32_t historyField);
    ~TextBoxItem() override;

    // What the text box holds while the screen edits this row (taken into the row first),
    // else the stored text.
    String getText();
    // Stores the text, hands it to the text box while this row is edited, and shows it.
    void setLabel(const String& text) override;
    // "isnumeric" true (any case) makes the row digits only.
    bool parseCommonAttributes(const String& tag, const StringMap& attributes) override;
    void copyFrom(CdeckItem& target) const override;
    [[nodiscard]] std::unique_ptr<CdeckItem> clone() const override;

    // Whether the field names a history slot (0..5).
    bool hasHistory() const { return historyField >= 0 && historyField < kHistorySlots; }

    String text = String(u"");
    // 1 digits only, 0 and 2 any text.
    int32_t inputMode = 0;
    // Handed to the text box, which does not use them.
    int32_t firstValue = 0;
    int32_t maxLength = 0;
    int32_t secondValue = 0;
    int32_t historyField = kNoHistory;
};

}  // namespace kelvor
