#pragma once
// One road name of a segment shape: its kind and direction code, where its text lies in the
// route's name bytes, and where its sign image lies in the route's extra bytes. It makes its
// text, its spoken-name clip and its sign image on demand from those buffers.

#include <cstdint>
#include <span>

#include "foundation/SharedRef.h"
#include "foundation/String.h"

namespace kelvor {

class Image;
class SegmentShape;
class StringBuffer;
class DrawingServices;

class NameElement {
public:
    explicit NameElement(SegmentShape* owner);
    NameElement(const NameElement&) = delete;
    NameElement& operator=(const NameElement&) = delete;

    // kind -1, direction 0, small, namePosition and value -1.
    void reset();
    // Copies kind, direction, namePosition and value.
    void copyTo(NameElement& other) const;

    // The name's text; empty (null) when there is no name or its bytes do not lie inside the
    // route's name bytes.
    String text() const;
    // Appends the units of text() to the buffer without making a text: false, with nothing
    // appended, where text() is null.
    bool appendText(StringBuffer& buffer) const;
    // The spoken-name clip of the name (bytes and length), empty when the route holds none.
    std::span<const uint8_t> clip() const;
    int32_t clipLength() const { return static_cast<int32_t>(clip().size()); }
    bool hasClip() const { return clip().data() != nullptr; }
    // The sign image kept in the route's extra bytes; empty when there is none or its stored
    // length runs past those bytes.
    SharedRef<Image> image(DrawingServices& drawing) const;

    SegmentShape* owner() const { return owner_; }
    void setOwner(SegmentShape* owner) { owner_ = owner; }

    int32_t kind = -1;      // 0 and 1 are the two label kinds; -1 none
    int32_t direction = 0;  // 1..4: direction codes shown with direction words
    int32_t small = -1;     // the s8 option
    int32_t namePosition =
        -1;              // position of the name's u16 length in the name bytes; negative none
    int32_t value = -1;  // position of the sign image in the extra bytes; negative none

private:
    SegmentShape* owner_;
};

}  // namespace kelvor
