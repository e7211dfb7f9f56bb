// The point-of-interest category tree of the pack "res/poi.bin", read once at start-up: the
// root (whose children are the top-level categories) and the icons of the categories. It is
// also where the branded logos find the image of a category.
//
// The pack, big-endian, texts as a 16-bit byte length and UTF-8 (length 0: no text):
//   i16 header value (kept, not interpreted); the root node record; i16 icon count n (below 1:
//   no icons); n icon entries.
//   Node record: i32 id, name, icon name, i16 child count, that many node records (pre-order).
//   Icon entry: name, i16 byte length L, L bytes of a PNG (none when L < 1).
#pragma once

#include <cstdint>
#include <memory>

#include "core/api/ResourceLoader.h"
#include "foundation/String.h"
#include "places/PoiCategoryNode.h"
#include "places/PoiIconTable.h"
#include "ui/images/PoiImageSource.h"

namespace kelvor {

class ByteStream;
class DrawingServices;
class FileServices;

class PoiCategories final : public ResourceLoader, public PoiImageSource {
public:
    static constexpr const char* kPath = "res/poi.bin";
    // The name of the pack in the resource sync.
    static constexpr const char* kCategoryName = "poi";
    // The largest pack that is read: a few hundred small icons take well under this.
    static constexpr int32_t kMaxPackBytes = 4 * 1024 * 1024;

    // An empty root and no icons; the pack is read through files and the icons decoded through
    // drawing, which must outlive the tree.
    PoiCategories(FileServices& files, DrawingServices& drawing);
    ~PoiCategories() override;

    PoiCategories(const PoiCategories&) = delete;
    PoiCategories& operator=(const PoiCategories&) = delete;

    // Reads the pack whole and parses it; false when it is missing or empty (the root then
    // stays empty) or does not parse whole (what was read before the failure stays).
    [[nodiscard]] bool load() override;
    // Parses length bytes of stream in place of the tree held: header, root, icons. True only
    // when all three read.
    [[nodiscard]] bool parse(ByteStream& stream, int32_t length);
    String categoryName() const { return String(kCategoryName); }

    PoiCategoryNode& root() { return *root_; }
    const PoiIconTable& icons() const { return icons_; }
    int16_t headerValue() const { return headerValue_; }
    // The first category with id in pre-order, the root first; null when none.
    PoiCategoryNode* findCategory(int32_t id) { return root_->find(id); }

    // PoiImageSource: a logo number is a category id.
    bool knowsNumber(int32_t number) const override;
    String categoryImageName(int32_t number) const override;
    SharedRef<Image> categoryImage(int32_t number) override;

private:
    FileServices& files_;
    DrawingServices& drawing_;
    PoiIconTable icons_;
    std::unique_ptr<PoiCategoryNode> root_;
    int16_t headerValue_ = 0;
};

}  // namespace kelvor
