/*
 * Collects categories into a tree and their icons into a table, then writes both as one byte
 * sequence. addSource splits the rows, checks the ids, swaps in translated names where given and
 * passes the categories to addCategory, which checks them, loads their icons through addIcon and
 * links them under their parents. Nodes refer to one another by index in nodes_, with byId_
 * leading from id to index. build writes from this state without changing it, so the limits must
 * hold by the time a category or icon is stored.
 */
#include "tools/respack/PoiPackBuilder.h"

#include "tools/respack/SourceRows.h"
#include "tools/respack/TranslatedNames.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace kelvor {

namespace {

constexpr uint8_t kPngMagic[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool startsAsPng(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= sizeof(kPngMagic) &&
           std::memcmp(bytes.data(), kPngMagic, sizeof(kPngMagic)) == 0;
}

}  // namespace

// Puts the root at index 0 under id 0, so a top-level category finds its parent like any other and
// a category with id 0 is refused as a duplicate. writeNode and build count on the root's index.
PoiPackBuilder::PoiPackBuilder() {
    nodes_.push_back(Node{});
    byId_.emplace(0, 0);
}

int32_t PoiPackBuilder::fail(int32_t code, const std::string& message) {
    error_ = message;
    return code;
}

// Keeps icons in the order of their first use. The checks come before the store, so a failure
// leaves icons_ as it was.
int32_t PoiPackBuilder::addIcon(const std::string& icon, const ImageLoader& load) {
    const bool known = std::any_of(icons_.begin(), icons_.end(),
                                   [&](const auto& entry) { return entry.first == icon; });
    if (known) {
        return kOk;
    }
    std::vector<uint8_t> bytes;
    if (!load || !load(icon + ".png", bytes)) {
        return fail(kErrImage, "icon " + icon + ".png does not load");
    }
    if (!startsAsPng(bytes)) {
        return fail(kErrImage, "icon " + icon + ".png is not a PNG file");
    }
    if (bytes.size() > static_cast<size_t>(kMaxIconBytes)) {
        return fail(kErrImage, "icon " + icon + ".png has more than " +
                                   std::to_string(kMaxIconBytes) + " bytes");
    }
    if (icons_.size() >= static_cast<size_t>(kMaxIcons)) {
        return fail(kErrLimit, "more than " + std::to_string(kMaxIcons) + " icons");
    }
    icons_.emplace_back(icon, std::move(bytes));
    return kOk;
}

// Makes the checks that can fail before touching nodes_, so a refused category leaves the tree
// unchanged. The icon comes last of these, so that a category refused for its text, id, parent or
// limits loads nothing.
int32_t PoiPackBuilder::addCategory(const Category& category, const ImageLoader& load) {
    for (const std::string* text : {&category.name, &category.icon}) {
        if (text->size() > static_cast<size_t>(kMaxTextBytes)) {
            return fail(kErrLimit,
                        "a text of more than " + std::to_string(kMaxTextBytes) + " bytes");
        }
        if (!SourceRows::isCleanUtf8(*text)) {
            return fail(kErrSyntax, "a text is not clean UTF-8");
        }
    }
    if (category.name.empty()) {
        return fail(kErrSyntax, "a category needs a name");
    }
    if (byId_.count(category.id) != 0) {
        return fail(kErrTree, "id " + std::to_string(category.id) + " is used twice");
    }
    const auto parent = byId_.find(category.parent);
    if (parent == byId_.end()) {
        return fail(kErrTree, "parent " + std::to_string(category.parent) + " is not listed before");
    }
    const Node& parentNode = nodes_[parent->second];
    if (parentNode.children.size() >= static_cast<size_t>(kMaxChildren)) {
        return fail(kErrLimit, "more than " + std::to_string(kMaxChildren) + " children");
    }
    // The root has depth 0 and top-level categories 1, so with kMaxDepth at 32 a parent at 31
    // still takes a child and one at 32 does not. This also bounds the recursion in writeNode.
    if (parentNode.depth >= kMaxDepth) {
        return fail(kErrLimit, "deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    if (!category.icon.empty()) {
        const int32_t status = addIcon(category.icon, load);
        if (status != kOk) {
            return status;
        }
    }
    const size_t index = nodes_.size();
    nodes_.push_back(Node{category, parentNode.depth + 1, {}});
    // The push_back may have moved the nodes and left parentNode dangling, so the parent is
    // reached by index again.
    nodes_[parent->second].children.push_back(index);
    byId_.emplace(category.id, index);
    return kOk;
}

int32_t PoiPackBuilder::addSource(std::string_view source, const ImageLoader& load,
                                  TranslatedNames* names) {
    std::vector<SourceRows::Row> rows;
    if (!SourceRows::split(source, rows, error_)) {
        return kErrSyntax;
    }
    for (const SourceRows::Row& row : rows) {
        const std::string at = "line " + std::to_string(row.line) + ": ";
        if (row.fields.size() != 3 && row.fields.size() != 4) {
            return fail(kErrSyntax, at + "a category has the fields id, parent id, name and "
                                         "icon name");
        }
        int64_t id = 0;
        int64_t parent = 0;
        if (!SourceRows::parseNumber(row.fields[0], 1, INT32_MAX, id) ||
            !SourceRows::parseNumber(row.fields[1], 0, INT32_MAX, parent)) {
            return fail(kErrSyntax, at + "an id is a whole number above 0 (a parent id may be 0)");
        }
        Category category;
        category.id = static_cast<int32_t>(id);
        category.parent = static_cast<int32_t>(parent);
        category.name = row.fields[2];
        category.icon = row.fields.size() == 4 ? row.fields[3] : std::string();
        // The lookup takes the id as it is spelled in the row, not the parsed number.
        if (names != nullptr && !names->find(row.fields[0], category.name)) {
            return fail(kErrUntranslated, at + "no name for category " + row.fields[0]);
        }
        const int32_t status = addCategory(category, load);
        if (status != kOk) {
            return fail(status, at + error_);
        }
    }
    // Asked after the last row, since until then a name may still belong to a category to come.
    if (names != nullptr && !names->unusedKey().empty()) {
        return fail(kErrUntranslated,
                    "a name for \"" + names->unusedKey() + "\", which is no category's id");
    }
    return kOk;
}

// Writes the record of a node and then its subtrees in turn. The child count that ends a record
// tells a reader how many subtrees follow: with 5 and 6 under the root and 7 under 5, the order is
// 0, 5, 7, 6.
void PoiPackBuilder::writeNode(std::vector<uint8_t>& out, size_t index) const {
    const Node& node = nodes_[index];
    ByteStream record(64);
    // Every count and text was checked when added, so these writes only need memory.
    (void)record.writeInt(node.category.id);
    (void)record.writeString(index == 0 ? String() : String(node.category.name.c_str()));
    (void)record.writeString(node.category.icon.empty() ? String()
                                                        : String(node.category.icon.c_str()));
    (void)record.writeShort(static_cast<int32_t>(node.children.size()));
    out.insert(out.end(), record.readPointer(), record.readPointer() + record.available());
    for (const size_t child : node.children) {
        writeNode(out, child);
    }
}

std::vector<uint8_t> PoiPackBuilder::build() const {
    // Two bytes, the high one first: 1 gives 00 01.
    std::vector<uint8_t> out = {static_cast<uint8_t>(kHeaderValue >> 8),
                                static_cast<uint8_t>(kHeaderValue)};
    writeNode(out, 0);
    ByteStream table(1024);
    (void)table.writeShort(static_cast<int32_t>(icons_.size()));
    for (const auto& [name, bytes] : icons_) {
        (void)table.writeString(String(name.c_str()));
        (void)table.writeShort(static_cast<int32_t>(bytes.size()));
        (void)table.write(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    out.insert(out.end(), table.readPointer(), table.readPointer() + table.available());
    return out;
}

}  // namespace kelvor
