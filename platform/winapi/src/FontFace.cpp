#include "platform/winapi/src/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <tuple>

namespace kelvor {
namespace {

// The slant of italic text: x grows by a fifth of the height above the baseline.
constexpr FT_Fixed kSlant = 0x3333;
// Glyphs kept per face; past it the cache starts over, so a long run stays bounded.
constexpr size_t kMaxGlyphs = 4096;
// Faces kept; the program uses a handful of sizes.
constexpr size_t kMaxFaces = 64;

// One font file mapped read-only: the faces read their tables and outlines from the file's
// pages, which the system's file cache holds and shares, rather than from a copy on the heap
// (the two files were half the program's heap). Mapped for the process's life, as the library
// and its faces are kept.
struct MappedFont {
    const FT_Byte* bytes = nullptr;
    size_t size = 0;
};

struct Library {
    std::mutex mutex;
    FT_Library library = nullptr;
    bool triedInit = false;
    // The font files the faces read from: regular and bold.
    MappedFont files[2];
    std::map<std::tuple<bool, bool, long, int, int>, std::shared_ptr<FontFace>> faces;
};

Library& library() {
    static Library* const instance = new Library();
    return *instance;
}

bool loadFile(Library& lib, bool bold) {
    MappedFont& file = lib.files[bold ? 1 : 0];
    if (file.bytes != nullptr) {
        return true;
    }
    const std::string path =
        std::string(FontFace::kFontFolder) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    void* mapped = MAP_FAILED;
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && status.st_size > 0) {
        mapped = ::mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE,
                        descriptor, 0);
    }
    if (descriptor >= 0) {
        ::close(descriptor);  // the mapping stays without it
    }
    if (mapped == MAP_FAILED) {
        std::fprintf(stderr, "fonts: cannot read %s\n", path.c_str());
        return false;
    }
    file.bytes = static_cast<const FT_Byte*>(mapped);
    file.size = static_cast<size_t>(status.st_size);
    return true;
}

}  // namespace

struct FontFace::Handle {
    FT_Face face = nullptr;
    ~Handle() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }
};

std::shared_ptr<FontFace> FontFace::forLogFont(const LOGFONTW& logFont, int dpi) {
    const bool bold = logFont.lfWeight >= 600;
    const bool italic = logFont.lfItalic != 0;
    Library& lib = library();
    std::lock_guard<std::mutex> lock(lib.mutex);
    if (!lib.triedInit) {
        lib.triedInit = true;
        if (FT_Init_FreeType(&lib.library) != 0) {
            lib.library = nullptr;
        }
    }
    if (lib.library == nullptr || !loadFile(lib, bold)) {
        return nullptr;
    }
    const MappedFont& file = lib.files[bold ? 1 : 0];
    auto handle = std::make_unique<Handle>();
    if (FT_New_Memory_Face(lib.library, file.bytes, static_cast<FT_Long>(file.size), 0,
                           &handle->face) != 0) {
        handle->face = nullptr;
        return nullptr;
    }
    const FT_Face face = handle->face;
    // Windows measures the cell with the font's Windows ascent and descent.
    double ascender = face->ascender;
    double descender = -face->descender;
    double averageUnits = 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascender = os2->usWinAscent;
            descender = os2->usWinDescent;
        }
        averageUnits = os2->xAvgCharWidth;
    }
    const double unitsPerEm = face->units_per_EM;
    const double cellUnits = ascender + descender;
    if (unitsPerEm <= 0 || cellUnits <= 0) {
        return nullptr;
    }
    Metrics metrics;
    double em = 0;
    if (logFont.lfHeight > 0) {
        // The cell height: ascent and descent share it in the face's proportion.
        metrics.height = logFont.lfHeight;
        em = metrics.height * unitsPerEm / cellUnits;
        metrics.ascent = static_cast<int>(std::lround(metrics.height * ascender / cellUnits));
        metrics.descent = metrics.height - metrics.ascent;
    } else {
        // The character height; the default is 12 pixels at 96 dots per inch.
        em = logFont.lfHeight < 0 ? -static_cast<double>(logFont.lfHeight)
                                  : std::max(1L, std::lround(12.0 * dpi / 96.0));
        metrics.ascent = static_cast<int>(std::lround(em * ascender / unitsPerEm));
        metrics.descent = static_cast<int>(std::lround(em * descender / unitsPerEm));
        metrics.height = metrics.ascent + metrics.descent;
    }
    metrics.internalLeading = std::max(0, metrics.height - static_cast<int>(std::lround(em)));
    const double scale = em / unitsPerEm;
    metrics.averageWidth = static_cast<int>(std::lround(averageUnits * scale));
    metrics.maxWidth = static_cast<int>(std::ceil(face->max_advance_width * scale));
    metrics.underlineOffset =
        std::max(1, static_cast<int>(std::lround(-face->underline_position * scale)));
    metrics.underlineThickness =
        std::max(1, static_cast<int>(std::lround(face->underline_thickness * scale)));

    const long em64 = std::lround(em * 64);
    const auto key = std::make_tuple(bold, italic, em64, metrics.height, metrics.ascent);
    if (const auto found = lib.faces.find(key); found != lib.faces.end()) {
        return found->second;
    }
    // 72 dots per inch: one point is one pixel.
    if (FT_Set_Char_Size(face, 0, em64, 72, 72) != 0) {
        return nullptr;
    }
    if (italic) {
        FT_Matrix slant{0x10000, kSlant, 0, 0x10000};
        FT_Set_Transform(face, &slant, nullptr);
    }
    std::shared_ptr<FontFace> made(new FontFace(std::move(handle), bold, italic, metrics));
    if (lib.faces.size() < kMaxFaces) {
        lib.faces.emplace(key, made);
    }
    return made;
}

FontFace::FontFace(std::unique_ptr<Handle> handle, bool bold, bool italic, const Metrics& metrics)
    : handle_(std::move(handle)), bold_(bold), italic_(italic), metrics_(metrics) {}

FontFace::~FontFace() {
    // FreeType's faces are released under the library's lock like every other use.
    std::lock_guard<std::mutex> lock(library().mutex);
    handle_.reset();
}

size_t FontFace::cachedBytes() const {
    std::lock_guard<std::mutex> lock(library().mutex);
    return cachedBytes_;
}

int FontFace::advance(char32_t character) const { return glyph(character)->advance; }

std::shared_ptr<const FontFace::Glyph> FontFace::glyph(char32_t character) const {
    std::lock_guard<std::mutex> lock(library().mutex);
    return glyphLocked(character);
}

std::shared_ptr<const FontFace::Glyph> FontFace::glyphLocked(char32_t character) const {
    if (const auto found = glyphs_.find(character); found != glyphs_.end()) {
        return found->second;
    }
    auto made = std::make_shared<Glyph>();
    const FT_Face face = handle_->face;
    const FT_UInt index = FT_Get_Char_Index(face, character);
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        made->advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
            slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bitmap = slot->bitmap;
            made->left = slot->bitmap_left;
            made->top = slot->bitmap_top;
            made->width = static_cast<int>(bitmap.width);
            made->rows = static_cast<int>(bitmap.rows);
            made->coverage.resize(static_cast<size_t>(made->width) * made->rows);
            for (int y = 0; y < made->rows; ++y) {
                const unsigned char* from =
                    bitmap.pitch >= 0 ? bitmap.buffer + y * bitmap.pitch
                                      : bitmap.buffer + (made->rows - 1 - y) * -bitmap.pitch;
                std::copy_n(from, made->width, made->coverage.begin() + y * made->width);
            }
        }
    }
    if (glyphs_.size() >= kMaxGlyphs || cachedBytes_ + made->coverage.size() > kMaxCacheBytes) {
        glyphs_.clear();
        cachedBytes_ = 0;
    }
    cachedBytes_ += made->coverage.size();
    glyphs_.emplace(character, made);
    return made;
}

std::vector<TextUnit> codePointsOf(const WCHAR* text, size_t length) {
    std::vector<TextUnit> units;
    units.reserve(length);
    for (size_t i = 0; i < length;) {
        const char16_t unit = text[i];
        if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < length && text[i + 1] >= 0xdc00 &&
            text[i + 1] <= 0xdfff) {
            const char32_t pair =
                0x10000 + ((static_cast<char32_t>(unit) - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            units.push_back(TextUnit{pair, i, 2});
            i += 2;
            continue;
        }
        const bool lone = unit >= 0xd800 && unit <= 0xdfff;
        units.push_back(TextUnit{lone ? U'\ufffd' : static_cast<char32_t>(unit), i, 1});
        ++i;
    }
    return units;
}

}  // namespace kelvor
