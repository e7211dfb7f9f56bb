#include "guidance/NameElement.h"

#include "foundation/Utf8.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentShape.h"
#include "platform/DrawingServices.h"
#include "platform/Image.h"

namespace kelvor {

NameElement::NameElement(SegmentShape* owner) : owner_(owner) { reset(); }

void NameElement::reset() {
    kind = -1;
    direction = 0;
    small = -1;
    namePosition = -1;
    value = -1;
}

void NameElement::copyTo(NameElement& other) const {
    other.kind = kind;
    other.direction = direction;
    other.namePosition = namePosition;
    other.value = value;
}

String NameElement::text() const {
    if (namePosition < 0 || owner_ == nullptr) {
        return String();
    }
    const std::span<const uint8_t> bytes = owner_->nameBytes;
    // The decoder checks the stored length against the bytes there are.
    return String(
        decodeUtf8String(bytes.data(), static_cast<int32_t>(bytes.size()), namePosition, 0, false));
}

std::span<const uint8_t> NameElement::clip() const {
    if (owner_ == nullptr || owner_->graph == nullptr) {
        return {};
    }
    return owner_->graph->nameInfo(namePosition);
}

SharedRef<Image> NameElement::image(DrawingServices& drawing) const {
    if (owner_ == nullptr || value < 0) {
        return SharedRef<Image>();
    }
    const std::span<const uint8_t> extra = owner_->extraBytes;
    const auto at = static_cast<size_t>(value);
    if (extra.empty() || extra.size() < 2 || at > extra.size() - 2) {
        return SharedRef<Image>();
    }
    const size_t length = (static_cast<size_t>(extra[at]) << 8) | extra[at + 1];
    if (length > extra.size() - 2 - at) {
        return SharedRef<Image>();
    }
    return SharedRef<Image>(drawing.CreateImageFromBytes(extra.subspan(at + 2, length)));
}

}  // namespace kelvor
