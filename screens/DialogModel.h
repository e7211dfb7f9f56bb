// The one record behind the core's modal texts: the message of the message dialog (screen 3)
// and the choice dialog (screen 4), the progress text and lines of the progress screen
// (screen 2), the status text of the call number screen (112), their listeners and flags. The
// core's dialog operations fill it and then show the screen that displays it; the screens read
// it back. It is also the general handler (handler -1): it answers the exit question with its
// own choice listener, places phone calls for screens, and looks up the pictures of maneuvers,
// traffic events, the GPS state and a few fixed ids by kind.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api/CommonScreenHandler.h"
#include "core/api/DialogListener.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"
#include "screens/ImageNameIndex.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class BrandedPoiImages;
class Font;
class Image;
class NavigationSettings;
class ProgressCancelListener;

class DialogModel final : public HandlerBase, public CommonScreenHandler, public DialogListener {
public:
    static constexpr int32_t kHandlerId = -1;
    // Progress modes: 1 offers the back command, 4 makes the text-374 command quit.
    static constexpr int32_t kModeBack = 1;
    static constexpr int32_t kModeQuits = 4;
    // The exit question's buttons.
    static constexpr int32_t kTextYes = 372;
    static constexpr int32_t kTextNo = 373;
    // The notes of callNumber: the call failed, the number has no digits.
    static constexpr int32_t kTextCallFailed = 39;
    static constexpr int32_t kTextNoNumber = 74;
    static constexpr int32_t kNoteKind = 3;
    static constexpr int32_t kNoteMs = 5000;
    static constexpr int32_t kCallScreenId = 112;
    // Screen ids of specialImage that show a branded logo.
    static constexpr int32_t kBrandedIds[] = {102, 103, 141};
    // A fix at most this old shows the GPS state as fixed.
    static constexpr int32_t kFixMaxAgeSeconds = 15;

    // settings and branded (null: no logos) must outlive the model.
    DialogModel(NavigatorCore& core, const NavigationSettings& settings, BrandedPoiImages* branded);
    ~DialogModel() override;

    // Listeners none, progress period -1, message text empty, cancel-quits 0, line index -1,
    // exit-command 0.
    void reset();

    // CommonScreenHandler. setProgress copies the lines and starts at the first.
    void setMessage(ProgressCancelListener* listener, const String& text,
                    bool exitCommand) override;
    void setChoice(DialogListener* listener, const String& text, bool centred, int32_t firstTextId,
                   int32_t secondTextId, bool sound, Font* font) override;
    void setProgress(const String& text, const StringList& lines, int32_t mode,
                     int32_t periodMs) override;
    void setText(const String& text) override;
    void setStatusText(const String& text) override;
    void askExit(const String& question) override;
    ProgressCancelListener* messageListener() const override { return messageListener_; }
    // The flag byte is the cancel-quits flag.
    void setFlag(uint8_t flag) override { cancelQuits_ = flag; }
    uint8_t flag() const override { return cancelQuits_; }
    void callNumber(const String& number) override;
    void getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) override;
    void getSpecialImage(SharedRef<Image>& out, int32_t id) override;
    void getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) override;
    void getNextManeuverImage(SharedRef<Image>& out, int32_t kind) override;
    void getTrafficImage(SharedRef<Image>& out, int32_t kind) override;
    void getGpsStatusImage(SharedRef<Image>& out) override;

    // The line at the index, which then advances; an empty text once all are handed out (or
    // before any were set).
    void nextProgressLine(String& out);
    // A copy of the status text.
    void statusText(String& out) const { out = statusText_; }
    DialogListener* choiceListener() const { return choiceListener_; }
    // Cancel-quits clear: the progress screen is dismissed with value; set: the program quits.
    void cancelProgress(int32_t value);

    // DialogListener: the model's own answer to the exit question.
    void onAnswer(int32_t first, int32_t second) override;
    void onClose() override;

    const String& messageText() const { return messageText_; }
    bool exitCommand() const { return exitCommand_ != 0; }
    bool centred() const { return centred_ != 0; }
    bool sound() const { return sound_ != 0; }
    Font* choiceFont() const { return choiceFont_; }
    int32_t firstTextId() const { return firstTextId_; }
    int32_t secondTextId() const { return secondTextId_; }
    const String& progressText() const { return progressText_; }
    int32_t progressLineCount() const { return static_cast<int32_t>(progressLines_.size()); }
    // The line at index; a null text outside.
    String progressLine(int32_t index) const;
    int32_t lineIndex() const { return lineIndex_; }
    int32_t progressPeriodMs() const { return progressPeriodMs_; }
    int32_t progressMode() const { return progressMode_; }
    bool cancelQuits() const { return cancelQuits_ != 0; }

private:
    // The catalogue picture of name; empty when the catalogue has none.
    void imageNamed(SharedRef<Image>& out, const std::string& name);
    // The text of id with "<app_name>" replaced, as a five-second note.
    void showNote(int32_t textId);

    const NavigationSettings& settings_;
    BrandedPoiImages* branded_;
    ImageNameIndex names_;
    String messageText_;
    String statusText_;
    uint8_t centred_ = 0;
    uint8_t sound_ = 0;
    Font* choiceFont_ = nullptr;
    int32_t firstTextId_ = 0;
    int32_t secondTextId_ = 0;
    ProgressCancelListener* messageListener_ = nullptr;
    DialogListener* choiceListener_ = nullptr;
    String progressText_;
    std::vector<String> progressLines_;
    int32_t lineIndex_ = -1;
    int32_t progressPeriodMs_ = -1;
    int32_t progressMode_ = 0;
    uint8_t cancelQuits_ = 0;
    uint8_t exitCommand_ = 0;
};

}  // namespace kelvor
