/*
 * Lists a traffic offer's two summaries with the selected one's picture below, and turns keys,
 * taps and the command into a choice for the controller. refresh copies the texts, makes images of
 * the pictures already loaded and asks for more if the first is missing; refreshImages redoes the
 * images alone. layoutTexts settles one font and line count for both entries, and layout derives
 * the list's bottom and the picture's size from them. Painting records where each entry ends, and
 * entryAt needs that record to find the entry under a pointer.
 */
#include "navigation/screens/TrafficRoutesScreen.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "navigation/session/TrafficRoutesController.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/SysServices.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/text/LineLayout.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kRelease = 1;
// The core's small font, for the waiting text.
constexpr int32_t kSmallFont = 5;
// The configuration's colour table entries this screen paints with.
constexpr UiConfig::Colour kSelectionColour = UiConfig::Colour::kFocus;
constexpr UiConfig::Colour kSelectedTextColour = UiConfig::Colour::kFocusText;
constexpr UiConfig::Colour kTextColour = UiConfig::Colour::kItemText;

}  // namespace

TrafficRoutesScreen::TrafficRoutesScreen(NavigatorCore& owner, TrafficRoutesController& controller)
    : UiComponent(owner, kScreenId), controller_(controller) {}

// Defined here because the header only declares Command, and deleting it through the unique_ptr
// needs the complete type.
TrafficRoutesScreen::~TrafficRoutesScreen() = default;

bool TrafficRoutesScreen::offered() const { return controller_.count() > 0; }

int32_t TrafficRoutesScreen::listFontHeight() const {
    return listFont_ != nullptr ? listFont_->getHeight() : 0;
}

void TrafficRoutesScreen::init() {
    const TextTable& texts = owner_.textTable();
    setTitle(texts.getText(kTitleText), titleAlignment());
    // The value the screen base keeps for this screen: the command style of its soft keys.
    setMenuValue(kCommandStyle);
    command_ =
        std::make_unique<Command>(texts.getText(kCommandText), kCommandType, kCommandPriority);
    // Set before layout, which takes the list's height from this font and counts a null one as 0.
    listFont_ = owner_.uiConfig().defaultItemFont();
    waiting_ = texts.getText(kWaitingText);
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    addCommand(command_.get());
    layout();
}

// Two lines of height 16 with contentTop_ 30 put the list's bottom at 2 * 2 * 16 + 30 + 20 = 114;
// on a screen 320 high that leaves 206 rows for the picture, centred on row 217. A change of size,
// list font or line count needs another run, as the controller learns the picture size here.
void TrafficRoutesScreen::layout() {
    // The same lines for each entry: a summary is shown whole, the entry not selected included.
    listBottom_ = kEntries * entryLines_ * listFontHeight() + contentTop_ + kListPad;
    const int32_t pictureHeight = height_ - listBottom_;
    controller_.setPictureSize(width_, pictureHeight);
    pictureX_ = width_ / 2;
    pictureY_ = listBottom_ + pictureHeight / 2;
}

void TrafficRoutesScreen::layoutTexts() {
    const int32_t width = width_ - 2 * kTextInset;
    // The entries read as one list in one font: where the list's font would cut a summary in
    // two lines, both take the smaller font of its style that holds the longer one whole; where
    // none does (the server's summaries on a phone 240 pixels wide), both take a third line.
    entryLines_ = kEntryLines;
    entryFont_ = listFont_;
    if (listFont_ != nullptr) {
        TextFormatter& formatter = owner_.textFormatter();
        // Each pass starts again from the list's font, so a small font found for two lines does
        // not carry over to three. If three lines fail as well, three lines and the smallest font
        // found stay.
        for (const int32_t lines : {kEntryLines, kMostEntryLines}) {
            entryLines_ = lines;
            entryFont_ = listFont_;
            bool whole = true;
            for (const String& summary : summaries_) {
                const SharedString text = summary.toSharedString();
                Font* fitting = formatter.fittingFont(text, listFont_, lines, width);
                // The lowest font wins for both: if one summary fits at height 16 and the other at
                // 14, both are drawn at 14.
                if (fitting != nullptr && fitting->getHeight() < entryFont_->getHeight()) {
                    entryFont_ = fitting;
                }
                whole = whole && formatter.fitsWhole(text, fitting, lines, width);
            }
            if (whole) {
                break;
            }
        }
    }
    const LineLayout lines(owner_.uiConfig().reorderMode());
    for (int32_t i = 0; i < kEntries; ++i) {
        WrappedText& text = wrapped_[static_cast<size_t>(i)];
        text.setText(summaries_[static_cast<size_t>(i)]);
        lines.layoutTextLines(text, entryFont_, LineLayout::kBreakAfter,
                              LineLayout::kForcedBreaks, entryLines_, width, true);
    }
    // The list's height follows the entries' lines.
    layout();
}

void TrafficRoutesScreen::clearContent() {
    for (int32_t i = 0; i < kEntries; ++i) {
        summaries_[static_cast<size_t>(i)] = String();
        wrapped_[static_cast<size_t>(i)].clearText();
        pictures_[static_cast<size_t>(i)].reset();
    }
    bottoms_.clear();
}

// Rebuilds both slots from the bytes the choices hold now. A slot stays empty if its choice is
// absent, not loaded or yields no image, and paintBody then draws the waiting text unless the
// request failed.
void TrafficRoutesScreen::makePictures() {
    for (int32_t i = 0; i < kEntries; ++i) {
        SharedRef<Image>& picture = pictures_[static_cast<size_t>(i)];
        picture.reset();
        const TrafficRouteChoice* choice = controller_.choiceAt(i);
        if (choice == nullptr || !choice->picture || !choice->picture->isLoaded()) {
            continue;
        }
        std::unique_ptr<Image> image =
            owner_.sysServices().CreateImageFromBytes(choice->picture->bytes());
        if (image) {
            picture = SharedRef<Image>(std::move(image));
        }
    }
}

void TrafficRoutesScreen::refresh() {
    clearContent();
    selected_ = 0;
    // Zero bottoms match no tap: entryAt takes only a y beyond contentTop_, so with that at 0 or
    // more it answers kNone until paintBody records real ones.
    bottoms_.assign(kEntries, 0);
    if (!offered()) {
        // The offer was forgotten while shown: nothing to list, nothing to pick.
        bottoms_.clear();
        return;
    }
    for (int32_t i = 0; i < kEntries; ++i) {
        // A single alternative fills both entries.
        summaries_[static_cast<size_t>(i)] = controller_.choiceAt(i)->summary;
    }
    makePictures();
    layoutTexts();
    // Comes after layoutTexts, which has passed the picture size to the controller by then.
    if (!pictures_[0]) {
        controller_.requestPictures();
    }
}

void TrafficRoutesScreen::refreshImages() {
    makePictures();
    if (shown_) {
        repaint();
    }
}

void TrafficRoutesScreen::setSize(int32_t width, int32_t height) {
    UiComponent::setSize(width, height);
    // layoutTexts wraps to the new width and runs layout again with the resulting line count, so
    // the request below goes out with the final picture size.
    layout();
    layoutTexts();
    if (offered()) {
        controller_.requestPictures();
    }
}

void TrafficRoutesScreen::repaint() {
    SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas();
    if (canvas != nullptr) {
        (void)canvas->repaintAll();
    }
}

// The index must lie in 0 to kEntries - 1, since paintBody looks up the picture with it unchecked.
void TrafficRoutesScreen::select(int32_t index) {
    if (index == selected_) {
        return;
    }
    selected_ = index;
    layoutTexts();
    if (shown_) {
        repaint();
    }
}

void TrafficRoutesScreen::pick(int32_t index) {
    if (!offered() || index < 0) {
        return;
    }
    controller_.choose(index, 0);
}

// Bottoms rise down the list, so the first one at or below y names the entry. With bottoms 74 and
// 112 in a list from 30 to 114, y 74 gives entry 0, 75 gives entry 1 and 113 gives kNone.
int32_t TrafficRoutesScreen::entryAt(int32_t y) const {
    if (y <= contentTop_ || y >= listBottom_) {
        return kNone;
    }
    for (size_t i = 0; i < bottoms_.size(); ++i) {
        if (bottoms_[i] >= y) {
            return static_cast<int32_t>(i);
        }
    }
    return kNone;
}

void TrafficRoutesScreen::pointerPressed(int32_t, int32_t y) {
    // Must be read before select changes it: pointerReleased compares with the selection from
    // before the press.
    pressed_ = selected_;
    dragged_ = false;
    if (const int32_t entry = entryAt(y); entry != kNone) {
        select(entry);
    }
}

bool TrafficRoutesScreen::pointerDragged(int32_t, int32_t y) {
    dragged_ = true;
    if (const int32_t entry = entryAt(y); entry != kNone) {
        select(entry);
    }
    return true;
}

void TrafficRoutesScreen::pointerReleased(int32_t, int32_t y) {
    const int32_t entry = entryAt(y);
    // Without a drag the release picks at once. After a drag it picks only if the selection is
    // back where it was before the press: press entry 1 while entry 0 is selected, move a little,
    // and entry 1 ends up selected but not picked.
    if (entry == kNone || (dragged_ && selected_ != pressed_)) {
        return;
    }
    pick(entry);
}

void TrafficRoutesScreen::onUp(int32_t phase, int32_t) {
    // The selection stops at the first and last entry and does not wrap round.
    if (phase == kRelease && selected_ > 0) {
        select(selected_ - 1);
    }
}

void TrafficRoutesScreen::onDown(int32_t phase, int32_t) {
    if (phase == kRelease && selected_ < kEntries - 1) {
        select(selected_ + 1);
    }
}

void TrafficRoutesScreen::onSelect(int32_t phase, int32_t) {
    if (phase == kRelease) {
        pick(selected_);
    }
}

void TrafficRoutesScreen::onCommand(Command* command) {
    if (command != nullptr && command == command_.get()) {
        pick(selected_);
        return;
    }
    UiComponent::onCommand(command);
}

void TrafficRoutesScreen::goBack() {
    // The controller drops the offer before the base class leaves the screen.
    controller_.dismiss();
    UiComponent::goBack();
}

// Draws one entry from y down and returns its bottom, where the next begins; an entry without
// lines takes no room.
int32_t TrafficRoutesScreen::paintEntry(Graphics& graphics, WrappedText& text, int32_t y,
                                        bool selected) {
    const int32_t lineCount = text.lineCount();
    if (lineCount == 0) {
        return y;
    }
    const UiConfig& config = owner_.uiConfig();
    const int32_t h = listFontHeight();
    if (selected) {
        y += kEdge;
        graphics.setColor(config.colour(kSelectionColour));
        graphics.fillRect(kEdge, y, width_ - 2 * kEdge, entryLines_ * h + 2 * kEdge);
    }
    graphics.setColor(config.colour(selected ? kSelectedTextColour : kTextColour));
    graphics.setFont(entryFont_);
    const bool leftToRight = config.uiLeftToRight();
    const int32_t x = leftToRight ? kTextInset : width_ - kTextInset;
    const int32_t anchor =
        leftToRight ? (Graphics::kLeft | Graphics::kTop) : (Graphics::kRight | Graphics::kTop);
    // Lines of a smaller fitted font keep the entry's height in the list's font.
    const int32_t lineHeight = entryFont_ != nullptr ? entryFont_->getHeight() : h;
    int32_t lineY = y + kEdge;
    (void)text.rewind();
    while (text.drawNextLine(graphics, x, lineY, anchor) >= 0) {
        lineY += lineHeight;
    }
    // The edges add 6 pixels, or 12 when selected. With two lines of height 16 from row 30 and the
    // first entry selected, the bottoms are 74 and 112, and the last separator falls on row 113,
    // just inside the list's bottom of 114.
    return y + kEdge + entryLines_ * h + kEdge + (selected ? kEdge : 0);
}

void TrafficRoutesScreen::paintBody(Graphics& graphics) {
    paintBackground(graphics);
    graphics.setColor(backgroundColour);
    graphics.fillRect(0, contentTop_, width_, listBottom_ - contentTop_);
    // The first entry's bottom moves with the selection, so each paint records them afresh.
    bottoms_.clear();
    if (!offered()) {
        return;
    }
    int32_t y = contentTop_;
    for (int32_t i = 0; i < kEntries; ++i) {
        y = paintEntry(graphics, wrapped_[static_cast<size_t>(i)], y, i == selected_);
        bottoms_.push_back(y);
        graphics.setColor(0);
        const bool last = i == kEntries - 1;
        graphics.drawLine(last ? 0 : kEdge, y + 1, last ? width_ : width_ - kEdge, y + 1);
    }
    const SharedRef<Image>& picture = pictures_[static_cast<size_t>(selected_)];
    if (picture) {
        // The clip keeps a picture larger than its area from covering the entries; the previous
        // clip is put back afterwards.
        const int32_t clipX = graphics.getClipX();
        const int32_t clipY = graphics.getClipY();
        const int32_t clipW = graphics.getClipWidth();
        const int32_t clipH = graphics.getClipHeight();
        graphics.setClip(0, listBottom_, width_, height_ - listBottom_);
        graphics.drawImage(picture.get(), pictureX_, pictureY_,
                           Graphics::kHCenter | Graphics::kVCenter);
        graphics.setClip(clipX, clipY, clipW, clipH);
    } else if (!controller_.pictureRequestFailed()) {
        graphics.setColor(kWaitingColour);
        graphics.setFont(owner_.uiConfig().font(kSmallFont));
        graphics.drawString(waiting_, pictureX_, pictureY_,
                            Graphics::kHCenter | Graphics::kBaseline);
    }
}

}  // namespace kelvor
