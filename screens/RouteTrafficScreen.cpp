/*
 * Lists the helper's traffic events as rows of icon and wrapped text under a header strip. update
 * reads the helper and rebuilds the header line, the mode title, the rows and the delay text; the
 * paint methods draw those stored results and do not ask the helper again. A row is one index
 * across texts_, icons_ and updated_, which clearRows and appendRow keep in step. The wrapping
 * depends on the width, so setSize runs update just as refresh does. init has to come before
 * painting, as it prepares the delay caption and the marker picture.
 */
#include "screens/RouteTrafficScreen.h"

#include <algorithm>
#include <utility>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "guidance/RouteEventRecord.h"
#include "navigation/session/NavHelper.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr const char* kTimeTag = "<update-time>";
constexpr const char* kMinutesTag = "<minutes>";

int32_t heightOf(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

}  // namespace

RouteTrafficScreen::RouteTrafficScreen(NavigatorCore& core, int32_t screenId, NavHelper* helper)
    : ScrollTextScreen(core, screenId, core.textTable().getText(kTextTitle)),
      listFont_(ScreenFonts::list(core.uiConfig())),
      helper_(helper) {
    setMenuValue(kMenuStyle);
    update_ = std::make_unique<Command>(core.textTable().getText(kTextUpdate), kUpdateType,
                                        kUpdatePriority);
    // The strip holds one bold line, a margin above and below it and one pixel for the line at its
    // top: a font of 16 and a margin of 1 give 19. The viewport is laid out afterwards, with the
    // strip already in place.
    addHeaderStrip(heightOf(ScreenFonts::bold(core.uiConfig())) + margin() * 2 + 1);
    layoutViewport();
}

RouteTrafficScreen::~RouteTrafficScreen() {
    // The commands are taken off while update_ still exists; as a member it is destroyed after
    // this body has run.
    removeAllCommands();
    clearRows();
}

int32_t RouteTrafficScreen::margin() const {
    // The integer division makes this grow in steps: a text height of 24 gives 98 / 100 = 0, 25
    // gives 1 and 75 gives 2.
    return (ScreenFonts::baseTextHeight(owner_.uiConfig()) + 25) * 2 / 100;
}

void RouteTrafficScreen::init() {
    // This virtual call is made here and not in the constructor, where a subclass's replacement
    // would not yet be reached.
    addCommands();
    captionString_ = owner_.textTable().getText(kTextDelayCaption).toSharedString();
    caption_.setSharedText(captionString_, false);
    (void)owner_.textFormatter().wrapText(caption_, ScreenFonts::standard(owner_.uiConfig()),
                                          kMaxLines, textWidth() - 6, true);
    owner_.getImage(marker_, kMarkerImage, 0);
}

void RouteTrafficScreen::addCommands() {
    addCommand(update_.get());
    // The screen's own canvas is preferred; while it has none, the owner's supplies the back
    // command.
    if (SysCanvas* canvas = canvas_ != nullptr ? canvas_ : owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
}

void RouteTrafficScreen::refresh() {
    update();
    scrollOffset_ = 0;
    hidePopup(true);
}

void RouteTrafficScreen::setSize(int32_t width, int32_t height) {
    ScrollTextScreen::setSize(width, height);
    // The rows and the header were wrapped for the old width, so they are built again. Unlike
    // refresh, this does not reset the scroll offset or hide the popup.
    update();
}

void RouteTrafficScreen::onPopupEvent(int32_t kind, int32_t value) {
    (void)kind;
    (void)value;
    hidePopup(true);
}

void RouteTrafficScreen::onCommand(Command* command) {
    if (command == nullptr || command != update_.get() || helper_ == nullptr) {
        return;
    }
    helper_->requestRouteUpdate(false);
    // The screen passes itself as the listener, so the popup's event comes back to onPopupEvent,
    // which hides it.
    showPopupInArea(owner_.textTable().getText(kTextAsked), 0, 0, width_, 0, 0, this);
}

int32_t RouteTrafficScreen::rowCount() const {
    // Taking the smaller size keeps each index below the count valid in both vectors.
    return static_cast<int32_t>(std::min(texts_.size(), icons_.size()));
}

void RouteTrafficScreen::setHeaderTime(int32_t secondsOfDay) {
    TextFormatter& formatter = owner_.textFormatter();
    const String clock(formatter.formatClockTime(secondsOfDay, true, 0));
    const SharedString line =
        owner_.textTable().getTextWithTag(kTextUpdateTime, kTimeTag, clock).toSharedString();
    const int32_t room = width_ - 2 * margin();
    // The time ends the line: on a narrow screen the header font would leave it to the line
    // that is dropped. A smaller bold font takes the line, else a plain one.
    headerFont_ = formatter.fittingFont(line, ScreenFonts::bold(owner_.uiConfig()), 1, room);
    // A bold font of any offered size wins over a plain one. If the plain one does not hold the
    // line whole either, the bold choice stays and the line is cut.
    if (!formatter.fitsWhole(line, headerFont_, 1, room)) {
        Font* plain =
            formatter.fittingFont(line, ScreenFonts::standard(owner_.uiConfig()), 1, room);
        if (formatter.fitsWhole(line, plain, 1, room)) {
            headerFont_ = plain;
        }
    }
    // Two lines, so that the first is cut where it ends rather than holding the rest.
    std::unique_ptr<WrappedText> wrapped = formatter.wrapNewText(line, headerFont_, 2, room);
    // Only the first wrapped line is kept. Without a result the header becomes an empty string,
    // which paintHeaderStrip skips.
    header_ = wrapped != nullptr && wrapped->rewind() ? wrapped->nextLineText() : SharedString();
}

void RouteTrafficScreen::clearRows() {
    texts_.clear();
    icons_.clear();
    updated_.clear();
}

// All three vectors grow by one entry here, even when the icon or the text is empty. With a text
// width of 220 and an icon 20 wide, the text wraps at 220 - 3 - 27 = 190; painted at indent 27 it
// ends at 217, which leaves 3 pixels free.
void RouteTrafficScreen::appendRow(const String& text, SharedRef<Image> icon, bool updated) {
    const int32_t iconWidth = icon.get() != nullptr ? icon->getWidth() : 0;
    std::unique_ptr<WrappedText> wrapped =
        owner_.textFormatter().wrapNewText(text.toSharedString(), listFont_, kMaxLines,
                                           textWidth() - 3 - (iconWidth + kIconGap));
    if (wrapped == nullptr) {
        // An empty text stands in for a failed wrap, because rowText and paintBody dereference the
        // entry without a null check.
        wrapped = std::make_unique<WrappedText>();
    }
    texts_.push_back(std::move(wrapped));
    icons_.push_back(std::move(icon));
    updated_.push_back(updated ? 1 : 0);
}

void RouteTrafficScreen::wrapModeTitleText(int32_t textId) {
    modeTitle_.setText(owner_.textTable().getText(textId));
    (void)owner_.textFormatter().wrapText(modeTitle_, listFont_, kMaxLines, textWidth() - 6, true);
}

void RouteTrafficScreen::wrapModeTitle() {
    if (helper_ != nullptr) {
        wrapModeTitleText(helper_->modeTitle());
    }
}

void RouteTrafficScreen::update() {
    if (helper_ == nullptr) {
        return;
    }
    setHeaderTime(helper_->trafficUpdateTime());
    wrapModeTitle();
    clearRows();
    // Cleared before the loop, so a delay from the previous data does not outlive its event.
    delayShown_ = false;
    const int32_t limit = helper_->remainingDistance();
    RouteEventRecord event;
    for (int32_t i = 0; helper_->routeEntryAt(i, &event) != 0; ++i) {
        // With a limit of 4200, an event at 5000 is skipped and one at 3000 is listed. The loop
        // goes on after a skip, since a later entry may still lie ahead.
        if (event.remainingDistance() > limit) {
            continue;
        }
        // Read before appendRow fills texts_. First means the first listed row, which need not be
        // entry 0 when earlier ones were skipped.
        const bool first = texts_.empty();
        SharedRef<Image> icon;
        owner_.getTrafficImage(icon, event.kind());
        appendRow(event.text.isNull() ? String(u"") : event.text, std::move(icon),
                  event.updated());
        // Only the first listed row can supply the delay: if it has 0 minutes and the second has
        // 12, no delay is shown.
        if (first && event.delayMinutes() > 0) {
            delayShown_ = true;
            delayString_ = owner_.textTable()
                               .getTextWithTag(kTextDelay, kMinutesTag,
                                               String(event.delayMinutes()))
                               .toSharedString();
            delay_.setSharedText(delayString_, false);
            (void)owner_.textFormatter().wrapText(
                delay_, ScreenFonts::standard(owner_.uiConfig()), kMaxLines, textWidth() - 6,
                true);
        }
    }
}

void RouteTrafficScreen::paintHeaderStrip(Graphics& graphics) {
    // The strip lies in the title's band: in the screen's own background the header's text
    // colour reads, where on a dark title colour it would not.
    graphics.setColor(backgroundColour);
    graphics.fillRect(0, 0, width_, headerStripHeight());
    graphics.setColor(textColour);
    graphics.drawLine(0, 0, width_ - 1, 0);
    if (!header_.isNull() && header_.length() > 0) {
        // headerFont_ is null until setHeaderTime has run, hence the fallback.
        graphics.setFont(headerFont_ != nullptr ? headerFont_
                                                : ScreenFonts::bold(owner_.uiConfig()));
        // The extra pixel clears the line drawn at y 0 and matches the 1 added to the strip's
        // height in the constructor.
        graphics.drawString(header_, width_ / 2, margin() + 1,
                            Graphics::kHCenter | Graphics::kTop);
    }
}

void RouteTrafficScreen::paintBody(Graphics& graphics) {
    // y runs down the content and ends as its total height for paintFrame. It stays 0 when
    // beginTextPaint refuses, and then just the frame is painted.
    int32_t y = 0;
    if (beginTextPaint(graphics)) {
        const int32_t lineHeight = heightOf(listFont_) + 1;
        const bool leftToRight = owner_.uiConfig().uiLeftToRight();
        const int32_t width = textWidth();
        const int32_t rows = rowCount();
        graphics.setColor(textColour);
        if (rows == 0) {
            graphics.setFont(listFont_);
            y = paintText(modeTitle_, 0, 0, lineHeight, false);
        } else if (delayShown_) {
            Font* standard = ScreenFonts::standard(owner_.uiConfig());
            graphics.setFont(standard);
            y = paintText(caption_, 0, y, heightOf(standard), false);
            y = paintText(delay_, 0, y, heightOf(standard), false);
        }
        for (int32_t row = 0; row < rows; ++row) {
            WrappedText& text = *texts_[static_cast<size_t>(row)];
            const Image* icon = icons_[static_cast<size_t>(row)].get();
            const int32_t iconWidth = icon != nullptr ? icon->getWidth() : 0;
            // The icon is drawn one pixel below the panel's top, so it needs its height plus 1.
            const int32_t iconBottom = icon != nullptr ? icon->getHeight() + 1 : 0;
            const int32_t textHeight = text.lineCount() * lineHeight;
            graphics.setColor(textColour);
            graphics.fillRect(3, y, width - 5, 1);
            graphics.setColor(panelColour);
            graphics.fillRect(0, y + 3, width, std::max(textHeight, iconBottom));
            // In a width of 220 an icon 20 wide stands at 4, or at 197 when the interface runs
            // right to left.
            const int32_t iconX = leftToRight ? 4 : width - 3 - iconWidth;
            if (icon != nullptr) {
                graphics.drawImage(icon, iconX, y + 4, Graphics::kTop | Graphics::kLeft);
            }
            if (updated_[static_cast<size_t>(row)] != 0 && marker_.get() != nullptr) {
                // The marker lies over the icon, flush with the edge that faces the text: the
                // right edge when reading left to right, otherwise the left one.
                const int32_t markerX = leftToRight ? iconX + iconWidth : iconX;
                graphics.drawImage(marker_.get(), markerX, y + 4,
                                   Graphics::kTop |
                                       (leftToRight ? Graphics::kRight : Graphics::kLeft));
            }
            const int32_t indent = icon != nullptr ? iconWidth + kIconGap : kNoIconIndent;
            graphics.setColor(textColour);
            graphics.setFont(listFont_);
            (void)paintText(text, indent, y + 3, lineHeight, false);
            // The 3 covers the separator and the gap above the panel. Two lines of 17 beside an
            // icon 24 high give max(34, 25) + 3 = 37.
            y += std::max(textHeight, iconBottom) + 3;
        }
        if (rows > 0) {
            graphics.setColor(textColour);
            graphics.fillRect(3, y, width - 6, 1);
        }
    }
    paintFrame(graphics, y);
}

}  // namespace kelvor
