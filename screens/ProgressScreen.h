// Screen 2: the progress screen the core shows while it waits (at start-up, during requests)
// and for its timed messages. It shows the dialog model's progress lines, one per period, in a
// framed, centred text; the end of the lines cancels the progress through the model, as does
// the user. The keypad's hidden sequence opens the developer settings from here while
// cancelling would quit the program.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/String.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "ui/UiComponent.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class DialogModel;
class Font;
class Graphics;
class NavigationSettings;

class ProgressScreen final : public UiComponent, public TimerListener {
public:
    static constexpr int32_t kScreenId = 2;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kTextSettings = 364;
    static constexpr int32_t kShownSound = 15;
    static constexpr int32_t kFrameColour = 0x2B3B41;
    // More lines than this (with a first line) are shown in the large font.
    static constexpr int32_t kLargeFontLines = 500;
    static constexpr const char16_t* kHiddenSequence = u"4817";

    // model and settings must outlive the screen.
    ProgressScreen(NavigatorCore& core, DialogModel& model, const NavigationSettings& settings);
    // The timer cancels itself; the settings command goes with the screen.
    ~ProgressScreen() override;

    // No background picture, the large font, and the settings command (text 364) when the
    // configuration lets the user choose the network connection.
    void init() override;
    // The font, the commands, sound 15, the model's period, text and first line, and the line
    // timer.
    void onShow() override;
    void onHide() override;
    // Keeps both and lays the text out.
    void setText(const String& text, int32_t periodMs);
    // The model's next line becomes the text unless it is empty; true when it did.
    bool nextLine();
    // TimerListener: the next line each period; after the last the progress is cancelled.
    int32_t onTimer(int32_t timerId) override;
    void onCommand(Command* command) override;
    void goBack() override;
    // A release cancels the progress; a press does nothing.
    void onSelect(int32_t phase, int32_t key) override;
    void keyPressed(int32_t code) override;
    void keyReleased(int32_t code) override;
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    Command* settingsCommand() const { return settingsCommand_.get(); }
    const String& text() const { return text_; }
    const String& typedKeys() const { return typed_; }
    int32_t periodMs() const { return periodMs_; }
    Font* textFont() const { return textFont_; }
    const WrappedText& wrappedText() const { return wrapped_; }
    bool isTimerArmed() const { return timer_.isArmed(); }
    // The frame's height and the lines of the text's font that fit in it.
    int32_t frameHeight() const;
    int32_t fittingLines() const;

private:
    // Wraps the text into the frame in the screen's font, or in the first smaller one it stands
    // whole in there.
    void layoutText();
    int32_t linesFitting(const Font* font) const;
    void startLineTimer();
    // Whether code is a keypad digit of the hidden sequence.
    static bool isSequenceDigit(int32_t code);

    DialogModel& model_;
    const NavigationSettings& settings_;
    Timer timer_;
    std::unique_ptr<Command> settingsCommand_;
    String typed_{u""};
    String text_{u""};
    WrappedText wrapped_;
    // The screen's font for its text, and the one the text was laid out in.
    Font* baseFont_ = nullptr;
    Font* textFont_ = nullptr;
    int32_t periodMs_ = 0;
};

}  // namespace kelvor
