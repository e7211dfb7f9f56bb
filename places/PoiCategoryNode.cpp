/*
 * Builds a category tree by recursion and searches it. A node reads its own fields and then has
 * its children read themselves from the same stream, which therefore must be in pre-order. Parent
 * links let a node without an icon name borrow an ancestor's icon.
 */
#include "places/PoiCategoryNode.h"

#include "foundation/ByteStream.h"
#include "places/PoiIconTable.h"
#include "platform/DrawingServices.h"

namespace kelvor {

PoiCategoryNode::PoiCategoryNode(const PoiIconTable& icons, DrawingServices& drawing)
    : icons_(icons), drawing_(drawing) {}

PoiCategoryNode::~PoiCategoryNode() = default;

String PoiCategoryNode::name() const {
    return name_.length() > 0 ? name_ : String("ROOT");
}

PoiCategoryNode* PoiCategoryNode::childAt(int32_t i) const {
    return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)].get() : nullptr;
}

bool PoiCategoryNode::readFrom(ByteStream& stream, int32_t depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    int16_t count = 0;
    if (stream.readInt(id_) != ByteStream::kOk || stream.readString(name_) != ByteStream::kOk ||
        stream.readString(iconName_) != ByteStream::kOk ||
        stream.readShort(count) != ByteStream::kOk) {
        return false;
    }
    if (count < 1) {
        return true;
    }
    // Checked before memory is reserved: with 95 bytes left at most 9 records fit, so a count of
    // 10 fails here.
    if (count > stream.available() / kMinRecordBytes) {
        return false;
    }
    children_.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        auto child = std::make_unique<PoiCategoryNode>(icons_, drawing_);
        child->parent_ = this;
        PoiCategoryNode& made = *child;
        // The child joins the list before it is read, so a partly read one stays reachable. The
        // reference is taken first because the move empties the pointer.
        children_.push_back(std::move(child));
        if (!made.readFrom(stream, depth + 1)) {
            return false;
        }
    }
    return true;
}

SharedRef<Image> PoiCategoryNode::icon() const {
    if (iconName_.length() == 0) {
        return parent_ != nullptr ? parent_->icon() : SharedRef<Image>();
    }
    const int32_t index = icons_.find(iconName_);
    // A name that the table lacks gives no image; only an empty name climbs to the parent.
    if (index < 0) {
        return SharedRef<Image>();
    }
    return SharedRef<Image>(drawing_.CreateImageFromBytes(icons_.bytesAt(index)));
}

PoiCategoryNode* PoiCategoryNode::find(int32_t id) {
    if (id_ == id) {
        return this;
    }
    // Depth first in file order, so with duplicate ids the earliest record wins.
    for (const std::unique_ptr<PoiCategoryNode>& child : children_) {
        if (PoiCategoryNode* found = child->find(id)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace kelvor
