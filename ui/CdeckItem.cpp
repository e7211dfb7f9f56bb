/*
 * Keeps the state of one list row, reads it from the screen language, measures it and draws it.
 * begin puts the row on the parser's handler stack; attributes, nested tags and text then fill its
 * fields, and new text or images trigger layout. layout wraps the label and settles font, height
 * and, for plain rows, the kind; paint relies on those results and does not wrap again. Rows own
 * their children and pass a relayout on to them. Alignment and image side are mirrored for
 * right-to-left when they are stored, so paint deals in physical left and right.
 */
#include "ui/CdeckItem.h"

#include <algorithm>
#include <limits>

#include "core/api/NavigatorCore.h"
#include "foundation/Location.h"
#include "foundation/RichLocation.h"
#include "foundation/TextTable.h"
#include "foundation/XmlParser.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "platform/Image.h"
#include "ui/CdeckAction.h"
#include "ui/ListScreen.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

const String* attribute(const StringMap& attributes, const char* name) {
    return attributes.find(String(name));
}

// An absent attribute arrives as null and counts as not true.
bool isTrue(const String* value) {
    return value != nullptr && value->equalsIgnoreCase(String("true"));
}

// Saturates instead of wrapping: 200 becomes 127, where a bare cast would give a negative line
// count or gap.
int8_t toByte(int32_t value) {
    return static_cast<int8_t>(std::clamp<int32_t>(value, std::numeric_limits<int8_t>::min(),
                                                   std::numeric_limits<int8_t>::max()));
}

}  // namespace

CdeckItem::CdeckItem(ListScreen& screen, int32_t number) : screen_(&screen) { reset(number); }

CdeckItem::CdeckItem(ListScreen& screen, int32_t number, SharedRef<Image>& image,
                     const SharedString& text, int32_t lines)
    : screen_(&screen) {
    // Has to come first, because the layout below measures with the font and width that reset
    // fills in.
    reset(number);
    this->image = std::move(image);
    if (lines > 0) {
        maxLines = toByte(lines);
    }
    if (!text.isNull()) {
        initLabel(text);
    } else {
        // A row without text still needs its height worked out from the image.
        layout(true);
    }
}

CdeckItem::~CdeckItem() = default;

NavigatorCore& CdeckItem::core() const { return screen_->owner(); }

const UiConfig& CdeckItem::config() const { return core().uiConfig(); }

// Sets the defaults that depend on configuration and screen. Label, images and line limits are not
// touched, so this does not empty a row that is already filled.
void CdeckItem::reset(int32_t itemNumber) {
    const UiConfig& cfg = config();
    number = static_cast<int16_t>(itemNumber);
    itemId = static_cast<int16_t>(itemNumber);
    // Scales with the display: a scale of 160 gives (640 + 50) / 100 = 6 pixels. The clamp keeps
    // the result within the unsigned byte.
    imageReserve = static_cast<uint8_t>(std::clamp((cfg.displayScale() * 4 + 50) / 100, 0, 255));
    focusBackgroundColour = cfg.colour(UiConfig::Colour::kFocus);
    focusTextColour = cfg.colour(UiConfig::Colour::kFocusText);
    textColour = cfg.colour(UiConfig::Colour::kItemText);
    backgroundColour = UiConfig::kNoColour;
    font = cfg.defaultItemFont();
    if (cfg.uiLeftToRight()) {
        alignment = 0;
    } else {
        alignment = -2;
        flags |= kImageRight;
    }
    width_ = static_cast<int16_t>(screen_->listWidth(false));
    height_ = 3;
}

// Swaps the alignment codes 0 (left) and -2 (right) when the interface runs right to left; other
// values, such as -1 for centred, pass through.
int32_t CdeckItem::mirrored(int32_t value) const {
    if (config().uiLeftToRight()) {
        return value;
    }
    if (value == 0) {
        return -2;
    }
    return value == -2 ? 0 : value;
}

int8_t CdeckItem::addSpacing(int8_t current, int32_t pixels) {
    // A large or repeated spacing would wrap the byte and turn the gap negative.
    return toByte(static_cast<int32_t>(current) + std::clamp(pixels, -1000, 1000));
}

// Converts hundredths of an inch to pixels, rounding halves away from zero. At 160 dpi, 3 gives
// 480, then 530 / 100 = 5. Negative products are negated first because integer division truncates
// towards zero, so -3 gives -5. The product is 64 bits wide so that a huge attribute cannot
// overflow.
int32_t CdeckItem::spacingPixels(int32_t hundredths, int32_t dpi) {
    const int64_t product = static_cast<int64_t>(hundredths) * dpi;
    const int64_t rounded = product >= 0 ? (product + 50) / 100 : -((-product + 50) / 100);
    return static_cast<int32_t>(std::clamp<int64_t>(
        rounded, std::numeric_limits<int32_t>::min() / 2, std::numeric_limits<int32_t>::max() / 2));
}

// XmlHandler.

bool CdeckItem::begin(int32_t /*mode*/, int32_t /*quote*/) { return false; }

bool CdeckItem::startTag(const String& name, const StringMap& attributes) {
    return startElement(name, attributes);
}

bool CdeckItem::endTag(const String& name) { return endElement(name); }

bool CdeckItem::endDocument() { return false; }

bool CdeckItem::text(const String& elementName, const String& content) {
    return characters(elementName, content);
}

bool CdeckItem::attach(XmlParser& parser, const String& name) {
    return begin(parser, name, StringMap());
}

// The kind must be set before this call, since some common attributes are accepted for certain
// kinds only. The row is pushed before the attributes are parsed, so it stays on the handler stack
// even when false comes back; endElement takes it off.
bool CdeckItem::begin(XmlParser& parser, const String& tag, const StringMap& attributes) {
    defaultValue = String();
    toggled = 1;
    parser_ = &parser;
    parser.pushHandler(*this);
    return parseCommonAttributes(tag, attributes);
}

// A number that does not parse makes the result false but does not stop the reading: its field
// keeps the earlier value and the remaining attributes are still applied.
bool CdeckItem::parseCommonAttributes(const String& /*tag*/, const StringMap& attributes) {
    bool ok = true;
    if (const String* value = attribute(attributes, "id"); value != nullptr) {
        id = *value;
    }
    int32_t number32 = 0;
    if (const String* value = attribute(attributes, "maxnumberoflines"); value != nullptr) {
        if (value->parseInt(number32, 10)) {
            // The maximum cannot drop below the minimum already held: with minLines 3, a value of
            // 2 is stored as 3.
            maxLines = toByte(std::max<int32_t>(number32, minLines));
            if (maxLines < 1) {
                minLines = 1;
                maxLines = 1;
            }
        } else {
            ok = false;
        }
    }
    // Read after the maximum, so the minimum wins a conflict: a maximum of 2 with a minimum of 4
    // ends as 4 and 4.
    if (const String* value = attribute(attributes, "minnumberoflines"); value != nullptr) {
        if (value->parseInt(number32, 10)) {
            if (number32 < 1) {
                minLines = 1;
                maxLines = 1;
            } else {
                minLines = toByte(number32);
                maxLines = std::max(maxLines, minLines);
            }
        } else {
            ok = false;
        }
    }
    if (isTrue(attribute(attributes, "isdisabled"))) {
        setProperty(10, true);
    }
    if (isTrue(attribute(attributes, "save"))) {
        save = 1;
    }
    // Hiding takes an explicit "false"; other values leave the row's visibility as it was.
    if (const String* value = attribute(attributes, "isvisible");
        value != nullptr && value->equalsIgnoreCase(String("false"))) {
        setProperty(4, true);
        visible = 0;
    }
    if (const String* value = attribute(attributes, "bgcolor"); value != nullptr) {
        if (value->parseInt(number32, 16)) {
            backgroundColour = number32;
        } else {
            ok = false;
        }
    }
    const int32_t dpi = config().displayScale();
    if (const String* value = attribute(attributes, "spaceafter"); value != nullptr) {
        if (value->parseInt(number32, 10)) {
            // Added to the present gap rather than replacing it, so spacing set before parsing
            // still counts.
            spaceAfter = addSpacing(spaceAfter, spacingPixels(number32, dpi));
        } else {
            ok = false;
        }
    }
    if (const String* value = attribute(attributes, "spacebefore"); value != nullptr) {
        if (value->parseInt(number32, 10)) {
            spaceBefore = addSpacing(spaceBefore, spacingPixels(number32, dpi));
        } else {
            ok = false;
        }
    }
    if (const String* value = attribute(attributes, "istemplate");
        value != nullptr && (kind == kListItem || kind == kButton || kind == kText)) {
        isTemplate = isTrue(value);
    }
    if (const String* value = attribute(attributes, "default");
        value != nullptr && (kind == kSelect || kind == kRadio)) {
        defaultValue = *value;
    }
    return ok;
}

bool CdeckItem::startElement(const String& tag, const StringMap& attributes) {
    if (tag.equals("action")) {
        // Kinds that carry no action accept the tag and ignore it. True keeps the parse going, and
        // no handler is pushed.
        if ((kind != kListItem && kind != kButton && kind != kLocationItem && kind != kText) ||
            parser_ == nullptr) {
            return true;
        }
        // A second "action" element reuses the same record, so attributes it leaves out keep the
        // values of the first.
        if (!action_) {
            action_ = std::make_unique<CdeckAction>();
        }
        return action_->begin(*parser_, tag, attributes);
    }
    if (tag.equals("location")) {
        // The first location wins; once one is held, later elements are ignored.
        if (!location_.isEmpty() || parser_ == nullptr) {
            return true;
        }
        auto place = std::make_unique<RichLocation>(core().richLocationContext());
        // The plain pointer is taken before ownership moves into location_, which keeps the reader
        // alive while the parser feeds it.
        RichLocation* reader = place.get();
        location_ = SharedRef<Location>(std::move(place));
        return reader->attach(*parser_, tag);
    }
    bool ok = true;
    if (tag.equals("img") || tag.equals("toggleimg")) {
        if (kind != kListItem && kind != kButton && kind != kSelect && kind != kToggle &&
            kind != kText) {
            return true;
        }
        if (const String* value = attribute(attributes, "alignment"); value != nullptr) {
            const String lowered = value->toLowerCase();
            // Passes the row's own image back in to change its side and refresh the height.
            // Anything but "right" counts as leading, and setImage swaps the side for
            // right-to-left.
            setImage(image, !lowered.equals("right"), true);
            // An image is centred on its own just while there is no label; characters clears the
            // flag again when text arrives.
            if (lowered.equals("center") && (label.isNull() || label.length() == 0) &&
                kind != kToggle) {
                flags |= kImageAlone;
            }
        }
        if (const String* value = attribute(attributes, "templatekey"); value != nullptr) {
            imageTemplateKey = *value;
        }
        return ok;
    }
    if (tag.equals("text") || tag.equals("toggletext")) {
        const bool leftToRight = config().uiLeftToRight();
        if (const String* value = attribute(attributes, "alignment"); value != nullptr) {
            const String lowered = value->toLowerCase();
            if (lowered.equals("right")) {
                // Stored as a physical side, so in a right-to-left interface "right" becomes 0,
                // the left edge, and the default becomes -2.
                alignment = leftToRight ? -2 : 0;
            } else if (lowered.equals("center")) {
                alignment = -1;
            } else {
                alignment = leftToRight ? 0 : -2;
            }
        }
        if (!readFontAndColour(attributes, font, textColour)) {
            ok = false;
        }
        if (const String* value = attribute(attributes, "templatekey"); value != nullptr) {
            textTemplateKey = *value;
        }
    }
    return ok;
}

// The outputs are written only by usable values, so callers pass in their current font and colour
// as defaults. A font number outside the table is ignored without failing, while one that is not a
// number makes the result false. Colours are hexadecimal.
bool CdeckItem::readFontAndColour(const StringMap& attributes, Font*& fontOut,
                                  int32_t& colourOut) const {
    bool ok = true;
    int32_t number32 = 0;
    if (const String* value = attribute(attributes, "font"); value != nullptr) {
        if (!value->parseInt(number32, 10)) {
            ok = false;
        } else if (number32 >= 0 && number32 < UiConfig::kFontCount) {
            fontOut = config().font(number32);
        }
    }
    if (const String* value = attribute(attributes, "color"); value != nullptr) {
        if (value->parseInt(number32, 16)) {
            colourOut = number32;
        } else {
            ok = false;
        }
    }
    return ok;
}

bool CdeckItem::characters(const String& tag, const String& content) {
    if (tag.equals("text")) {
        // Checkboxes and radio items keep the text for both states and leave the label alone;
        // setToggled copies it into the label.
        if (kind == kCheckbox || kind == kRadio) {
            onText = content;
            offText = content;
        } else {
            setLabel(content);
            flags &= ~kImageAlone;
        }
    } else if (tag.equals("img")) {
        SharedRef<Image> found;
        core().getCdeckImage(found, content);
        image = found;
        // The height has to follow the new image, but the label keeps its present lines.
        layout(false);
    }
    return true;
}

bool CdeckItem::endElement(const String& tag) {
    // These are the tags that close a row. Other end tags pass without touching the stack, and the
    // null test prevents a second pop.
    if ((tag.equals("item") || tag.equals("selectoption") || tag.equals("radioitem")) &&
        parser_ != nullptr) {
        parser_->popHandler();
        parser_ = nullptr;
    }
    return true;
}

// Copies and children.

void CdeckItem::copyFrom(CdeckItem& target) const {
    target.number = number;
    target.itemId = itemId;
    target.spaceBefore = spaceBefore;
    target.spaceAfter = spaceAfter;
    target.insetX = insetX;
    target.insetY = insetY;
    target.imageGap = imageGap;
    target.imageReserve = imageReserve;
    target.firstLetter = firstLetter;
    target.frameColour = frameColour;
    target.focusFrameColour = focusFrameColour;
    target.focusBackgroundColour = focusBackgroundColour;
    target.focusTextColour = focusTextColour;
    target.textBoxTextColour = textBoxTextColour;
    target.alignment = alignment;
    target.textColour = textColour;
    target.backgroundColour = backgroundColour;
    target.font = font;
    target.flags = flags;
    target.boxX = boxX;
    target.width_ = width_;
    target.height_ = height_;
    target.minTextHeight = minTextHeight;
    target.kind = kind;
    target.minLines = minLines;
    target.maxLines = maxLines;
    target.screen_ = screen_;
    target.image = image;
    target.label = label;
    // The line breaks themselves are not carried over; the layout at the end works them out again
    // for the target.
    target.wrapped.setSharedText(label, false);
    target.id = id;
    target.isTemplate = isTemplate;
    target.imageTemplateKey = imageTemplateKey;
    target.textTemplateKey = textTemplateKey;
    // The action has a single owner, so the target gets its own record, while the location below
    // is shared by both rows.
    target.action_ = action_ ? action_->copy() : nullptr;
    target.location_ = location_;
    target.visible = visible;
    target.defaultValue = defaultValue;
    target.onText = onText;
    target.offText = offText;
    target.onImage = onImage;
    target.offImage = offImage;
    target.toggled = toggled;
    target.initialToggled = initialToggled;
    target.save = save;
    // Rebuilds what was not copied, namely the wrapped lines and the fitted font. Children, parent
    // and parser are not copied either, so the target keeps its own.
    target.layout(true);
}

// Makes a plain CdeckItem without children or parent; the caller owns it.
std::unique_ptr<CdeckItem> CdeckItem::clone() const {
    auto copy = std::make_unique<CdeckItem>(*screen_, number);
    copyFrom(*copy);
    return copy;
}

void CdeckItem::setLocation(SharedRef<Location> place) { location_ = std::move(place); }

// Takes ownership and returns a pointer that stays valid as more children are added, because the
// container moves the owning pointers and not the rows. It ends with deleteChildren. A null child
// is not added and gives null.
CdeckItem* CdeckItem::appendChild(std::unique_ptr<CdeckItem> child) {
    if (!child) {
        return nullptr;
    }
    child->parent = this;
    children_.push_back(std::move(child));
    return children_.back().get();
}

// Counts all descendants: two children, one of which has three of its own, give 5. chosen is
// cleared as well so that it cannot be left pointing to a deleted row.
int32_t CdeckItem::deleteChildren() {
    int32_t count = 0;
    for (std::unique_ptr<CdeckItem>& child : children_) {
        count += child->deleteChildren() + 1;
    }
    chosen = nullptr;
    children_.clear();
    return count;
}

// Labels and images.

void CdeckItem::storeLabel(const SharedString& text) {
    label = text;
    firstLetter = text.isNull() || text.length() == 0 ? 0 : text.charAt(0);
    wrapped.setSharedText(label, false);
}

void CdeckItem::initLabel(const SharedString& text) {
    storeLabel(text);
    layout(true);
}

void CdeckItem::setImageAndLabel(SharedRef<Image>& newImage, const SharedString& text,
                                 int32_t lines) {
    // The image goes in before the label so that the single layout in initLabel allows for its
    // width. A line count of zero or less keeps the present limit.
    image = std::move(newImage);
    if (lines > 0) {
        maxLines = toByte(lines);
    }
    initLabel(text);
}

void CdeckItem::setImageAndTextId(SharedRef<Image>& newImage, int32_t textId, int32_t lines) {
    const String text = textId < 0 ? String(u"") : core().textTable().getText(textId);
    setImageAndLabel(newImage, text.toSharedString(), lines);
}

void CdeckItem::setLabel(const String& text) { initLabel(text.toSharedString()); }

void CdeckItem::setLabelWithLayout(const String& text, int32_t lines, int32_t align) {
    setLabelLayout(text.toSharedString(), lines, align);
}

void CdeckItem::setLabelLayout(const SharedString& text, int32_t lines, int32_t align) {
    // Stored even when it is zero or less, in which case layout wraps with kDefaultLineLimit.
    maxLines = toByte(lines);
    alignment = toByte(mirrored(align));
    initLabel(text);
}

void CdeckItem::setLabelFromTextId(int32_t textId, int32_t lines, int32_t align) {
    const String text = textId < 0 ? String(u"") : core().textTable().getText(textId);
    setLabelLayout(text.toSharedString(), lines, align);
}

// Stores the text without measuring, so the caller must wrap it and set the height, as
// CdeckIconItem::layoutFor does.
void CdeckItem::setLabelText(const SharedString& text) { storeLabel(text); }

SharedString CdeckItem::getWrappedLabel() const { return wrapped.getText(false); }

// No layout follows, so height and wrapping stay as they were until the caller asks for one.
void CdeckItem::takeImage(const SharedRef<Image>& newImage) { image = newImage; }

void CdeckItem::setImage(const SharedRef<Image>& newImage, bool leading, bool relayout) {
    image = newImage;
    // leading means the side where reading starts, which is the right one in a right-to-left
    // interface.
    if (!config().uiLeftToRight()) {
        leading = !leading;
    }
    if (leading) {
        flags &= ~kImageRight;
    } else {
        flags |= kImageRight;
    }
    if (relayout) {
        layout(false);
    }
}

// Properties.

bool CdeckItem::hasProperty(int32_t index) const {
    // These indexes are kinds, and a row has one kind at a time, so at most one of them answers
    // true. The indexes below are flags or, for 11 and 12, facts taken from the image and the
    // wrapped lines.
    if ((index >= 0 && index <= 3) || index == 17 || (index >= 19 && index <= kLastProperty)) {
        return kind == index;
    }
    switch (index) {
        case 4:
            return (flags & kHidden) != 0;
        case 5:
            return (flags & kImageRight) != 0;
        case 6:
            return (flags & kTextCentred) != 0;
        case 8:
            return (flags & kFixedHeight) != 0;
        case 9:
            return (flags & kNoStretch) != 0;
        case 10:
            return (flags & kDisabled) != 0;
        case 11:
            return !image.isEmpty();
        case 12:
            return wrapped.lineCount() > 0;
        case 14:
            return (flags & kNoFrame) != 0;
        default:
            return false;
    }
}

void CdeckItem::setProperty(int32_t index, bool value) {
    // Setting a kind replaces the previous one, and value plays no part.
    if ((index >= 0 && index <= 3) || index == 17 || (index >= 19 && index <= kLastProperty)) {
        kind = static_cast<int8_t>(index);
        return;
    }
    int32_t bit = 0;
    switch (index) {
        case 4:
            bit = kHidden;
            break;
        case 5:
            // The image side follows the text direction, whatever the value.
            if (config().uiLeftToRight()) {
                flags &= ~kImageRight;
            } else {
                flags |= kImageRight;
            }
            return;
        case 6:
            bit = kTextCentred;
            break;
        case 7:
            // Can be switched on for buttons but not off again through this method.
            if (value && kind == kButton) {
                flags |= kFillItem;
            }
            return;
        case 8:
            bit = kFixedHeight;
            break;
        case 9:
            bit = kNoStretch;
            break;
        case 10:
            bit = kDisabled;
            break;
        case 14:
            bit = kNoFrame;
            break;
        case 15:
            bit = kSecondFont;
            break;
        case 16:
            bit = kFlag200;
            break;
        default:
            return;
    }
    if (value) {
        flags |= bit;
    } else {
        flags &= ~bit;
    }
}

// The numbering is separate from hasProperty's: 4 is the hidden flag there and the space after the
// row here.
int32_t CdeckItem::getIntProperty(int32_t index) const {
    switch (index) {
        case 0:
            return maxLines;
        case 1:
            return wrapped.lineCount();
        case 3:
            return spaceBefore;
        case 4:
            return spaceAfter;
        case 5:
            return insetX;
        case 6:
            return insetY;
        case 7:
            return imageGap;
        case 8:
            return (flags & kImageRight) != 0 ? -2 : 0;
        case 9:
            return alignment;
        default:
            return 0;
    }
}

// Layout.

Font* CdeckItem::chosenFont() const {
    return (flags & kSecondFont) != 0 ? config().font(kSecondFontIndex) : font;
}

// The fitted font counts only while the font it was derived from is still the chosen one. Changing
// font or the second-font flag therefore drops it without an explicit reset.
Font* CdeckItem::labelFont() const {
    Font* chosen = chosenFont();
    return fittedFont_ != nullptr && fittedFrom_ == chosen ? fittedFont_ : chosen;
}

int32_t CdeckItem::textAllowance() const {
    // Compares kinds by number, so the allowance applies to kButton and every kind numbered above
    // it.
    return (image.isEmpty() ? 0 : imageReserve) + (kind >= kButton ? kButtonTextAllowance : 0);
}

int32_t CdeckItem::lineHeight() const {
    const Font* f = labelFont();
    return f != nullptr ? f->getHeight() : 0;
}

int32_t CdeckItem::height(bool withSpaceBefore) const {
    return height_ + (withSpaceBefore ? spaceBefore : 0);
}

// Returns the font to wrap with and may raise limit from 1 to 2, so the caller must wrap with the
// limit as it stands after the call.
Font* CdeckItem::fitLabel(Font* own, int32_t& limit, int32_t available) {
    TextFormatter& formatter = core().textFormatter();
    Font* fitted = formatter.fittingFont(label, own, limit, available);
    if (limit != 1 || formatter.fitsWhole(label, fitted, 1, available)) {
        return fitted;
    }
    // A one-line label that no font of its style holds whole (a setting's name on a narrow
    // screen) reads better over two lines than cut; a text that two lines cut as well keeps
    // its one line, so the row does not grow for nothing.
    Font* twoLines = formatter.fittingFont(label, own, 2, available);
    if (!formatter.fitsWhole(label, twoLines, 2, available)) {
        return fitted;
    }
    limit = 2;
    return twoLines;
}

// With rewrap, starts again from the row's own font, fits it and breaks the lines anew. Without
// it, keeps the present font and lines and works out just the height and kind.
void CdeckItem::layout(bool rewrap) {
    Font* f = rewrap ? chosenFont() : labelFont();
    int32_t h = image.isEmpty() ? 0 : image->getHeight();
    // Room is made for the taller of the two state images, so switching the state does not change
    // the row's height.
    const int32_t toggleHeight = std::max(onImage.isEmpty() ? 0 : onImage->getHeight(),
                                          offImage.isEmpty() ? 0 : offImage->getHeight());
    h = std::max(h, toggleHeight);
    if (!label.isNull() && label.length() > 0) {
        // A plain row 176 wide with insetX 2, imageReserve 6, an image 16 wide and imageGap 2
        // leaves 176 - 4 - 6 - 18 = 148 pixels for text.
        int32_t available = width_ - 2 * insetX - textAllowance();
        if (!image.isEmpty()) {
            available -= image->getWidth() + imageGap;
        }
        if (!onImage.isEmpty() || !offImage.isEmpty()) {
            available -= imageGap + (onImage.isEmpty() ? 0 : onImage->getWidth());
        }
        int32_t limit = maxLines < 1 ? kDefaultLineLimit : maxLines;
        if (rewrap) {
            // A label that its lines would cut takes a smaller font of its style first; a
            // text entry keeps the font of the box the user types in.
            if (kind != kTextEntry) {
                fittedFrom_ = f;
                f = fitLabel(f, limit, available);
                fittedFont_ = f != fittedFrom_ ? f : nullptr;
            }
            wrapped.setSharedText(label, false);
            (void)core().textFormatter().wrapText(wrapped, f, limit, available, true);
        }
    } else if (rewrap) {
        fittedFont_ = nullptr;
    }
    // minLines holds space open: one wrapped line with a minimum of three is measured as three.
    const int32_t lines = std::max<int32_t>(minLines, wrapped.lineCount());
    if (lines > 0) {
        // A row keeps the height of its own font when its label took a smaller one, so that
        // it stands as high as its neighbours.
        const Font* rowFont = chosenFont() != nullptr ? chosenFont() : f;
        // Two lines of a 14-pixel font need 30 pixels, so an image 24 high does not add to the
        // row.
        h = std::max(h, lines * (rowFont != nullptr ? rowFont->getHeight() : 0) + 2);
    }
    h += 2 * insetY;
    if (kind == kButton || kind == kSelect || (kind >= kLocationItem && kind <= kLastProperty)) {
        h += 1;
    } else if (kind == kTextEntry) {
        // The box keeps its minimum height however little text it holds.
        h = std::max<int32_t>(h, minTextHeight);
    } else if (!image.isEmpty() || wrapped.lineCount() > 0) {
        // For the remaining kinds the content decides: a row with an image or text becomes a list
        // item, and one with neither becomes empty, three pixels high and skipped by paint.
        kind = kListItem;
    } else {
        kind = kEmpty;
        h = 3;
    }
    height_ = static_cast<int16_t>(std::clamp(h, 0, 0x7FFF));
}

void CdeckItem::relayout(int32_t /*width*/, bool rewrap) {
    // The width comes from the screen and not from the argument, so the row follows the list's
    // current width.
    width_ = static_cast<int16_t>(screen_->listWidth(false));
    wrapped.setSharedText(label, false);
    layout(rewrap);
    for (std::unique_ptr<CdeckItem>& child : children_) {
        child->relayout(width_, rewrap);
    }
}

// Toggles.

void CdeckItem::setToggled(bool on) {
    if (kind != kToggle && kind != kCheckbox && kind != kRadio && kind != kOption) {
        return;
    }
    // When the state has no text, no layout is run; the row's height already allows for both
    // images.
    image = on ? onImage : offImage;
    const String& text = on ? onText : offText;
    if (!text.isNull()) {
        storeLabel(text.toSharedString());
        layout(true);
    }
    toggled = on ? 1 : 0;
}

// Painting.

void CdeckItem::paintFrame(Graphics& graphics, int32_t h, int32_t colour) const {
    // Rows can be partly scrolled out of view, so both lines are kept inside the clip. With h 40
    // and a clip from 10 that is 20 high, they fall at 10 and 29.
    const int32_t top = std::max(0, graphics.getClipY());
    const int32_t bottom = std::min(h, graphics.getClipY() + graphics.getClipHeight() - 1);
    graphics.setColor(colour);
    graphics.drawLine(0, top, width_ - 1, top);
    graphics.drawLine(0, bottom, width_ - 1, bottom);
}

void CdeckItem::paint(Graphics& graphics, int32_t h, bool focused) {
    if (kind == kEmpty) {
        return;
    }
    if (focused) {
        graphics.setColor(focusBackgroundColour);
        // Leaves the top two pixel rows and the last one unfilled: for h 20 it covers 2 to 18.
        graphics.fillRect(0, 2, width_, h - 3);
    } else if (backgroundColour != UiConfig::kNoColour) {
        graphics.setColor(backgroundColour);
        graphics.fillRect(0, 2, width_, h - 3);
    }
    Font* f = labelFont();
    graphics.setFont(f);
    const int32_t lineH = lineHeight();
    const int32_t lines = wrapped.lineCount();
    // Centres the block of lines in the row: two lines of 14 pixels in a row of 40 start at (40 -
    // 28 + 1) / 2 = 6.
    const int32_t firstY = (h - lines * lineH + 1) / 2;
    int32_t left = insetX;
    int32_t right = width_ - insetX;
    if (const Image* picture = image.get(); picture != nullptr) {
        const int32_t ih = picture->getHeight();
        int32_t y = insetY;
        if (ih < h - 2 * insetY) {
            // A smaller image is centred on the first text line rather than on the row, but not
            // above insetY. With firstY 6, lineH 14 and a height of 10, it starts at 6 + 5 / 2 =
            // 8.
            y = std::max<int32_t>(firstY + (lineH - ih + 1) / 2, insetY);
        }
        if ((flags & kImageAlone) != 0) {
            graphics.drawImage(picture, width_ / 2, h / 2, Graphics::kHCenter | Graphics::kVCenter);
        } else if ((flags & kImageRight) != 0) {
            const int32_t x = right - picture->getWidth();
            graphics.drawImage(picture, x, y, Graphics::kLeft | Graphics::kTop);
            // The image takes its width and gap off this edge, so the text placed below cannot
            // start underneath it.
            right = x - imageGap;
        } else {
            graphics.drawImage(picture, left, y, Graphics::kLeft | Graphics::kTop);
            left += picture->getWidth() + imageGap;
        }
    }
    graphics.setColor(focused ? focusTextColour : textColour);
    int32_t x = left;
    int32_t anchor = Graphics::kTop | Graphics::kLeft;
    if (alignment == -2) {
        x = right;
        anchor = Graphics::kTop | Graphics::kRight;
    } else if (alignment == -1) {
        // Centred in the space the image leaves over, not across the whole row.
        x = (left + right) / 2;
        anchor = Graphics::kTop | Graphics::kHCenter;
    }
    // Drawing walks through the wrapped lines, so it must go back to the first on every paint.
    if (wrapped.rewind()) {
        for (int32_t y = firstY; wrapped.drawNextLine(graphics, x, y, anchor) >= 0; y += lineH) {
        }
    }
    // Drawn last so that the background, image and text do not cover its lines.
    paintFrame(graphics, h, focused ? focusFrameColour : frameColour);
}

}  // namespace kelvor
