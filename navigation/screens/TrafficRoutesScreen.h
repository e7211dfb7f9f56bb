#pragma once
// Screen 408: the two route alternatives of a traffic offer as wrapped summary texts in the
// upper part of the screen, the route picture of the selected one below, picked by keys, by the
// screen's command or by a tap. An offer forgotten while the screen is shown (count 0) shows
// nothing and takes no pick.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "navigation/session/TrafficRoutesView.h"
#include "platform/Image.h"
#include "ui/UiComponent.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class Font;
class TrafficRoutesController;

class TrafficRoutesScreen final : public UiComponent, public TrafficRoutesView {
public:
    static constexpr int32_t kScreenId = 408;
    static constexpr int32_t kEntries = 2;
    static constexpr int32_t kTitleText = 196;
    static constexpr int32_t kCommandText = 376;
    static constexpr int32_t kCommandType = 9;
    static constexpr int32_t kCommandPriority = -1;
    static constexpr int32_t kWaitingText = 139;
    static constexpr int32_t kWaitingColour = 0x8f9697;
    // The command style handed to the soft-key layout with this screen's commands.
    static constexpr int32_t kCommandStyle = 15;
    // Below the list's lines.
    static constexpr int32_t kListPad = 20;
    // The lines of each entry, selected or not: two, or three where two would cut a summary
    // in every font of the list's style (the server's "Route A: 2.1 km, 21 min, traffic
    // events on route" on a phone 240 pixels wide).
    static constexpr int32_t kEntryLines = 2;
    static constexpr int32_t kMostEntryLines = 3;
    // The selection box's and the separators' inset, and the space around an entry's lines.
    static constexpr int32_t kEdge = 3;
    // The texts' inset from the screen's side.
    static constexpr int32_t kTextInset = 6;
    static constexpr int32_t kNone = -1;

    TrafficRoutesScreen(NavigatorCore& owner, TrafficRoutesController& controller);
    ~TrafficRoutesScreen() override;
    TrafficRoutesScreen(const TrafficRoutesScreen&) = delete;
    TrafficRoutesScreen& operator=(const TrafficRoutesScreen&) = delete;

    void init() override;
    void refresh() override;
    void clearContent();
    void refreshImages() override;
    void setSize(int32_t width, int32_t height) override;
    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    bool pointerDragged(int32_t x, int32_t y) override;
    void onUp(int32_t phase, int32_t key) override;
    void onDown(int32_t phase, int32_t key) override;
    void onSelect(int32_t phase, int32_t key) override;
    void paintBody(Graphics& graphics) override;
    void onCommand(Command* command) override;
    void goBack() override;

    int32_t selected() const { return selected_; }
    int32_t listBottom() const { return listBottom_; }
    int32_t pictureX() const { return pictureX_; }
    int32_t pictureY() const { return pictureY_; }
    const String& summary(int32_t entry) const { return summaries_[static_cast<size_t>(entry)]; }
    bool hasPicture(int32_t entry) const { return bool(pictures_[static_cast<size_t>(entry)]); }
    Command* ownCommand() const { return command_.get(); }
    // The entry under y, or kNone: only inside the list, as last painted.
    int32_t entryAt(int32_t y) const;

private:
    void layout();
    void layoutTexts();
    void makePictures();
    void select(int32_t index);
    void pick(int32_t index);
    void repaint();
    int32_t paintEntry(Graphics& graphics, WrappedText& text, int32_t y, bool selected);
    int32_t listFontHeight() const;
    bool offered() const;

    TrafficRoutesController& controller_;
    int32_t selected_ = 0;
    std::array<SharedRef<Image>, kEntries> pictures_;
    int32_t pictureX_ = 0;
    int32_t pictureY_ = 0;
    std::array<String, kEntries> summaries_;
    std::array<WrappedText, kEntries> wrapped_;
    std::vector<int32_t> bottoms_;
    String waiting_;
    int32_t pressed_ = kNone;
    bool dragged_ = false;
    std::unique_ptr<Command> command_;
    Font* listFont_ = nullptr;
    // The font both entries are laid out in: the list's, or a smaller one of its style that
    // holds both summaries whole.
    Font* entryFont_ = nullptr;
    int32_t entryLines_ = kEntryLines;
    int32_t listBottom_ = 0;
};

}  // namespace kelvor
