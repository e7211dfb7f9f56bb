/*
 * Walks the user along a planned route one step at a time, with a header drawn over the map. The
 * step state lives in the handler behind plan_: commands, keys and the header's buttons ask it to
 * move, and its stepChanged() flag stays set until refreshView has taken over the new step's place
 * and name. init must run before the screen is used, since it makes the buttons and commands the
 * other methods work on. layoutHeader measures the header first, and layoutView gives the map what
 * is left below it. rebuildCommands decides which steps are on offer, and the buttons copy their
 * disabled state from its commands.
 */
#include "screens/Screen500.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/session/NavigationSettings.h"
#include "navigation/session/RoutePlanHandler.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/SoftKeyBar.h"
#include "ui/SysCanvas.h"
#include "ui/UiElement.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

// The handler is kept by reference and must outlive the screen. Buttons, images and commands are
// still null after construction; init makes them.
Screen500::Screen500(NavigatorCore& core, RoutePlanHandler& handler)
    : Screen499(core, kScreenId, handler), plan_(handler) {
    headerFont_ = ScreenFonts::bold(core.uiConfig());
}

// Defaulted here and not in the header because destroying the unique_ptr members needs Command and
// UiElement to be complete types.
Screen500::~Screen500() = default;

// Null both for an index outside 0 to 12 and for a slot that holds no command. Slot 12 stays null,
// as buildCommands fills only 0 to 11, and the SMS slot is null while its setting is off.
Command* Screen500::slot(int32_t index) const {
    return index >= 0 && index < kSlotCount ? slots_[static_cast<size_t>(index)].get() : nullptr;
}

bool Screen500::preview() const { return plan_.destinationPreview(); }

int32_t Screen500::stepCount() const {
    return plan_.selected() != nullptr ? plan_.selected()->stepCount() : 0;
}

// Translates the route's current step into a zero-based detail index through stepIndex: with
// stepIndex {0, 1, 4} and currentStep 2 the answer is 4. Without a selected route, or with a step
// out of range or beyond stepIndex, it is -1, which makes paintHeader draw the "no details" text
// and leave out the counter.
int32_t Screen500::currentDetailIndex() const {
    const RouteAlternative* route = plan_.selected();
    if (route == nullptr || !route->inRange(route->currentStep) ||
        static_cast<size_t>(route->currentStep) >= route->stepIndex.size()) {
        return -1;
    }
    return route->stepIndex[static_cast<size_t>(route->currentStep)];
}

// ---- Set-up ----

void Screen500::init() {
    setGestureMode(kGesturePan);
    getImage(previousImage_, kPreviousImage);
    getImage(nextImage_, kNextImage);
    previous_ = std::make_unique<UiElement>(owner(), kPreviousButtonId);
    next_ = std::make_unique<UiElement>(owner(), kNextButtonId);
    // Both buttons take the next-step arrow's size; without the picture, a square of a line.
    const int32_t side = headerFont_ != nullptr ? headerFont_->getHeight() : 0;
    const int32_t buttonWidth = nextImage_ ? nextImage_->getWidth() : side;
    const int32_t buttonHeight = nextImage_ ? nextImage_->getHeight() : side;
    for (UiElement* button : {previous_.get(), next_.get()}) {
        button->setWidth(buttonWidth);
        button->setHeight(buttonHeight);
    }
    buildCommands();
    attachSoftKeyBar();
    setTitleFromDefaults(0);
    // Needs both buttons made and sized above, otherwise it returns at once. layoutView comes
    // second because it reads the header height computed here.
    layoutHeader();
    layoutView();
}

void Screen500::buildCommands() {
    const TextTable& texts = owner().textTable();
    for (int32_t i = 0; i < kUsedSlots; ++i) {
        auto& held = slots_[static_cast<size_t>(i)];
        // Emptied before the setting is tested, so a repeated call with SMS switched off also
        // drops a command made earlier.
        held.reset();
        if (i == kSlotSms && !settings().sendBySmsEnabled()) {
            continue;
        }
        held = std::make_unique<Command>(texts.getText(kSlotTexts[static_cast<size_t>(i)]),
                                         kCommandType, kCommandPriority);
    }
    confirm_ = std::make_unique<Command>(texts.getText(kTextConfirm), kCommandType,
                                         kCommandPriority);
    popupClose_ = std::make_unique<Command>(texts.getText(kTextPopupClose), kPopupCloseType,
                                            kCommandPriority);
}

void Screen500::refresh() {
    Screen499::refresh();
    // A step that became current while the map is shown (its view arrived) is shown now.
    if (isShown() && plan_.stepChanged()) {
        refreshView(true);
    }
}

// ---- Layout ----

void Screen500::wrapInColumn(WrappedText& text, const String& value, Font*& font) {
    text.setText(value);
    // font refers to the caller's member, which paintLines later draws with, so it has to match
    // the wrapping. An empty value keeps the header font and is not wrapped.
    font = headerFont_;
    if (value.length() > 0 && headerFont_ != nullptr) {
        TextFormatter& formatter = owner().textFormatter();
        // The header's buttons can use up a narrow screen's whole width; a column of -4 still
        // gives the formatter a width of 1.
        const int32_t room = std::max(textEnd_ - textStart_, 1);
        // A narrow screen's column does not take every text in the header font's two lines;
        // a smaller bold font shows it whole where "..." would cut its words.
        font = formatter.fittingFont(value.toSharedString(), headerFont_, kWrappedLines, room);
        (void)formatter.wrapText(text, font, kWrappedLines, room, false);
    }
}

// Places the buttons at the trailing edge of the header, derives the text column from what
// remains, then wraps the texts to that column. The order matters: each stage reads the positions
// set by the one before it. setSize may arrive before init has made the buttons, and then nothing
// is laid out.
void Screen500::layoutHeader() {
    if (previous_ == nullptr || next_ == nullptr) {
        return;
    }
    const int32_t h = ScreenFonts::baseSizeUnit(owner().uiConfig());
    // Margins of 3% and 2% of the base size unit, rounded to the nearest whole: a unit of 124
    // gives m1 = 422 / 100 = 4 and m2 = 298 / 100 = 2.
    const int32_t m1 = (3 * h + 50) / 100;
    const int32_t m2 = (2 * (h + 25)) / 100;
    const int32_t line = headerFont_ != nullptr ? headerFont_->getHeight() : 0;
    counter_.setLength(0);
    counter_.appendInt(laidOutSteps_).appendChar(u'/').appendInt(laidOutSteps_);
    counterWidth_ = headerFont_ != nullptr ? headerFont_->stringWidth(counter_.toString()) : 0;

    const int32_t w = width();
    const int32_t bw = next_->width();
    const bool leftToRight = owner().uiConfig().uiLeftToRight();
    // A counter wider than the two buttons together pushes them inwards, because it is centred
    // beneath them. A counter of 70 over buttons of 30 has an excess of 10 and moves them by 10 /
    // 3 + 1 = 4.
    const int32_t excess = counterWidth_ - 2 * bw;
    const int32_t shift = excess > 0 ? excess / 3 + 1 : 0;
    if (leftToRight) {
        // next_ takes the outer edge and previous_ sits directly beside it on the inner side. In
        // right-to-left layouts the pair moves to the left edge, so next_ is again the outermost.
        next_->setPosition(w - 1 - m2 - shift, UiElement::kRightEdge);
        previous_->setPosition(next_->left() - 1, UiElement::kRightEdge);
        textStart_ = m1;
        textEnd_ = previous_->left() - m1;
    } else {
        next_->setPosition(m2 + shift, UiElement::kLeftEdge);
        previous_->setPosition(next_->right() + 1, UiElement::kLeftEdge);
        textStart_ = previous_->right() + 1 + m1;
        textEnd_ = w - m1;
    }
    next_->setPosition(m2, UiElement::kTopEdge);
    previous_->setPosition(m2, UiElement::kTopEdge);
    // The middle of the button pair, found with min and max because the buttons' order depends on
    // the reading direction.
    counterX_ = (std::min(previous_->left(), next_->left()) +
                 std::max(previous_->right(), next_->right()) + 1) /
                2;
    // High enough for two lines of text and also for the button with the counter below it. With m1
    // = 3, a line of 16 and the button's bottom at 21, the two needs are 35 and 41, so the header
    // is 41 high.
    headerHeight_ = std::max(m1 + 2 * line, next_->bottom() + 1 + line + m1);
    const TextTable& texts = owner().textTable();
    // All three texts are wrapped again here because the column may just have changed width.
    wrapInColumn(previewText_, texts.getText(kTextPreview), previewFont_);
    wrapInColumn(noDetailsText_, texts.getText(kTextNoDetails), noDetailsFont_);
    wrapInColumn(stepName_, plan_.stepName(), stepNameFont_);
}

void Screen500::layoutView() {
    contentTop_ = headerHeight_;
    // The map gets the height below the header, and zero rather than a negative height when the
    // header is the taller: 320 less 41 leaves 279.
    setViewRect(0, headerHeight_, width(), std::max(contentHeight() - headerHeight_, 0));
}

void Screen500::setSize(int32_t width, int32_t height) {
    // Set ahead of the base call so that layoutHeader places the buttons against the new width.
    width_ = width;
    layoutHeader();
    // The base lays the view out under the header (layoutView), which tells the handler and
    // the chooser the view's size.
    Screen499::setSize(width, height);
}

void Screen500::onUpdate() {
    Screen499::onUpdate();
    const int32_t count = stepCount();
    // A changed step count can change the counter's width, and with it the column and the header.
    // While no route is selected the last count is kept, so the header does not jump.
    if (plan_.selected() != nullptr && count != laidOutSteps_) {
        laidOutSteps_ = count;
        layoutHeader();
        layoutView();
    }
}

void Screen500::onShow() {
    if (const SysCanvas* canvas = owner().getCanvas(); canvas != nullptr) {
        setSize(canvas->width(), canvas->height());
    }
    if (isPopupActive()) {
        repaint();
    }
    attachSoftKeyBar();
    rebuildCommands();
    handleViewEvent();
    // Catches a step that became current while the screen was hidden. It is taken over without
    // asking for a repaint.
    if (plan_.stepChanged()) {
        refreshView(false);
    }
    settleStatus();
}

// ---- Commands ----

void Screen500::rebuildCommands() {
    // Starts from an empty list and sets the visibility again from the current state, so it can be
    // called after any change. An open popup offers just its close command here.
    removeAllCommands();
    if (isPopupOpen()) {
        addCommand(popupClose_.get());
        setMenuValue(kStylePopup);
        return;
    }
    setMenuValue(kStyleMap);
    for (int32_t i = 0; i < kUsedSlots; ++i) {
        if (Command* held = slot(i)) {
            // Undoes the hiding done by an earlier call; the tests below then hide what does not
            // apply now.
            held->setShown(true);
            addCommand(held);
        }
    }
    slot(kSlotZoom)->setLabel(owner().textTable().getText(kSlotTexts[kSlotZoom]));
    // Showing the step, its details and the step list apply only in map mode with a real route.
    // Otherwise the canvas's back command is offered as well.
    if (plan_.mode() != RoutePlanHandler::kModeMap || preview()) {
        for (const int32_t hidden : {kSlotShow, kSlotDetails, kSlotSteps}) {
            slot(hidden)->setShown(false);
        }
        if (const SysCanvas* canvas = owner().getCanvas(); canvas != nullptr) {
            addCommand(canvas->command(SysCanvas::kBack));
        }
    }
    // Clear and save trade the default placement: with places on the map clear holds it, without
    // them save does.
    const bool clearShown = !places().empty();
    slot(kSlotClear)->setShown(clearShown);
    slot(kSlotClear)->setPlacement(clearShown ? kDefaultPlacement : 0);
    slot(kSlotSave)->setPlacement(clearShown ? 0 : kDefaultPlacement);
    if (preview()) {
        slot(kSlotNext)->setShown(false);
        slot(kSlotPrevious)->setShown(false);
        slot(kSlotZoom)->setPlacement(0);
        // A previewed destination has no steps, so the confirm command is left out and the buttons
        // keep their old state; painting and the pen ignore them during a preview.
        return;
    }
    slot(kSlotPrevious)->setShown(plan_.hasPreviousStep());
    slot(kSlotNext)->setShown(plan_.hasNextStep());
    slot(kSlotZoom)->setPlacement(1);
    previous_->setDisabled(!slot(kSlotPrevious)->isShown());
    next_->setDisabled(!slot(kSlotNext)->isShown());
    addCommand(confirm_.get());
}

void Screen500::handleStepResult(int32_t result) {
    if (result == 2) {
        // The handler's status text takes the header.
        repaint();
    } else if (result == -1) {
        handler().showMessage(-1, 0);
        repaint();
    } else {
        refreshView(true);
        if (isPopupActive()) {
            repaint();
        }
    }
}

bool Screen500::runSlot(int32_t index) {
    if (slot(index) == nullptr) {
        return false;
    }
    // Choosing anything but the zoom slot stops following the position before the action runs, so
    // the map is not pulled away from what the action shows.
    if (index != kSlotZoom) {
        setFollowPosition(false);
    }
    switch (index) {
        case kSlotShow:
            handleStepResult(plan_.showSelectedOnMap());
            break;
        case kSlotNext:
        case kSlotPrevious:
            handleStepResult(plan_.stepBy(index == kSlotNext, true));
            break;
        case kSlotDetails:
            plan_.openDetails();
            break;
        case kSlotSteps:
            plan_.showSteps();
            break;
        case kSlotZoom:
            (void)handleCommand(kPopup);
            // Opening the popup swaps the whole command set, so the soft keys must be refreshed
            // after it.
            rebuildCommands();
            refreshSoftKeys();
            break;
        case kSlotPoint:
            if (handleCommand(kPickCentre) != 0) {
                refreshView(true);
            }
            break;
        case kSlotOpen:
            showSelectedObject();
            break;
        case kSlotFollow:
            (void)handleCommand(3);
            break;
        case kSlotSms:
            (void)handleCommand(kSendSms);
            break;
        case kSlotSave:
            (void)handleCommand(kSave);
            break;
        case kSlotClear:
            (void)handleCommand(kClearObjects);
            // Clearing may empty places(), which decides between the clear and save commands.
            rebuildCommands();
            refreshSoftKeys();
            repaint();
            break;
        default:
            break;
    }
    return true;
}

void Screen500::onCommand(Command* chosen) {
    if (chosen == nullptr) {
        return;
    }
    // While the popup is open just its OK and close commands count; a map command arriving now is
    // ignored.
    if (isPopupOpen()) {
        const SysCanvas* canvas = owner().getCanvas();
        if (canvas != nullptr && chosen == canvas->command(SysCanvas::kOk)) {
            applyPopupChoice();
        } else if (chosen == popupClose_.get()) {
            closePopup();
        } else {
            return;
        }
        rebuildCommands();
        refreshSoftKeys();
        return;
    }
    for (int32_t i = 0; i < kUsedSlots; ++i) {
        if (chosen == slot(i)) {
            (void)runSlot(i);
            return;
        }
    }
    if (chosen == confirm_.get()) {
        plan_.askConfirm();
    }
}

void Screen500::refreshView(bool redraw) {
    // The flag is tested twice and cleared last. Commands are rebuilt first, so the buttons below
    // copy the new step's availability; clearing the flag any earlier would leave the old place
    // and name in use.
    if (plan_.stepChanged()) {
        rebuildCommands();
        refreshSoftKeys();
    }
    previous_->setDisabled(!slot(kSlotPrevious)->isShown());
    next_->setDisabled(!slot(kSlotNext)->isShown());
    if (plan_.stepChanged()) {
        setSelectionPlace(makePointLocation(plan_.stepLatitude(), plan_.stepLongitude()));
        wrapInColumn(stepName_, plan_.stepName(), stepNameFont_);
        plan_.clearStepChanged();
    }
    selectAtCursor();
    settleStatus();
    if (redraw && isShown()) {
        repaint();
    }
}

// ---- Keys and the pen ----

void Screen500::onKey(int32_t phase, int32_t code) {
    if (phase == 1 && (code == '1' || code == '3' || code == '9')) {
        if (code == '1') {
            // The same condition under which rebuildCommands leaves the show command visible.
            if (plan_.mode() == RoutePlanHandler::kModeMap && !preview()) {
                (void)runSlot(kSlotShow);
            }
        } else {
            const int32_t index = code == '3' ? kSlotNext : kSlotPrevious;
            if (slot(index)->isShown()) {
                (void)runSlot(index);
            }
        }
        // These keys are consumed on release even when their action is unavailable, so the map
        // does not react to them.
        return;
    }
    MapBrowseScreen::onKey(phase, code);
}

void Screen500::pointerPressed(int32_t x, int32_t y) {
    if (!preview()) {
        if (next_->contains(x, y)) {
            // A press on a disabled button is swallowed without arming anything, and the map
            // beneath does not receive it.
            pressed_ = next_->isDisabled() ? kNoneOfTheButtons : kNextPressed;
            return;
        }
        if (previous_->contains(x, y)) {
            pressed_ = previous_->isDisabled() ? kNoneOfTheButtons : kPreviousPressed;
            return;
        }
    }
    Screen499::pointerPressed(x, y);
}

bool Screen500::pointerDragged(int32_t x, int32_t y) {
    if (!preview()) {
        const UiElement* button = pressed_ == kNextPressed       ? next_.get()
                                  : pressed_ == kPreviousPressed ? previous_.get()
                                                                 : nullptr;
        // While the pen stays on the armed button the drag is kept from the map. Outside it the
        // map gets the drag, but pressed_ is kept, so sliding back on re-arms the button.
        if (button != nullptr && !button->isDisabled() && button->contains(x, y)) {
            return true;
        }
    }
    return Screen499::pointerDragged(x, y);
}

void Screen500::pointerReleased(int32_t x, int32_t y) {
    const UiElement* button = pressed_ == kNextPressed       ? next_.get()
                              : pressed_ == kPreviousPressed ? previous_.get()
                                                             : nullptr;
    // A step is taken only when the pen lifts over the button it went down on. pressed_ is read
    // for the direction before it is reset.
    if (!preview() && button != nullptr && !button->isDisabled() && button->contains(x, y)) {
        const int32_t result = plan_.stepBy(pressed_ == kNextPressed, true);
        if (result != -1) {
            setFollowPosition(false);
            refreshView(true);
        } else {
            handler().showMessage(-1, 0);
        }
        pressed_ = kNoneOfTheButtons;
    } else {
        pressed_ = kNoneOfTheButtons;
        Screen499::pointerReleased(x, y);
    }
    if (isPopupActive()) {
        repaint();
    }
}

// ---- Back ----

void Screen500::goBack() {
    // Back undoes one level at a time: an open popup first, then a mode other than the map leads
    // to the itinerary screen, and in map mode the current target is shown.
    if (isPopupOpen()) {
        closePopup();
        rebuildCommands();
        refreshSoftKeys();
        return;
    }
    if (plan_.mode() != RoutePlanHandler::kModeMap) {
        (void)owner().returnToScreen(kItineraryScreen);
        return;
    }
    if (handler().showCurrentTarget() != 0) {
        // The preview has to end before the commands are rebuilt, since rebuildCommands leaves out
        // the steps during one. refreshView rebuilds them only for a changed step, hence the
        // explicit call after it.
        plan_.clearDestinationPreview();
        refreshView(true);
        rebuildCommands();
        refreshSoftKeys();
    }
}

// ---- Painting ----

void Screen500::paintBody(Graphics& graphics) {
    paintMap(graphics);
    // The header goes over the map, and is skipped when the clip starts below it: with a height of
    // 41, a clip from 60 leaves it alone.
    if (graphics.getClipY() < headerHeight_) {
        paintTitle(graphics);
    }
}

void Screen500::paintTitle(Graphics& graphics) { paintHeader(graphics); }

void Screen500::paintButton(Graphics& graphics, const UiElement& button,
                            const Image* image) const {
    if (button.isDisabled() || image == nullptr) {
        return;
    }
    graphics.drawImage(image, button.left() + button.width() / 2,
                       button.top() + button.height() / 2, Graphics::kHCenter | Graphics::kVCenter);
}

void Screen500::paintHeader(Graphics& graphics) {
    const UiConfig& config = owner().uiConfig();
    const int32_t w = width();
    const int32_t h = headerHeight_;
    const int32_t fill = config.colour(UiConfig::Colour::kTitle);
    graphics.setColor(fill != UiConfig::kNoColour ? fill
                                                  : config.colour(UiConfig::Colour::kSecondBar));
    graphics.fillRect(0, 0, w, h);
    graphics.setColor(kLineColour);
    graphics.drawLine(0, h - 1, w - 1, h - 1);
    // Without a font just the background and rule are drawn. This also guarantees paintLines a
    // font to fall back on.
    if (headerFont_ == nullptr) {
        return;
    }
    const int32_t text = config.colour(UiConfig::Colour::kTitleText);
    const int32_t line = headerFont_->getHeight();
    graphics.setFont(headerFont_);
    graphics.setColor(text);
    // A status text takes the whole header, ahead of the preview text and of the step with its
    // buttons.
    if (const String& status = plan_.statusText(); status.length() > 0) {
        graphics.drawString(status, w / 2, (h - line) / 2, Graphics::kHCenter | Graphics::kTop);
        return;
    }
    if (preview()) {
        paintLines(graphics, previewText_, previewFont_, w / 2,
                   Graphics::kHCenter | Graphics::kTop);
        return;
    }
    paintButton(graphics, *previous_, previousImage_.get());
    paintButton(graphics, *next_, nextImage_.get());
    const bool leftToRight = config.uiLeftToRight();
    // The divider stands at the column's side facing the buttons, while the text is anchored at
    // the opposite side, where reading starts.
    const int32_t edge = leftToRight ? textEnd_ : textStart_;
    graphics.setColor(kLineColour);
    graphics.drawLine(edge, 0, edge, h - 1);
    graphics.setColor(text);
    const int32_t x = leftToRight ? textStart_ : textEnd_;
    const int32_t anchor = (leftToRight ? Graphics::kLeft : Graphics::kRight) | Graphics::kTop;
    const int32_t index = currentDetailIndex();
    if (index >= 0) {
        counter_.setLength(0);
        // The index counts from zero and the counter from one: index 4 of 12 steps reads "5/12".
        counter_.appendInt(index + 1).appendChar(u'/').appendInt(stepCount());
        graphics.drawString(counter_.toString(), counterX_, next_->bottom() + 1,
                            Graphics::kHCenter | Graphics::kTop);
    }
    if (index < 0) {
        paintLines(graphics, noDetailsText_, noDetailsFont_, x, anchor);
    } else {
        paintLines(graphics, stepName_, stepNameFont_, x, anchor);
    }
}

void Screen500::paintLines(Graphics& graphics, WrappedText& text, Font* font, int32_t x,
                           int32_t anchor) const {
    Font* used = font != nullptr ? font : headerFont_;
    const int32_t line = used->getHeight();
    graphics.setFont(used);
    // Centres the block of lines: two lines of 16 in a header of 41 start at (41 - 32) / 2 = 4, a
    // single one at 12.
    int32_t y = (headerHeight_ - text.lineCount() * line) / 2;
    if (text.rewind()) {
        while (text.drawNextLine(graphics, x, y, anchor) >= 0) {
            y += line;
        }
    }
}

}  // namespace kelvor
