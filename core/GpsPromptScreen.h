// Screen 204: after the first session the program asks whether to set up the GPS, under the
// product icon. With a set-up offered by the device the answers are that set-up and "not
// now"; without one a single command closes the question. The session handler that shows it
// takes the answer.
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
class ServerRequestHandler;

class GpsPromptScreen final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 204;
    static constexpr int32_t kSoftKeyFlags = 15;
    static constexpr int32_t kQuestionText = 62;
    static constexpr int32_t kDeclineText = 409;
    static constexpr int32_t kSingleText = 408;
    static constexpr int32_t kMenuType = 2;
    static constexpr int32_t kSingleType = 9;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kIconImage = 3;
    static constexpr int32_t kIconVariant = 1;
    static constexpr int32_t kMaxLines = 30;
    static constexpr int32_t kTextInset = 8;

    // handler must outlive the screen.
    GpsPromptScreen(NavigatorCore& core, ServerRequestHandler& handler);
    ~GpsPromptScreen() override;

    // The commands by the device's GPS set-up text, and the icon.
    void init() override;
    // Called by the back stack on every push: the question anew.
    void refresh() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;
    // The set-up command accepts, the others decline.
    void onCommand(Command* command) override;

    Command* setupCommand() const { return setup_.get(); }
    Command* declineCommand() const { return decline_.get(); }
    Command* singleCommand() const { return single_.get(); }
    const WrappedText& question() const { return question_; }
    const SharedRef<Image>& icon() const { return icon_; }

private:
    void wrapQuestion();

    ServerRequestHandler& handler_;
    std::unique_ptr<Command> setup_;
    std::unique_ptr<Command> decline_;
    std::unique_ptr<Command> single_;
    WrappedText question_;
    SharedRef<Image> icon_;
};

}  // namespace kelvor
