// Screen 3: the message dialog. It shows the dialog model's message in a white frame, with the
// shared popup box's busy bar under it while the core waits; the popup's soft key cancels the
// wait (the model's message listener hears 1), or, when the model asks for it, exits the
// program without a question.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/PopupListener.h"
#include "ui/UiComponent.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class DialogModel;
class Graphics;

class MessageDialogScreen final : public UiComponent, public PopupListener {
public:
    static constexpr int32_t kScreenId = 3;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kTextExit = 410;
    static constexpr int32_t kFrameColour = 0x2B3B41;
    static constexpr int32_t kFillColour = 0xFFFFFF;

    // model must outlive the screen.
    MessageDialogScreen(NavigatorCore& core, DialogModel& model);
    ~MessageDialogScreen() override;

    // Makes the exit command (kept, not listed) and lays the screen out.
    void init() override;
    // The model's message, then the popup box in the area under it.
    void onShow() override;
    // The model's message again; the whole canvas repaints while shown. The back stack calls
    // refresh on a push and onUpdate when it shows the top again: both take the new message.
    void refresh() override;
    void onUpdate() override { refresh(); }
    // A running popup is stopped, the layout follows the new size and the popup reopens.
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;
    // The exit command quits without a question; other commands do nothing.
    void onCommand(Command* command) override;

    // PopupListener: the popup's cancel goes to the model's message listener.
    void onPopupEvent(int32_t kind, int32_t value) override;

    int32_t sideMargin() const { return sideMargin_; }
    int32_t textWidth() const { return textWidth_; }
    int32_t areaHeight() const { return areaHeight_; }
    Command* exitCommand() const { return exitCommand_.get(); }
    const WrappedText& wrappedText() const { return wrapped_; }

private:
    void layout();
    void openPopup();

    DialogModel& model_;
    WrappedText wrapped_;
    std::unique_ptr<Command> exitCommand_;
    int32_t sideMargin_ = 0;
    int32_t textWidth_ = 0;
    int32_t areaHeight_ = 0;
};

}  // namespace kelvor
