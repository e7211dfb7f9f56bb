// The row object of every list: a label wrapped into lines, an optional image, colours,
// spacing, a kind and a flag word. Screen-language items read themselves from an "item"
// element (common attributes and the "text", "img", "action" and "location" children);
// application screens build them in code. The list screen links, numbers and positions them
// through the list fields below; option and template items hang below a parent item.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "foundation/StringMap.h"
#include "foundation/XmlHandler.h"
#include "ui/text/WrappedText.h"

namespace kelvor {

class CdeckAction;
class Font;
class Graphics;
class Image;
class ListScreen;
class Location;
class NavigatorCore;
class UiConfig;
class XmlParser;

class CdeckItem : public XmlHandler {
public:
    // Kinds.
    static constexpr int8_t kEmpty = 0;
    static constexpr int8_t kListItem = 1;
    static constexpr int8_t kButton = 2;
    static constexpr int8_t kTextEntry = 3;
    static constexpr int8_t kSeparator = 4;
    static constexpr int8_t kSelect = 17;
    static constexpr int8_t kLocationItem = 19;
    static constexpr int8_t kToggle = 20;
    static constexpr int8_t kText = 21;
    static constexpr int8_t kCheckbox = 22;
    static constexpr int8_t kRadio = 23;
    static constexpr int8_t kOption = 24;

    // Flag word.
    static constexpr int32_t kHidden = 0x1;
    static constexpr int32_t kImageRight = 0x2;
    static constexpr int32_t kTextCentred = 0x4;
    static constexpr int32_t kFillItem = 0x8;
    static constexpr int32_t kFixedHeight = 0x10;
    static constexpr int32_t kNoStretch = 0x20;
    static constexpr int32_t kDisabled = 0x40;
    static constexpr int32_t kNoFrame = 0x80;
    static constexpr int32_t kSecondFont = 0x100;
    static constexpr int32_t kFlag200 = 0x200;
    static constexpr int32_t kImageAlone = 0x400;
    // Locked: the item shows its value and takes the focus, but select and tap do not
    // activate it.
    static constexpr int32_t kLocked = 0x800;

    // Pixels a row of kind kButton and up keeps free beside its label.
    static constexpr int32_t kButtonTextAllowance = 3;
    static constexpr int32_t kFrameColour = 0x8F9697;
    static constexpr int32_t kTextBoxTextColour = 0x2B3B41;
    // The second item font is the core's font 1.
    static constexpr int32_t kSecondFontIndex = 1;
    // A maximum below 1 wraps into at most this many lines.
    static constexpr int32_t kDefaultLineLimit = 6;
    static constexpr int32_t kLastProperty = 25;

    // All fields at their reset values.
    CdeckItem(ListScreen& screen, int32_t number);
    // For code: the image (taken over: the caller's reference is emptied), maxLines when above
    // 0, and the label when it is not null (else the item is only laid out).
    CdeckItem(ListScreen& screen, int32_t number, SharedRef<Image>& image,
              const SharedString& label, int32_t maxLines);
    ~CdeckItem() override;

    CdeckItem(const CdeckItem&) = delete;
    CdeckItem& operator=(const CdeckItem&) = delete;

    // XmlHandler: the element's tags and text go to startElement, endElement and characters.
    // A new document is not the item's to answer (false); attach is begin without attributes.
    bool begin(int32_t mode, int32_t quote) override;
    bool startTag(const String& name, const StringMap& attributes) final;
    bool endTag(const String& name) final;
    bool endDocument() override;
    bool text(const String& elementName, const String& text) final;
    bool attach(XmlParser& parser, const String& name) override;

    // The element's begin: the default value cleared, toggled, the parser remembered, the item
    // pushed on the parser, then the common attributes (whose result it answers).
    virtual bool begin(XmlParser& parser, const String& tag, const StringMap& attributes);
    virtual bool startElement(const String& tag, const StringMap& attributes);
    virtual bool endElement(const String& tag);
    virtual bool characters(const String& tag, const String& text);
    // False when a number attribute does not parse (its field is kept).
    virtual bool parseCommonAttributes(const String& tag, const StringMap& attributes);

    // Copies this item's fields (not its links, children or parser) into target; the action
    // becomes a new record with the same values.
    virtual void copyFrom(CdeckItem& target) const;
    // A new item of the same screen and number that copies this one.
    [[nodiscard]] virtual std::unique_ptr<CdeckItem> clone() const;

    // Label setters: each stores the label, records the first letter and lays the item out
    // with rewrapping. Alignments are mirrored (0 and -2 exchange) unless the text runs left
    // to right; text ids read the core's texts (a negative id gives an empty label).
    virtual void initLabel(const SharedString& text);
    virtual void setImageAndLabel(SharedRef<Image>& image, const SharedString& text,
                                  int32_t maxLines);
    virtual void setImageAndTextId(SharedRef<Image>& image, int32_t textId, int32_t maxLines);
    virtual void setLabel(const String& text);
    virtual void setLabelWithLayout(const String& text, int32_t maxLines, int32_t alignment);
    virtual void setLabelLayout(const SharedString& text, int32_t maxLines, int32_t alignment);
    virtual void setLabelFromTextId(int32_t textId, int32_t maxLines, int32_t alignment);
    // The wrapped label's text as laid out (not cut to its first line).
    virtual SharedString getWrappedLabel() const;
    // Stores the image, nothing more.
    virtual void takeImage(const SharedRef<Image>& image);
    // Stores the image; the image stands on the leading side (mirrored in right-to-left
    // text) unless leading is clear; with relayout the item is laid out without rewrapping.
    virtual void setImage(const SharedRef<Image>& image, bool leading, bool relayout);
    virtual const SharedRef<Image>& getImage() const { return image; }
    virtual bool hasProperty(int32_t index) const;
    virtual void setProperty(int32_t index, bool value);
    virtual int32_t getIntProperty(int32_t index) const;
    virtual int32_t width() const { return width_; }
    // The item's height, plus the space before it when asked.
    virtual int32_t height(bool withSpaceBefore) const;
    virtual void paint(Graphics& graphics, int32_t h, bool focused);
    // Width from the list, the label set again and laid out; the same for every child.
    virtual void relayout(int32_t width, bool rewrap);
    virtual void setLabelText(const SharedString& text);
    virtual SharedString getLabel() const { return label; }

    // Lays the item out: height from image, label lines and margins, and the kind settled.
    void layout(bool rewrap);
    // Only kinds 20, 22, 23 and 24: image, label and state of the on or off side.
    void setToggled(bool on);
    void toggle() { setToggled(toggled == 0); }
    // Destroys the children depth first; the number destroyed.
    int32_t deleteChildren();
    // Takes child over as the last child and makes this its parent.
    CdeckItem* appendChild(std::unique_ptr<CdeckItem> child);
    CdeckItem* firstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    CdeckItem* lastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
    CdeckItem* childAt(int32_t i) const { return children_[static_cast<size_t>(i)].get(); }
    // The list counts a row as two units when the space after it is above 2, else one.
    int32_t sizeClass() const { return spaceAfter > 2 ? 2 : 1; }
    // What the label's layout gives up of the row's width besides the paddings, the image and
    // its gap: the image reserve beside an image, and a few pixels on rows of kind kButton and
    // up (their focused content moves right). A box sized for its text must add it.
    int32_t textAllowance() const;
    // The font the label is drawn in: the second item font with kSecondFont, else font, or a
    // smaller font of its style that the last layout chose because the label did not stand
    // whole in its lines in that one.
    Font* labelFont() const;
    int32_t lineCount() const { return wrapped.lineCount(); }
    bool isFocusable() const { return (flags & kHidden) == 0; }
    bool isDisabled() const { return (flags & kDisabled) != 0; }
    bool isLocked() const { return (flags & kLocked) != 0; }
    ListScreen& screen() const { return *screen_; }
    NavigatorCore& core() const;
    const UiConfig& config() const;
    XmlParser* parser() const { return parser_; }
    CdeckAction* action() const { return action_.get(); }
    const SharedRef<Location>& location() const { return location_; }
    void setLocation(SharedRef<Location> place);
    void setWidth(int32_t w) { width_ = static_cast<int16_t>(w); }
    void setHeight(int32_t h) { height_ = static_cast<int16_t>(h); }
    int32_t rawHeight() const { return height_; }

    // Adds pixels to a signed byte of spacing, held at the byte's range.
    static int8_t addSpacing(int8_t current, int32_t pixels);
    // The pixels of a spacing in hundredths of an inch, rounded half away from zero.
    static int32_t spacingPixels(int32_t hundredths, int32_t dpi);
    // 0 and -2 exchange unless the text runs left to right.
    int32_t mirrored(int32_t alignment) const;

    // Fields, in the order the item keeps them.
    // The number in the list (the list sets it when it links the item).
    int16_t number = 0;
    // The id the list finds the item by (findItemById, setItemEnabled): the constructor's
    // number, which the list's numbering does not change.
    int16_t itemId = 0;
    int8_t spaceBefore = 0;
    int8_t spaceAfter = 0;
    uint8_t insetX = 2;
    uint8_t insetY = 2;
    uint8_t imageGap = 2;
    uint8_t imageReserve = 0;
    char16_t firstLetter = 0;
    int32_t frameColour = kFrameColour;
    int32_t focusFrameColour = kFrameColour;
    int32_t focusBackgroundColour = 0;
    int32_t focusTextColour = 0;
    int32_t textBoxTextColour = kTextBoxTextColour;
    int8_t alignment = 0;
    int32_t textColour = 0;
    int32_t backgroundColour = 0;
    Font* font = nullptr;
    int32_t flags = 0;
    // The box's x within the row (list items narrow and align the box).
    int16_t boxX = 0;
    int16_t minTextHeight = 0;
    int8_t kind = kEmpty;
    int8_t minLines = 0;
    int8_t maxLines = 0;
    SharedRef<Image> image;
    WrappedText wrapped;
    SharedString label;
    // What the list keeps of the item: linked, its place (top and bottom in list rows) and
    // its height after stretching.
    bool linked = false;
    int32_t top = 0;
    int32_t bottom = 0;
    int16_t stretchedHeight = 0;
    String id;
    bool isTemplate = false;
    String imageTemplateKey;
    String textTemplateKey;
    uint8_t visible = 1;
    uint8_t save = 0;
    CdeckItem* next = nullptr;
    CdeckItem* previous = nullptr;
    CdeckItem* parent = nullptr;
    CdeckItem* chosen = nullptr;
    String defaultValue;
    String onText;
    String offText;
    SharedRef<Image> onImage;
    SharedRef<Image> offImage;
    uint8_t toggled = 1;
    uint8_t initialToggled = 1;

protected:
    // Takes the "font" attribute (a decimal font number; one outside the configured fonts
    // leaves fontOut as it is) and the "color" attribute (hexadecimal) where they are given.
    // False when either is not a number.
    bool readFontAndColour(const StringMap& attributes, Font*& fontOut, int32_t& colourOut) const;
    // Horizontal lines across the item at the top and bottom of the part the clip shows.
    void paintFrame(Graphics& graphics, int32_t h, int32_t colour) const;

    int16_t width_ = 0;
    int16_t height_ = 3;

private:
    void reset(int32_t number);
    // The label stored and its first letter recorded; the wrapped text takes it.
    void storeLabel(const SharedString& text);
    int32_t lineHeight() const;
    // The second item font with kSecondFont, else font: what the label is laid out in first.
    Font* chosenFont() const;
    // The font the label is wrapped in: own, or a smaller one of its style where own would cut
    // it in limit lines. A one-line label whole in no font of its style on one line but whole
    // on two sets limit to 2.
    Font* fitLabel(Font* own, int32_t& limit, int32_t available);

    ListScreen* screen_;
    // The smaller font the last layout fitted the label in, and the font it stepped down
    // from: it is used only while that one is still the chosen font.
    Font* fittedFont_ = nullptr;
    Font* fittedFrom_ = nullptr;
    XmlParser* parser_ = nullptr;
    std::unique_ptr<CdeckAction> action_;
    SharedRef<Location> location_;
    std::vector<std::unique_ptr<CdeckItem>> children_;
};

}  // namespace kelvor
