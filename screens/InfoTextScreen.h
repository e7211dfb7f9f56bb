// Screen 1, the information screen: the client's version, the resource version, the stored id,
// the subscriber and device identities when the configuration shows them, an optional
// paragraph about the program and the about picture, in the scrolling text frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"
#include "ui/ScrollTextScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Graphics;
class NavigationSettings;

class InfoTextScreen final : public ScrollTextScreen {
public:
    static constexpr int32_t kScreenId = 1;
    static constexpr int32_t kCommandStyle = 15;
    static constexpr int32_t kBackground = 0xFFFFFF;
    static constexpr int32_t kTextVersion = 281;
    static constexpr int32_t kTextResources = 283;
    static constexpr int32_t kTextStoredId = 284;
    static constexpr int32_t kTextImsi = 285;
    static constexpr int32_t kTextImei = 236;
    static constexpr int32_t kTextParagraph = 288;
    // The server parameter that replaces the paragraph's text.
    static constexpr int32_t kParamParagraph = 7;
    static constexpr int32_t kParagraphLines = 20;
    static constexpr int32_t kParagraphInset = 8;
    static constexpr int32_t kAboutImage = 0;
    static constexpr int32_t kLineX = 4;
    // A line wider than the text area goes on over further rows rather than past its edge.
    static constexpr int32_t kLineRows = 4;
    // The gap under the picture that counts into the content.
    static constexpr int32_t kImageGap = 6;

    // settings must outlive the screen.
    InfoTextScreen(NavigatorCore& core, const NavigationSettings& settings);
    ~InfoTextScreen() override;

    // The lines, the paragraph, the picture and the back command.
    void init() override;
    // The picture again, and the lines and the paragraph wrapped to the new width.
    void setSize(int32_t width, int32_t height) override;
    void paintBody(Graphics& graphics) override;

    const String& versionLine() const { return version_; }
    const String& resourceLine() const { return resources_; }
    const String& storedIdLine() const { return storedId_; }
    // Null when the line is not shown.
    const String& subscriberLine() const { return subscriber_; }
    const String& deviceLine() const { return device_; }
    // Null without the paragraph.
    const WrappedText* paragraph() const { return paragraph_.get(); }

private:
    static constexpr size_t kLineCount = 5;

    // The text of textId with its tag replaced; logical order, for wrapping.
    String textOf(int32_t textId, const char* tag, const String& value) const;
    String displayOf(const String& text) const;
    void wrapLines();
    void wrapParagraph();

    const NavigationSettings& settings_;
    String version_;
    String resources_;
    String storedId_;
    String subscriber_;
    String device_;
    // The five lines in logical order (null: left out), and each as laid out in rows of the
    // text width.
    std::array<String, kLineCount> lineTexts_;
    std::array<std::unique_ptr<WrappedText>, kLineCount> lineRows_;
    String paragraphText_;
    std::unique_ptr<WrappedText> paragraph_;
    SharedRef<Image> image_;
};

}  // namespace kelvor
