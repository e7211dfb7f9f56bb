#pragma once
// The turn-by-turn screen shown while a route is guided: a street-name line, a map area that
// shows the renderer's picture (map layouts 1, 3, 5) or a large maneuver arrow (arrow layouts
// 2, 4, 6), the distance box, a second line, status images and one instrument widget. It
// refreshes itself from the display record's change bits, offers fourteen command slots and a
// few keypad shortcuts. Its subclass builds the screens 400 and 401.
//
// Painting only reads what the updates worked out: texts are wrapped on change, the field boxes
// are made by the layout and the traffic box once per colour change, so a paint copies images
// and draws lines of text already laid out. It reads the display record through its plain
// getters and never clears a change bit, so that the next updateInstruments still sees every
// change.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/Timer.h"
#include "foundation/TimerListener.h"
#include "navigation/screens/ApproachBar.h"
#include "navigation/screens/GuidanceScreenContext.h"
#include "navigation/screens/InstrumentWidget.h"
#include "navigation/screens/TrafficDelaySource.h"
#include "navigation/session/GuidanceLink.h"
#include "platform/Image.h"
#include "ui/UiElement.h"
#include "ui/WidgetScreen.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class Command;
class Font;
class Graphics;

class GuidanceScreen : public WidgetScreen, public TrafficDelaySource, public TimerListener {
public:
    static constexpr int32_t kSlotCount = 14;
    static constexpr int32_t kBlinkTimerId = 0;
    static constexpr int32_t kBlinkMs = 500;
    static constexpr int32_t kBlinkArmed = -2;
    static constexpr int32_t kBlinkDone = -1;
    static constexpr int32_t kEventRange = 1000;
    static constexpr int32_t kArrowScale = 100000;
    static constexpr int32_t kMarkNoNumber = 23;
    static constexpr int32_t kScreenPanel = 400;
    static constexpr int32_t kScreenArrows = 401;
    static constexpr int32_t kScreenNavigationMenu = 100;
    static constexpr int32_t kMapAreaId = 2;
    static constexpr int32_t kCommandStyle = 7;
    static constexpr uint32_t kAllChanges = 0xffff;
    // Texts.
    static constexpr int32_t kTextArrival = 323;
    static constexpr int32_t kTextNotice = 588;
    static constexpr int32_t kTextSoundOff = 517;
    static constexpr int32_t kTextSoundOn = 519;
    static constexpr int32_t kText3D = 536;
    static constexpr int32_t kText2D = 537;
    static constexpr int32_t kTextNight = 509;
    static constexpr int32_t kTextDay = 510;
    // Images.
    static constexpr int32_t kImageGpsOff = 51;
    static constexpr int32_t kImageSoundOff = 69;
    static constexpr int32_t kImageSoundOn = 70;
    static constexpr int32_t kImageTraffic = 71;
    static constexpr int32_t kImageFieldManeuver = 104;
    static constexpr int32_t kImageNextTurn = 220;
    static constexpr int32_t kImageDataUnavailable = 10;
    // The ground of the arrow layouts' map area, and its light blink phase.
    static constexpr int32_t kArrowGround = 0x445054;
    static constexpr int32_t kArrowGroundLight = 0xf6f7f8;
    // The number of mark B over the arrow.
    static constexpr int32_t kMarkBColour = 0x1d3749;
    // The message panel's title strip.
    static constexpr int32_t kMessageStrip = 30;
    static constexpr uint32_t kBoxDay = 0xf6f7f8;
    static constexpr int32_t kBoxDayAlpha = 200;
    static constexpr uint32_t kBoxNight = 0x000000;
    static constexpr int32_t kBoxNightAlpha = 100;

    // The platform whose street font is one size smaller in layout 1.
    static constexpr const char* kSmallStreetPlatform = "Telit";

    // The colour set of the screen, by day or night.
    struct Colours {
        int32_t background;
        int32_t fieldText;
        int32_t mapFrame;
        int32_t arrowFill1;
        int32_t arrowOutline1;
        int32_t arrowFill2;
        int32_t arrowOutline2;
        int32_t headerFill;
        int32_t separator;
        int32_t headerText;
        int32_t messageStrip;
        int32_t exclamation;
    };

    // What layoutFields and layoutStreetName work out, in pixels.
    struct Layout {
        int32_t streetX = 0;
        int32_t streetWidth = 0;
        int32_t streetLeft = 0;
        int32_t streetCentreY = 0;
        int32_t secondX = 0;
        int32_t secondY = 0;
        int32_t secondWidth = 0;
        int32_t boxX = 0;
        int32_t boxY = 0;
        int32_t boxWidth = 0;
        int32_t boxHeight = 0;
        int32_t numberX = 0;
        int32_t numberY = 0;
        int32_t unitX = -1;
        int32_t unitY = -1;
        int32_t maneuverX = 0;
        int32_t maneuverY = 0;
        int32_t soundX = 0;
        int32_t soundY = 0;
        int32_t eventX = 0;
        int32_t eventY = 0;
        int32_t gpsOffX = 0;
        int32_t gpsOffY = 0;
        int32_t messageTop = 0;
        int32_t messageLeft = 0;
        int32_t directionHeader = 0;
        int32_t headerHeight = 0;
        int32_t bottomBand = 0;
        std::array<int32_t, 8> arrow{};  // tip, left wing, notch, right wing (x, y each)
    };

    // The layout mode, the screen id, the drive's seam and the context, in that order of
    // meaning; the core is the context's.
    GuidanceScreen(int32_t layoutMode, const GuidanceScreenContext& context, int32_t screenId,
                   GuidanceLink& link);
    ~GuidanceScreen() override;

    void init() override;
    void refresh() override;
    void onForwardedEvent(int32_t a, int32_t b) override;
    void onUpdate() override;
    std::span<const int32_t> siblingGroup() const override;
    bool enterFromSibling(bool forward, int32_t previousId) override;
    void setSize(int32_t width, int32_t height) override;
    void onUp(int32_t phase, int32_t key) override;
    void onDown(int32_t phase, int32_t key) override;
    void onSelect(int32_t phase, int32_t key) override;
    void onKey(int32_t phase, int32_t code) override;
    void onCommand(Command* command) override;
    void goBack() override;
    void onShow() override;
    void onWidgetReleased(UiElement& widget, int32_t focused, int32_t dx, int32_t dy) override;
    void onWidgetCancelled(UiElement& widget, int32_t index) override;
    void paintBody(Graphics& graphics) override;

    // The blink timer.
    int32_t onTimer(int32_t timerId) override;

    // TrafficDelaySource: the delay of the route event ahead, 0 without traffic data or
    // without an event ahead.
    bool eventAhead() const override { return eventAhead_; }
    int32_t trafficMinutes() const override;

    virtual void layoutFields(bool notify);
    virtual int32_t centreX() const;
    virtual int32_t centreY() const;
    // The height the fields are laid out in: the screen's, less what a subclass covers at its
    // bottom.
    virtual int32_t fieldHeight() const { return height(); }
    virtual void updateInstruments();
    virtual void applyStateChanges(uint32_t bits);
    virtual void createCommands();
    virtual void applyColours();
    virtual void updateViewModeCommand();
    virtual void updateSoundToggle();
    // Painting.
    virtual void paintFields(Graphics& graphics);
    virtual void paintStreetName(Graphics& graphics, int32_t colour);
    // The road sign's width plus its gap, or -1 without a sign.
    virtual int32_t paintRoadSign(Graphics& graphics);
    virtual void paintSecondLine(Graphics& graphics);
    // The panel lines in a header band over the map picture, for the subclass.
    virtual void paintMapWithHeader(Graphics& graphics);
    // The arrow layouts' map area without blinking (guidance state 4).
    virtual void paintArrowView(Graphics& graphics);
    virtual void paintMessagePanel(Graphics& graphics);
    // Variant 0 for guidance state 1, 1 for state 2.
    virtual void paintDirectionView(Graphics& graphics, int32_t variant);
    virtual void paintOverlays(Graphics& graphics);
    void layoutStreetName();
    // The font of a band's line: preferred when value fits width, else a smaller bold one.
    Font* fittingFont(const SharedString& value, Font* preferred, int32_t width) const;
    // The four points of the direction arrow for a relative direction a (degrees) around
    // (cx, cy) on a circle of radius r: tip, left wing, notch, right wing.
    static std::array<int32_t, 8> arrowPoints(int32_t a, int32_t cx, int32_t cy, int32_t r);
    static const Colours& coloursFor(bool day);

    int32_t layoutMode() const { return layoutMode_; }
    bool arrowLayout() const { return arrowLayout_; }
    bool isSmallStreetPlatform() const { return isTelit_; }
    const Layout& layout() const { return layout_; }
    const UiElement& mapArea() const { return mapArea_; }
    InstrumentWidget* instrument() const { return instrument_.get(); }
    ApproachBar* approachBar() const { return approachBar_.get(); }
    const Timer* blinkTimer() const { return blinkTimer_.get(); }
    int32_t blinkCount() const { return blinkCount_; }
    // The blink timer's restart on every paint of the blinking arrow view: a plain start, so
    // that repaints do not postpone the blink.
    void restartBlink();
    Command* slot(int32_t index) const { return slots_[static_cast<size_t>(index - 1)]; }
    const SharedString& distanceText() const { return distanceText_; }
    const SharedString& unitText() const { return unitText_; }
    const WrappedText& streetLines() const { return streetLines_; }
    const WrappedText& secondLines() const { return secondLines_; }
    const WrappedText& panelLines() const { return panelLines_; }
    const WrappedText& noticeLines() const { return noticeLines_; }
    const SharedRef<Image>& maneuverImage() const { return maneuverImage_; }
    const SharedRef<Image>& roadSignImage() const { return roadSignImage_; }
    const SharedRef<Image>& soundImage() const { return soundImage_; }
    const SharedRef<Image>& eventImage() const { return eventImage_; }
    const SharedRef<Image>& fieldBoxDay() const { return fieldBoxDay_; }
    const SharedRef<Image>& fieldBoxNight() const { return fieldBoxNight_; }
    SharedRef<Image>& spareImage() { return spareImage_; }
    bool trafficOffered() const { return trafficOffered_; }
    bool trafficOpen() const { return trafficOpen_; }
    bool dayColours() const { return dayColours_; }
    const Colours& colours() const { return *colours_; }
    int32_t guidanceState() const { return guidanceState_; }
    int32_t margin() const;
    // The two traffic text elements that the subclass places; the screen shows or hides them
    // by the offer.
    void setTrafficElements(UiElement* title, UiElement* detail);
    // Where the subclass places the traffic box, and the two texts that the box shows.
    void setTrafficBox(int32_t x, int32_t y, int32_t width, int32_t height);
    void setTrafficTexts(const SharedString& title, const SharedString& detail);
    const SharedRef<Image>& trafficBox() const { return trafficBox_; }
    // Where the traffic box stands: x, y, width, height.
    std::array<int32_t, 4> trafficBoxBounds() const {
        return {trafficBoxX_, trafficBoxY_, trafficBoxWidth_, trafficBoxHeight_};
    }
    const SharedRef<Image>& dataUnavailableImage() const { return dataUnavailableImage_; }
    Font* streetFont() const { return streetFont_; }
    Font* numberFont() const { return numberFont_; }
    Font* unitFont() const { return unitFont_; }
    Font* secondLineFont() const { return secondLineFont_; }
    Font* panelFont() const { return panelFont_; }

protected:
    // For a subclass that makes its own commands: command (borrowed; null empties the slot)
    // acts as slot index, 1..14, when onCommand is handed it.
    void setSlot(int32_t index, Command* command);
    UiElement& mapAreaElement() { return mapArea_; }
    // The width of the status images' column at the right, worked out at construction.
    int32_t statusImageWidth() const { return statusWidth_; }
    void repaintIfShown();

    GuidanceScreenContext context_;
    GuidanceLink& link_;
    NavStateRecord& state_;

private:
    void buildWidgets();
    Font* configFont(int32_t index) const;
    bool trafficFeature() const;
    bool trafficConditions() const;
    Command* makeCommand(int32_t slot, int32_t textId, int32_t type);
    void relabel(int32_t slot, int32_t textId);
    int32_t indexOfSlot(const Command* command) const;
    void runSlot(int32_t slot);
    void wrapInto(WrappedText& lines, const SharedString& text, Font* font, int32_t maxLines,
                  int32_t width);
    SharedString text(int32_t id) const;
    // The map layouts' map picture, frame lines and fields.
    void paintMapView(Graphics& graphics);
    // The arrow layouts' map area in guidance state 0: the ground blinks.
    void paintBlinkingArrowView(Graphics& graphics);
    // The two lines across the screen at map top - 1 and map bottom.
    void paintFrameLines(Graphics& graphics);
    void paintDirectionArrow(Graphics& graphics, int32_t fill, int32_t outline);
    // The renderer's finished picture at x, y under a clip of that rectangle narrowed by the
    // clip in force, with the route event's sign on the road where the picture shows the
    // event's place; nothing where the two do not meet. The clip is set back afterwards.
    void paintPicture(Graphics& graphics, int32_t x, int32_t y, int32_t width, int32_t height);
    // Tells the map view what the screen draws over its picture now (the field box, and each
    // status image and the traffic box while it shows), so that its road labels keep clear of
    // them: the box is see-through, and a label half under an image reads as neither.
    void coverMap();
    // Where the route event's sign stands on the map: the pixel of the map picture (from its
    // top-left corner) that shows the event's place, as the map view answers it for the
    // picture it shows now. False without a sign to show, in the arrow layouts, and while the
    // picture does not show the place: the sign then stands in the map's corner.
    bool eventInPicture(int32_t& x, int32_t& y) const;

    int32_t layoutMode_;
    bool arrowLayout_;
    bool isTelit_ = false;
    int32_t styleFlags_ = 0;
    Font* streetFont_ = nullptr;
    Font* secondLineFont_ = nullptr;
    // The fonts the street line and the second line are laid out in: their own, or a smaller
    // one where their text does not fit whole.
    Font* streetLineFont_ = nullptr;
    Font* secondLineFontUsed_ = nullptr;
    Font* numberFont_ = nullptr;
    Font* unitFont_ = nullptr;
    Font* panelFont_ = nullptr;
    std::unique_ptr<InstrumentWidget> instrument_;
    std::unique_ptr<ApproachBar> approachBar_;
    std::unique_ptr<Timer> blinkTimer_;
    int32_t blinkCount_ = kBlinkArmed;
    UiElement mapArea_;
    // Slot 12 is the canvas' command, borrowed; every other filled slot is owned.
    std::array<Command*, kSlotCount> slots_{};
    std::vector<std::unique_ptr<Command>> ownedCommands_;
    mutable std::vector<int32_t> siblingIds_;
    SharedString distanceText_;
    SharedString unitText_;
    SharedString arrivalText_;
    WrappedText streetLines_;
    WrappedText secondLines_;
    WrappedText panelLines_;
    WrappedText noticeLines_;
    SharedString trafficTitle_;
    SharedString trafficDetail_;
    SharedRef<Image> roadSignImage_;
    SharedRef<Image> maneuverImage_;
    SharedRef<Image> soundImage_;
    SharedRef<Image> gpsOffImage_;
    SharedRef<Image> dataUnavailableImage_;
    SharedRef<Image> eventImage_;
    SharedRef<Image> fieldBoxDay_;
    SharedRef<Image> fieldBoxNight_;
    SharedRef<Image> trafficBox_;
    SharedRef<Image> spareImage_;
    GuidanceLink::EventAhead routeEvent_;
    bool eventAhead_ = false;
    bool trafficOffered_ = false;
    bool trafficOpen_ = false;
    UiElement* trafficElements_[2] = {nullptr, nullptr};
    int32_t trafficBoxX_ = 0;
    int32_t trafficBoxY_ = 0;
    int32_t trafficBoxWidth_ = 0;
    int32_t trafficBoxHeight_ = 0;
    // Height of image 220, measured by the layout: the arrow layouts' top band ends above it.
    int32_t nextTurnHeight_ = 0;
    bool dayColours_ = false;
    bool coloursSet_ = false;
    const Colours* colours_;
    int32_t guidanceState_ = -1;
    int32_t statusWidth_ = 0;
    int32_t statusHeight_ = 0;
    // The formatter's short unit texts ("km", "m"): the long ones ("kilometres") run out of the
    // field box on a 240-wide screen.
    int32_t unitForm_ = 2;
    Layout layout_;
};

}  // namespace kelvor
