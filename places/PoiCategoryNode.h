// One point-of-interest category of the tree in "res/poi.bin": the server's category id, its
// name, the name of its icon in the tree's icon table, and its sub-categories in file order.
// A category without an icon name shows its parent's icon.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"

namespace kelvor {

class ByteStream;
class DrawingServices;
class PoiIconTable;

class PoiCategoryNode {
public:
    // No real tree comes near this depth; a file nested deeper is damaged, and reading it
    // stops there rather than running the stack out.
    static constexpr int32_t kMaxDepth = 32;
    // The least a node record takes: id, the two names' lengths and the child count.
    static constexpr int32_t kMinRecordBytes = 10;

    // Id 0, no texts, no children; icons shares the tree's table and drawing decodes them
    // (both must outlive the node).
    PoiCategoryNode(const PoiIconTable& icons, DrawingServices& drawing);
    ~PoiCategoryNode();

    PoiCategoryNode(const PoiCategoryNode&) = delete;
    PoiCategoryNode& operator=(const PoiCategoryNode&) = delete;

    // Reads the node record at depth (the root's is 0) and its children's records after it.
    // A failed read, a node deeper than kMaxDepth or a child count that the bytes left cannot
    // hold fails; the children read before the failure stay, and the failed child is the last.
    [[nodiscard]] bool readFrom(ByteStream& stream, int32_t depth = 0);

    int32_t id() const { return id_; }
    // "ROOT" when the node has no name.
    String name() const;
    String iconName() const { return iconName_; }
    // The node's icon decoded from the icon table, or its parent's when it has no icon name;
    // empty when the name is not in the table or no ancestor has one.
    SharedRef<Image> icon() const;

    // The children actually made (also after a failed read).
    const std::vector<std::unique_ptr<PoiCategoryNode>>& children() const { return children_; }
    int32_t childCount() const { return static_cast<int32_t>(children_.size()); }
    // Null outside 0..childCount-1.
    PoiCategoryNode* childAt(int32_t i) const;
    PoiCategoryNode* parent() const { return parent_; }

    // The first node with id in pre-order from this one (this one first); null when none.
    PoiCategoryNode* find(int32_t id);

private:
    const PoiIconTable& icons_;
    DrawingServices& drawing_;
    PoiCategoryNode* parent_ = nullptr;
    int32_t id_ = 0;
    String name_;
    String iconName_;
    std::vector<std::unique_ptr<PoiCategoryNode>> children_;
};

}  // namespace kelvor
