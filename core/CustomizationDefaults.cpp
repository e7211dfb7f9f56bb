/*
 * Holds the configuration as numbered items: the constructor sets the built-in values, and
 * loadCustomization() then lays a file of item numbers and values over them. An item's type
 * decides how its value is read and where it is kept. Colour items live in a table of their own,
 * which setValue() and value() reach through colourIndexOfItem(), so they can be addressed by item
 * or by table index. Items applied before a failure stay applied, so a false result does not bring
 * the defaults back.
 */
#include "core/CustomizationDefaults.h"

#include "core/CustomizationItemType.h"
#include "foundation/ByteStream.h"
#include "platform/FileServices.h"

#include <vector>

namespace kelvor {

namespace {

constexpr const char* kCustomizationPath = "res/customization.bin";

using ItemType = CustomizationItemType;

constexpr ItemType itemType(int32_t item) { return customizationItemType(item); }

// Texts of the configuration are never null: an empty stored string is an empty text.
String nonNull(const String& text) { return text.isNull() ? String(u"") : text; }

// The colour table's built-in values; entries 2, 22, 23 and 24 are plain values, not colours.
constexpr int32_t kDefaultColours[CustomizationDefaults::kColourCount] = {
    0x445054, 0xFFFFFF, 2,        0xFFFFFF, 0xD6E0E3, 0x2B3B41, 0x2B3B41, 0x2B3B41,
    0xB4BCBF, 0x445054, 0x445054, 0xD3DADC, 0xFFB924, 0xFFB924, 0x9E0B0E, 0x2B3B41,
    0xFFFFFF, 0xFFB924, 0x2B3B41, 0x445054, 0xFFFFFF, 0x445054, 0,        1,
    8,        0xFFFFFF, 0xD6E0E3, 0x445054, 0x2B3B41,
};

}  // namespace

CustomizationDefaults::CustomizationDefaults() {
    // Flags start on and texts start empty. The assignments after this loop override single items,
    // so they must stay behind it.
    for (int32_t item = kFirstItem; item <= kLastItem; ++item) {
        if (itemType(item) == ItemType::kFlag) {
            values_[item] = 1;
        }
        if (itemType(item) == ItemType::kString) {
            texts_[item] = String(u"");
        }
    }
    // The built-in configuration names no value for item 81; off is the safe choice.
    values_[81] = 0;

    texts_[20] = String("base");
    texts_[21] = String("GB--");
    texts_[22] = String("de");
    texts_[23] = String("de");
    values_[24] = 1;
    values_[25] = 0;
    values_[26] = 1;
    values_[27] = 0;
    texts_[28] = String("Kelvor Navigator");
    texts_[29] = String("http://127.0.0.1:8080/vestrel/handset");
    values_[30] = 1;
    values_[32] = 1;
    texts_[33] = String("NA");
    texts_[34] = String("NA");
    values_[77] = 0;
    // Item 79 is not part of the colour table: it starts with the same value as entry 0 but does
    // not follow when that entry is customized.
    values_[79] = 0x445054;
    // The flag is read from the values set above, so this has to come after them.
    if (flag(kItemLanguageChoice)) {
        for (const char* code : {"enuk", "fr", "it", "esmx"}) {
            languages_.append(String(code));
        }
    }

    // The object works on its own copy, so defaultColour() can still give the built-in value once
    // a customization has changed an entry.
    for (int32_t i = 0; i < kColourCount; ++i) {
        colours_[i] = kDefaultColours[i];
    }
}

// Maps items to table entries in four runs with gaps: 35 to 38 give 0 to 3, 40 to 57 give 4 to 21,
// 58 gives 23, and 59 to 62 give 25 to 28. Item 60, for instance, is entry 26. No item reaches
// entries 22 and 24, which therefore keep their built-in values. The result -1 means that the item
// is kept in values_.
int32_t CustomizationDefaults::colourIndexOfItem(int32_t item) {
    if (item >= 35 && item <= 38) {
        return item - 35;
    }
    if (item >= 40 && item <= 57) {
        return item - 36;
    }
    if (item == 58) {
        return 23;
    }
    if (item >= 59 && item <= 62) {
        return item - 34;
    }
    return -1;
}

// Does not check the item itself: applyCustomizationItem() refuses numbers outside the range
// before it gets here, and a new caller must do the same.
void CustomizationDefaults::setValue(int32_t item, int32_t value) {
    const int32_t colour = colourIndexOfItem(item);
    if (colour >= 0) {
        colours_[colour] = value;
    } else {
        values_[item] = value;
    }
}

int32_t CustomizationDefaults::value(int32_t item) const {
    if (item < kFirstItem || item > kLastItem) {
        return 0;
    }
    // Looks where setValue() stored the item, so value(40) and colour(4) agree.
    const int32_t colour = colourIndexOfItem(item);
    return colour >= 0 ? colours_[colour] : values_[item];
}

const String& CustomizationDefaults::text(int32_t item) const {
    if (item < kFirstItem || item > kLastItem) {
        // The result is a reference, so a member is returned rather than a temporary that would be
        // gone on return.
        return noText_;
    }
    return texts_[item];
}

const StringList& CustomizationDefaults::list(int32_t item) const {
    switch (item) {
        case kItemLanguageList:
            return languages_;
        case 74:
            return secondList_;
        case kItemProvisioning:
            return provisioning_;
        default:
            return noList_;
    }
}

int32_t CustomizationDefaults::colour(int32_t index) const {
    // Zero for an index outside the table cannot be told from a stored zero, which is black, so
    // callers should pass valid indexes.
    return index >= 0 && index < kColourCount ? colours_[index] : 0;
}

int32_t CustomizationDefaults::defaultColour(int32_t index) {
    return index >= 0 && index < kColourCount ? kDefaultColours[index] : 0;
}

bool CustomizationDefaults::loadCustomization(FileServices& files) {
    std::vector<uint8_t> bytes;
    const FileServices::ReadStatus status =
        files.readWholeFile(String(kCustomizationPath), kMaxCustomizationBytes, bytes);
    if (status == FileServices::ReadStatus::kMissing) {
        return true;  // no customization: the defaults stand
    }
    // A file too large holds no bytes here, a short read those that arrived: either fails below.
    ByteStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The data must end exactly after an item: bytes left over that cannot hold an item number
    // are a cut file, not a clean end.
    while (stream.available() > 0) {
        int32_t item = 0;
        if (stream.readInt(item) != ByteStream::kOk) {
            return false;
        }
        // Items carry no length of their own, so one that is unknown or cut cannot be skipped: the
        // start of the next item would be lost.
        if (!applyCustomizationItem(item, stream)) {
            return false;
        }
    }
    // Checked even when every item was read, because a short read can happen to end exactly
    // between two items. An empty file that was read properly counts as success.
    return status == FileServices::ReadStatus::kOk;
}

bool CustomizationDefaults::applyCustomizationItem(int32_t item, ByteStream& stream) {
    // Guards the arrays that are indexed by item below, since the number comes straight from the
    // file.
    if (item < kFirstItem || item > kLastItem) {
        return false;
    }
    switch (itemType(item)) {
        case ItemType::kFlag:
        case ItemType::kByte: {
            uint8_t byte = 0;
            if (stream.readByte(byte) != ByteStream::kOk) {
                return false;
            }
            // The byte is stored as read, for flags too, and is not reduced to 0 or 1.
            setValue(item, byte);
            return true;
        }
        case ItemType::kCount: {
            int32_t count = 0;
            if (stream.readCount(count) != ByteStream::kOk) {
                return false;
            }
            setValue(item, count);
            return true;
        }
        case ItemType::kInt: {
            int32_t v = 0;
            if (stream.readInt(v) != ByteStream::kOk) {
                return false;
            }
            setValue(item, v);
            return true;
        }
        case ItemType::kString: {
            String s;
            if (stream.readString(s) != ByteStream::kOk) {
                return false;
            }
            texts_[item] = nonNull(s);
            return true;
        }
        case ItemType::kList:
            // Any list item other than the language list and item 74 ends up in provisioning_.
            return readList(item == kItemLanguageList ? languages_
                            : item == 74              ? secondList_
                                                      : provisioning_,
                            stream);
        case ItemType::kRecord:
            return readRecord(stream);
        // The dropped types are still read, which moves the stream on to the next item; only the
        // value is thrown away.
        case ItemType::kDropInt: {
            int32_t dropped = 0;
            return stream.readInt(dropped) == ByteStream::kOk;
        }
        case ItemType::kDropFlag: {
            uint8_t dropped = 0;
            return stream.readByte(dropped) == ByteStream::kOk;
        }
        case ItemType::kDropString: {
            String dropped;
            return stream.readString(dropped) == ByteStream::kOk;
        }
    }
    return false;
}

bool CustomizationDefaults::readList(StringList& list, ByteStream& stream) {
    int32_t count = 0;
    if (stream.readCount(count) != ByteStream::kOk) {
        return false;
    }
    // Every string takes at least its two length bytes: a count the remaining bytes cannot
    // hold is refused before anything is sized from it.
    if (count < 0 || count > stream.available() / 2) {
        // With 7 bytes left at most 3 strings can follow, so a count of 4 stops here.
        return false;
    }
    list.init(count);
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
        String s;
        if (stream.readString(s) != ByteStream::kOk) {
            ok = false;  // the remaining strings are still tried
        }
        // Runs after a failed read too, so count texts are appended in any case; the false result
        // then ends the whole load.
        list.append(nonNull(s));
    }
    return ok;
}

bool CustomizationDefaults::readRecord(ByteStream& stream) {
    // The fields are collected in a local record, so a cut one leaves record_ as it was.
    ConnectionRecord record;
    if (stream.readString(record.textA) != ByteStream::kOk) {
        return false;
    }
    if (record.textA.isNull()) {
        // Without its first text the record is empty and nothing more of it is stored.
        record_ = ConnectionRecord{};
        return true;
    }
    uint8_t flag = 0;
    // The operands stand in the order of the file and are evaluated from left to right, stopping
    // at the first failure; reordering them would misread the data. The texts are kept as read,
    // without nonNull(), so those after the first may be null.
    if (stream.readString(record.textB) != ByteStream::kOk ||
        stream.readByte(flag) != ByteStream::kOk ||
        stream.readString(record.textC) != ByteStream::kOk ||
        stream.readCount(record.count) != ByteStream::kOk ||
        stream.readString(record.textD) != ByteStream::kOk ||
        stream.readString(record.textE) != ByteStream::kOk) {
        return false;
    }
    record.flag = flag != 0;
    record_ = record;
    return true;
}

}  // namespace kelvor
