#pragma once
// The read-only build configuration of the client: features, skin, region and languages,
// title, server URLs, language list and colour table, with built-in defaults over which the
// optional file "res/customization.bin" is applied item by item. Each value is named by the
// number of the item that sets it.

#include <cstdint>

#include "foundation/String.h"
#include "foundation/StringList.h"

namespace kelvor {

class ByteStream;
class FileServices;

class CustomizationDefaults {
public:
    static constexpr int32_t kFirstItem = 1;
    static constexpr int32_t kLastItem = 94;
    static constexpr int32_t kColourCount = 29;
    // The largest customization file that is read; the real one is a few hundred bytes.
    static constexpr int32_t kMaxCustomizationBytes = 1024 * 1024;

    // Items that other parts of the client read by meaning.
    static constexpr int32_t kItemLocationMessaging = 1;
    static constexpr int32_t kItemTrafficFeatures = 2;
    static constexpr int32_t kItemRouteFlagTag = 3;
    static constexpr int32_t kItemCopiedFlag = 7;
    static constexpr int32_t kItemScreen217 = 11;
    static constexpr int32_t kItemLanguageChoice = 12;
    static constexpr int32_t kItemServerByCountry = 17;
    static constexpr int32_t kItemScreens218 = 19;
    static constexpr int32_t kItemProject = 20;
    static constexpr int32_t kItemUiLanguage = 22;
    static constexpr int32_t kItemVoiceLanguage = 23;
    static constexpr int32_t kItemUnits = 25;
    static constexpr int32_t kItemUnitsToggle = 26;
    static constexpr int32_t kItemRouteOptions = 27;
    static constexpr int32_t kItemTitle = 28;
    static constexpr int32_t kItemServerUrl = 29;
    static constexpr int32_t kItemLanguageList = 31;
    static constexpr int32_t kItemLanguageMode = 32;
    static constexpr int32_t kItemThirdServerUrl = 33;
    static constexpr int32_t kItemUkServerUrl = 34;
    static constexpr int32_t kItemConnectionChoice = 73;
    static constexpr int32_t kItemConnectionRecord = 75;
    static constexpr int32_t kItemUiLanguageByNetwork = 78;
    static constexpr int32_t kItemFeatureTag20 = 82;
    static constexpr int32_t kItemProvisioning = 90;
    static constexpr int32_t kItemSessionUrl = 91;

    // The connection record of item 75. A text stored empty is null; without text A the
    // whole record is empty.
    struct ConnectionRecord {
        String textA;
        String textB;
        bool flag = false;
        String textC;
        int32_t count = 0;
        String textD;
        String textE;
    };

    // Every built-in default.
    CustomizationDefaults();

    CustomizationDefaults(const CustomizationDefaults&) = delete;
    CustomizationDefaults& operator=(const CustomizationDefaults&) = delete;

    // Reads "res/customization.bin" and applies its items in file order. True when the file is
    // absent or empty, or every item applied and the data ended exactly after the last one.
    // False also when the file is larger than kMaxCustomizationBytes or does not read whole
    // (the items in the bytes that did arrive are applied). Items applied before a failure
    // stay applied.
    [[nodiscard]] bool loadCustomization(FileServices& files);
    // Reads one item's value from stream into the configuration. False for an item outside
    // 1..94 or a failed read; a failed item changes nothing, except that a list item whose
    // strings were read in part keeps the strings that were read.
    [[nodiscard]] bool applyCustomizationItem(int32_t item, ByteStream& stream);

    // The value of a flag, byte, count or int item (a colour item answers its colour); 0 for
    // an item without a scalar value.
    int32_t value(int32_t item) const;
    bool flag(int32_t item) const { return value(item) != 0; }
    // The text of a string item; a null string for any other item. Stored texts are never null.
    const String& text(int32_t item) const;
    // The language list (31), the second list (74) or the provisioning texts (90); an empty
    // list for any other item.
    const StringList& list(int32_t item) const;
    const ConnectionRecord& connectionRecord() const { return record_; }
    // Colour-table value index (0xRRGGBB for the colours); 0 outside the table.
    int32_t colour(int32_t index) const;
    // The built-in value of colour-table entry index, whatever the file set; 0 outside.
    static int32_t defaultColour(int32_t index);

private:
    static int32_t colourIndexOfItem(int32_t item);
    void setValue(int32_t item, int32_t value);
    [[nodiscard]] bool readList(StringList& list, ByteStream& stream);
    [[nodiscard]] bool readRecord(ByteStream& stream);

    int32_t values_[kLastItem + 1] = {};
    String texts_[kLastItem + 1];
    int32_t colours_[kColourCount] = {};
    StringList languages_;
    StringList secondList_;
    StringList provisioning_;
    StringList noList_;
    String noText_;
    ConnectionRecord record_;
};

}  // namespace kelvor
