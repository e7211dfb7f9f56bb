/*
 * Extends CdeckItem with a box that can be narrower than the list, a caption above it, and toggle,
 * radio and location settings. While a screen is read, parseCommonAttributes, startElement and
 * characters fill the fields, and startElement builds child items and hands them the parser.
 * Layout and painting meet in width_, boxX, captionLines_ and spaceBefore: setBoxInset and
 * layoutCaption write them, paint and paintCaption draw by them. relayout works the box out again
 * from the full list width, and its steps depend on their order.
 */
#include "ui/ListItem.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "foundation/TextTable.h"
#include "foundation/XmlParser.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "ui/DrawingHelpers.h"
#include "ui/ListScreen.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

const String* attribute(const StringMap& attributes, const char* name) {
    return attributes.find(String(name));
}

// A missing attribute (null) counts as false, like any text other than "true".
bool isTrue(const String* value) {
    return value != nullptr && value->equalsIgnoreCase(String("true"));
}

// "right" -2, "center" -1, anything else 0.
int32_t alignmentCode(const String& value) {
    const String lowered = value.toLowerCase();
    if (lowered.equals("right")) {
        return -2;
    }
    return lowered.equals("center") ? -1 : 0;
}

// A null font counts as height 0, so the layout sums still work without one.
int32_t fontHeight(const Font* font) { return font != nullptr ? font->getHeight() : 0; }

}  // namespace

ListItem::ListItem(ListScreen& screen, int32_t itemNumber) : CdeckItem(screen, itemNumber) {
    kind = kButton;
    flags |= kTextCentred;
    resetBox(0);
    applyDefaultStyle();
}

// picture is moved from, so the caller must not count on its reference afterwards. A negative
// textId skips the text table lookup.
ListItem::ListItem(ListScreen& screen, int32_t itemNumber, SharedRef<Image>& picture,
                   int32_t textId, int32_t lines)
    : CdeckItem(screen, itemNumber) {
    kind = kButton;
    flags |= kTextCentred;
    resetBox(lines);
    applyDefaultStyle();
    image = std::move(picture);
    const String text = textId < 0 ? String(u"") : core().textTable().getText(textId);
    initLabel(text.toSharedString());
}

ListItem::~ListItem() = default;

void ListItem::resetBox(int32_t lines) {
    width_ = static_cast<int16_t>(screen().listWidth(false));
    insetX = 2;
    insetY = 2;
    imageGap = 2;
    boxInset_ = 0;
    spaceBefore = 0;
    sizeByte_ = 3;
    minLines = 0;
    // The field holds an int8_t, so a larger line count stops at 127 instead of wrapping to a
    // negative one.
    maxLines = static_cast<int8_t>(std::clamp(lines, 0, 127));
    boxAlignment = 0;
    keepCaptionColour = false;
}

SharedRef<Image> ListItem::imageById(int32_t imageId) const {
    SharedRef<Image> out;
    core().getImageDefault(out, imageId);
    return out;
}

void ListItem::applyDefaultStyle() {
    const UiConfig& cfg = config();
    backgroundColour = cfg.colour(UiConfig::Colour::kItemBackground);
    textColour = cfg.colour(UiConfig::Colour::kItemText);
    focusBackgroundColour = cfg.colour(UiConfig::Colour::kFocus);
    focusTextColour = cfg.colour(UiConfig::Colour::kFocusText);
    textBoxTextColour = kTextBoxTextColour;
    frameColour = UiConfig::kNoColour;
    focusFrameColour = UiConfig::kNoColour;
    captionColour = kCaptionColour;
    captionFont = cfg.font(kCaptionFontIndex);
    captionAlignment = 0;
    const TextTable& texts = core().textTable();
    gpsFixText = texts.getText(kGpsFixText);
    noFixText = texts.getText(kNoFixText);
    lowAccuracyText = texts.getText(kLowAccuracyText);
    gpsFixImage = imageById(kGpsFixImage);
    noFixImage = imageById(kNoFixImage);
    lowAccuracyImage = imageById(kLowAccuracyImage);
    destinationTitle = texts.getText(kDestinationTitle);
    // 100 lies outside the 1 to 99 that applyBoxShare turns into an inset, so by default the box
    // keeps the full list width.
    boxPercent = 100;
    locationSources = kDefaultSources;
}

Font* ListItem::activeCaptionFont() const {
    return (flags & kSecondFont) != 0 ? config().font(kSecondFontIndex) : captionFont;
}

// A null text gives a null caption, which layoutCaption and paintCaption both skip. The alignment
// must be stored before layoutCaption runs, because captionRoom reads it.
void ListItem::setCaption(const String& text, int32_t align) {
    caption_ = text.isNull() ? SharedString()
                             : core().textFormatter().toDisplayOrder(text.toSharedString());
    captionAlignment = static_cast<int8_t>(mirrored(align));
    layoutCaption();
}

// Gives the pixels a caption line may take, measured from the point where paintCaption anchors it.
// With boxX 0 and width 100, a left or right caption gets 97, and a centred one gets 49, from the
// middle to the right edge.
int32_t ListItem::captionRoom() const {
    const int32_t w = width_;
    if (captionAlignment == -2) {
        return w - boxX - 3;
    }
    const int32_t x = captionAlignment == -1 ? boxX + w / 2 : boxX + 2;
    return boxX + w - x - 1;
}

void ListItem::layoutCaption() {
    if (caption_.isNull()) {
        return;
    }
    Font* f = activeCaptionFont();
    TextFormatter& formatter = core().textFormatter();
    const int32_t room = captionRoom();
    // This is the fallback when no smaller count holds the whole caption. The loop tries one line
    // first and stops at the fewest lines that work, with fittingFont choosing the font for each
    // try.
    captionLines_ = kMaxCaptionLines;
    for (int32_t lines = 1; lines < kMaxCaptionLines; ++lines) {
        if (formatter.fitsWhole(caption_, formatter.fittingFont(caption_, f, lines, room), lines,
                                room)) {
            captionLines_ = lines;
            break;
        }
    }
    // Two lines of a 14 pixel font reserve 2 * 14 + 2 = 30 pixels above the box. The cap at 127 is
    // the most an int8_t can hold.
    spaceBefore = static_cast<int8_t>(std::min(captionLines_ * fontHeight(f) + 2, 127));
}

// keepColour stops paintCaption from blending the caption colour into the background when the item
// is disabled.
void ListItem::setCaption(const String& text, int32_t align, bool keepColour) {
    setCaption(text, align);
    keepCaptionColour = keepColour;
}

// Starts the box over and adds the paddings to the values resetBox has just set, so repeated calls
// do not add up. The arguments 1, 2, 2, 0 give insetX 4, insetY 4, imageGap 2 and exactly one
// line. The label is replaced by a null one, so text has to be set after this call.
void ListItem::resetLayout(int32_t lines, int32_t padX, int32_t padTop, int32_t gap) {
    resetBox(lines);
    insetX = static_cast<uint8_t>(std::clamp(insetX + padX, 0, 255));
    insetY = static_cast<uint8_t>(std::clamp(insetY + padTop, 0, 255));
    imageGap = static_cast<uint8_t>(std::clamp(imageGap + gap, 0, 255));
    // resetBox cleared spaceBefore, so the room for a caption that is already there has to be
    // worked out again.
    layoutCaption();
    const int8_t bound = static_cast<int8_t>(lines < 1 ? 0 : std::min(lines, 127));
    minLines = bound;
    maxLines = bound;
    initLabel(SharedString());
}

// Adds up insets, picture and the widest wrapped line: insetX 4, a 16 pixel picture with gap 2 and
// a 50 pixel line need 16 + 18 + 50 = 84. The label must already be wrapped, or its width is left
// out.
int32_t ListItem::measureWidth() const {
    int32_t need = 4 * insetX;
    if (const Image* picture = image.get(); picture != nullptr) {
        need += picture->getWidth() + imageGap;
    }
    if (wrapped.lineCount() > 0) {
        need += wrapped.widestWidth();
    }
    return need;
}

// Narrows the box by inset and places it by align (0 start, -1 centre, -2 end), but never below
// what the content needs. In a 200 pixel list, inset 60 with a need of 100 gives width 140, and
// boxX becomes 30 when centred or 60 at the end. The inset is first limited so that kMinBoxWidth
// remains.
void ListItem::setBoxInset(int32_t inset, int32_t align) {
    boxInset_ = static_cast<int16_t>(std::clamp(inset, 0, 0x7FFF));
    int32_t effective = std::min<int32_t>(boxInset_, width_ - kMinBoxWidth);
    boxAlignment = static_cast<int8_t>(align);
    // What the label's layout takes besides, or a box narrowed to its need cuts its own text.
    int32_t need = 2 * insetX + textAllowance();
    if (const Image* picture = image.get(); picture != nullptr) {
        need += picture->getWidth() + imageGap;
    }
    if (wrapped.lineCount() > 0) {
        need += wrapped.widestWidth();
    }
    // The content already fills the current width, so nothing can be taken off, and the box goes
    // back to the left edge.
    if (need >= width_) {
        boxX = 0;
        return;
    }
    const int32_t available = screen().listWidth(false) - effective;
    // The content wins over the requested inset, and only what is left over moves the box: width
    // 200 with a need of 170 leaves 30 instead of the 60 asked for.
    if (need > available) {
        const int32_t oldWidth = width_;
        width_ = static_cast<int16_t>(need);
        effective = oldWidth - need;
    } else {
        width_ = static_cast<int16_t>(available);
    }
    // In a right-to-left layout the start is the right side. Only the local align changes;
    // boxAlignment keeps the value passed in.
    if (!config().uiLeftToRight() && align == 0) {
        align = -2;
    }
    if (align == -2) {
        boxX = static_cast<int16_t>(effective);
    } else if (align == -1) {
        boxX = static_cast<int16_t>(effective / 2);
    }
}

// A percentage takes precedence over a stored inset. With width_ 200 and 75 percent the inset is
// 200 - 150 = 50. width_ has to be the full list width at this point, which relayout sees to.
void ListItem::applyBoxShare() {
    if (boxPercent >= 1 && boxPercent <= 99) {
        setBoxInset(width_ - width_ * boxPercent / 100, boxAlignment);
    } else if (boxInset_ > 0) {
        // The stored end alignment is passed as start, which right-to-left text mirrors again.
        const int32_t align = !config().uiLeftToRight() && boxAlignment == -2 ? 0 : boxAlignment;
        setBoxInset(boxInset_, align);
    }
}

void ListItem::relayout(int32_t w, bool rewrap) {
    // setBoxInset left width_ narrowed, and applyBoxShare takes its percentage of width_. Without
    // this reset, a second pass at 75 percent would start from 150 and get an inset of 38 instead
    // of 50.
    width_ = static_cast<int16_t>(screen().listWidth(false));
    CdeckItem::relayout(w, rewrap);
    applyBoxShare();
    layoutCaption();
    // applyBoxShare may have changed the width, so the label is handed over again and laid out for
    // the final box.
    wrapped.setSharedText(label, false);
    layout(true);
}

// Keeps a single chosen item per parent by switching the previous option or radio off before this
// one goes on. If this item was already chosen it goes off and on again, so the order matters.
// Without a parent nothing changes, not even the item's own state.
void ListItem::selectInGroup() {
    if (parent == nullptr) {
        return;
    }
    if (CdeckItem* previous = parent->chosen;
        previous != nullptr && (previous->kind == kOption || previous->kind == kRadio)) {
        previous->setToggled(false);
    }
    setToggled(true);
    parent->chosen = this;
}

void ListItem::setupToggle(int32_t style, const String& onLabel, bool checked,
                           const String& offLabel) {
    kind = kCheckbox;
    onText = onLabel;
    offText = offLabel;
    onImage = imageById(style == 1 ? kCheckOnImage : kTickOnImage);
    offImage = imageById(style == 1 ? kCheckOffImage : kTickOffImage);
    // Switching comes last, once the texts and images of both states are in place.
    setToggled(checked);
}

// Takes ownership of option; the returned pointer refers to the child this item now holds, and is
// null when no option was given.
ListItem* ListItem::addRadioOption(std::unique_ptr<ListItem> option, const String& onLabel,
                                   bool isChosen, const String& offLabel) {
    if (!option) {
        return nullptr;
    }
    option->kind = kOption;
    option->onText = onLabel;
    option->offText = offLabel;
    option->onImage = imageById(kRadioOnImage);
    option->offImage = imageById(kRadioOffImage);
    // The option joins its parent before it is selected, because selectInGroup does nothing for an
    // item without one.
    auto* added = static_cast<ListItem*>(appendChild(std::move(option)));
    if (isChosen) {
        added->selectInGroup();
    } else {
        added->setToggled(false);
    }
    return added;
}

// Screen-language reading.

bool ListItem::parseCommonAttributes(const String& tag, const StringMap& attributes) {
    resetLayout(1, 2, 2, 0);
    if (kind == kCheckbox) {
        onImage = imageById(kCheckOnImage);
        offImage = imageById(kCheckOffImage);
        // A checkbox counts as on until ischecked is read below; any value there other than "true"
        // turns it off.
        toggled = 1;
    } else if (kind == kRadio) {
        onImage = imageById(kRadioOnImage);
        offImage = imageById(kRadioOffImage);
    }
    // A width that is not a number makes the result false at the end, but the remaining attributes
    // are still read.
    bool widthParsed = true;
    if (const String* value = attribute(attributes, "width"); value != nullptr) {
        int32_t percent = 0;
        widthParsed = value->parseInt(percent, 10);
        if (widthParsed) {
            // Percentages outside 1 to 99 are stored too, but they narrow nothing here or in
            // applyBoxShare.
            boxPercent = percent;
            if (percent >= 1 && percent <= 99) {
                setBoxInset(width_ - width_ * percent / 100, boxAlignment);
            }
        }
    }
    if (const String* value = attribute(attributes, "alignment"); value != nullptr) {
        // This runs after width because it applies the inset set there once more, now with the
        // alignment asked for.
        setBoxInset(boxInset_, alignmentCode(*value));
    }
    if (kind == kLocationItem) {
        static constexpr struct {
            const char* name;
            int32_t bit;
        } kSources[] = {
            {"iscurrentlocationrequired", kCurrentLocation},
            {"isaddressbookrequired", kAddressBook},
            {"isaddresssearchrequired", kAddressSearch},
            {"isinboxrequired", kInbox},
            {"iscontactsrequired", kContacts},
            {"isrecentrequired", kRecent},
            {"iscitysearchonly", kCitySearchOnly},
        };
        // A source whose attribute is missing keeps its default bit. One that is present sets the
        // bit for "true" and clears it for any other value.
        for (const auto& source : kSources) {
            if (const String* value = attribute(attributes, source.name); value != nullptr) {
                if (isTrue(value)) {
                    locationSources |= source.bit;
                } else {
                    locationSources &= ~source.bit;
                }
            }
        }
    }
    if (kind == kCheckbox) {
        if (const String* value = attribute(attributes, "boxtype");
            value != nullptr && value->equalsIgnoreCase(String("v"))) {
            onImage = imageById(kTickOnImage);
            offImage = imageById(kTickOffImage);
        }
        if (const String* value = attribute(attributes, "ischecked"); value != nullptr) {
            toggled = isTrue(value) ? 1 : 0;
            initialToggled = toggled;
        }
    }
    const bool base = CdeckItem::parseCommonAttributes(tag, attributes);
    return base && widthParsed;
}

// Handles the tags this class adds and then passes them to the base as well, except label, which
// ends here. An option without an id, or one met without a parser, creates no child and is not an
// error by itself.
bool ListItem::startElement(const String& tag, const StringMap& attributes) {
    bool ok = true;
    if (tag.equals("selectoption")) {
        if (attribute(attributes, "id") != nullptr && parser() != nullptr) {
            const String* style = attribute(attributes, "style");
            std::unique_ptr<CdeckItem> child;
            if (style != nullptr && style->equalsIgnoreCase(String("listitem"))) {
                child = std::make_unique<CdeckItem>(screen(), -1);
            } else {
                child = std::make_unique<ListItem>(screen(), -1);
            }
            child->kind = kSelect;
            // Only the image side is taken from the parent; the child's other flags stay as its
            // constructor set them. The radioitem branch copies all flags instead.
            child->flags = (child->flags & ~kImageRight) | (flags & kImageRight);
            child->textColour = textColour;
            child->backgroundColour = backgroundColour;
            child->font = font;
            child->alignment = alignment;
            CdeckItem* added = appendChild(std::move(child));
            // begin gets the child's own attributes, so the inherited look has to be in place
            // before it runs.
            ok = added->begin(*parser(), tag, attributes);
        }
    } else if (tag.equals("radioitem")) {
        if (attribute(attributes, "id") != nullptr && parser() != nullptr) {
            auto child = std::make_unique<ListItem>(screen(), -1);
            child->kind = kRadio;
            child->textColour = textColour;
            child->backgroundColour = backgroundColour;
            child->focusBackgroundColour = focusBackgroundColour;
            child->focusTextColour = focusTextColour;
            child->textBoxTextColour = textBoxTextColour;
            child->frameColour = frameColour;
            child->focusFrameColour = focusFrameColour;
            child->font = font;
            child->alignment = alignment;
            child->boxInset_ = boxInset_;
            child->boxAlignment = boxAlignment;
            child->width_ = width_;
            child->boxX = boxX;
            child->minLines = minLines;
            child->maxLines = maxLines;
            child->flags = flags;
            child->onImage = onImage;
            child->offImage = offImage;
            child->caption_ = SharedString(u"");
            CdeckItem* added = appendChild(std::move(child));
            ok = added->begin(*parser(), tag, attributes);
        }
    } else if (tag.equals("toggleoption")) {
        if (kind == kToggle) {
            // Only the first two options have a state; later ones are counted and ignored.
            if (optionCounter_ < 2) {
                ++optionCounter_;
            }
            // The counter stops at 2, and this check keeps it a valid index into optionIds_.
            // characters reads the same counter to tell which option a text or image belongs to.
            if (optionCounter_ <= 1) {
                if (const String* value = attribute(attributes, "id"); value != nullptr) {
                    optionIds_[optionCounter_] = *value;
                }
            }
        }
    } else if (tag.equals("label")) {
        if (const String* value = attribute(attributes, "alignment"); value != nullptr) {
            captionAlignment = static_cast<int8_t>(mirrored(alignmentCode(*value)));
            if (!caption_.isNull()) {
                spaceBefore =
                    static_cast<int8_t>(std::min(fontHeight(activeCaptionFont()) + 2, 127));
            }
        }
        // Font and colour arrive with the opening tag, ahead of the caption text, so setCaption
        // can already measure with the font chosen here.
        if (!readFontAndColour(attributes, captionFont, captionColour)) {
            ok = false;
        }
        return ok;
    }
    return CdeckItem::startElement(tag, attributes) && ok;
}

// Stores the text of each known tag in its field and leaves the others to the base. Toggle texts
// and images go to the option startElement counted last; beyond the second option they are
// dropped, yet still count as handled.
bool ListItem::characters(const String& tag, const String& content) {
    if (tag.equals("label")) {
        // The stored alignment is already mirrored; mirroring it again gives what was asked.
        setCaption(content.isNull() ? String(u"") : content, mirrored(captionAlignment));
    } else if (tag.equals("gpsfixtext")) {
        gpsFixText = content;
    } else if (tag.equals("nogpsfixtext")) {
        noFixText = content;
    } else if (tag.equals("lowaccuracytext")) {
        lowAccuracyText = content;
    } else if (tag.equals("wheretoscreentitle")) {
        destinationTitle = content;
    } else if (tag.equals("gpsfiximg")) {
        core().getCdeckImage(gpsFixImage, content);
    } else if (tag.equals("nogpsfiximg")) {
        core().getCdeckImage(noFixImage, content);
    } else if (tag.equals("lowaccuracyimg")) {
        core().getCdeckImage(lowAccuracyImage, content);
    } else if (kind == kToggle && (tag.equals("toggleimg") || tag.equals("toggletext"))) {
        // Option 0 is the off state, option 1 the on state.
        if (optionCounter_ == 0 || optionCounter_ == 1) {
            const bool on = optionCounter_ == 1;
            if (tag.equals("toggleimg")) {
                core().getCdeckImage(on ? onImage : offImage, content);
            } else {
                (on ? onText : offText) = content;
            }
        }
    } else {
        return CdeckItem::characters(tag, content);
    }
    return true;
}

bool ListItem::endElement(const String& tag) {
    if (tag.equals("item") && kind == kTextEntry) {
        // Raising the minimum to the maximum fixes the line count: a text entry with maxLines 3
        // ends with minLines 3 as well.
        minLines = maxLines;
    }
    return CdeckItem::endElement(tag);
}

// Copies.

void ListItem::copyFrom(CdeckItem& target) const {
    CdeckItem::copyFrom(target);
    auto* item = dynamic_cast<ListItem*>(&target);
    if (item == nullptr) {
        return;
    }
    if (!caption_.isNull()) {
        item->caption_ = caption_;
        item->captionLines_ = captionLines_;
    }
    item->boxInset_ = boxInset_;
    item->boxAlignment = boxAlignment;
    item->boxX = boxX;
    item->captionAlignment = captionAlignment;
    item->captionColour = captionColour;
    item->captionFont = captionFont;
    item->locationSources = locationSources;
    item->gpsFixText = gpsFixText;
    item->noFixText = noFixText;
    item->lowAccuracyText = lowAccuracyText;
    item->destinationTitle = destinationTitle;
    item->gpsFixImage = gpsFixImage;
    item->noFixImage = noFixImage;
    item->lowAccuracyImage = lowAccuracyImage;
}

// The constructor first gives the copy default style and item number -1, then copyFrom writes this
// item's values over that.
std::unique_ptr<CdeckItem> ListItem::clone() const {
    auto copy = std::make_unique<ListItem>(screen(), -1);
    copyFrom(*copy);
    return copy;
}

// Painting.

void ListItem::paint(Graphics& graphics, int32_t h, bool focused) {
    const int32_t x = boxX;
    const int32_t w = width_;
    const bool disabled = (flags & kDisabled) != 0;
    int32_t shift = 0;
    if ((flags & kNoFrame) != 0) {
        if (focused) {
            graphics.setColor(backgroundColour);
            graphics.drawRect(x + 1, 1, w - 3, h - 3);
        }
    } else if (kind == kTextEntry) {
        graphics.setColor(backgroundColour);
        graphics.fillRect(x + 1, 1, w - 3, h - 3);
    } else {
        const bool lit = focused && !disabled;
        graphics.setColor(lit ? focusBackgroundColour : backgroundColour);
        graphics.fillRect(x + 1, 1, w - 2, h - 2);
        // A lit item moves its picture and label one pixel right and down.
        shift = lit ? 1 : 0;
    }
    // With x 0, width 100 and insetX 4 the content runs from 4 to 92, or from 5 to 93 when lit.
    // The picture then takes its part from one end of this range, and the label gets the rest.
    int32_t start = x + shift + insetX;
    int32_t end = x + shift + w - 2 * insetX;
    if (const Image* picture = image.get(); picture != nullptr) {
        const int32_t iw = picture->getWidth();
        const int32_t ih = picture->getHeight();
        // A picture at least as wide as the box ignores the insets and starts at 0.
        if (iw >= w) {
            start = 0;
            end = w;
        }
        int32_t top = shift;
        // A 16 pixel picture in a box of height 40 gets (24 + 1) / 2 - 1 = 11 above it; one as
        // tall as the box or taller starts at the top.
        if (ih < h) {
            top += (h - ih + 1) / 2 - 1;
        }
        if ((flags & kImageAlone) != 0) {
            graphics.drawImage(picture, w / 2, height_ / 2,
                               Graphics::kHCenter | Graphics::kVCenter);
        } else if ((flags & kImageRight) != 0) {
            const int32_t imageX = end - iw;
            graphics.drawImage(picture, imageX, top, 0);
            // imageReserve is kept free only when the label is aligned towards the picture, where
            // the two would meet.
            end = imageX - 2 - (alignment == -2 ? imageReserve : 0);
        } else {
            graphics.drawImage(picture, start, top, 0);
            start += iw + 2 + (alignment == 0 ? imageReserve : 0);
        }
    }
    Font* f = labelFont();
    graphics.setFont(f);
    const int32_t lines = wrapped.lineCount();
    if (lines > 0) {
        if (kind == kTextEntry) {
            graphics.setColor(textBoxTextColour);
            start = x + insetX;
            end = x + w - insetX - 1;
        } else {
            const bool lit = focused && (flags & (kNoFrame | kDisabled)) == 0;
            graphics.setColor(lit ? focusTextColour : textColour);
        }
        const int32_t lineH = fontHeight(f);
        // Centred, two lines of 14 pixels in a height of 40 start at -1 + (40 - 28) / 2 = 5;
        // otherwise the label starts at insetY - 1. A lit item adds its shift to either.
        int32_t y =
            (flags & kTextCentred) != 0 ? shift - 1 + (h - lines * lineH) / 2 : shift - 1 + insetY;
        int32_t textX = start;
        int32_t anchor = Graphics::kTop | Graphics::kLeft;
        if (alignment == -2) {
            textX = end;
            anchor = Graphics::kTop | Graphics::kRight;
        } else if (alignment == -1) {
            textX = (start + end + 2) / 2;
            anchor = Graphics::kTop | Graphics::kHCenter;
        }
        // Drawing steps through the wrapped lines, so each paint has to rewind first; a negative
        // result ends the loop.
        if (wrapped.rewind()) {
            while (wrapped.drawNextLine(graphics, textX, y, anchor) >= 0) {
                y += lineH;
            }
        }
    }
    if (disabled) {
        // The shade goes over picture and label but under the frame, which therefore keeps its
        // full colour.
        screen().paintShadeBand(graphics, 2, x + 1, shift + 1, w - 2, h - 2);
    }
    if ((flags & kNoFrame) == 0) {
        if (kind == kTextEntry) {
            paintBox(graphics, config(), x, 0, x + w - 1, h - 1, 3, focused ? 2 : 0, frameColour,
                     focusFrameColour);
        } else {
            paintBox(graphics, config(), x, 0, x + w - 1, h - 1, 2, focused ? 1 : 0, frameColour,
                     focusFrameColour);
        }
    }
    paintCaption(graphics);
}

void ListItem::paintCaption(Graphics& graphics) {
    Font* f = activeCaptionFont();
    graphics.setFont(f);
    if (caption_.isNull()) {
        return;
    }
    const int32_t w = width_;
    int32_t colour = captionColour;
    // The shade band lies over the box and not over the caption, so a disabled item's caption is
    // dimmed by blending its colour with the screen background.
    if ((flags & kDisabled) != 0 && !keepCaptionColour) {
        colour = blendColor(126, captionColour, screen().backgroundColour);
    }
    graphics.setColor(colour);
    int32_t x = boxX + 2;
    int32_t anchor = Graphics::kBaseline | Graphics::kLeft;
    if (captionAlignment == -2) {
        x = boxX + w - 2;
        anchor = Graphics::kBaseline | Graphics::kRight;
    } else if (captionAlignment == -1) {
        x = boxX + w / 2;
        anchor = Graphics::kBaseline | Graphics::kHCenter;
    }
    const int32_t room = captionRoom();
    // A caption too long for its one line takes a smaller font before it is cut, and one that
    // fits in none stands over the lines that layoutCaption reserved above the box; the space
    // was reserved for the caption font, so a smaller one fits there too.
    TextFormatter& formatter = core().textFormatter();
    // captionLines_ must come from layoutCaption, so that the font is chosen for the same number
    // of lines that spaceBefore was reserved for.
    f = formatter.fittingFont(caption_, f, captionLines_, room);
    graphics.setFont(f);
    WrappedText lines;
    lines.setSharedText(caption_, false);
    const int32_t count = formatter.wrapText(lines, f, captionLines_, room, false);
    if (count < 1 || !lines.rewind()) {
        return;
    }
    // The last line sits on the baseline, the ones before it above.
    int32_t baseline = -(2 * (config().displayScale() + 25)) / 100 - (count - 1) * fontHeight(f);
    // With a displayScale of 100 the last baseline is -250 / 100 = -2. Two lines in a 14 pixel
    // font are thus drawn at -16 and then -2.
    for (int32_t i = 0; i < count; ++i, baseline += fontHeight(f)) {
        (void)lines.drawNextLine(graphics, x, baseline, anchor);
    }
}

}  // namespace kelvor
