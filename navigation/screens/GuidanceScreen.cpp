/*
 * Shows the running guidance as a map or a large arrow with street name, distance, status images
 * and an instrument widget, in one of six layouts. layoutFields turns the screen size into
 * positions in layout_; updateInstruments reads the record's change bits and refreshes the cached
 * texts and images; paintBody then draws from those caches, choosing the view by guidanceState_.
 * Keys, commands and released widgets end in calls on link_, which carries out the actions.
 * coverMap repeats the placing and the conditions of the painting to tell the map renderer which
 * parts will be hidden, so the two have to change together.
 */
#include "navigation/screens/GuidanceScreen.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/FixedMath.h"
#include "foundation/Scheduler.h"
#include "foundation/String.h"
#include "guidance/NavSession.h"
#include "guidance/NavStateRecord.h"
#include "navigation/screens/ClockWidget.h"
#include "navigation/screens/DistanceWidget.h"
#include "navigation/screens/RemainingTimeWidget.h"
#include "navigation/session/CoveredAreas.h"
#include "navigation/session/GuidanceRenderer.h"
#include "navigation/session/NavigationSettings.h"
#include "platform/DeviceServices.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/SysServices.h"
#include "ui/Command.h"
#include "ui/DrawingHelpers.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// Command slots by their role.
constexpr int32_t kSlotMute = 1;
constexpr int32_t kSlotNavigate = 2;
constexpr int32_t kSlotItineraryList = 3;
constexpr int32_t kSlotRecalculate = 4;
constexpr int32_t kSlotItinerary = 5;
constexpr int32_t kSlotTrafficUpdate = 6;
constexpr int32_t kSlotTrafficList = 7;
constexpr int32_t kSlotViewMode = 8;
constexpr int32_t kSlotSiblingBack = 9;
constexpr int32_t kSlotSiblingForward = 10;
constexpr int32_t kSlotColours = 11;
constexpr int32_t kSlotPosition = 12;
constexpr int32_t kSlotMenu = 13;
constexpr int32_t kSlotExit = 14;

constexpr int32_t kCommandType = 2;
constexpr int32_t kCommandPriority = -1;

// Widget element ids that onWidgetReleased acts on.
constexpr int32_t kWidgetRecalculate = 1;
constexpr int32_t kWidgetPrompt = 2;
constexpr int32_t kWidgetMute = 3;
constexpr int32_t kWidgetAccept = 4;
constexpr int32_t kWidgetList = 5;

// Screens of the sibling group.
constexpr int32_t kScreenUpdate = 800;
constexpr int32_t kScreenItinerary = 405;
constexpr int32_t kScreenItineraryList = 404;
constexpr int32_t kScreenPositionInfo = 101;

// The display limits the route session keeps.
constexpr int32_t kDisplayLimitWidth = 120;

// Flag bits of the map-area element.
constexpr int32_t kMapAreaFlags = 3;

// Both palettes are filled by position, so a member added to Colours needs its value at the same
// place in both lists.
const GuidanceScreen::Colours kNight{0x000000, 0xffffff, 0xa7a7a7, 0xffdd00, 0x45a7d9, 0x8ad1f5,
                                     0x45a7d9, 0x05284e, 0xa7a7a7, 0xffffff, 0x000000, 0xffffff};
const GuidanceScreen::Colours kDay{0xf6f7f8, 0x1d3749, 0x92aabf, 0xffdd00, 0x000000, 0x6f88c0,
                                   0x3a5183, 0xf9f5ef, 0xbad5ec, 0x000000, 0xecf0f3, 0xdb0000};

// The helpers take a missing font or image as size 0, so the layout code can add sizes without
// checking each one.
int32_t fontHeight(const Font* font) { return font != nullptr ? font->getHeight() : 0; }
int32_t imageWidth(const SharedRef<Image>& image) { return image ? image->getWidth() : 0; }
int32_t imageHeight(const SharedRef<Image>& image) { return image ? image->getHeight() : 0; }

bool isLayout(int32_t mode, std::initializer_list<int32_t> modes) {
    return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// (value / 1000) x r / scale, in 64 bits.
int32_t scaled(int32_t fixedValue, int32_t r) {
    // The product is formed in 64 bits, so a large radius does not overflow before the division by
    // the scale.
    return static_cast<int32_t>(int64_t{fixedValue / 1000} * r / GuidanceScreen::kArrowScale);
}

// The angle goes in as millionths of a degree, for which an int32_t has room up to 2147 degrees.
// For a direction from 0 to 360, arrowPoints asks for angles between -405 and 360, well inside
// that.
int32_t sinTimes(int32_t degrees, int32_t r) { return scaled(fixedSin(degrees * 1000000), r); }
int32_t cosTimes(int32_t degrees, int32_t r) { return scaled(fixedCos(degrees * 1000000), r); }

// Text anchors of the painting, hcenter|bottom (33) and left|bottom (36) among them.
constexpr int32_t kCentreTop = Graphics::kHCenter | Graphics::kTop;
constexpr int32_t kCentreBottom = Graphics::kHCenter | Graphics::kBottom;
constexpr int32_t kCentred = Graphics::kHCenter | Graphics::kVCenter;
constexpr int32_t kLeftTop = Graphics::kLeft | Graphics::kTop;
constexpr int32_t kLeftBottom = Graphics::kLeft | Graphics::kBottom;
constexpr int32_t kLeftCentre = Graphics::kLeft | Graphics::kVCenter;

// The platform's graphics keep one clip and no stack of them: a paint that narrows the clip
// keeps the four values it found and sets them back.
class SavedClip {
public:
    // Has to be built before the clip is narrowed, as it keeps the clip it finds at that moment.
    explicit SavedClip(Graphics& graphics)
        : graphics_(graphics),
          x_(graphics.getClipX()),
          y_(graphics.getClipY()),
          width_(graphics.getClipWidth()),
          height_(graphics.getClipHeight()) {}
    // Restoring in the destructor covers early returns too, such as the one in paintPicture.
    ~SavedClip() { graphics_.setClip(x_, y_, width_, height_); }
    SavedClip(const SavedClip&) = delete;
    SavedClip& operator=(const SavedClip&) = delete;

    // True when the rectangle meets the clip that was in force.
    bool meets(int32_t x, int32_t y, int32_t width, int32_t height) const {
        // Rectangles that merely touch do not meet: with a clip from 0 and a width of 100, a
        // rectangle starting at x 100 fails the first test.
        return x < x_ + width_ && x + width > x_ && y < y_ + height_ && y + height > y_;
    }

private:
    Graphics& graphics_;
    int32_t x_;
    int32_t y_;
    int32_t width_;
    int32_t height_;
};

void drawImage(Graphics& graphics, const SharedRef<Image>& image, int32_t x, int32_t y,
               int32_t anchor) {
    // An empty image is skipped, so callers can pass pictures that were not found or do not apply
    // at the moment.
    if (image) {
        graphics.drawImage(image.get(), x, y, anchor);
    }
}

// The lines from y on, each step below the previous one.
void drawLines(Graphics& graphics, WrappedText& lines, int32_t x, int32_t y, int32_t step,
               int32_t anchor) {
    if (!lines.rewind()) {
        return;
    }
    // A negative result marks the end of the lines; what a non-negative result holds is not used
    // here.
    while (lines.drawNextLine(graphics, x, y, anchor) >= 0) {
        y += step;
    }
}

// A decimal number drawn from a buffer of its own: painting makes no text object.
void drawNumber(Graphics& graphics, int32_t value, int32_t x, int32_t y, int32_t anchor) {
    // Twelve places are enough: the longest value, -2147483648, takes eleven. The digits are
    // filled in from the back, so 57 ends up in places 10 and 11 and is drawn from start 10 with
    // length 2.
    char16_t digits[12];
    int32_t start = 12;
    // Widened before the sign is turned, because the smallest int32_t has no positive counterpart
    // in 32 bits.
    int64_t v = value < 0 ? -int64_t{value} : int64_t{value};
    // The body runs at least once, so zero is drawn as a single 0.
    do {
        digits[--start] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0) {
        digits[--start] = u'-';
    }
    graphics.drawChars(digits, start, 12 - start, x, y, anchor);
}

}  // namespace

GuidanceScreen::GuidanceScreen(int32_t layoutMode, const GuidanceScreenContext& context,
                               int32_t screenId, GuidanceLink& link)
    : WidgetScreen(context.core, screenId),
      context_(context),
      link_(link),
      state_(context.state()),
      layoutMode_(layoutMode),
      arrowLayout_(isLayout(layoutMode, {2, 4, 6})),
      mapArea_(context.core, 0, 0, 1, 1, kMapAreaId),
      colours_(&kNight) {
    // Bits 1 to 3 belong to the screens that draw a title.
    styleFlags_ = owner_.uiConfig().screenStyleFlags() & ~0xe;
    streetFont_ = configFont(GuidanceScreenContext::kBoldLarge);
    secondLineFont_ = configFont(GuidanceScreenContext::kBoldLarge);
    numberFont_ = configFont(GuidanceScreenContext::kBoldLarge);
    unitFont_ = configFont(GuidanceScreenContext::kBoldSmall);
    // Stands between the font defaults and the copies below: buildWidgets replaces the street,
    // number or unit font for some layouts, and streetLineFont_ has to start from the final
    // choice.
    buildWidgets();
    streetLineFont_ = streetFont_;
    secondLineFontUsed_ = secondLineFont_;
    blinkCount_ = kBlinkArmed;
    if (trafficFeature()) {
        getImage(eventImage_, kImageTraffic);
        trafficOffered_ = false;
        trafficOpen_ = false;
        trafficTitle_ = SharedString();
        trafficDetail_ = SharedString();
        panelFont_ = configFont(GuidanceScreenContext::kBoldLarge);
    }
    getImage(gpsOffImage_, kImageGpsOff);
    SharedRef<Image> soundOff;
    getImage(soundOff, kImageSoundOff);
    soundImage_ = soundOff;
    // The status images share one slot size: the larger of the two just loaded.
    const int32_t m = margin();
    statusHeight_ = std::max(imageHeight(gpsOffImage_), imageHeight(soundOff)) + 2 * m;
    statusWidth_ = std::max(imageWidth(gpsOffImage_), imageWidth(soundOff)) + 2 * m;
    noticeLines_.setSharedText(text(kTextNotice), true);
    arrivalText_ = text(kTextArrival);
}

GuidanceScreen::~GuidanceScreen() {
    // The timer is handed to the scheduler by reference, so a pending blink has to be called off
    // before the object behind it is destroyed.
    if (blinkTimer_ != nullptr) {
        owner_.scheduler().cancelTimer(blinkTimer_.get());
    }
}

Font* GuidanceScreen::configFont(int32_t index) const { return owner_.uiConfig().font(index); }

SharedString GuidanceScreen::text(int32_t id) const { return owner_.textFormatter().textById(id); }

// The margin grows with the display scale in whole pixels: a scale of 100 gives 250 / 100 = 2, a
// scale of 200 gives 450 / 100 = 4, and a scale below 25 gives 0.
int32_t GuidanceScreen::margin() const {
    return (2 * (owner_.uiConfig().displayScale() + 25)) / 100;
}

bool GuidanceScreen::trafficFeature() const { return context_.settings.onlineConfiguration(); }

bool GuidanceScreen::trafficConditions() const {
    return trafficFeature() && context_.settings.trafficOption() && context_.session.trafficOnRoute;
}

// Drops the old widgets and makes those of layoutMode_, which also decides the fonts. It can run
// again on the same object, as it first clears what an earlier run made.
void GuidanceScreen::buildWidgets() {
    instrument_.reset();
    approachBar_.reset();
    if (blinkTimer_ != nullptr) {
        // Cancelled before the reset, since the scheduler may still hold the timer.
        owner_.scheduler().cancelTimer(blinkTimer_.get());
        blinkTimer_.reset();
    }
    Font* plainMedium = configFont(GuidanceScreenContext::kPlainMedium);
    Font* boldMedium = configFont(GuidanceScreenContext::kBoldMedium);
    Font* boldLarge = configFont(GuidanceScreenContext::kBoldLarge);
    Font* huge = configFont(GuidanceScreenContext::kPlainHuge);
    switch (layoutMode_) {
        case 1:
            instrument_ = std::make_unique<DistanceWidget>(context_, plainMedium, boldMedium);
            // Set in layout 1 alone. Besides the smaller street font, the flag makes paintFields
            // draw a plain column in place of the box and makes coverMap leave the box out.
            isTelit_ = owner_.getDeviceServices().GetPlatformName().equals(kSmallStreetPlatform);
            streetFont_ = isTelit_ ? boldMedium : boldLarge;
            break;
        case 2:
            instrument_ = std::make_unique<DistanceWidget>(context_, plainMedium, boldMedium);
            numberFont_ = huge;
            break;
        case 3:
            instrument_ = std::make_unique<DistanceWidget>(context_, plainMedium, boldMedium);
            numberFont_ = huge;
            unitFont_ = boldMedium;
            break;
        case 4:
            instrument_ = std::make_unique<ClockWidget>(context_, boldLarge);
            numberFont_ = huge;
            break;
        case 5:
            instrument_ = std::make_unique<RemainingTimeWidget>(context_, boldMedium);
            unitFont_ = boldMedium;
            break;
        case 6:
            instrument_ = std::make_unique<RemainingTimeWidget>(context_, boldMedium);
            numberFont_ = huge;
            break;
        // An unknown layout gets no instrument, no approach bar and no blink timer, which is why
        // their users test for null.
        default:
            return;
    }
    // The bar and the timer exist in the arrow layouts only, so a null test on either of them also
    // answers which kind of layout is running.
    if (arrowLayout_) {
        approachBar_ = std::make_unique<ApproachBar>(state_);
        blinkTimer_ = std::make_unique<Timer>(kBlinkTimerId, this, kBlinkMs);
    }
}

void GuidanceScreen::init() {
    createCommands();
    layoutFields(false);
}

void GuidanceScreen::refresh() {
    updateSoundToggle();
    if (trafficFeature()) {
        const bool visible = context_.settings.trafficOption() && context_.session.trafficOnRoute;
        for (const int32_t s : {kSlotTrafficUpdate, kSlotTrafficList}) {
            // The slot is empty when the commands were created without the traffic feature, so a
            // missing command is passed over.
            if (Command* command = slot(s); command != nullptr) {
                command->setShown(visible);
            }
        }
    }
}

void GuidanceScreen::onForwardedEvent(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    onUpdate();
}

void GuidanceScreen::onUpdate() {
    updateInstruments();
    repaintIfShown();
}

// A hidden screen keeps its texts and images up to date but asks for no repaint; onShow refreshes
// the state once more when it appears.
void GuidanceScreen::repaintIfShown() {
    if (!isShown()) {
        return;
    }
    if (SysCanvas* canvas = owner_.getCanvas(); canvas != nullptr) {
        (void)canvas->repaintAll();
    }
}

// The span looks into siblingIds_, which a later call rebuilds, so a caller should use it before
// asking again. The order of the ids is the order of the group. With sibling screens switched off
// the list is handed back as it stands.
std::span<const int32_t> GuidanceScreen::siblingGroup() const {
    if (context_.settings.siblingScreens()) {
        siblingIds_ = {kScreenArrows, kScreenPanel};
        if (trafficFeature() && context_.session.trafficPoints && context_.session.trafficOnRoute) {
            siblingIds_.push_back(kScreenUpdate);
        }
        siblingIds_.insert(siblingIds_.end(),
                           {kScreenItinerary, kScreenItineraryList, kScreenPositionInfo});
    }
    return siblingIds_;
}

bool GuidanceScreen::enterFromSibling(bool forward, int32_t previousId) {
    (void)forward;
    // Coming from a screen other than the two guidance screens, while this one is already the
    // stored guidance screen, nothing is done and the result is false. Otherwise the top screen is
    // popped and this one opened, and onShow then stores its id as the guidance screen.
    if (previousId != kScreenPanel && previousId != kScreenArrows &&
        context_.settings.guidanceScreenId() == screenId()) {
        return false;
    }
    owner_.popScreens(1);
    owner_.openScreen(screenId(), 0);
    return true;
}

void GuidanceScreen::setSize(int32_t width, int32_t height) {
    // The order matters: the base class takes the new size first, layoutFields derives the street
    // line's width from it, and layoutStreetName fits the text into that width.
    WidgetScreen::setSize(width, height);
    layoutFields(true);
    layoutStreetName();
    repaintIfShown();
}

void GuidanceScreen::onUp(int32_t phase, int32_t key) {
    (void)key;
    // In state 2 paintBody does not draw the instrument, so its panel is not opened there either;
    // onDown keeps to the same rule.
    if (phase == 1 && link_.guidanceState() != 2 && instrument_ != nullptr) {
        instrument_->openPanel();
    }
}

void GuidanceScreen::onDown(int32_t phase, int32_t key) {
    (void)key;
    if (phase == 1 && link_.guidanceState() != 2 && instrument_ != nullptr) {
        instrument_->closePanel();
    }
}

void GuidanceScreen::onSelect(int32_t phase, int32_t key) {
    (void)key;
    if (phase == 1) {
        link_.promptHook();
    }
}

void GuidanceScreen::onKey(int32_t phase, int32_t code) {
    if (phase != 1) {
        WidgetScreen::onKey(phase, code);
        return;
    }
    switch (code) {
        case '1':
            runSlot(kSlotNavigate);
            break;
        case '2':
            runSlot(kSlotItineraryList);
            break;
        case '5':
            runSlot(kSlotItinerary);
            break;
        case '7':
            // Tested here because the command of slot 6 comes through this key as well, so both
            // ways obey one condition.
            if (trafficConditions()) {
                link_.showUpdateScreen();
            }
            break;
        case '9':
            // The route update checks its own conditions.
            link_.requestRouteUpdate();
            break;
        case '0':
            if (trafficFeature()) {
                link_.acceptFirstAlternative();
            }
            break;
        case '#':
            // The list opens only while the offer is open, as worked out by applyStateChanges, not
            // merely while the feature is on.
            if (trafficFeature() && trafficOpen_) {
                link_.showAlternatives();
            }
            break;
        // These two keys are swallowed; without the cases they would fall through to the base
        // class.
        case '*':
        case '6':
            break;
        default:
            WidgetScreen::onKey(phase, code);
            break;
    }
}

// ownedCommands_ keeps the command alive while slots_ holds a plain pointer for lookup. Slot
// numbers start at 1 and the array at 0, so slot 1 is stored in element 0.
Command* GuidanceScreen::makeCommand(int32_t slotIndex, int32_t textId, int32_t type) {
    ownedCommands_.push_back(
        std::make_unique<Command>(String(text(textId)), type, kCommandPriority));
    Command* command = ownedCommands_.back().get();
    slots_[static_cast<size_t>(slotIndex - 1)] = command;
    return command;
}

void GuidanceScreen::relabel(int32_t slotIndex, int32_t textId) {
    // Not each screen has each command; the view mode one, for example, is missing on
    // kScreenArrows. An empty slot is therefore left alone.
    if (Command* command = slot(slotIndex); command != nullptr) {
        command->setLabel(String(text(textId)));
    }
}

void GuidanceScreen::createCommands() {
    setMenuValue(kCommandStyle);
    // The canvas' two shared commands are its confirm (ok) command and its position command.
    SysCanvas* canvas = owner_.getCanvas();
    if (context_.settings.sharedConfirmCommand() && canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kOk));
    }
    // The slots are emptied before the commands they point to are destroyed, so that none is left
    // pointing at a deleted command.
    slots_.fill(nullptr);
    ownedCommands_.clear();
    // The label names what the command turns the sound to.
    makeCommand(kSlotMute, link_.promptsMuted() ? kTextSoundOn : kTextSoundOff, 0);
    makeCommand(kSlotNavigate, 506, kCommandType);
    makeCommand(kSlotItineraryList, 431, kCommandType);
    makeCommand(kSlotRecalculate, 508, kCommandType);
    makeCommand(kSlotItinerary, 434, kCommandType);
    if (trafficFeature()) {
        makeCommand(kSlotTrafficUpdate, 424, kCommandType);
        makeCommand(kSlotTrafficList, 422, kCommandType);
    }
    // The back command is left out on kScreenArrows and the forward command on kScreenPanel, so
    // these two offer one direction each, while a screen with another id gets both.
    if (screenId() != kScreenArrows) {
        makeCommand(kSlotViewMode, context_.settings.viewDimension() == 0 ? kText3D : kText2D,
                    kCommandType);
        makeCommand(kSlotSiblingBack, 534, kCommandType);
    }
    if (screenId() != kScreenPanel) {
        makeCommand(kSlotSiblingForward, 535, kCommandType);
    }
    makeCommand(kSlotColours, dayColours_ ? kTextDay : kTextNight, kCommandType);
    // Borrowed from the canvas and therefore not put into ownedCommands_; without a canvas the
    // slot stays empty.
    slots_[kSlotPosition - 1] = canvas != nullptr ? canvas->command(SysCanvas::kPosition) : nullptr;
    makeCommand(kSlotMenu, 437, kCommandType);
    // The commands are handed over in slot order, so the slot numbers also fix the order in which
    // the base class receives them.
    for (Command* command : slots_) {
        if (command != nullptr) {
            addCommand(command);
        }
    }
}

void GuidanceScreen::setSlot(int32_t index, Command* command) {
    if (index >= 1 && index <= kSlotCount) {
        slots_[static_cast<size_t>(index - 1)] = command;
    }
}

int32_t GuidanceScreen::indexOfSlot(const Command* command) const {
    // Empty slots hold null, so without this test a null command would match the first empty slot.
    // The result 0 stands for not found, and runSlot ignores it.
    if (command == nullptr) {
        return 0;
    }
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (slots_[static_cast<size_t>(i)] == command) {
            return i + 1;
        }
    }
    return 0;
}

void GuidanceScreen::onCommand(Command* command) {
    const int32_t found = indexOfSlot(command);
    if (found == kSlotPosition) {
        // The borrowed position command is the canvas' own: the canvas' dispatch opens it.
        dispatchCommand(command);
        return;
    }
    runSlot(found);
}

// The shared end of the commands and of several digit keys. A number without a case, including the
// 0 of an unknown command, does nothing.
void GuidanceScreen::runSlot(int32_t index) {
    switch (index) {
        case kSlotMute:
            link_.toggleMute();
            updateSoundToggle();
            break;
        case kSlotNavigate:
            link_.showNavigationScreen();
            break;
        case kSlotItineraryList:
            link_.showItineraryList();
            break;
        case kSlotRecalculate:
            link_.recalculate(0);
            break;
        case kSlotItinerary:
            link_.showItinerary();
            break;
        // The two traffic commands are passed on as key presses with phase 1, the one phase that
        // onKey handles itself, so the checks are written once.
        case kSlotTrafficUpdate:
            onKey(1, '7');
            break;
        case kSlotTrafficList:
            onKey(1, '9');
            break;
        case kSlotViewMode:
            link_.toggleDisplayMode();
            updateViewModeCommand();
            break;
        case kSlotSiblingBack:
            owner_.forwardToStack(0);
            break;
        case kSlotSiblingForward:
            owner_.forwardToStack(1);
            break;
        case kSlotColours:
            link_.toggleViewSetting();
            applyColours();
            if (trafficFeature()) {
                // The cached image is filled with the colour of the former palette. Emptied here,
                // it is made again by paintOverlays in the current one.
                trafficBox_ = SharedRef<Image>();
            }
            break;
        case kSlotPosition:
            link_.openPositionInfo();
            break;
        case kSlotMenu:
            owner_.showScreenConfirmed(kScreenNavigationMenu);
            break;
        case kSlotExit:
            owner_.exitApplication(true);
            break;
        default:
            break;
    }
}

void GuidanceScreen::goBack() { owner_.showScreenConfirmed(kScreenNavigationMenu); }

void GuidanceScreen::onShow() {
    if (!arrowLayout_) {
        link_.setViewSize(mapArea_.width(), mapArea_.height(), true);
        coverMap();
    }
    // Comes before updateInstruments, because the maneuver image is fetched for the palette in
    // dayColours_.
    applyColours();
    updateViewModeCommand();
    (void)focusWidget(kNone, 0);
    // No real guidance state matches -1, so updateInstruments below sees a change and refreshes
    // each field, whatever the record's own change bits say.
    guidanceState_ = -1;
    updateInstruments();
    context_.settings.setGuidanceScreenId(screenId());
    // The request is used once: the panel is told to open after its delay and the request is
    // cleared at once, so the next onShow does not open it again.
    if ((screenId() == kScreenPanel || screenId() == kScreenArrows) &&
        link_.openPanelRequested(screenId())) {
        if (instrument_ != nullptr) {
            instrument_->openPanelLater();
        }
        link_.clearOpenPanelRequest(screenId());
    }
}

void GuidanceScreen::onWidgetReleased(UiElement& widget, int32_t focused, int32_t dx, int32_t dy) {
    (void)focused;
    (void)dx;
    (void)dy;
    switch (widget.id()) {
        case kWidgetRecalculate:
            link_.recalculate(0);
            break;
        case kWidgetPrompt:
            link_.promptHook();
            break;
        case kWidgetMute:
            link_.toggleMute();
            updateSoundToggle();
            break;
        case kWidgetAccept:
            // The same condition as for key 0, so the button and the key act alike.
            if (trafficFeature()) {
                link_.acceptFirstAlternative();
            }
            break;
        case kWidgetList:
            if (trafficFeature()) {
                link_.showAlternatives();
            }
            break;
        default:
            break;
    }
}

void GuidanceScreen::onWidgetCancelled(UiElement& widget, int32_t index) {
    (void)widget;
    (void)index;
    (void)focusWidget(kNone, 0);
}

// One tick is one blink phase: it lowers the count and asks for a repaint. The 0 returned asks for
// no further tick; the next one is started by paintBlinkingArrowView, so blinking rests while the
// screen is not painted.
int32_t GuidanceScreen::onTimer(int32_t timerId) {
    if (timerId == kBlinkTimerId) {
        --blinkCount_;
        repaintIfShown();
    }
    return 0;
}

// Does nothing once the count has dropped below zero, which ends the blinking, and nothing in the
// map layouts, which have no timer.
void GuidanceScreen::restartBlink() {
    if (blinkTimer_ != nullptr && blinkCount_ >= 0) {
        owner_.scheduler().startTimer(*blinkTimer_, *this, kBlinkMs);
    }
}

// Gives 0 when there are no traffic points or no event ahead. routeEvent_ keeps its last values
// after an event has gone, so it must not be read without the eventAhead_ test.
int32_t GuidanceScreen::trafficMinutes() const {
    if (!context_.session.trafficPoints || !eventAhead_) {
        return 0;
    }
    return routeEvent_.delayMinutes;
}

const GuidanceScreen::Colours& GuidanceScreen::coloursFor(bool day) { return day ? kDay : kNight; }

void GuidanceScreen::applyColours() {
    const bool day = context_.dayColours();
    // coloursSet_ lets the first call through even when the palette asked for equals the initial
    // value of dayColours_; later calls with the same palette stop here and cost no repaint.
    if (coloursSet_ && day == dayColours_) {
        return;
    }
    coloursSet_ = true;
    dayColours_ = day;
    colours_ = &coloursFor(day);
    if (approachBar_ != nullptr) {
        approachBar_->setDayColours(day);
    }
    if (instrument_ != nullptr) {
        instrument_->setDayColours(day);
    }
    relabel(kSlotColours, day ? kTextDay : kTextNight);
    refreshSoftKeys();
    repaintIfShown();
}

void GuidanceScreen::updateViewModeCommand() {
    relabel(kSlotViewMode, context_.settings.viewDimension() == 0 ? kText3D : kText2D);
    refreshSoftKeys();
}

void GuidanceScreen::updateSoundToggle() {
    const bool muted = link_.promptsMuted();
    // Layouts 5 and 6 show the sound image at all times, so it follows the state. The others keep
    // the sound-off image from the constructor and draw it only while the prompts are muted.
    if (layoutMode_ == 5 || layoutMode_ == 6) {
        getImage(soundImage_, muted ? kImageSoundOff : kImageSoundOn);
    }
    relabel(kSlotMute, muted ? kTextSoundOn : kTextSoundOff);
    // Muting adds or removes an image over the map, so the covered areas are reported again.
    coverMap();
    refreshSoftKeys();
    repaintIfShown();
}

// Kept as plain pointers, so the elements have to live as long as the screen uses them. With no
// title element, paintOverlays draws the detail text itself.
void GuidanceScreen::setTrafficElements(UiElement* title, UiElement* detail) {
    trafficElements_[0] = title;
    trafficElements_[1] = detail;
}

int32_t GuidanceScreen::centreX() const { return width() / 2; }

// The middle of the space below the header, not of the screen: a header of 60 and a field height
// of 300 give 180.
int32_t GuidanceScreen::centreY() const { return (layout_.directionHeader + fieldHeight()) / 2; }

// Four corners as x and y pairs: the tip, one barb, the notch and the other barb. For a = 0 and r
// = 100 the tip is at cy - 100, the barbs lie about 70 to either side at cy + 70, and the notch is
// at cy + 25. A growing angle turns the arrow clockwise, so 90 puts the tip at cx + 100.
std::array<int32_t, 8> GuidanceScreen::arrowPoints(int32_t a, int32_t cx, int32_t cy, int32_t r) {
    const int32_t quarter = r / 4;
    return {cx + sinTimes(a, r),       cy - cosTimes(a, r),       cx + cosTimes(225 - a, r),
            cy - sinTimes(225 - a, r), cx - sinTimes(a, quarter), cy + cosTimes(a, quarter),
            cx + cosTimes(-45 - a, r), cy - sinTimes(-45 - a, r)};
}

void GuidanceScreen::wrapInto(WrappedText& lines, const SharedString& value, Font* font,
                              int32_t maxLines, int32_t width) {
    // The width may come out negative when signs and labels take more than the line has; it is
    // raised to 0 before wrapping.
    lines.setSharedText(value, true);
    (void)owner_.textFormatter().wrapText(lines, font, maxLines, std::max(width, 0), false);
}

// Works from the outside in: the bands above and below leave the map area, and the fields are then
// placed relative to it. It relies on the fonts and widgets that buildWidgets chose and has to run
// again when the size changes.
void GuidanceScreen::layoutFields(bool notify) {
    const int32_t m = margin();
    const int32_t w = width();
    const int32_t h = fieldHeight();
    Layout& l = layout_;

    int32_t b = fontHeight(secondLineFont_);
    if (layoutMode_ == 5 || layoutMode_ == 6) {
        // In these layouts the sound image stands in the band below the map, so the band must be
        // at least as high as the status slot.
        b = std::max(b, statusHeight_);
    }
    b += 4;
    l.bottomBand = b;

    int32_t top = fontHeight(streetFont_) + 4;
    int32_t left = 0;
    int32_t right = w - 1;
    int32_t bottom = h - b - 1;

    SharedRef<Image> nextTurn;
    if (arrowLayout_) {
        getImage(nextTurn, kImageNextTurn);
        nextTurnHeight_ = imageHeight(nextTurn);
        // The header above an arrow holds both the distance and the image of the next turn, so the
        // higher of the two decides.
        l.headerHeight = std::max(fontHeight(numberFont_) + m, imageHeight(nextTurn) + m);
    }
    switch (layoutMode_) {
        case 1:
        case 3:
            // Leaves room for the closed tab of the DistanceWidget. With h 300 and a band of 24
            // the map ends at row 266, the band takes 267 to 290, and rows 291 to 299 are the
            // tab's nine.
            bottom = h - b - 10;
            break;
        case 2:
            top += l.headerHeight;
            bottom = h - b - 10;
            break;
        case 4:
            top += l.headerHeight;
            // The ClockWidget's column decides where the map begins, and the same column is handed
            // back to the widget as its bounds further down.
            left = instrument_ != nullptr ? instrument_->preferredWidth() : 0;
            break;
        case 6:
            top += l.headerHeight;
            break;
        default:
            break;
    }
    mapArea_.setPosition(left, UiElement::kLeftEdge);
    mapArea_.setPosition(top, UiElement::kTopEdge);
    // right and bottom are the last pixels inside, hence the added 1: from 0 to 239 makes 240.
    mapArea_.setWidth(right - left + 1);
    mapArea_.setHeight(bottom - top + 1);
    mapArea_.setFlag(kMapAreaFlags, true);
    if (instrument_ != nullptr) {
        if (layoutMode_ == 1 || layoutMode_ == 2 || layoutMode_ == 3) {
            // For the DistanceWidget h is the bottom edge rather than a height, and the call
            // closes its panel, so a new layout always starts with the tab.
            instrument_->setBounds(0, 0, w, h);
        } else if (layoutMode_ == 4) {
            instrument_->setBounds(0, mapArea_.top(), mapArea_.left(), mapArea_.height());
        }
        // In layouts 5 and 6 the subclass places the widget.
    }

    if (!arrowLayout_) {
        SharedRef<Image> field;
        getImage(field, kImageFieldManeuver);
        const int32_t xr = mapArea_.right() - m - 1;
        const int32_t yt = mapArea_.top() + m;
        // Measured on a sample of wide digits instead of the current distance, so the box keeps
        // its size while the number changes.
        const int32_t numberWidth =
            numberFont_ != nullptr ? numberFont_->stringWidth(String("88.8")) : 0;
        // Two margins belong to the image and two to the number. With m 2, an image of 40 and a
        // number width of 50 the box is 98 wide; the image is centred 22 from its left edge and
        // the number 27 from its right.
        l.boxWidth = imageWidth(field) + 4 * m + numberWidth;
        l.boxHeight = fontHeight(numberFont_) + 2 * m + fontHeight(unitFont_);
        // The text sets the height unless the image with its margins is higher; then the image
        // does, with one pixel to spare.
        if (l.boxHeight < imageHeight(field) + 2 * m) {
            l.boxHeight = imageHeight(field) + 2 * m + 1;
        }
        TextFormatter& formatter = owner_.textFormatter();
        // Both fills are made at layout time, so a change between day and night only swaps which
        // one paintFields draws.
        fieldBoxDay_ = SharedRef<Image>(formatter.makeFilledImage(
            l.boxWidth, l.boxHeight, static_cast<int32_t>(kBoxDay), kBoxDayAlpha));
        fieldBoxNight_ = SharedRef<Image>(formatter.makeFilledImage(
            l.boxWidth, l.boxHeight, static_cast<int32_t>(kBoxNight), kBoxNightAlpha));
        l.boxX = xr - l.boxWidth;
        l.boxY = yt;
        l.numberX = xr - (numberWidth + 2 * m) / 2;
        l.unitX = l.numberX;
        l.numberY = yt;
        l.unitY = yt + fontHeight(numberFont_) + m;
        l.maneuverX = l.boxX + (imageWidth(field) + 2 * m) / 2;
        l.maneuverY = yt + l.boxHeight / 2;
        link_.setViewSize(mapArea_.width(), mapArea_.height(), notify);
        l.soundX = w - statusWidth_ / 2;
        // Layout 5 puts the sound image in the band below the map; the other map layouts put it
        // over the map's lower right part.
        l.soundY = layoutMode_ == 5 ? mapArea_.bottom() + statusHeight_ / 2 + m
                                    : mapArea_.bottom() - statusHeight_ / 2 - m;
    } else {
        // Placed above the map's top edge at the right, inside the header height reserved earlier.
        // The distance goes to the middle of the same header; both points are centres, as the
        // arrow views draw them with kCentred.
        l.maneuverX = w - imageWidth(nextTurn) / 2 - m;
        l.maneuverY = mapArea_.top() - imageHeight(nextTurn) / 2 - m;
        l.numberX = w / 2;
        l.numberY = mapArea_.top() - fontHeight(numberFont_) / 2 - m;
        // The arrow layouts have no separate unit field: their distance text is made with the unit
        // in it.
        l.unitX = -1;
        l.unitY = -1;
        if (approachBar_ != nullptr) {
            approachBar_->setBounds(mapArea_.left(), mapArea_.top(), mapArea_.width(),
                                    mapArea_.height());
        }
        l.soundX = w - statusWidth_ / 2 - m;
        l.soundY = layoutMode_ == 6 ? mapArea_.bottom() + statusHeight_ / 2 + m
                                    : mapArea_.bottom() - 3 * m - statusHeight_ / 2;
    }

    l.eventX = mapArea_.left() + m;
    l.eventY = mapArea_.top() + m;
    l.gpsOffX = mapArea_.left() + m;
    l.gpsOffY = mapArea_.bottom() - m;
    l.streetLeft = context_.settings.streetIndent() + m;
    l.streetWidth = w - l.streetLeft - m;
    l.streetCentreY = (fontHeight(streetFont_) + 4) / 2;
    l.secondX = w / 2;
    l.secondY = mapArea_.bottom() + b / 2;
    // In layouts 5 and 6 a status slot is kept free on both sides although the image stands on
    // one, because the text is centred. With w 240, a slot of 30 and m 2, 176 remain.
    l.secondWidth =
        (layoutMode_ == 5 || layoutMode_ == 6) ? w - 2 * statusWidth_ - 2 * m : w - 2 * m;

    link_.reportDisplayLimits(kDisplayLimitWidth, fontHeight(streetFont_) + 4);
    wrapInto(noticeLines_, text(kTextNotice), streetFont_, 2, mapArea_.width() - 2);
    // The message panel is inset by 8 percent of the width, also from the top; a width of 240
    // gives 19.
    l.messageTop = w * 8 / 100;
    l.messageLeft = mapArea_.left() + w * 8 / 100;
    l.directionHeader = 2 * (fontHeight(streetFont_) + 4);
    // Comes last, as it reads the positions just set.
    coverMap();
}

Font* GuidanceScreen::fittingFont(const SharedString& value, Font* preferred, int32_t width) const {
    // A line of the band in its own font when it fits, else in the next smaller bold font that
    // holds it whole ("You have arrived." in the large font is cut on a 240-wide screen); the
    // smallest when none does, where the line is cut.
    Font* const steps[] = {preferred, configFont(GuidanceScreenContext::kBoldMedium),
                           configFont(GuidanceScreenContext::kBoldSmall)};
    Font* chosen = preferred;
    for (Font* font : steps) {
        // Steps higher than the preferred font are passed over, so a line whose own font is
        // already small is not enlarged. Missing fonts are skipped as well.
        if (font == nullptr || fontHeight(font) > fontHeight(preferred)) {
            continue;
        }
        chosen = font;
        if (textWidth(font, value) <= width) {
            break;
        }
    }
    return chosen;
}

// Fits the street name into what the road sign and the soft-key label leave free. It reads
// roadSignImage_ and layout_, so both have to be current when it is called.
void GuidanceScreen::layoutStreetName() {
    const int32_t m = margin();
    // The gap after the sign scales with the display and is rounded: 6 pixels at a scale of 100,
    // and (900 + 50) / 100 = 9 at 150. paintRoadSign uses the same sum.
    const int32_t signWidth = roadSignImage_ ? imageWidth(roadSignImage_) +
                                                   (6 * owner_.uiConfig().displayScale() + 50) / 100
                                             : 0;
    int32_t width = layout_.streetWidth - signWidth;
    if (owner_.uiConfig().softKeyLabelsInTitle()) {
        const SysCanvas* canvas = owner_.getCanvas();
        width -= 2 * m + (canvas != nullptr ? canvas->softKeyLabelWidth() : 0);
    }
    const SharedString street = state_.getText().toSharedString();
    streetLineFont_ = fittingFont(street, streetFont_, width);
    wrapInto(streetLines_, street, streetLineFont_, 1, width);
    if (titleAlignment() == kAlignCentre) {
        // Measures the wrapped line, which may be shorter than the full name. The line is centred
        // on the whole screen but pushed right when it would run into the sign: a sign width of 36
        // and m 2 keep it at 38 or more.
        const int32_t lineWidth = textWidth(streetLineFont_, streetLines_.getText(true));
        layout_.streetX = std::max((this->width() - lineWidth) / 2, signWidth + m);
    } else {
        layout_.streetX = signWidth + m;
    }
}

// Gathers the changes since the last call and passes the same bits to the instrument and to this
// screen's own fields, so both show one state.
void GuidanceScreen::updateInstruments() {
    if (trafficFeature()) {
        bool found = false;
        GuidanceLink::EventAhead event;
        if (context_.session.trafficPoints && link_.routeEventAhead(event)) {
            found = true;
            routeEvent_ = event;
            // An event farther off than kEventRange still counts as ahead, so trafficMinutes
            // reports its delay, but its sign is left out.
            if (event.metresAhead <= kEventRange) {
                eventImage_ = link_.routeEventImage(event.kind);
            } else {
                eventImage_ = SharedRef<Image>();
            }
        }
        if (found != eventAhead_) {
            eventAhead_ = found;
            layoutStreetName();
        }
    }
    uint32_t bits = state_.getChanges();
    if (const int32_t guidance = link_.guidanceState(); guidance != guidanceState_) {
        guidanceState_ = guidance;
        // The views of different states use different texts, some of which are only filled in
        // their own state, so a change of state is treated as if each field had changed.
        bits = kAllChanges;
    }
    if (instrument_ != nullptr) {
        instrument_->update(bits);
    }
    applyStateChanges(bits);
    coverMap();
}

// Turns the record's values into what the painting uses: texts, wrapped lines and images. Most
// steps wait for their change bit; the maneuver image, the traffic offer and the direction arrow
// are refreshed on each call.
void GuidanceScreen::applyStateChanges(uint32_t bits) {
    TextFormatter& formatter = owner_.textFormatter();
    const bool metric = context_.metricUnits();
    if ((bits & NavStateRecord::kNextManeuverDistanceBit) != 0) {
        const int32_t distance = state_.getNextManeuverDistance();
        // The map layouts show number and unit in separate fields, so the distance is formatted
        // without its unit and the unit gets a text of its own.
        if (!arrowLayout_) {
            distanceText_ = formatter.toDisplayOrder(
                formatDistanceText(formatter, metric, distance, 0, 0, false));
            unitText_ =
                formatter.toDisplayOrder(metric ? formatter.metricUnitText(distance, unitForm_)
                                                : formatter.imperialUnitText(distance, unitForm_));
        } else if (distance < 0) {
            // The record's reset value is no distance: the formatter's "--", and nothing to
            // blink for.
            distanceText_ = formatter.toDisplayOrder(
                formatDistanceText(formatter, metric, distance, 0, 0, false));
        } else if (distance < 10) {
            // Nearer than 10 the number gives way to the arrival text, or to an empty one when the
            // mark is kMarkNoNumber.
            distanceText_ = state_.peekMarkA() == kMarkNoNumber ? SharedString(u"") : arrivalText_;
            if (blinkCount_ == kBlinkArmed) {
                // Two is painted light, 1 dark and 0 light again; the tick after that makes the
                // count negative and ends the blinking. Starting only from kBlinkArmed keeps
                // further updates below 10 from beginning anew.
                blinkCount_ = 2;
                repaintIfShown();
            }
        } else {
            distanceText_ = formatter.toDisplayOrder(
                formatDistanceText(formatter, metric, distance, unitForm_, u' ', false));
            // Armed again only when the distance is back at 10 or more and the count stands at
            // kBlinkDone, so a blink still running is not cut short.
            if (blinkCount_ == kBlinkDone) {
                blinkCount_ = kBlinkArmed;
            }
        }
    }
    // Taken before the text bit, because layoutStreetName needs the width of the new sign to place
    // the name beside it.
    if ((bits & NavStateRecord::kSignPostBit) != 0) {
        roadSignImage_ = state_.getPicture();
    }
    if ((bits & NavStateRecord::kTextBit) != 0) {
        layoutStreetName();
    }
    if ((bits & NavStateRecord::kRoadNameBit) != 0) {
        const SharedString road = state_.getRoadName().toSharedString();
        secondLineFontUsed_ = fittingFont(road, secondLineFont_, layout_.secondWidth);
        wrapInto(secondLines_, road, secondLineFontUsed_, 1, layout_.secondWidth);
    }
    const int32_t markA = state_.getMarkA();
    // Fetched whatever the bits say, so a change of palette reaches the image with the next
    // update.
    maneuverImage_ = markA == -1 ? SharedRef<Image>() : link_.maneuverImage(markA, dayColours_);
    if (trafficFeature()) {
        trafficOffered_ = link_.alternativeCount() > 0;
        // A deadline of -1 means no time limit. Otherwise the difference also holds across the
        // wrap: at an uptime of 4294967040 a deadline of 256 gives 512 ms left, so the offer is
        // open.
        const int32_t deadline = link_.offerDeadline();
        const uint32_t now = owner_.sysServices().GetUptimeMillis();
        // The uptime wraps: the time left is an unsigned difference read as signed.
        trafficOpen_ =
            trafficOffered_ &&
            (deadline == -1 || static_cast<int32_t>(static_cast<uint32_t>(deadline) - now) > 0);
        // The title element shows as long as there is an alternative, while the detail element
        // goes once the deadline has passed.
        if (trafficElements_[0] != nullptr) {
            trafficElements_[0]->setHidden(!trafficOffered_);
        }
        if (trafficElements_[1] != nullptr) {
            trafficElements_[1]->setHidden(!trafficOpen_);
        }
    }
    if (guidanceState_ == 1 || guidanceState_ == 2) {
        // panelLines_ is shared by the direction text here and the message of state 3; the state
        // decides which one it holds, so it has to be refilled when the state changes.
        wrapInto(panelLines_, state_.peekText().toSharedString(), streetFont_, 5,
                 layout_.streetWidth);
        const int32_t r = mapArea_.height() / 3;
        // Computed on each update, since the direction can change while the text stays the same.
        // The arrow's radius is a third of the map area's height.
        layout_.arrow = arrowPoints(state_.getRelativeDirection(), centreX(), centreY(), r);
    } else if (guidanceState_ == 3 && (bits & NavStateRecord::kMessageBit) != 0) {
        wrapInto(panelLines_, state_.getMessage().toSharedString(), streetFont_, 5,
                 width() - layout_.messageLeft - layout_.messageTop);
    }
}

void GuidanceScreen::setTrafficBox(int32_t x, int32_t y, int32_t width, int32_t height) {
    // A move keeps the cached fill; a new size drops it, so that paintOverlays makes one that
    // fits.
    if (width != trafficBoxWidth_ || height != trafficBoxHeight_) {
        trafficBox_ = SharedRef<Image>();
    }
    trafficBoxX_ = x;
    trafficBoxY_ = y;
    trafficBoxWidth_ = width;
    trafficBoxHeight_ = height;
}

void GuidanceScreen::setTrafficTexts(const SharedString& title, const SharedString& detail) {
    trafficTitle_ = title;
    trafficDetail_ = detail;
}

// Draws from back to front: background, map or arrow, title band, texts, overlays and at last the
// instrument, whose panel may slide over the rest.
void GuidanceScreen::paintBody(Graphics& graphics) {
    // The sliding panel repaints every 30 ms; the rest of the screen has not changed. State 2
    // never shows the widget at all.
    if (instrument_ != nullptr && guidanceState_ != 2 && instrument_->isSliding()) {
        instrument_->paint(graphics);
        return;
    }
    // Clears the whole screen, as states 1, 2 and 3 paint only parts of it.
    graphics.setColor(colours_->background);
    graphics.fillRect(0, 0, width(), height());
    switch (guidanceState_) {
        case 0:
        case 4:
            if (!arrowLayout_) {
                paintMapView(graphics);
            } else if (guidanceState_ == 0) {
                paintBlinkingArrowView(graphics);
            } else {
                paintArrowView(graphics);
            }
            // The band stops short of the frame line over the map (map top - 1), which the map
            // view has just drawn; in the arrow layouts it stops above the next-turn image and
            // above the distance, which stands centred in the header below the street name.
            graphics.setColor(titleColour);
            graphics.fillRect(0, 0, width(),
                              arrowLayout_ ? std::min(mapArea_.top() - 2 - nextTurnHeight_,
                                                      layout_.numberY - fontHeight(numberFont_) / 2)
                                           : mapArea_.top() - 1);
            paintStreetName(graphics, titleTextColour);
            paintSecondLine(graphics);
            paintOverlays(graphics);
            break;
        case 1:
            paintDirectionView(graphics, 0);
            break;
        case 2:
            paintDirectionView(graphics, 1);
            break;
        case 3:
            paintMessagePanel(graphics);
            break;
        default:
            break;
    }
    if (guidanceState_ != 2 && instrument_ != nullptr) {
        instrument_->paint(graphics);
    }
}

void GuidanceScreen::paintPicture(Graphics& graphics, int32_t x, int32_t y, int32_t width,
                                  int32_t height) {
    GuidanceRenderer* view = link_.mapView();
    if (view == nullptr) {
        return;
    }
    // Kept before the clip is narrowed, and restored on both ways out of the method.
    const SavedClip saved(graphics);
    // Skips the map drawing when the area being repainted does not reach the picture.
    if (!saved.meets(x, y, width, height)) {
        return;
    }
    graphics.clipRect(x, y, width, height);
    view->paintTo(graphics, x, y);
    // The event's sign is part of the map: under the fields and the bands drawn over it.
    int32_t px = 0;
    int32_t py = 0;
    if (eventInPicture(px, py)) {
        // The place comes back in picture coordinates, so the picture's corner is added: a place
        // at 50, 40 in a picture drawn at 0, 30 lands at 50, 70.
        drawImage(graphics, eventImage_, x + px, y + py, kCentred);
    }
}

// Decides where the event's sign goes. paintPicture, coverMap and paintOverlays share this answer,
// so the sign appears either on the map or in the corner, not in both. The place in x and y is
// meant for use only when the result is true.
bool GuidanceScreen::eventInPicture(int32_t& x, int32_t& y) const {
    GuidanceRenderer* view = link_.mapView();
    return eventAhead_ && eventImage_ && !arrowLayout_ && view != nullptr &&
           view->routePlaceInPicture(routeEvent_.remainingDistance, x, y);
}

// Reports the rectangles that will be painted over the map. The tests below mirror those of
// paintFields and paintOverlays: an overlay added there needs its rectangle here too.
void GuidanceScreen::coverMap() {
    GuidanceRenderer* view = link_.mapView();
    if (view == nullptr || arrowLayout_) {
        return;
    }
    const Layout& l = layout_;
    const int32_t dx = mapArea_.left();
    const int32_t dy = mapArea_.top();
    CoveredAreas areas;
    // Takes a screen position with a size and passes on two corners relative to the map. For a map
    // at 0, 30, a box at 138, 32 of 98 by 44 becomes 138, 2 to 236, 46.
    const auto cover = [&](int32_t x, int32_t y, int32_t w, int32_t h) {
        (void)areas.add(x - dx, y - dy, x - dx + w, y - dy + h);
    };
    if (!isTelit_) {
        cover(l.boxX, l.boxY, l.boxWidth, l.boxHeight);
    }
    if (layoutMode_ == 5 || layoutMode_ == 6 || link_.promptsMuted()) {
        const int32_t w = imageWidth(soundImage_);
        const int32_t h = imageHeight(soundImage_);
        cover(l.soundX - w / 2, l.soundY - h / 2, w, h);
    }
    if (int32_t x = 0, y = 0; eventInPicture(x, y)) {
        const int32_t w = imageWidth(eventImage_);
        const int32_t h = imageHeight(eventImage_);
        // The place in the picture is turned into screen coordinates first, because cover takes
        // the map's corner off again.
        cover(dx + x - w / 2, dy + y - h / 2, w, h);
    } else if (eventAhead_) {
        cover(l.eventX, l.eventY, imageWidth(eventImage_), imageHeight(eventImage_));
    }
    if (state_.isPositionLost() && !spareImage_) {
        // This image is anchored at its bottom left, so its height is subtracted to get the top
        // edge.
        const int32_t h = imageHeight(gpsOffImage_);
        cover(l.gpsOffX, l.gpsOffY - h, imageWidth(gpsOffImage_), h);
    }
    if (state_.isRouteEnd()) {
        if (!dataUnavailableImage_) {
            // Loaded when first needed. It has to be there already at this point, since its size
            // makes up the rectangle.
            getImage(dataUnavailableImage_, kImageDataUnavailable);
        }
        cover(mapArea_.left() + 5, mapArea_.top() + 5, imageWidth(dataUnavailableImage_),
              imageHeight(dataUnavailableImage_));
    }
    if (trafficFeature() && trafficOpen_) {
        cover(trafficBoxX_, trafficBoxY_, trafficBoxWidth_, trafficBoxHeight_);
    }
    view->setCoveredAreas(areas);
}

void GuidanceScreen::paintFrameLines(Graphics& graphics) {
    graphics.setColor(colours_->mapFrame);
    graphics.drawLine(0, mapArea_.top() - 1, width(), mapArea_.top() - 1);
    graphics.drawLine(0, mapArea_.bottom(), width(), mapArea_.bottom());
}

void GuidanceScreen::paintMapView(Graphics& graphics) {
    // Reported before the picture is painted, so the renderer knows the present overlays when it
    // draws.
    coverMap();
    paintPicture(graphics, mapArea_.left(), mapArea_.top(), mapArea_.width(), mapArea_.height());
    paintFrameLines(graphics);
    // Uses the colour that paintFrameLines has left set, so it has to follow that call directly.
    graphics.drawLine(mapArea_.right(), mapArea_.top(), mapArea_.right(), mapArea_.bottom());
    paintFields(graphics);
}

void GuidanceScreen::paintFields(Graphics& graphics) {
    const Layout& l = layout_;
    if (isTelit_) {
        // No box on this platform: number, unit and image stand in a column right of the map.
        const int32_t m = margin();
        const int32_t step = fontHeight(streetFont_) + m;
        const int32_t x = (width() + mapArea_.right() + 1) / 2;
        int32_t y = mapArea_.top() + m;
        graphics.setColor(colours_->fieldText);
        graphics.setFont(streetFont_);
        graphics.drawString(distanceText_, x, y, kCentreTop);
        y += step;
        graphics.drawString(unitText_, x, y, kCentreTop);
        y += step;
        drawImage(graphics, maneuverImage_, x, y, kCentreTop);
        return;
    }
    // The fill goes first, then the frame, then image and texts, each over the one before.
    drawImage(graphics, dayColours_ ? fieldBoxDay_ : fieldBoxNight_, l.boxX, l.boxY, kLeftTop);
    paintBox(graphics, owner_.uiConfig(), l.boxX, l.boxY, l.boxX + l.boxWidth - 1,
             l.boxY + l.boxHeight - 1, 0, 0, UiConfig::kNoColour, UiConfig::kNoColour);
    drawImage(graphics, maneuverImage_, l.maneuverX, l.maneuverY, kCentred);
    graphics.setColor(colours_->fieldText);
    graphics.setFont(numberFont_);
    graphics.drawString(distanceText_, l.numberX, l.numberY, kCentreTop);
    graphics.setFont(unitFont_);
    graphics.drawString(unitText_, l.unitX, l.unitY, kCentreTop);
}

// Paints the arrow ground, the approach bar and the large maneuver under a clip, then the header
// fields above the map. The inner block ends the clip before the frame lines and the header, which
// lie outside the map area.
void GuidanceScreen::paintBlinkingArrowView(Graphics& graphics) {
    {
        const SavedClip saved(graphics);
        graphics.clipRect(mapArea_.left(), mapArea_.top(), mapArea_.width(), mapArea_.height());
        int32_t ground = kArrowGround;
        if (blinkCount_ >= 0) {
            // Odd counts give the normal ground and even ones the light ground, so a blink from 2
            // shows light, normal, light and then stays normal.
            ground = (blinkCount_ & 1) != 0 ? kArrowGround : kArrowGroundLight;
            // A plain start leaves an armed timer's due time alone: repaints in between do not
            // postpone the next blink phase.
            restartBlink();
        }
        graphics.setColor(ground);
        graphics.fillRect(mapArea_.left(), mapArea_.top(), mapArea_.width(), mapArea_.height());
        const int32_t markA = state_.peekMarkA();
        const int32_t cx = mapArea_.left() + mapArea_.width() / 2;
        const int32_t cy = mapArea_.top() + mapArea_.height() / 2;
        // A mark of -1 means no maneuver: neither bar nor picture is drawn and the plain ground
        // remains.
        if (markA != -1) {
            if (approachBar_ != nullptr) {
                approachBar_->paint(graphics);
            }
            drawImage(graphics, link_.largeManeuverImage(markA), cx, cy, kCentred);
        }
        if (const int32_t markB = state_.getMarkB(); markB > 0) {
            graphics.setColor(kMarkBColour);
            graphics.setFont(configFont(GuidanceScreenContext::kBoldLarge));
            // Anchored at its bottom, so the number stands just above the middle of the picture.
            drawNumber(graphics, markB, cx, cy, kCentreBottom);
        }
    }
    paintFrameLines(graphics);
    const int32_t next = state_.peekNextSignMark();
    // The picture of the turn after next is left out when there is none and also when the present
    // mark is kMarkNoNumber.
    if (state_.peekMarkA() != kMarkNoNumber && next != -1) {
        drawImage(graphics, link_.nextManeuverImage(next), layout_.maneuverX, layout_.maneuverY,
                  kCentred);
    }
    graphics.setColor(colours_->fieldText);
    graphics.setFont(numberFont_);
    graphics.drawString(distanceText_, layout_.numberX, layout_.numberY, kCentred);
}

void GuidanceScreen::paintArrowView(Graphics& graphics) {
    {
        const SavedClip saved(graphics);
        graphics.clipRect(mapArea_.left(), mapArea_.top(), mapArea_.width(), mapArea_.height());
        graphics.setColor(kArrowGround);
        graphics.fillRect(mapArea_.left(), mapArea_.top(), mapArea_.width(), mapArea_.height());
        if (approachBar_ != nullptr) {
            approachBar_->paint(graphics);
        }
        // The large picture is a fixed one, number 0, not that of the current mark.
        drawImage(graphics, link_.largeManeuverImage(0), mapArea_.left() + mapArea_.width() / 2,
                  mapArea_.top() + mapArea_.height() / 2, kCentred);
    }
    paintFrameLines(graphics);
    const int32_t markA = state_.peekMarkA();
    // In state 4 the small field in the header shows the current mark, which the large picture
    // does not.
    const int32_t mark = guidanceState_ == 4 ? markA : state_.peekNextSignMark();
    if (markA != kMarkNoNumber && mark != -1) {
        drawImage(graphics, link_.nextManeuverImage(mark), layout_.maneuverX, layout_.maneuverY,
                  kCentred);
    }
    graphics.setColor(colours_->fieldText);
    graphics.setFont(numberFont_);
    graphics.drawString(distanceText_, layout_.numberX, layout_.numberY, kCentred);
}

// Returns the width taken up, sign and gap together, or -1 when there is no sign.
int32_t GuidanceScreen::paintRoadSign(Graphics& graphics) {
    if (!roadSignImage_) {
        return -1;
    }
    graphics.drawImage(roadSignImage_.get(), layout_.streetLeft, layout_.streetCentreY,
                       kLeftCentre);
    return imageWidth(roadSignImage_) + (6 * owner_.uiConfig().displayScale() + 50) / 100;
}

void GuidanceScreen::paintStreetName(Graphics& graphics, int32_t colour) {
    (void)paintRoadSign(graphics);
    const int32_t step = fontHeight(streetLineFont_);
    graphics.setColor(colour);
    graphics.setFont(streetLineFont_);
    // Centres the block of lines on the band. With a street font of 20 the centre is 12 and one
    // line starts at 2; a line fitted in a font of 16 starts at 4 and stays centred.
    drawLines(graphics, streetLines_, layout_.streetX,
              layout_.streetCentreY - streetLines_.lineCount() * step / 2, step, kLeftTop);
}

void GuidanceScreen::paintSecondLine(Graphics& graphics) {
    const int32_t step = fontHeight(secondLineFontUsed_);
    graphics.setColor(colours_->fieldText);
    graphics.setFont(secondLineFontUsed_);
    drawLines(graphics, secondLines_, layout_.secondX,
              layout_.secondY - secondLines_.lineCount() * step / 2, step, kCentreTop);
}

void GuidanceScreen::paintMapWithHeader(Graphics& graphics) {
    // The header takes the height the map does not need, and the picture is drawn right below it
    // instead of at the map area's own top.
    const int32_t band = height() - mapArea_.height();
    graphics.setColor(colours_->headerFill);
    graphics.fillRect(0, 0, width(), band);
    graphics.setColor(colours_->separator);
    graphics.drawLine(0, band - 1, width(), band - 1);
    const int32_t step = fontHeight(streetFont_);
    graphics.setColor(colours_->headerText);
    graphics.setFont(streetFont_);
    // Lines higher together than the band start at 0, so the first of them stays visible.
    drawLines(graphics, panelLines_, width() / 2,
              std::max((band - panelLines_.lineCount() * step) / 2, 0), step, kCentreTop);
    paintPicture(graphics, mapArea_.left(), band, mapArea_.width(), mapArea_.height());
}

void GuidanceScreen::paintDirectionArrow(Graphics& graphics, int32_t fill, int32_t outline) {
    const std::array<int32_t, 8>& p = layout_.arrow;
    graphics.setColor(fill);
    // The arrow has a notch at its back and cannot be filled as one triangle. The line from the
    // tip to the notch divides it into two, one for each barb.
    graphics.fillTriangle(p[0], p[1], p[2], p[3], p[4], p[5]);
    graphics.fillTriangle(p[0], p[1], p[4], p[5], p[6], p[7]);
    graphics.setColor(outline);
    // The outline three times, in place, a pixel left and a pixel down: a thicker edge.
    for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, 0}, {0, 1}}) {
        for (size_t i = 0; i < 8; i += 2) {
            // The remainder closes the outline: after the last corner at 6 the line goes back to
            // the one at 0.
            const size_t j = (i + 2) % 8;
            graphics.drawLine(p[i] + dx, p[i + 1] + dy, p[j] + dx, p[j + 1] + dy);
        }
    }
}

void GuidanceScreen::paintDirectionView(Graphics& graphics, int32_t variant) {
    if (variant == 0) {
        paintDirectionArrow(graphics, colours_->arrowFill1, colours_->arrowOutline1);
    } else {
        paintDirectionArrow(graphics, colours_->arrowFill2, colours_->arrowOutline2);
    }
    // Painted after the arrow, so an arrow that reaches this high is covered and the text stays
    // readable.
    const int32_t header = layout_.directionHeader;
    graphics.setColor(colours_->headerFill);
    graphics.fillRect(0, 0, width(), header);
    graphics.setColor(colours_->separator);
    graphics.drawLine(0, header - 1, width(), header - 1);
    graphics.setColor(colours_->headerText);
    graphics.setFont(streetFont_);
    drawLines(graphics, panelLines_, width() / 2, 4, fontHeight(streetFont_), kCentreTop);
}

void GuidanceScreen::paintMessagePanel(Graphics& graphics) {
    const int32_t l = layout_.messageLeft;
    const int32_t t = layout_.messageTop;
    // The inset from the top also serves as the right margin, so the panel keeps the same distance
    // from both edges.
    const int32_t right = width() - t;
    const int32_t h = fieldHeight();
    graphics.setColor(colours_->headerFill);
    graphics.fillRect(l, t, right - l, h - t);
    graphics.setColor(colours_->messageStrip);
    graphics.fillRect(l, t, right - l, kMessageStrip);
    const int32_t cx = (right + l) / 2;
    graphics.setColor(colours_->exclamation);
    // An exclamation mark made of rectangles: three pieces narrowing from 8 to 6 to 4 pixels, a
    // gap of two rows, and a dot of 6 by 6. It ends at t + 27, above the text that starts at t +
    // 35.
    graphics.fillRect(cx - 4, t + 4, 8, 5);
    graphics.fillRect(cx - 3, t + 9, 6, 5);
    graphics.fillRect(cx - 2, t + 14, 4, 5);
    graphics.fillRect(cx - 3, t + 21, 6, 6);
    Font* font = configFont(GuidanceScreenContext::kBoldMedium);
    graphics.setColor(colours_->headerText);
    graphics.setFont(font);
    drawLines(graphics, panelLines_, cx, t + 35, fontHeight(font) + 5, kCentreTop);
    graphics.setColor(colours_->separator);
    graphics.drawRect(l, t, right - l, h - 4 - t);
    // A second frame one pixel further in makes the border two pixels thick; the two lines under
    // the strip do the same there.
    graphics.drawRect(l + 1, t + 1, right - l - 2, h - 4 - t - 2);
    graphics.drawLine(l, t + kMessageStrip, right, t + kMessageStrip);
    graphics.drawLine(l, t + kMessageStrip + 1, right, t + kMessageStrip + 1);
}

// Paints the status images and the traffic box over the finished view. Conditions and positions
// match those in coverMap.
void GuidanceScreen::paintOverlays(Graphics& graphics) {
    const Layout& l = layout_;
    if (layoutMode_ == 5 || layoutMode_ == 6 || link_.promptsMuted()) {
        drawImage(graphics, soundImage_, l.soundX, l.soundY, kCentred);
    }
    // On the map the sign stands at the event's place (paintPicture); the corner says that
    // an event lies ahead where the map does not show it.
    if (int32_t x = 0, y = 0; eventAhead_ && !eventInPicture(x, y)) {
        drawImage(graphics, eventImage_, l.eventX, l.eventY, kLeftTop);
    }
    if (state_.isPositionLost() && !spareImage_) {
        drawImage(graphics, gpsOffImage_, l.gpsOffX, l.gpsOffY, kLeftBottom);
    }
    if (state_.isRouteEnd()) {
        if (!dataUnavailableImage_) {
            getImage(dataUnavailableImage_, kImageDataUnavailable);
        }
        drawImage(graphics, dataUnavailableImage_, mapArea_.left() + 5, mapArea_.top() + 5,
                  kLeftTop);
    }
    if (!trafficFeature()) {
        return;
    }
    if (!trafficOpen_) {
        // The fill is given up when the offer closes and made again when the box is next shown, in
        // the palette of that moment.
        trafficBox_ = SharedRef<Image>();
        return;
    }
    if (trafficBoxWidth_ <= 0 || trafficBoxHeight_ <= 0) {
        return;  // not placed
    }
    // Made once and kept from one paint to the next; a closed offer, a new size or the colour
    // command empties it.
    if (!trafficBox_) {
        trafficBox_ = SharedRef<Image>(owner_.textFormatter().makeFilledImage(
            trafficBoxWidth_, trafficBoxHeight_,
            static_cast<int32_t>(dayColours_ ? kBoxDay : kBoxNight),
            dayColours_ ? kBoxDayAlpha : kBoxNightAlpha));
    }
    drawImage(graphics, trafficBox_, trafficBoxX_, trafficBoxY_, kLeftTop);
    paintBox(graphics, owner_.uiConfig(), trafficBoxX_, trafficBoxY_,
             trafficBoxX_ + trafficBoxWidth_ - 1, trafficBoxY_ + trafficBoxHeight_ - 1, 0, 0,
             UiConfig::kNoColour, UiConfig::kNoColour);
    // The spacing scales with the display and is rounded: 4 pixels at a scale of 100, and (600 +
    // 50) / 100 = 6 at 150.
    const int32_t gap = (4 * owner_.uiConfig().displayScale() + 50) / 100;
    const int32_t y = trafficBoxY_ + gap;
    graphics.setColor(colours_->fieldText);
    graphics.setFont(panelFont_);
    graphics.drawString(trafficTitle_, width() / 2, y, kCentreTop);
    // The detail is the screen's own only while no element of the subclass shows the title.
    if (trafficElements_[0] == nullptr) {
        graphics.drawString(trafficDetail_, width() / 2, y + fontHeight(panelFont_) + gap,
                            kCentreTop);
    }
}

}  // namespace kelvor
