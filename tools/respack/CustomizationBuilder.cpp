/*
 * Turns lines of item number and value into the byte form of the client's configuration items.
 * addSource takes the number off each row and passes the remaining fields to addItem, which checks
 * the number, asks kindOf for the stored form and lets writeValue encode it. Each item is encoded
 * into a stream of its own and joined to bytes_ only when complete, so a refused item leaves the
 * result as it was. The helpers that answer false have already set error_, and addSource adds the
 * line number.
 */
#include "tools/respack/CustomizationBuilder.h"

#include "tools/respack/SourceRows.h"

#include "core/CustomizationItemType.h"

#include "foundation/String.h"

#include <cstdint>
#include <limits>

namespace kelvor {

CustomizationBuilder::Kind CustomizationBuilder::kindOf(int32_t item) {
    // Items the program reads and drops are still written in their stored form.
    switch (customizationItemType(item)) {
        case CustomizationItemType::kFlag:
        case CustomizationItemType::kDropFlag:
            return Kind::Flag;
        case CustomizationItemType::kByte:
            return Kind::Byte;
        case CustomizationItemType::kCount:
            return Kind::Count;
        case CustomizationItemType::kInt:
        case CustomizationItemType::kDropInt:
            return Kind::Int;
        case CustomizationItemType::kString:
        case CustomizationItemType::kDropString:
            return Kind::Text;
        case CustomizationItemType::kList:
            return Kind::List;
        case CustomizationItemType::kRecord:
            return Kind::Record;
    }
    // Reached when the item's type is none of the cases above. Flag is then a mere default and no
    // sign that the number is valid, which is why addItem tests the range before asking.
    return Kind::Flag;
}

int32_t CustomizationBuilder::fail(int32_t code, const std::string& message) {
    error_ = message;
    return code;
}

bool CustomizationBuilder::writeValue(Kind kind, const std::vector<std::string>& fields,
                                      ByteStream& out) {
    int64_t number = 0;
    // Shared by the number kinds: exactly one field, and a value between low and high, left in
    // number. An item with no value or with two fails here too.
    auto one = [&](int64_t low, int64_t high) {
        return fields.size() == 1 && SourceRows::parseNumber(fields[0], low, high, number);
    };
    switch (kind) {
        case Kind::Flag:
            if (!one(0, 1)) {
                return refuse("a flag is 0 or 1");
            }
            return written(out.writeByte(static_cast<int32_t>(number)));
        case Kind::Byte:
            if (!one(0, 255)) {
                return refuse("a byte is 0 to 255");
            }
            return written(out.writeByte(static_cast<int32_t>(number)));
        case Kind::Count:
            if (!one(0, std::numeric_limits<int32_t>::max())) {
                return refuse("a count is 0 to 2147483647");
            }
            return written(out.writeInt(static_cast<int32_t>(number)));
        case Kind::Int:
            // The range spans both signed and unsigned 32-bit numbers, so -1 and 4294967295 are
            // both accepted. Going through uint32_t gives both the same bits, 0xFFFFFFFF.
            if (!one(std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max())) {
                return refuse("an int is a 32-bit number");
            }
            return written(out.writeInt(static_cast<int32_t>(static_cast<uint32_t>(number))));
        case Kind::Text:
            if (fields.size() != 1) {
                return refuse("a string item has one text");
            }
            return writeText(fields[0], out);
        case Kind::List:
            // The count comes first so that the reader knows how many strings follow. With no
            // fields it is 0 and nothing else is written.
            if (!written(out.writeInt(static_cast<int32_t>(fields.size())))) {
                return false;
            }
            for (const std::string& text : fields) {
                if (!writeText(text, out)) {
                    return false;
                }
            }
            return true;
        case Kind::Record:
            break;
    }
    // The connection record: a lone empty text A stands for "no record".
    if (fields.size() == 1 && fields[0].empty()) {
        return writeText(fields[0], out);
    }
    int64_t flag = 0;
    int64_t count = 0;
    // In the full form text A must not be empty, because the reader would take that for "no
    // record" and read the following values as the next item.
    if (fields.size() != 7 || fields[0].empty() ||
        !SourceRows::parseNumber(fields[2], 0, 1, flag) ||
        !SourceRows::parseNumber(fields[4], 0, std::numeric_limits<int32_t>::max(), count)) {
        return refuse(
            "the connection record is text A (not empty), text B, flag, text C, "
            "count, text D and text E, or one empty text");
    }
    // The order of the writes is the order of the stored record. The chain stops at the first
    // failure, whose reason is then in error_.
    return writeText(fields[0], out) && writeText(fields[1], out) &&
           written(out.writeByte(static_cast<int32_t>(flag))) && writeText(fields[3], out) &&
           written(out.writeInt(static_cast<int32_t>(count))) && writeText(fields[5], out) &&
           writeText(fields[6], out);
}

bool CustomizationBuilder::refuse(const std::string& message) {
    error_ = message;
    return false;
}

// refuse runs only for a failed status; it sets the message and gives the false that is returned.
bool CustomizationBuilder::written(int32_t status) {
    return status == ByteStream::kOk || refuse("out of memory");
}

bool CustomizationBuilder::writeText(const std::string& text, ByteStream& out) {
    // The length is stored in 16 bits and counts bytes, not characters: a letter that takes two
    // bytes in UTF-8 counts twice.
    if (text.size() > static_cast<size_t>(kMaxTextBytes)) {
        return refuse("a text has at most 65535 bytes");
    }
    return written(out.writeString(String(text.c_str())));
}

int32_t CustomizationBuilder::addItem(int32_t item, const std::vector<std::string>& fields) {
    if (item < kFirstItem || item > kLastItem) {
        return fail(kErrItem, "item " + std::to_string(item) + " is outside 1..94");
    }
    if (items_.count(item) != 0) {
        return fail(kErrItem, "item " + std::to_string(item) + " given twice");
    }
    // The item number and value go to a scratch stream first. If the value is refused halfway, as
    // in a list with one text too long, no part of the item reaches bytes_.
    ByteStream out(64);
    if (!written(out.writeInt(item)) || !writeValue(kindOf(item), fields, out)) {
        return kErrValue;
    }
    bytes_.insert(bytes_.end(), out.readPointer(), out.readPointer() + out.available());
    // Entered only after success, so an item whose value was refused may be given again.
    items_.insert(item);
    return kOk;
}

int32_t CustomizationBuilder::addSource(std::string_view source) {
    std::vector<SourceRows::Row> rows;
    if (!SourceRows::split(source, rows, error_)) {
        return kErrSyntax;
    }
    for (SourceRows::Row& row : rows) {
        const std::string at = "line " + std::to_string(row.line) + ": ";
        int64_t item = 0;
        // The wider range up to 999 leaves the real limits to addItem: 95 is reported as an item
        // outside 1..94, while 1000 or a word is a syntax error.
        if (!SourceRows::parseNumber(row.fields[0], 0, 999, item)) {
            return fail(kErrSyntax, at + "the line does not begin with an item number");
        }
        // What is left are the value fields as addItem expects them; a line with the number alone
        // leaves none, which is an empty list for a list item and an error for the other kinds.
        row.fields.erase(row.fields.begin());
        const int32_t status = addItem(static_cast<int32_t>(item), row.fields);
        if (status != kOk) {
            return fail(status, at + error_);
        }
    }
    return kOk;
}

std::vector<uint8_t> CustomizationBuilder::build() const { return bytes_; }

}  // namespace kelvor
