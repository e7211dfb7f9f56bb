/*
 * Turns the bytes of a bitmap font file into a checked BitmapFontFile and back. parse resets the
 * object, lets parseBody read the fields in file order, then demands that no byte is left over and
 * that valid accepts the result; on failure the object is empty again. write runs the same valid
 * first and emits the fields in the same order, so a change to the layout has to be made in both
 * parseBody and write.
 */
#include "ui/text/BitmapFontFile.h"

#include <cstring>
#include <optional>

#include "foundation/ByteStream.h"
#include "foundation/SpanReader.h"

namespace kelvor {
namespace {

constexpr uint8_t kMagic[4] = {'K', 'B', 'F', 'N'};

// valid holds even fields that are read as unsigned to this range: a plane width of 40000 can be
// read but is then refused.
bool isShort(int32_t v) { return v >= -32768 && v <= 32767; }

// The value is widened to int32_t so that later sums do not wrap at 16 bits; 0xFFFF gives 65535
// here and -1 in readS16.
bool readU16(SpanReader& in, int32_t& value) {
    uint16_t v = 0;
    if (!in.readU16Be(v)) return false;
    value = v;
    return true;
}

bool readS16(SpanReader& in, int32_t& value) {
    int16_t v = 0;
    if (!in.readS16Be(v)) return false;
    value = v;
    return true;
}

// A cell may touch the plane's edge: in a plane 128 wide, x 120 with width 8 fits and x 121 does
// not. Drawing relies on this, as it does not check cells again.
bool glyphFits(const BitmapFontFile::Glyph& g, const BitmapFontFile::Range& r) {
    return g.x >= 0 && g.y >= 0 && g.width >= 0 && g.height >= 0 && g.advance >= 0 &&
           g.x + g.width <= r.planeWidth && g.y + g.height <= r.planeHeight;
}

}  // namespace

bool BitmapFontFile::valid() const {
    // Factors up to 256 keep a scaled coverage value within 255, an ascent up to lineHeight keeps
    // the descent from going negative, and the colour must have its top eight bits clear.
    if (lineHeight < 1 || !isShort(lineHeight) || ascent < 0 || ascent > lineHeight ||
        spaceWidth < 0 || !isShort(spaceWidth) || !isShort(sizeCode) || !isShort(style) ||
        topFactor < 0 || topFactor > 256 || bottomFactor < 0 || bottomFactor > 256 ||
        (outlineColor & ~0xFFFFFF) != 0) {
        return false;
    }
    if (ranges.empty() || static_cast<int32_t>(ranges.size()) > kMaxRanges) return false;
    for (const Range& r : ranges) {
        // Both ends are included, so 'A' to 'C' needs 3 index entries. The glyph count stays below
        // kNoGlyph so that no real glyph number equals that marker.
        if (r.first > r.last || r.index.size() != static_cast<size_t>(r.last - r.first + 1) ||
            r.picture.empty() || r.picture.size() > 1024 || r.planeWidth < 1 || r.planeHeight < 1 ||
            !isShort(r.planeWidth) || !isShort(r.planeHeight) ||
            static_cast<int64_t>(r.planeWidth) * r.planeHeight > kMaxPlaneBytes ||
            r.glyphs.size() >= kNoGlyph) {
            return false;
        }
        for (const uint16_t entry : r.index) {
            // An entry is either the marker or a position in glyphs, so a lookup through it cannot
            // run past the vector.
            if (entry != kNoGlyph && entry >= r.glyphs.size()) return false;
        }
        for (const Glyph& g : r.glyphs) {
            if (!glyphFits(g, r) || !isShort(g.bearingX) || !isShort(g.bearingY) ||
                !isShort(g.advance)) {
                return false;
            }
        }
    }
    return true;
}

int32_t BitmapFontFile::parse(std::span<const uint8_t> bytes) {
    *this = BitmapFontFile();
    SpanReader in(bytes);
    const int32_t status = parseBody(in);
    // Left-over bytes or a failed check give kErrFormat, while an error from parseBody, such as
    // kErrVersion, is passed on.
    if (status != kOk || in.remaining() != 0 || !valid()) {
        *this = BitmapFontFile();
        return status != kOk ? status : kErrFormat;
    }
    return kOk;
}

int32_t BitmapFontFile::parseBody(SpanReader& in) {
    const std::optional<std::span<const uint8_t>> magic = in.read(4);
    if (!magic || std::memcmp(magic->data(), kMagic, 4) != 0) return kErrFormat;
    int32_t version = 0;
    if (!readU16(in, version)) return kErrFormat;
    // Tested before the remaining fields are read, so a file of another version reports
    // kErrVersion and not a format error.
    if (version != kVersion) return kErrVersion;
    uint8_t outlineFlag = 0;
    int32_t rangeCount = 0;
    if (!readS16(in, sizeCode) || !readS16(in, style) || !readS16(in, lineHeight) ||
        !readS16(in, ascent) || !readS16(in, spaceWidth) || !in.readU8(outlineFlag) ||
        outlineFlag > 1 || !in.readS32Be(outlineColor) || !readU16(in, topFactor) ||
        !readU16(in, bottomFactor) || !readU16(in, rangeCount) || rangeCount < 1 ||
        rangeCount > kMaxRanges) {
        return kErrFormat;
    }
    outline = outlineFlag == 1;
    ranges.resize(static_cast<size_t>(rangeCount));
    for (Range& r : ranges) {
        int32_t first = 0;
        int32_t last = 0;
        int32_t nameLength = 0;
        if (!readU16(in, first) || !readU16(in, last) || first > last || !readU16(in, nameLength)) {
            return kErrFormat;
        }
        r.first = static_cast<char16_t>(first);
        r.last = static_cast<char16_t>(last);
        const std::optional<std::span<const uint8_t>> name =
            in.read(static_cast<size_t>(nameLength));
        int32_t glyphCount = 0;
        if (!name || !readU16(in, r.planeWidth) || !readU16(in, r.planeHeight) ||
            !readU16(in, glyphCount)) {
            return kErrFormat;
        }
        r.picture.assign(name->begin(), name->end());
        // Counts are checked against the bytes left before anything is sized by them.
        const int32_t entries = last - first + 1;
        // An index entry takes 2 bytes and a glyph 14, its seven 16-bit fields: 95 of each need
        // 190 + 1330 = 1520 bytes.
        if (static_cast<size_t>(entries) * 2 + static_cast<size_t>(glyphCount) * 14 >
            in.remaining()) {
            return kErrFormat;
        }
        r.index.resize(static_cast<size_t>(entries));
        for (uint16_t& entry : r.index) {
            if (!in.readU16Be(entry)) return kErrFormat;
        }
        r.glyphs.resize(static_cast<size_t>(glyphCount));
        for (Glyph& g : r.glyphs) {
            if (!readU16(in, g.x) || !readU16(in, g.y) || !readU16(in, g.width) ||
                !readU16(in, g.height) || !readS16(in, g.bearingX) || !readS16(in, g.bearingY) ||
                !readU16(in, g.advance)) {
                return kErrFormat;
            }
        }
    }
    return kOk;
}

int32_t BitmapFontFile::write(ByteStream& out) const {
    // Checked first, so nothing is written for a font that parse would refuse.
    if (!valid()) return kErrWrite;
    bool ok = out.writeBytes(kMagic, 4) == ByteStream::kOk &&
              out.writeShort(kVersion) == ByteStream::kOk &&
              out.writeShort(sizeCode) == ByteStream::kOk &&
              out.writeShort(style) == ByteStream::kOk &&
              out.writeShort(lineHeight) == ByteStream::kOk &&
              out.writeShort(ascent) == ByteStream::kOk &&
              out.writeShort(spaceWidth) == ByteStream::kOk &&
              out.writeByte(outline ? 1 : 0) == ByteStream::kOk &&
              out.writeInt(outlineColor) == ByteStream::kOk &&
              out.writeShort(topFactor) == ByteStream::kOk &&
              out.writeShort(bottomFactor) == ByteStream::kOk &&
              out.writeShort(static_cast<int32_t>(ranges.size())) == ByteStream::kOk;
    for (const Range& r : ranges) {
        // Once ok is false the && chains skip the remaining writes, so the first failure decides
        // the status returned at the end.
        ok = ok && out.writeShort(r.first) == ByteStream::kOk &&
             out.writeShort(r.last) == ByteStream::kOk &&
             out.writeShort(static_cast<int32_t>(r.picture.size())) == ByteStream::kOk &&
             out.writeBytes(r.picture.data(), static_cast<int32_t>(r.picture.size())) ==
                 ByteStream::kOk &&
             out.writeShort(r.planeWidth) == ByteStream::kOk &&
             out.writeShort(r.planeHeight) == ByteStream::kOk &&
             out.writeShort(static_cast<int32_t>(r.glyphs.size())) == ByteStream::kOk;
        // The index has no count of its own in the file; its length follows from first and last.
        for (const uint16_t entry : r.index) ok = ok && out.writeShort(entry) == ByteStream::kOk;
        for (const Glyph& g : r.glyphs) {
            ok = ok && out.writeShort(g.x) == ByteStream::kOk &&
                 out.writeShort(g.y) == ByteStream::kOk &&
                 out.writeShort(g.width) == ByteStream::kOk &&
                 out.writeShort(g.height) == ByteStream::kOk &&
                 out.writeShort(g.bearingX) == ByteStream::kOk &&
                 out.writeShort(g.bearingY) == ByteStream::kOk &&
                 out.writeShort(g.advance) == ByteStream::kOk;
        }
    }
    return ok ? kOk : kErrWrite;
}

}  // namespace kelvor
