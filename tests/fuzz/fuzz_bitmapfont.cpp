// Parses arbitrary bytes as a bitmap font file. A file that is refused leaves the font empty;
// one that is taken keeps every glyph inside its plane and writes back to the same bytes.
#include "foundation/ByteStream.h"
#include "ui/text/BitmapFontFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

namespace {

using kelvor::BitmapFontFile;
using kelvor::ByteStream;

// Aborts in every build, unlike assert, which NDEBUG removes, so the fuzzer sees a broken rule as
// a crash.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void checkRange(const BitmapFontFile::Range& range) {
    check(range.first <= range.last);
    // Both ends count: a range from 32 to 126 needs 95 index entries.
    check(range.index.size() == static_cast<size_t>(range.last - range.first) + 1);
    check(range.planeWidth >= 1 && range.planeHeight >= 1);
    // Widened to 64 bits before multiplying, so two large sides cannot overflow int32_t and slip
    // under the limit.
    check(static_cast<int64_t>(range.planeWidth) * range.planeHeight <=
          BitmapFontFile::kMaxPlaneBytes);
    for (uint16_t index : range.index) {
        // An entry is either the no-glyph mark or a position in this range's own glyph list.
        check(index == BitmapFontFile::kNoGlyph || index < range.glyphs.size());
    }
    for (const BitmapFontFile::Glyph& glyph : range.glyphs) {
        check(glyph.x >= 0 && glyph.y >= 0 && glyph.width >= 0 && glyph.height >= 0);
        // A glyph may end exactly at the plane's edge: x 10 with width 6 fits a plane 16 wide.
        check(glyph.x + glyph.width <= range.planeWidth);
        check(glyph.y + glyph.height <= range.planeHeight);
        check(glyph.advance >= 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    BitmapFontFile font;
    // Starts with one range, so the empty check after a refusal shows that parse cleared it.
    font.ranges.resize(1);
    if (font.parse(std::span<const uint8_t>(data, size)) != BitmapFontFile::kOk) {
        check(font.ranges.empty());
        return 0;
    }
    check(!font.ranges.empty() &&
          font.ranges.size() <= static_cast<size_t>(BitmapFontFile::kMaxRanges));
    check(font.topFactor >= 0 && font.topFactor <= 256);
    check(font.bottomFactor >= 0 && font.bottomFactor <= 256);
    for (const BitmapFontFile::Range& range : font.ranges) {
        checkRange(range);
    }
    ByteStream out(64);
    check(font.write(out) == BitmapFontFile::kOk);
    // Lengths are compared first, so memcmp stays within both buffers.
    check(out.available() == static_cast<int32_t>(size));
    check(std::memcmp(out.readPointer(), data, size) == 0);
    return 0;
}
