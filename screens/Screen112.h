// Screen 112, where the user checks or edits a phone number and calls it: a number box filled
// from the dialog model's status text at every push, a call button and a call command. The core
// opens it through NavigatorCore::setStatusText; the dialog model places the call.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ListScreen.h"

namespace kelvor {

class CdeckItem;
class Command;
class DialogModel;
class ListItem;
class TextBoxItem;

class Screen112 final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 112;
    static constexpr int32_t kListStyle = 2;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kTextTitle = 176;
    static constexpr int32_t kTextNumber = 216;
    static constexpr int32_t kTextCall = 389;
    // Row ids.
    static constexpr int32_t kNumberRow = 0;
    static constexpr int32_t kCallRow = 1;
    // Input mode of the number box: any text, as a number may carry letters to be dropped.
    static constexpr int32_t kInputMode = 2;
    // The extra height of the number box and of the call button.
    static constexpr int32_t kNumberExtraHeight = 6;
    static constexpr int32_t kCallExtraHeight = 16;
    // The soft-key bar shows the picture a command's priority names: the call key has none.
    static constexpr int32_t kCallPriority = -1;

    // model must outlive the screen.
    Screen112(NavigatorCore& core, DialogModel& model);
    ~Screen112() override;

    void init() override;
    void setSize(int32_t width, int32_t height) override;
    // On every push: the number box shows the model's status text and takes the focus.
    void refresh() override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void onCommand(Command* command) override;

    TextBoxItem* numberBox() const { return numberBox_; }
    ListItem* callButton() const { return callButton_; }
    Command* callCommand() const { return callCommand_.get(); }
    // A quarter of the screen's width, half of it on a screen more than twice as wide as high.
    int32_t callButtonWidth() const;

private:
    void placeCallButton();
    void callTypedNumber();

    std::unique_ptr<Command> callCommand_;
    ListItem* callButton_ = nullptr;
    TextBoxItem* numberBox_ = nullptr;
    DialogModel& model_;
};

}  // namespace kelvor
