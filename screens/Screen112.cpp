/*
 * Offers a phone number for editing and hands the box's current text to the dialog model when the
 * call row or the call command is activated. init builds both rows and the command; refresh then
 * overwrites the box from the model, so typed changes do not outlast the next push. The list takes
 * ownership of the rows and the screen keeps plain pointers to them, null until init has run.
 */
#include "screens/Screen112.h"

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "screens/DialogModel.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"

namespace kelvor {

Screen112::Screen112(NavigatorCore& core, DialogModel& model)
    : ListScreen(core, kScreenId, kListStyle), model_(model) {
    setMenuValue(kCommandStyle);
}

// The command is taken off the screen before callCommand_ destroys it.
Screen112::~Screen112() { removeAllCommands(); }

int32_t Screen112::callButtonWidth() const {
    // A screen of 480 by 200 gives 240, as 480 exceeds 400; one of 240 by 320 gives 60. A width of
    // exactly twice the height still gets the quarter.
    return width_ > 2 * height_ ? width_ / 2 : width_ / 4;
}

void Screen112::placeCallButton() {
    if (callButton_ == nullptr) {
        return;
    }
    // The inset narrows the whole row, so the row first takes the list's width again.
    callButton_->setWidth(listWidth(false));
    callButton_->setBoxInset(listWidth(false) - callButtonWidth(), kAlignCentre);
}

void Screen112::init() {
    setTitle(owner_.textTable().getText(kTextTitle), kAlignCentre);
    layoutList();
    // Half the extra height goes above the text and half below it.
    auto number = std::make_unique<TextBoxItem>(*this, kNumberRow, kInputMode, 0, 0, 0,
                                                TextBoxItem::kNoHistory);
    number->setCaption(owner_.textTable().getText(kTextNumber), 0);
    number->resetLayout(1, 0, kNumberExtraHeight / 2, 0);
    numberBox_ = static_cast<TextBoxItem*>(appendItem(std::move(number)));

    auto call = std::make_unique<ListItem>(*this, kCallRow);
    call->resetLayout(1, 0, kCallExtraHeight / 2, 0);
    call->setLabelFromTextId(kTextCall, 1, kAlignCentre);
    callButton_ = static_cast<ListItem*>(appendItem(std::move(call)));
    placeCallButton();

    callCommand_ = std::make_unique<Command>(owner_.textTable().getText(kTextCall),
                                             Command::kOtherSoftKey, kCallPriority);
    addCommand(callCommand_.get());
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void Screen112::setSize(int32_t width, int32_t height) {
    // The button's share depends on the new size and the list's new width, so it is placed
    // once the list has been laid out again.
    ListScreen::setSize(width, height);
    if (callButton_ != nullptr) {
        placeCallButton();
        callButton_->setLabelFromTextId(kTextCall, 1, kAlignCentre);
        positionItems();
    }
}

void Screen112::refresh() {
    ListScreen::refresh();
    if (numberBox_ == nullptr) {
        return;
    }
    String number;
    model_.statusText(number);
    // A null status text is shown as an empty box.
    numberBox_->setLabel(number.isNull() ? String(u"") : number);
    (void)focusItemById(kNumberRow, shown_);
}

// Both callers first match the button or the command, which init makes after the number box, so
// numberBox_ is set by the time this runs.
void Screen112::callTypedNumber() { model_.callNumber(numberBox_->getText()); }

void Screen112::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item != nullptr && item == callButton_) {
        callTypedNumber();
    }
}

void Screen112::onCommand(Command* command) {
    if (command != nullptr && command == callCommand_.get()) {
        callTypedNumber();
    }
}

}  // namespace kelvor
