#pragma once
// A font as the drawing layer draws it: the device's one face, DejaVu Sans (its bold file for
// bold; italic slants the upright outlines), at the size a LOGFONTW asks for, rendered with
// FreeType into anti-aliased coverage. Faces are shared by every font of the same size and
// style; glyphs are kept once rendered. All FreeType work happens under one lock, so fonts may
// be used from any thread.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace kelvor {

class FontFace {
public:
    struct Metrics {
        int height = 0;
        int ascent = 0;
        int descent = 0;
        int internalLeading = 0;
        int averageWidth = 0;
        int maxWidth = 0;
        // Pixels below the baseline where the underline's top row lies, and its thickness.
        int underlineOffset = 0;
        int underlineThickness = 1;
    };

    // A rendered glyph: coverage rows (0..255) of width x rows pixels whose top-left pixel is
    // left pixels right of the pen and top pixels above the baseline; advance moves the pen.
    struct Glyph {
        int advance = 0;
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        std::vector<uint8_t> coverage;
    };

    // The face for the font; null when the face's files cannot be read. dpi sizes the default
    // height (lfHeight 0).
    static std::shared_ptr<FontFace> forLogFont(const LOGFONTW& logFont, int dpi);

    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    const Metrics& metrics() const { return metrics_; }
    bool bold() const { return bold_; }
    bool italic() const { return italic_; }
    // The pen's advance for a character, in whole pixels.
    int advance(char32_t character) const;
    // The character's glyph (a missing character gives the face's missing-glyph box).
    std::shared_ptr<const Glyph> glyph(char32_t character) const;

    // The bytes of coverage kept for this face's rendered glyphs.
    size_t cachedBytes() const;
    // Past this many bytes of coverage (a few very large glyphs, or many glyphs) the face's
    // cache starts over, so that memory stays bounded whatever the sizes drawn.
    static constexpr size_t kMaxCacheBytes = 8 * 1024 * 1024;

    // The directory of the face's files.
    static constexpr const char* kFontFolder = "/usr/share/fonts/truetype/dejavu";
    // Requested heights beyond this many pixels are refused.
    static constexpr int kMaxHeight = 2048;

private:
    struct Handle;
    FontFace(std::unique_ptr<Handle> handle, bool bold, bool italic, const Metrics& metrics);
    std::shared_ptr<const Glyph> glyphLocked(char32_t character) const;

    std::unique_ptr<Handle> handle_;
    const bool bold_;
    const bool italic_;
    const Metrics metrics_;
    mutable std::map<char32_t, std::shared_ptr<const Glyph>> glyphs_;
    mutable size_t cachedBytes_ = 0;
};

// Code points of UTF-16 text, with the index of the first unit of each; an unpaired surrogate
// reads as U+FFFD.
struct TextUnit {
    char32_t character;
    size_t first;
    size_t count;
};
std::vector<TextUnit> codePointsOf(const WCHAR* text, size_t length);

}  // namespace kelvor
