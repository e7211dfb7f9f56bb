/*
 * Checks rows whose text lives in two places: in the row itself and, while the row is edited, in
 * the platform's text box. Showing a screen makes its first text row the edited one; from then on
 * reads come from the box and writes go to it, until hiding leaves the text with the row. The
 * other tests cover reading an attribute and cloning.
 */
#include "ui/TextBoxItem.h"

#include "tests/ui/ListFixture.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

class TextBoxItemTest : public ::testing::Test, public ListFixture {
protected:
    // Usable only once a text box has been created; at() throws before that.
    RecordingTextBox::State& box() { return *core.services.textBoxes.at(0); }
};

TEST_F(TextBoxItemTest, GetTextTakesTheLiveTextWhileEdited) {
    ListScreen screen(core, 50, 0);
    auto* edited = static_cast<TextBoxItem*>(
        screen.appendItem(std::make_unique<TextBoxItem>(screen, 1, 0, 0, 0, 20, 2)));
    auto* other = static_cast<TextBoxItem*>(
        screen.appendItem(std::make_unique<TextBoxItem>(screen, 2, 0, 0, 0, 20, 2)));
    EXPECT_EQ(edited->kind, CdeckItem::kTextEntry);
    EXPECT_EQ(edited->backgroundColour, 0xFEFEDA);
    other->setLabel(String("kept"));
    screen.show();
    ASSERT_EQ(screen.editedItem(), edited);
    box().text = String("typed");
    EXPECT_EQ(utf8(other->getText()), "kept");
    EXPECT_EQ(utf8(edited->getText()), "typed");
    // Depends on the getText() call above, which also stores the live text in the row's own field.
    EXPECT_EQ(utf8(edited->text), "typed");
    EXPECT_EQ(utf8(edited->getLabel()), "typed");
    // Setting the text of the edited row hands it to the text box.
    edited->setLabel(String("set"));
    EXPECT_EQ(utf8(box().text), "set");
    screen.hide();
    EXPECT_EQ(utf8(edited->getText()), "set");
}

TEST_F(TextBoxItemTest, IsNumericAttribute) {
    ListScreen screen(core, 50, 0);
    const struct {
        const char* value;
        // Letter case is ignored, but only the word true gives mode 1; "1" gives 2.
        int32_t mode;
    } cases[] = {{"true", 1}, {"TrUe", 1}, {"false", 2}, {"1", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        TextBoxItem item(screen, 1, 2, 0, 0, 0, -1);
        ASSERT_TRUE(read(item, std::string("<item isnumeric=\"") + c.value + "\"/>"));
        EXPECT_EQ(item.inputMode, c.mode);
        // A text entry row keeps the lines it may grow to.
        EXPECT_EQ(item.minLines, item.maxLines);
    }
}

TEST_F(TextBoxItemTest, CloneCarriesLimitsHistoryAndText) {
    ListScreen screen(core, 50, 0);
    // The numbers after the id all differ, so a clone that swapped two fields would fail.
    TextBoxItem item(screen, 4, 1, 7, 8, 30, 5);
    item.setLabel(String("Main street"));
    item.setCaption(String("Street"), 0);
    std::unique_ptr<CdeckItem> copy = item.clone();
    // clone() returns the base type; the cast proves that the copy is still a text box row.
    auto* box = dynamic_cast<TextBoxItem*>(copy.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->inputMode, 1);
    EXPECT_EQ(box->firstValue, 7);
    EXPECT_EQ(box->secondValue, 8);
    EXPECT_EQ(box->maxLength, 30);
    EXPECT_EQ(box->historyField, 5);
    EXPECT_EQ(utf8(box->getText()), "Main street");
    EXPECT_EQ(utf8(box->caption()), "Street");
    EXPECT_EQ(box->kind, CdeckItem::kTextEntry);
}

}  // namespace
}  // namespace kelvor
