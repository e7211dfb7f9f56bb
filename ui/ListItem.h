// The row widget of list screens: a CdeckItem whose box can be narrowed to a share of the row
// and aligned, with a one-line caption above the box, and the row kinds of the screen language
// that have more to them: select options, radio items, toggles, check boxes and the location
// field with its GPS texts and images.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/SharedRef.h"
#include "foundation/SharedString.h"
#include "foundation/String.h"
#include "ui/CdeckItem.h"

namespace kelvor {

class Font;
class Graphics;
class Image;
class ListScreen;

class ListItem : public CdeckItem {
public:
    static constexpr int32_t kCaptionColour = 0x2B3B41;
    static constexpr int32_t kCaptionFontIndex = 5;
    static constexpr int32_t kMaxCaptionLines = 3;
    // Location sources: address search, current location, recent locations, address book,
    // inbox, contacts, and city search only.
    static constexpr int32_t kAddressSearch = 1;
    static constexpr int32_t kCurrentLocation = 4;
    static constexpr int32_t kRecent = 8;
    static constexpr int32_t kAddressBook = 16;
    static constexpr int32_t kInbox = 32;
    static constexpr int32_t kContacts = 64;
    static constexpr int32_t kCitySearchOnly = 128;
    static constexpr int32_t kDefaultSources = 125;
    // Texts and images of the location field, and the title of its destination screen.
    static constexpr int32_t kGpsFixText = 526;
    static constexpr int32_t kNoFixText = 263;
    static constexpr int32_t kLowAccuracyText = 325;
    static constexpr int32_t kDestinationTitle = 246;
    static constexpr int32_t kGpsFixImage = 31;
    static constexpr int32_t kNoFixImage = 51;
    static constexpr int32_t kLowAccuracyImage = 51;
    // Toggle images: check box (on, off), the "v" box, and radio options.
    static constexpr int32_t kCheckOnImage = 9;
    static constexpr int32_t kCheckOffImage = 8;
    static constexpr int32_t kTickOnImage = 7;
    static constexpr int32_t kTickOffImage = 6;
    static constexpr int32_t kRadioOnImage = 64;
    static constexpr int32_t kRadioOffImage = 63;
    // The narrowest box an inset leaves.
    static constexpr int32_t kMinBoxWidth = 20;

    // A plain row (kind 2, text block centred vertically) with no lines.
    ListItem(ListScreen& screen, int32_t id);
    // A row with an image (taken over: the caller's reference is emptied) and the text of
    // textId (empty when negative), laid out in at most maxLines.
    ListItem(ListScreen& screen, int32_t id, SharedRef<Image>& image, int32_t textId,
             int32_t maxLines);
    ~ListItem() override;

    // The caption in display order; alignment 0 and -2 exchange when the text runs right to
    // left. A caption reserves its font's height + 2 above the box, a line more for each line
    // it needs where it fits on one line in none of its style's fonts (at most
    // kMaxCaptionLines).
    void setCaption(const String& text, int32_t alignment);
    void setCaption(const String& text, int32_t alignment, bool keepColour);
    // The layout reset, then the paddings grown by padX, padTop and gap, the line bounds set
    // to lines and the text cleared.
    void resetLayout(int32_t lines, int32_t padX, int32_t padTop, int32_t gap);
    void setBoxInset(int32_t inset, int32_t alignment);
    // Makes this the chosen option of its parent's radio group.
    void selectInGroup();
    // A check box (kind 22) with the two texts; images 9 and 8 for style 1, else 7 and 6.
    void setupToggle(int32_t style, const String& onLabel, bool checked, const String& offLabel);
    // Makes option a radio option (kind 24) of this item and takes it over.
    ListItem* addRadioOption(std::unique_ptr<ListItem> option, const String& onLabel, bool chosen,
                             const String& offLabel);
    // The width the content needs.
    int32_t measureWidth() const;

    bool parseCommonAttributes(const String& tag, const StringMap& attributes) override;
    bool startElement(const String& tag, const StringMap& attributes) override;
    bool endElement(const String& tag) override;
    bool characters(const String& tag, const String& text) override;
    void copyFrom(CdeckItem& target) const override;
    [[nodiscard]] std::unique_ptr<CdeckItem> clone() const override;
    void paint(Graphics& graphics, int32_t h, bool focused) override;
    void relayout(int32_t width, bool rewrap) override;
    virtual void paintCaption(Graphics& graphics);

    const SharedString& caption() const { return caption_; }
    int32_t boxInset() const { return boxInset_; }
    // The id attribute of toggle option 0 or 1.
    const String& toggleOptionId(int32_t option) const { return optionIds_[option & 1]; }
    int32_t toggleOptionCount() const { return optionCounter_ + 1; }

    // Fields, in the order the item keeps them.
    int8_t boxAlignment = 0;
    int8_t captionAlignment = 0;
    int32_t captionColour = kCaptionColour;
    Font* captionFont = nullptr;
    bool keepCaptionColour = false;
    int32_t boxPercent = 100;
    int32_t locationSources = kDefaultSources;
    String gpsFixText;
    String noFixText;
    String lowAccuracyText;
    SharedRef<Image> gpsFixImage;
    SharedRef<Image> noFixImage;
    SharedRef<Image> lowAccuracyImage;
    String destinationTitle;

private:
    // Box width from the list, paddings 2, no inset, no space before, line bounds.
    void resetBox(int32_t lines);
    void applyDefaultStyle();
    Font* activeCaptionFont() const;
    // The caption's width: from its x to the box's end.
    int32_t captionRoom() const;
    // The caption's line count at the item's width, and the space it takes above the box.
    void layoutCaption();
    SharedRef<Image> imageById(int32_t id) const;
    // setBoxInset with the box percentage when it narrows the box, else the stored inset.
    void applyBoxShare();

    int16_t boxInset_ = 0;
    SharedString caption_;
    int32_t captionLines_ = 1;
    int32_t optionCounter_ = -1;
    String optionIds_[2];
    int8_t sizeByte_ = 3;
};

}  // namespace kelvor
