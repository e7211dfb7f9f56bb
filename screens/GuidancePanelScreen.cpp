/*
 * Lays out and feeds the guidance screen's extra parts: a bottom bar, a grid of command images, a
 * reroute image, a corner element and, with the online configuration, a pair of texts.
 * Construction makes the bar and the panel; init then makes the elements, fills the grid and hands
 * bar and panel to the base. Geometry starts from the bar: its height decides where the fields
 * end, so it must have its size before layoutFields gives the final result. Later changes of
 * traffic, colours or view mode alter the existing commands in place, and each altered command is
 * set into its cell again.
 */
#include "screens/GuidancePanelScreen.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/String.h"
#include "guidance/NavSession.h"
#include "navigation/session/GuidanceLink.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/RouteSessionGuidance.h"
#include "platform/Font.h"
#include "screens/GuidanceSoftKeyBar.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/ImageElement.h"
#include "ui/Panel.h"
#include "ui/SysCanvas.h"
#include "ui/TextElement.h"
#include "ui/UiElement.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

// The base's command slots that the panel's commands stand in.
constexpr int32_t kSlotOverview = 2;
constexpr int32_t kSlotDetails = 3;
constexpr int32_t kSlotReroute = 4;
constexpr int32_t kSlotItinerary = 5;
constexpr int32_t kSlotTrafficList = 6;
constexpr int32_t kSlotViewMode = 8;
constexpr int32_t kSlotTurnView = 9;
constexpr int32_t kSlotMapView = 10;
constexpr int32_t kSlotColours = 11;
constexpr int32_t kSlotStop = 13;
constexpr int32_t kSlotExit = 14;

constexpr int32_t kCommandType = 2;

// Keys of the test drive's speed (while the test-drive setting is on): the two keys the
// guidance screen leaves without an action.
constexpr int32_t kKeyFaster = '*';
constexpr int32_t kKeySlower = '6';

// A null font counts as height 0, so the box arithmetic below still works without one.
int32_t heightOf(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

GuidanceScreenContext contextOf(NavigatorCore& core, RouteSession& routeSession) {
    return GuidanceScreenContext{core, routeSession.session(), routeSession.settings()};
}

}  // namespace

// The link is made in the argument list because the base constructor needs a reference to it,
// before any member of this class exists. The private constructor then takes it over.
GuidancePanelScreen::GuidancePanelScreen(int32_t layoutMode, NavigatorCore& core, int32_t screenId,
                                         RouteSession& routeSession)
    : GuidancePanelScreen(layoutMode, contextOf(core, routeSession), screenId,
                          std::make_unique<RouteSessionGuidance>(routeSession, core)) {}

// Bases are initialised before members, so *link is read before std::move empties the pointer. On
// destruction the order turns round: ownedLink_ is gone before the base's destructor runs, which
// therefore must not use the link.
GuidancePanelScreen::GuidancePanelScreen(int32_t layoutMode, const GuidanceScreenContext& context,
                                         int32_t screenId, std::unique_ptr<GuidanceLink> link)
    : GuidanceScreen(layoutMode, context, screenId, *link), ownedLink_(std::move(link)) {
    makeBarAndPanel();
}

// ownedLink_ stays null here, so the caller has to keep the link alive as long as the screen.
GuidancePanelScreen::GuidancePanelScreen(int32_t layoutMode, const GuidanceScreenContext& context,
                                         int32_t screenId, GuidanceLink& link)
    : GuidanceScreen(layoutMode, context, screenId, link) {
    makeBarAndPanel();
}

// The base's widgets and the screen's bar and menu are only pointers to what this class owns.
GuidancePanelScreen::~GuidancePanelScreen() { setSoftKeyBar(nullptr, nullptr); }

// Runs in the constructor bodies, when the base and its instrument widget exist. The canvas may
// still be null at this point; onShow then repeats the set-up with the real one.
void GuidancePanelScreen::makeBarAndPanel() {
    softKeyBar_ = std::make_unique<GuidanceSoftKeyBar>(instrument(), *this);
    // Calls back into this screen for the day-colours flag, so context_ must already be set.
    softKeyBar_->loadImages(owner_);
    optionsPanel_ = std::make_unique<Panel>();
    optionsPanel_->initWith(owner_, owner_.getCanvas());
}

bool GuidancePanelScreen::onlineEnabled() const { return context_.settings.onlineConfiguration(); }

// All three conditions must hold. refresh asks again each time, so the cell follows the session's
// trafficOnRoute during a drive.
bool GuidancePanelScreen::trafficListAvailable() const {
    return onlineEnabled() && context_.settings.trafficOption() && context_.session.trafficOnRoute;
}

const TextElement* GuidancePanelScreen::onlineElement(int32_t index) const {
    return index >= 0 && index < 2 ? onlineElements_[static_cast<size_t>(index)].get() : nullptr;
}

// Index 9 gives the exit command; anything outside 0..9 gives null, as does every cell before
// buildOptionsPanel has run.
Command* GuidancePanelScreen::optionCommand(int32_t cell) const {
    return cell >= 0 && cell <= kExitCommand ? cellCommands_[static_cast<size_t>(cell)] : nullptr;
}

// The order matters: the elements come first, then the commands, then the layout that places both,
// and the bar and panel are attached to the base only when they are ready for use.
void GuidancePanelScreen::init() {
    SharedRef<Image> reroute;
    getImage(reroute, kImageReroute);
    rerouteImage_ = std::make_unique<ImageElement>(owner_, 0, 0, kRerouteId, reroute);
    (void)addWidget(rerouteImage_.get());
    // Starts hidden; updateInstruments shows it once the guidance state calls for it.
    cornerElement_ = std::make_unique<UiElement>(owner_, kCornerId);
    cornerElement_->setFlag(UiElement::kNoFrame, true);
    cornerElement_->setHidden(true);
    (void)addWidget(cornerElement_.get());
    // Tested once for making the elements: if the setting is off now, both pointers stay null,
    // which is why layoutFields checks the pointer as well as the setting.
    if (onlineEnabled()) {
        Font* font = ScreenFonts::standard(owner_.uiConfig());
        const int32_t ids[2] = {kTrafficTitleId, kTrafficDetailId};
        const int32_t texts[2] = {kTextOnlineFirst, kTextOnlineSecond};
        for (size_t i = 0; i < 2; ++i) {
            auto element = std::make_unique<TextElement>(owner_, ids[i], 0, 1);
            element->setFont(font);
            element->setText(String(owner_.textFormatter().textById(texts[i])),
                             UiElement::kAlignCentre);
            (void)addWidget(element.get());
            // The base already holds the raw pointer. Moving the unique_ptr changes the owner but
            // not the element's address, so that pointer stays good.
            onlineElements_[i] = std::move(element);
        }
        setTrafficElements(onlineElements_[0].get(), onlineElements_[1].get());
        setTrafficTexts(owner_.textFormatter().textById(kTextOnlineTitle), SharedString());
    }
    // The status strip last, so that it paints on top.
    (void)addWidget(&mapAreaElement());
    buildOptionsPanel();
    layoutFields(false);
    setSoftKeyBar(softKeyBar_.get(), optionsPanel_.get());
}

// commands_ may reallocate as it grows, but the commands lie on the heap behind unique_ptrs, so
// the raw pointers in slots and cells keep their targets.
Command* GuidancePanelScreen::makeCommand(int32_t imageId, int32_t slot) {
    commands_.push_back(std::make_unique<Command>(String(u""), kCommandType, imageId));
    Command* command = commands_.back().get();
    setSlot(slot, command);
    return command;
}

void GuidancePanelScreen::buildOptionsPanel() {
    // On a rebuild this frees the old commands while the base's slots and the panel's cells still
    // point to them. Nothing may paint or dispatch a command until the new ones are set below.
    commands_.clear();
    cellCommands_.fill(nullptr);
    const bool turnView = screenId() == kScreenArrows;
    const bool threeD = context_.settings.viewDimension() != 0;
    auto& cells = cellCommands_;
    cells[kCellOverview] = makeCommand(kImageOverview, kSlotOverview);
    // The cell offers the other view: the turn view gets the command to the map, the map the one
    // to the turn view. Only one of the two slots is filled.
    cells[kCellView] = turnView ? makeCommand(kImageMapView, kSlotMapView)
                                : makeCommand(kImageTurnView, kSlotTurnView);
    // Image and enabled flag are separate and have to agree; setTrafficCell keeps the same pairing
    // later.
    cells[kCellTraffic] = makeCommand(
        trafficListAvailable() ? kImageTrafficList : kImageTrafficListDisabled, kSlotTrafficList);
    cells[kCellTraffic]->setEnabled(trafficListAvailable());
    cells[kCellReroute] = makeCommand(kImageReroute, kSlotReroute);
    cells[kCellDetails] = makeCommand(kImageDetails, kSlotDetails);
    cells[kCellItinerary] = makeCommand(kImageItinerary, kSlotItinerary);
    // The image names the mode a press would lead to, so a 3D setting shows a 2D image. In the
    // turn view the cell is filled but cannot be chosen. updateViewModeCommand repeats this
    // choice, so change both together.
    if (turnView) {
        cells[kCellViewMode] = makeCommand(threeD ? kImage2DOff : kImage3DOff, kSlotViewMode);
        cells[kCellViewMode]->setEnabled(false);
    } else {
        cells[kCellViewMode] = makeCommand(threeD ? kImage2DOn : kImage3DOn, kSlotViewMode);
    }
    // Here too the image is that of the target: night mode while day colours are on.
    cells[kCellColours] =
        makeCommand(context_.dayColours() ? kImageNightMode : kImageDayMode, kSlotColours);
    cells[kCellStop] = makeCommand(kImageStop, kSlotStop);
    // Index 9 lies past the 3 x 3 grid, so the exit command gets a slot but no cell.
    cells[kExitCommand] = makeCommand(kImageExit, kSlotExit);

    // The overview image stands for all of them: its size becomes the size of every cell, with 40
    // x 40 if it cannot be had.
    SharedRef<Image> sizer;
    getImage(sizer, kImageOverview);
    const int32_t cellWidth = sizer ? sizer->getWidth() : kDefaultCellSize;
    const int32_t cellHeight = sizer ? sizer->getHeight() : kDefaultCellSize;
    optionsPanel_->clearCells(cellWidth, cellHeight);
    for (int32_t cell = 0; cell < Panel::kCellCount; ++cell) {
        optionsPanel_->setCell(cells[static_cast<size_t>(cell)], cell);
    }
}

// Changes the command in place instead of rebuilding the panel, so the pointer in the base's slot
// remains valid. Does nothing before buildOptionsPanel has filled the cell.
void GuidancePanelScreen::setTrafficCell() {
    Command* command = cellCommands_[kCellTraffic];
    if (command == nullptr) {
        return;
    }
    const bool available = trafficListAvailable();
    command->setPriority(available ? kImageTrafficList : kImageTrafficListDisabled);
    command->setEnabled(available);
    optionsPanel_->setCell(command, kCellTraffic);
}

// Without the online configuration the list can never be available, so the cell needs no update.
void GuidancePanelScreen::refresh() {
    GuidanceScreen::refresh();
    if (onlineEnabled()) {
        setTrafficCell();
    }
}

// The bar is sized first, and from the canvas, not from the arguments, because layoutFields
// subtracts the bar's height. The street name is laid out after the fields.
void GuidancePanelScreen::setSize(int32_t width, int32_t height) {
    if (SysCanvas* canvas = owner_.getCanvas(); canvas != nullptr) {
        softKeyBar_->setSize(canvas->width(), canvas->height());
    }
    WidgetScreen::setSize(width, height);
    layoutFields(true);
    layoutStreetName();
    repaintIfShown();
}

void GuidancePanelScreen::onShow() {
    // A screen made before the canvas meets it here.
    SysCanvas* canvas = owner_.getCanvas();
    // True when the canvas appeared after construction or has been replaced; bar and panel then
    // both need the new one.
    if (canvas != nullptr && softKeyBar_->canvas() != canvas) {
        softKeyBar_->init(owner_, *canvas);
        optionsPanel_->initWith(owner_, canvas);
        layoutFields(false);
    }
    if (canvas != nullptr) {
        softKeyBar_->setSize(canvas->width(), canvas->height());
    }
    // The fields end at the bar's top, which is known once the bar has its size.
    if (fieldHeight() != fieldsHeight_) {
        // For example, fields laid out for 240 while the bar had no height have to shrink to 192
        // once the bar is 48 high. layoutFields stores the new height, so the next onShow skips
        // this.
        layoutFields(false);
        layoutStreetName();
    }
    GuidanceScreen::onShow();
}

// With a screen 240 high and a bar of 48 the fields get 192.
int32_t GuidancePanelScreen::fieldHeight() const {
    // Laid out to the canvas' bottom, the second line and the status images were hidden under
    // the bar.
    return height() - softKeyBar_->height();
}

// In a test drive phase 1 of the two keys is used up here: '*' passes true for faster, '6' false.
// Their other phases, and both keys outside a test drive, go on to the base.
void GuidancePanelScreen::onKey(int32_t phase, int32_t code) {
    if (phase == 1 && (code == kKeyFaster || code == kKeySlower) &&
        context_.settings.testDriveMode()) {
        owner_.changeTestDriveSpeed(code == kKeyFaster);
        return;
    }
    GuidanceScreen::onKey(phase, code);
}

// Can run before init, so the elements are checked for null. The base goes first because the
// positions below are read from the strip it lays out.
void GuidancePanelScreen::layoutFields(bool notify) {
    GuidanceScreen::layoutFields(notify);
    fieldsHeight_ = fieldHeight();
    // Also refreshes statusTop, which the panel's geometry below depends on.
    softKeyBar_->placeStatusPanel();
    const UiElement& strip = mapAreaElement();
    const int32_t w = width();
    const int32_t h = fieldsHeight_;
    if (rerouteImage_ != nullptr) {
        rerouteImage_->setPosition(strip.left() + kRerouteInset, UiElement::kLeftEdge);
        rerouteImage_->setPosition(strip.top() + kRerouteInset, UiElement::kTopEdge);
    }
    if (cornerElement_ != nullptr) {
        const int32_t columnWidth = statusImageWidth();
        // With w = 320, a column of 30, h = 192 and a strip ending at 40, the element starts at x
        // = 290, y = 40 and is 192 - 1 - 40 = 151 high. The clamp gives 0 if the strip reaches the
        // end of the fields.
        cornerElement_->setWidth(columnWidth);
        cornerElement_->setPosition(w - columnWidth, UiElement::kLeftEdge);
        cornerElement_->setHeight(std::max(h - 1 - strip.bottom(), 0));
        cornerElement_->setPosition(strip.bottom(), UiElement::kTopEdge);
        // Each layout hides the element again; it stays so until the next updateInstruments.
        cornerElement_->setHidden(true);
    }
    optionsPanel_->setGeometry(false, w, h - 2, softKeyBar_->statusTop());
    optionsPanel_->layoutGrid(kTextPanelTitle);
    if (onlineEnabled() && onlineElements_[0] != nullptr) {
        layoutOnlineBox();
    }
}

void GuidancePanelScreen::layoutOnlineBox() {
    const UiConfig& config = owner_.uiConfig();
    const int32_t f = ScreenFonts::baseSizeUnit(config);
    Font* font = ScreenFonts::standard(config);
    // Both margins are rounded to the nearest pixel: m1 is a tenth of the font unit, m2 four
    // hundredths. A unit of 20 gives m1 = 2 and m2 = 1.
    const int32_t m1 = ((f + 5) * 10) / 100;
    const int32_t m2 = (f * 4 + 50) / 100;
    TextElement& first = *onlineElements_[0];
    TextElement& second = *onlineElements_[1];
    const SharedString title = owner_.textFormatter().textById(kTextOnlineTitle);
    const int32_t titleWidth = textWidth(font, title);
    const int32_t boxWidth = std::max(titleWidth, first.width() + second.width() + 2 * m1) + 2 * m1;
    // Title above elements, with m2 over, between and under them. With m2 = 1, a font height of 16
    // and elements 20 high the box is 39 high; over a strip ending at 192 it starts at 152, and
    // the elements run from 170 to 190.
    const int32_t boxHeight = 3 * m2 + first.height() + heightOf(font);
    const int32_t w = width();
    const int32_t boxLeft = (w - boxWidth) / 2;
    const int32_t boxTop = mapAreaElement().bottom() - boxHeight - m2;
    const int32_t elementTop = boxTop + heightOf(font) + 2 * m2;
    const int32_t elementWidth = std::max(first.width(), second.width());
    first.setWidth(elementWidth);
    second.setWidth(elementWidth);
    // The pair meets around the screen's middle with a gap of 2 * m1: for w = 240 and m1 = 2 the
    // first ends at 118 and the second starts at 122.
    first.setPosition(w / 2 - m1, UiElement::kRightEdge);
    first.setPosition(elementTop, UiElement::kTopEdge);
    second.setPosition(w / 2 + m1, UiElement::kLeftEdge);
    second.setPosition(elementTop, UiElement::kTopEdge);
    setTrafficBox(boxLeft, boxTop, boxWidth, boxHeight);
}

int32_t GuidancePanelScreen::centreX() const {
    if (rerouteImage_ == nullptr || rerouteImage_->isHidden()) {
        return GuidanceScreen::centreX();
    }
    const SharedRef<Image>& image = rerouteImage_->image();
    const int32_t imageWidth = image ? image->getWidth() : 0;
    // The image's bottom edge, not its right edge: only the direction arrow's centre moves.
    return (rerouteImage_->bottom() + width()) / 2 - imageWidth / 2;
}

// While the reroute image shows, the centre is the middle of the space below it, less half the
// image's height. With its bottom at 45, fields of 192 and an image 40 high: (45 + 191) / 2 - 20 =
// 98. A missing image counts as height 0.
int32_t GuidancePanelScreen::centreY() const {
    if (rerouteImage_ == nullptr || rerouteImage_->isHidden()) {
        return GuidanceScreen::centreY();
    }
    const SharedRef<Image>& image = rerouteImage_->image();
    const int32_t imageHeight = image ? image->getHeight() : 0;
    return (rerouteImage_->bottom() + fieldHeight() - 1) / 2 - imageHeight / 2;
}

// State 0 shows the strip and the corner, 1 the reroute image, 4 the corner alone; any other state
// hides all three. The reroute image's visibility also switches centreX and centreY, so it is set
// before the base runs.
void GuidancePanelScreen::updateInstruments() {
    const int32_t s = link_.guidanceState();
    mapAreaElement().setHidden(s != 0);
    if (rerouteImage_ != nullptr) {
        rerouteImage_->setHidden(s != 1);
    }
    if (cornerElement_ != nullptr) {
        cornerElement_->setHidden(s != 0 && s != 4);
    }
    GuidanceScreen::updateInstruments();
}

// The cell's command may be null before init, while the bar exists from construction on and is
// always told.
void GuidancePanelScreen::applyColours() {
    const bool day = context_.dayColours();
    if (Command* command = cellCommands_[kCellColours]; command != nullptr) {
        command->setPriority(day ? kImageNightMode : kImageDayMode);
        optionsPanel_->setCell(command, kCellColours);
    }
    softKeyBar_->setDayColours(day);
    GuidanceScreen::applyColours();
}

// Does nothing until the panel has been built. On the map the command is enabled again, in the
// turn view it is kept disabled.
void GuidancePanelScreen::updateViewModeCommand() {
    Command* command = cellCommands_[kCellViewMode];
    if (command == nullptr) {
        return;
    }
    const bool threeD = context_.settings.viewDimension() != 0;
    if (screenId() != kScreenArrows) {
        command->setPriority(threeD ? kImage2DOn : kImage3DOn);
        command->setEnabled(true);
    } else {
        command->setPriority(threeD ? kImage2DOff : kImage3DOff);
        command->setEnabled(false);
    }
    optionsPanel_->setCell(command, kCellViewMode);
}

}  // namespace kelvor
