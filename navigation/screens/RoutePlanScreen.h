#pragma once
// Screen 300: the trip before guidance. A header strip shows the GPS state; the rows show the
// destination (choosing it asks the address search), drive there, the route options and the
// destination on the map; the commands plan an itinerary or a map preview, show, look around,
// send or keep the destination, and drive from another start point. The controller does the
// work; the screen lays out and forwards.

#include <array>
#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "platform/Image.h"
#include "ui/ListScreen.h"

namespace kelvor {

class Command;
class ListItem;
class NavigationSettings;
class RoutePlanController;

class RoutePlanScreen final : public ListScreen {
public:
    static constexpr int32_t kScreenId = 300;
    static constexpr int32_t kStyle = 0;
    static constexpr int32_t kTitleText = 245;
    static constexpr int32_t kCommandType = 2;
    static constexpr int32_t kCommandPriority = -1;

    // Rows, by id.
    static constexpr int32_t kRowDestination = 0;
    static constexpr int32_t kRowDrive = 1;
    static constexpr int32_t kRowOptions = 2;
    static constexpr int32_t kRowMap = 3;
    static constexpr int32_t kRowCount = 4;
    static constexpr int32_t kDriveImage = 65;
    static constexpr int32_t kOptionsImage = 66;
    static constexpr int32_t kMapImage = 67;
    static constexpr int32_t kDriveText = 439;
    static constexpr int32_t kMapText = 458;
    // The destination row shows its label and line; under a name the address may wrap over
    // two lines (a street, postcode and town). The option rows show one line.
    static constexpr int32_t kDestinationLines = 2;
    static constexpr int32_t kNamedDestinationLines = 3;
    static constexpr int32_t kOptionLines = 1;

    // Commands, by position.
    enum CommandSlot : int32_t {
        kItinerary,
        kPreview,
        kShowOnMap,
        kNearby,
        kSendSms,
        kStore,
        kDrive,
        kDriveFrom,
        kCommandCount,
    };
    static constexpr std::array<int32_t, kCommandCount> kCommandTexts = {459, 460, 388, 371,
                                                                         368, 369, 445, 615};
    static constexpr int32_t kDriveFromText = 615;

    RoutePlanScreen(NavigatorCore& owner, RoutePlanController& controller,
                    const NavigationSettings& settings);
    ~RoutePlanScreen() override;
    RoutePlanScreen(const RoutePlanScreen&) = delete;
    RoutePlanScreen& operator=(const RoutePlanScreen&) = delete;

    void init() override;
    void setSize(int32_t width, int32_t height) override;
    void onShow() override;
    void goBack() override;
    void onKey(int32_t phase, int32_t code) override;
    void onCommand(Command* command) override;
    void onItemActivated(CdeckItem* item, int32_t xOffset) override;
    void paintHeaderStrip(Graphics& graphics) override;
    // The main loop's periodic event: the header strip follows the position state.
    void onForwardedEvent(int32_t a, int32_t b) override;
    void refreshSoftKeyBar(int32_t ignored, bool relayout) override;

    // What the tests read.
    Command* commandOf(CommandSlot slot) const { return commandSlots_[slot].get(); }
    ListItem* row(int32_t id) const { return rows_[static_cast<size_t>(id)].get(); }
    int32_t stripX() const { return stripX_; }
    const SharedString& stripText() const { return stripText_; }
    int32_t stripTextWidth() const { return stripTextWidth_; }
    int32_t repaints() const { return repaints_; }

private:
    // Strip height from the font and the image, and its contents.
    void layoutStrip();
    void refreshStrip();
    void layoutRows();
    void updateDriveFrom();
    int32_t scale() const;

    RoutePlanController& controller_;
    const NavigationSettings& settings_;
    std::array<std::unique_ptr<ListItem>, kRowCount> rows_;
    std::array<std::unique_ptr<Command>, kCommandCount> commandSlots_;
    bool layoutNeeded_ = true;
    SharedRef<Image> stripImage_;
    SharedString stripText_;
    int32_t stripTextWidth_ = 0;
    int32_t stripX_ = 0;
    int32_t repaints_ = 0;
};

}  // namespace kelvor
