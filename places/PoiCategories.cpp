/*
 * Loads the category pack and answers lookups by category number. The bytes become one stream,
 * from which the root node and then the icon table read their parts in turn. Lookups search the
 * tree from the root.
 */
#include "places/PoiCategories.h"

#include <vector>

#include "foundation/ByteStream.h"
#include "platform/FileServices.h"

namespace kelvor {

PoiCategories::PoiCategories(FileServices& files, DrawingServices& drawing)
    : files_(files),
      drawing_(drawing),
      root_(std::make_unique<PoiCategoryNode>(icons_, drawing)) {}

// The nodes refer to the icon table, so they go first.
PoiCategories::~PoiCategories() { root_.reset(); }

bool PoiCategories::load() {
    std::vector<uint8_t> bytes;
    if (files_.readWholeFile(String(kPath), kMaxPackBytes, bytes) !=
            FileServices::ReadStatus::kOk ||
        bytes.empty()) {
        return false;
    }
    const auto size = static_cast<int32_t>(bytes.size());
    ByteStream stream(bytes.data(), size);
    return parse(stream, size);
}

bool PoiCategories::parse(ByteStream& stream, int32_t length) {
    root_ = std::make_unique<PoiCategoryNode>(icons_, drawing_);
    // A pack with an icon count below 1 leaves the table as it is, so without this the previous
    // pack's icons would remain.
    icons_.clear();
    headerValue_ = 0;
    if (length < 0 || length > stream.available()) {
        return false;
    }
    int32_t taken = length;
    const uint8_t* bytes = stream.takeBytes(taken);
    // With a stream of its own, the readers' checks on the bytes left don't count what follows the
    // pack in the outer stream.
    ByteStream pack(bytes, taken);
    return pack.readShort(headerValue_) == ByteStream::kOk && root_->readFrom(pack) &&
           icons_.readFrom(pack);
}

// The root has id 0 until a pack is read, so 0 is known even then.
bool PoiCategories::knowsNumber(int32_t number) const {
    return root_->find(number) != nullptr;
}

String PoiCategories::categoryImageName(int32_t number) const {
    const PoiCategoryNode* node = root_->find(number);
    return node != nullptr ? node->iconName() : String();
}

SharedRef<Image> PoiCategories::categoryImage(int32_t number) {
    const PoiCategoryNode* node = root_->find(number);
    return node != nullptr ? node->icon() : SharedRef<Image>();
}

}  // namespace kelvor
