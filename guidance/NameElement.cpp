#include "guidance/NameElement.h"

#include "foundation/SpanReader.h"
#include "foundation/StringBuffer.h"
#include "foundation/Utf8.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentShape.h"
#include "platform/DrawingServices.h"
#include "platform/Image.h"

#include <array>
#include <optional>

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

bool NameElement::appendText(StringBuffer& buffer) const {
    if (namePosition < 0 || owner_ == nullptr) {
        return false;
    }
    const std::span<const uint8_t> bytes = owner_->nameBytes;
    // Names are short: decoded on the stack (a unit per byte at most), or made as a text when
    // one is longer.
    std::array<char16_t, 256> units;
    const int32_t count = decodeUtf8StringTo(bytes.data(), static_cast<int32_t>(bytes.size()),
                                             namePosition, units.data(),
                                             static_cast<int32_t>(units.size()));
    if (count >= 0) {
        buffer.appendUnits(units.data(), count);
        return true;
    }
    const String name = text();
    if (name.isNull()) {
        return false;
    }
    buffer.append(name);
    return true;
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
    // The image is kept in the extra bytes as a 16-bit length and its file bytes.
    SpanReader in(owner_->extraBytes);
    uint16_t length = 0;
    if (!in.skip(static_cast<size_t>(value)) || !in.readU16Be(length)) {
        return SharedRef<Image>();
    }
    const std::optional<std::span<const uint8_t>> bytes = in.read(length);
    if (!bytes) {
        return SharedRef<Image>();
    }
    return SharedRef<Image>(drawing.CreateImageFromBytes(*bytes));
}

}  // namespace kelvor
