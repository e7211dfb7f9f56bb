#include "navigation/screens/RoutePlanScreen.h"

#include <algorithm>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RoutePlanController.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

using Controller = RoutePlanController;

// Anchors of the strip's image and text: at the start edge and at the end edge, both centred
// on the strip's middle.
constexpr int32_t kAnchorStart = Graphics::kLeft | Graphics::kVCenter;
constexpr int32_t kAnchorEnd = Graphics::kRight | Graphics::kVCenter;

}  // namespace

RoutePlanScreen::RoutePlanScreen(NavigatorCore& owner, RoutePlanController& controller,
                                 const NavigationSettings& settings)
    : ListScreen(owner, kScreenId, kStyle), controller_(controller), settings_(settings) {}

RoutePlanScreen::~RoutePlanScreen() {
    // The list links the rows but does not own them.
    clearItems(false);
}

int32_t RoutePlanScreen::scale() const { return owner_.uiConfig().displayScale(); }

void RoutePlanScreen::init() {
    const TextTable& texts = owner_.textTable();
    for (int32_t id = 0; id < kRowCount; ++id) {
        rows_[static_cast<size_t>(id)] = std::make_unique<ListItem>(*this, id);
    }
    for (int32_t slot = 0; slot < kCommandCount; ++slot) {
        const String label = texts.getText(kCommandTexts[slot]);
        commandSlots_[static_cast<size_t>(slot)] =
            std::make_unique<Command>(label, kCommandType, kCommandPriority);
    }
    // Back comes first and so takes the right soft key: with the phone's back key it is the
    // way off the plan, and leaving drops the trip half planned (goBack).
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    for (int32_t slot = 0; slot < kCommandCount; ++slot) {
        if (slot == kSendSms && !settings_.sendBySmsEnabled()) {
            continue;
        }
        addCommand(commandSlots_[static_cast<size_t>(slot)].get());
    }
    setTitle(texts.getText(kTitleText), titleAlignment());
    layoutStrip();
}

void RoutePlanScreen::setSize(int32_t width, int32_t height) {
    ListScreen::setSize(width, height);
    layoutNeeded_ = true;
}

// The strip is as high as the taller of the text and the image, with the title's padding
// above and below.
void RoutePlanScreen::layoutStrip() {
    owner_.getGpsStatusImage(stripImage_);
    const int32_t fontHeight = font_ != nullptr ? font_->getHeight() : 0;
    const int32_t imageHeight = stripImage_ ? stripImage_->getHeight() : 0;
    const int32_t pad = (2 * (scale() + 25)) / 100;
    addHeaderStrip(std::max(fontHeight, imageHeight) + 2 * pad + 1);
}

void RoutePlanScreen::refreshStrip() {
    owner_.getGpsStatusImage(stripImage_);
    String state;
    owner_.positionStateText(state);
    const int32_t gap = (4 * scale() + 50) / 100;
    const int32_t imageWidth = stripImage_ ? stripImage_->getWidth() : 0;
    stripText_ = owner_.textFormatter().fitLine(state.toSharedString(), font_,
                                                std::max(width_ - imageWidth - gap, 1));
    stripTextWidth_ = 0;
    if (font_ != nullptr && !stripText_.isNull() && stripText_.length() > 0) {
        stripTextWidth_ = font_->charsWidth(stripText_.pointerAt(0), 0, stripText_.length());
    }
    stripX_ = (width_ - stripTextWidth_ - gap - imageWidth) / 2;
}

void RoutePlanScreen::paintHeaderStrip(Graphics& graphics) {
    const int32_t middle = headerStripHeight() / 2;
    // Left to right the image leads and the text ends the pair; right to left they swap.
    const bool leftToRight = owner_.uiConfig().uiLeftToRight();
    const int32_t start = stripX_;
    const int32_t end = width_ - stripX_;
    if (const Image* image = stripImage_.get(); image != nullptr) {
        graphics.drawImage(image, leftToRight ? start : end, middle,
                           leftToRight ? kAnchorStart : kAnchorEnd);
    }
    if (!stripText_.isNull() && stripText_.length() > 0) {
        graphics.setFont(font_);
        graphics.setColor(titleTextColour);
        graphics.drawString(stripText_, leftToRight ? end : start, middle,
                            leftToRight ? kAnchorEnd : kAnchorStart);
    }
}

void RoutePlanScreen::layoutRows() {
    if (!layoutNeeded_) {
        return;
    }
    layoutNeeded_ = false;
    ListItem& destination = *rows_[kRowDestination];
    destination.resetLayout(kDestinationLines, 0, 0, 0);
    const int32_t spacing = (4 * scale() + 50) / 100;
    static constexpr std::array<int32_t, 3> kImages = {kDriveImage, kOptionsImage, kMapImage};
    const std::array<int32_t, 3> labels = {kDriveText, settings_.routeParamsTextId(), kMapText};
    for (size_t i = 0; i < kImages.size(); ++i) {
        ListItem& option = *rows_[i + 1];
        option.resetLayout(kOptionLines, 0, 0, spacing);
        SharedRef<Image> image;
        owner_.getImageDefault(image, kImages[i]);
        option.setImageAndTextId(image, labels[i], kOptionLines);
    }
    clearItems(false);
    for (const auto& row : rows_) {
        appendItem(row.get());
    }
    // One column for the option rows' labels: as wide as the widest row needs, and at least
    // half the longer side on a wide screen, else three quarters of the list.
    const int32_t list = listWidth(false);
    const int32_t base =
        width_ > 2 * height_ ? list - std::max(width_, height_) / 2 : list - width_ / 4;
    int32_t column = base;
    for (size_t i = 1; i < rows_.size(); ++i) {
        column = std::max(column, rows_[i]->measureWidth());
    }
    for (size_t i = 1; i < rows_.size(); ++i) {
        rows_[i]->setBoxInset(std::max(list - column, 0), kAlignCentre);
    }
}

void RoutePlanScreen::onShow() {
    NavSession& session = controller_.session();
    // A fresh entry plans from the current position. While a start point is being asked for,
    // the screen comes back with the start point the user chose, which must stay.
    if (!controller_.answerPending()) {
        session.origin.assign(session.startLocation);
    }
    layoutRows();
    refreshStrip();
    ListItem& destination = *rows_[kRowDestination];
    String label = controller_.destinationLabel();
    const String line = controller_.destinationLine();
    // A place without a title of its own (an address found by a search) shows its address
    // alone, with both lines of the row for it, not after an empty first line.
    int32_t lines = kDestinationLines;
    if (label.isNull() || label.length() == 0) {
        label = line;
    } else if (line.length() > 0) {
        label.append("\n");
        label.append(line);
        lines = kNamedDestinationLines;
    }
    destination.setLabelWithLayout(label, lines, 0);
    rows_[kRowOptions]->setLabelFromTextId(settings_.routeParamsTextId(), kOptionLines, 0);
    relayoutItems(false, false);
    (void)focusItemById(kRowDrive, false);
    updateDriveFrom();
}

void RoutePlanScreen::updateDriveFrom() {
    // The configuration's option byte for "Drive from" (item 30): the one option byte that no
    // other screen reads, and its default shows the command.
    commandSlots_[kDriveFrom]->setShown(settings_.driveFromOffered());
}

void RoutePlanScreen::refreshSoftKeyBar(int32_t ignored, bool relayout) {
    updateDriveFrom();
    ListScreen::refreshSoftKeyBar(ignored, relayout);
}

void RoutePlanScreen::goBack() {
    controller_.session().adoptPendingTarget();
    controller_.clearAnswerPending();
    ListScreen::goBack();
}

void RoutePlanScreen::onKey(int32_t phase, int32_t code) {
    ListScreen::onKey(phase, code);
    if (phase == 1 && code == SysCanvas::kKeyBack) {
        goBack();
    }
}

void RoutePlanScreen::onItemActivated(CdeckItem* item, int32_t xOffset) {
    (void)xOffset;
    if (item == nullptr) {
        return;
    }
    switch (item->itemId) {
        case kRowDestination:
            controller_.chooseDestination();
            break;
        case kRowDrive:
            if (!controller_.positionAvailable()) {
                controller_.startPlanning(Controller::kReasonItinerary, 0, 0);
            } else if (controller_.optionsConfirmed()) {
                controller_.startPlanning(Controller::kReasonItinerary, 0, 1);
            } else {
                controller_.startPlanning(Controller::kReasonGuidance, 0, 0);
            }
            break;
        case kRowOptions:
            controller_.startPlanning(Controller::kReasonOptions, 0, 0);
            break;
        case kRowMap:
            controller_.showDestinationOnMap();
            break;
        default:
            break;
    }
}

void RoutePlanScreen::onCommand(Command* command) {
    if (command == nullptr) {
        return;
    }
    int32_t slot = 0;
    while (slot < kCommandCount && commandSlots_[static_cast<size_t>(slot)].get() != command) {
        ++slot;
    }
    switch (slot) {
        case kItinerary:
            controller_.startPlanning(Controller::kReasonItinerary, 0, 0);
            break;
        case kPreview:
            controller_.startPlanning(Controller::kReasonPreview, 0, 0);
            break;
        case kShowOnMap:
            controller_.showDestinationOnMap();
            break;
        case kNearby:
            controller_.showNearDestination();
            break;
        case kSendSms:
            controller_.sendDestination();
            break;
        case kStore:
            controller_.storeDestination();
            break;
        case kDrive:
            controller_.startPlanning(Controller::kReasonGuidance, 1,
                                      controller_.optionsConfirmed() ? 1 : 0);
            break;
        case kDriveFrom:
            controller_.startPlanning(Controller::kReasonDriveFrom, 0, 0);
            break;
        default:
            ListScreen::onCommand(command);
            break;
    }
}

void RoutePlanScreen::onForwardedEvent(int32_t a, int32_t b) {
    (void)a;
    (void)b;
    if (controller_.positionStateChanged() == 0) {
        return;
    }
    refreshStrip();
    if (shown_ && canvas_ != nullptr) {
        ++repaints_;
        (void)canvas_->repaintRect(0, contentTop_ - headerStrip_, width_, headerStrip_);
    }
}

}  // namespace kelvor
