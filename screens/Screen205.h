// Screen 205, the server's reply: the message of the session reply with the product icon and
// one or two buttons that the session handler answers. The hidden key sequence typed here
// opens the developer settings.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "platform/Image.h"
#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class Graphics;
class HandlerBase;
class ServerReplySource;

class Screen205 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 205;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kIconImage = 3;
    static constexpr int32_t kButtonPriority = -1;
    static constexpr int32_t kTextX = 4;
    // Enough for any reply text at the narrowest width.
    static constexpr int32_t kMaxLines = 100;

    // A handler that is no reply source (the home handler, which the screen table gives when
    // the caller passes none) shows an empty reply whose buttons only go back.
    Screen205(NavigatorCore& core, HandlerBase* handler);
    ~Screen205() override;

    void init() override;
    // On every push: the buttons, the message, the icon and the title from the reply.
    void refresh() override;
    void onCommand(Command* command) override;
    // The dialog result: index 0 as the first button, 1 as the second; others do nothing.
    void onDialogResult(int32_t buttonIndex);
    // Digit capture on: the hidden key sequence works here.
    void onShow() override;
    // The icon is released.
    void onHide() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    Command* firstButton() const { return first_.get(); }
    // Null until a reply with two buttons was shown.
    Command* secondButton() const { return second_.get(); }
    const WrappedText& message() const { return wrapped_; }
    const SharedRef<Image>& icon() const { return icon_; }

private:
    String text(String (ServerReplySource::*read)() const) const;
    void addButtons();
    void wrapMessage();
    void answerFirst();
    void answerSecond();

    ServerReplySource* source_;
    std::unique_ptr<Command> first_;
    std::unique_ptr<Command> second_;
    WrappedText wrapped_;
    SharedRef<Image> icon_;
};

}  // namespace kelvor
