// Screen 4, the choice dialog: every yes/no question the core asks (end the program, end the
// route, the session's choice). It shows the dialog model's message in the scrolling text frame
// and offers the model's two answers on the soft keys; the model's choice listener hears which.
#pragma once

#include <cstdint>
#include <memory>

#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class DialogModel;
class Font;
class Graphics;

class Screen4 final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 4;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kMaxLines = 300;
    static constexpr int32_t kTextInset = 10;
    static constexpr int32_t kSound = 15;
    // The answers: the first on the other soft key, the second on the right-hand one.
    static constexpr int32_t kFirstPriority = 225;
    static constexpr int32_t kSecondPriority = 224;
    // Where an uncentred text starts.
    static constexpr int32_t kTextLeft = 5;
    // The centred block's height beyond its lines.
    static constexpr int32_t kBlockExtra = 10;

    // model must outlive the screen.
    Screen4(NavigatorCore& core, DialogModel& model);
    ~Screen4() override;

    // The two answer commands, offered from here on.
    void init() override;
    // On every push: the answers' labels and the message from the model.
    void refresh() override;
    // The sound the model asks for; no button has the focus.
    void onShow() override;
    // The first answer confirms, the second declines; other commands do nothing.
    void onCommand(Command* command) override;
    // Select released confirms.
    void onSelect(int32_t phase, int32_t key) override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    Command* firstButton() const { return first_.get(); }
    Command* secondButton() const { return second_.get(); }
    const WrappedText& message() const { return wrapped_; }

private:
    // The model's font, or the standard font when the model names none.
    Font* textFont() const;
    void wrapMessage();

    DialogModel& model_;
    std::unique_ptr<Command> first_;
    std::unique_ptr<Command> second_;
    WrappedText wrapped_;
};

}  // namespace kelvor
