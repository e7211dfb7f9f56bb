// The two screens the driver looks at while a route is guided, one class built twice at
// start-up: screen 400 in layout mode 5 (the map) and screen 401 in layout mode 6 (the turn
// arrow). To the guidance screen it adds its own soft-key bar (a menu button beside the
// instrument widget), an options panel of 3 x 3 image buttons that serves as the command menu,
// a reroute image shown on the map while the route is recalculated, and a few optional
// elements.
//
// How it reads the guidance screen's parts:
// - refreshing the widgets is refresh; updating the soft keys is applyColours; the 2D/3D cell
//   follows updateViewModeCommand; switching to the sibling screen is the core's
//   forwardToStack;
// - the status strip is the base's map-area element (id 2, the map's tap target): the map top
//   is its top, and the right column is as wide as the status images the base measured at
//   construction. The corner element (id 3) is then the tap target of the sound image, which
//   the base toggles when it is released;
// - the guidance status panel is the base's instrument widget, which this class has its bar
//   place; the extra-status update is the base's route event ahead. updateInstruments sets
//   the three elements' visibility and then runs the base's, so that the widget is updated
//   once per call;
// - the two optional text elements (ids 4 and 5) are the base's two traffic elements, which
//   it shows by the offer and acts on when they are released, and their box is its traffic box;
// - centreX and centreY are the base's unless the reroute image is shown.
//
// The eleven commands have empty labels, type 2 and an image id as priority, and go into the
// options panel, not into the command list; each stands in the base's command slot whose
// action it is, so that the base's onCommand acts on it. Slots 1 (mute) and 12 (position
// information) stay empty.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "navigation/screens/GuidanceScreen.h"

namespace kelvor {

class Command;
class GuidanceLink;
class GuidanceSoftKeyBar;
class ImageElement;
class NavigatorCore;
class Panel;
class RouteSession;
class TextElement;
class UiElement;

class GuidancePanelScreen : public GuidanceScreen {
public:
    // Images of the commands.
    static constexpr int32_t kImage2DOn = 230;
    static constexpr int32_t kImage2DOff = 231;
    static constexpr int32_t kImage3DOn = 232;
    static constexpr int32_t kImage3DOff = 233;
    static constexpr int32_t kImageDayMode = 234;
    static constexpr int32_t kImageDetails = 235;
    static constexpr int32_t kImageExit = 236;
    static constexpr int32_t kImageItinerary = 237;
    static constexpr int32_t kImageNightMode = 238;
    static constexpr int32_t kImageOverview = 239;
    static constexpr int32_t kImageReroute = 240;
    static constexpr int32_t kImageTurnView = 241;
    static constexpr int32_t kImageMapView = 242;
    static constexpr int32_t kImageStop = 243;
    static constexpr int32_t kImageTrafficList = 244;
    static constexpr int32_t kImageTrafficListDisabled = 245;
    // Cells of the options panel, row by row.
    static constexpr int32_t kCellOverview = 0;
    static constexpr int32_t kCellView = 1;
    static constexpr int32_t kCellTraffic = 2;
    static constexpr int32_t kCellReroute = 3;
    static constexpr int32_t kCellDetails = 4;
    static constexpr int32_t kCellItinerary = 5;
    static constexpr int32_t kCellViewMode = 6;
    static constexpr int32_t kCellColours = 7;
    static constexpr int32_t kCellStop = 8;
    static constexpr int32_t kDefaultCellSize = 40;
    // Element ids.
    static constexpr int32_t kRerouteId = 1;
    static constexpr int32_t kCornerId = 3;
    static constexpr int32_t kTrafficTitleId = 4;
    static constexpr int32_t kTrafficDetailId = 5;
    // Texts: the panel's title, the online box's title and its two elements.
    static constexpr int32_t kTextPanelTitle = 180;
    static constexpr int32_t kTextOnlineTitle = 340;
    static constexpr int32_t kTextOnlineFirst = 343;
    static constexpr int32_t kTextOnlineSecond = 344;
    // The reroute image's inset from the map area's corner.
    static constexpr int32_t kRerouteInset = 5;

    // The screen over the route session (handler 400), as the screen factory builds it.
    GuidancePanelScreen(int32_t layoutMode, NavigatorCore& core, int32_t screenId,
                        RouteSession& routeSession);
    // The screen over any drive behind the link (borrowed), for a context of its own.
    GuidancePanelScreen(int32_t layoutMode, const GuidanceScreenContext& context, int32_t screenId,
                        GuidanceLink& link);
    ~GuidancePanelScreen() override;

    void init() override;
    void refresh() override;
    void setSize(int32_t width, int32_t height) override;
    void onShow() override;
    void onKey(int32_t phase, int32_t code) override;
    void layoutFields(bool notify) override;
    int32_t centreX() const override;
    int32_t centreY() const override;
    // Above the bar, which is painted over the bottom of the canvas.
    int32_t fieldHeight() const override;
    void updateInstruments() override;
    void applyColours() override;
    void updateViewModeCommand() override;
    virtual void buildOptionsPanel();

    // The settings' day-colours flag, as the bar reads it.
    bool settingsDayColours() const { return context_.dayColours(); }

    GuidanceSoftKeyBar& softKeyBar() const { return *softKeyBar_; }
    Panel& optionsPanel() const { return *optionsPanel_; }
    const ImageElement& rerouteImage() const { return *rerouteImage_; }
    const UiElement& cornerElement() const { return *cornerElement_; }
    // Element 4 or 5; null without the online configuration.
    const TextElement* onlineElement(int32_t index) const;
    // The command that goes into a cell (the exit command under kExitCommand), or null.
    static constexpr int32_t kExitCommand = 9;
    Command* optionCommand(int32_t cell) const;

private:
    GuidancePanelScreen(int32_t layoutMode, const GuidanceScreenContext& context, int32_t screenId,
                        std::unique_ptr<GuidanceLink> link);
    // The bar and the panel, made at construction.
    void makeBarAndPanel();
    bool onlineEnabled() const;
    bool trafficListAvailable() const;
    void setTrafficCell();
    void layoutOnlineBox();
    Command* makeCommand(int32_t imageId, int32_t slot);

    std::unique_ptr<GuidanceLink> ownedLink_;
    std::unique_ptr<GuidanceSoftKeyBar> softKeyBar_;
    // The field height the fields were last laid out for.
    int32_t fieldsHeight_ = -1;
    std::unique_ptr<Panel> optionsPanel_;
    std::unique_ptr<ImageElement> rerouteImage_;
    std::unique_ptr<UiElement> cornerElement_;
    std::array<std::unique_ptr<TextElement>, 2> onlineElements_;
    std::vector<std::unique_ptr<Command>> commands_;
    // By cell 0..8, then the exit command.
    std::array<Command*, 10> cellCommands_{};
};

}  // namespace kelvor
