// Screen 213: after the session the program offers to report the user's current position,
// with a my-location button under the question (focused first). Reporting, by the command or
// the button, goes back and reports; declining goes back and stops the question from coming
// again (settings tag 19).
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class AppActions;
class Command;
class Graphics;
class TextElement;

class PositionReportScreen final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 213;
    static constexpr int32_t kSoftKeyFlags = 15;
    static constexpr int32_t kQuestionText = 68;
    static constexpr int32_t kReportText = 374;
    static constexpr int32_t kDeclineText = 409;
    static constexpr int32_t kReportType = 9;
    static constexpr int32_t kDeclineType = 0;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kButtonId = 0;
    static constexpr int32_t kButtonImage = 30;
    static constexpr int32_t kButtonText = 483;
    static constexpr int32_t kMaxLines = 30;
    static constexpr int32_t kTextInset = 8;
    // The settings tag that asks this question after the session.
    static constexpr int32_t kTagAsk = 19;

    // actions must outlive the screen.
    PositionReportScreen(NavigatorCore& core, AppActions& actions);
    ~PositionReportScreen() override;

    // The commands (report first) and the button, focused.
    void init() override;
    // Called by the back stack on every push: the question anew.
    void refresh() override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;
    void onCommand(Command* command) override;
    // The my-location button reports as the report command does.
    void onButton(UiElement& button) override;

    AppActions& actions() const { return actions_; }
    Command* reportCommand() const { return report_.get(); }
    Command* declineCommand() const { return decline_.get(); }
    TextElement* myLocationButton() const { return button_.get(); }
    const WrappedText& question() const { return question_; }

private:
    void wrapQuestion();
    void placeButton();
    void report();

    AppActions& actions_;
    std::unique_ptr<Command> report_;
    std::unique_ptr<Command> decline_;
    std::unique_ptr<TextElement> button_;
    WrappedText question_;
};

}  // namespace kelvor
