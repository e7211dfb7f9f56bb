/*
 * Makes the png files of the image folder from the names in the image catalog. build walks the
 * catalog's ids, and buildOne looks up the recipe of each name and either copies a picture from
 * the source folder or draws one as ARGB pixels: a tinted glyph, a maneuver sign, signal bars or a
 * background. Drawn pixels are encoded by one shared step that appends the file to the output. The
 * scale multiplies the sides of drawn pictures but leaves copied ones and the fixed background
 * sizes alone. The first failure ends the run, with the image's name in error_.
 */
#include "tools/respack/ImagePackBuilder.h"

#include <algorithm>
#include <set>
#include <utility>

#include "foundation/String.h"
#include "tools/respack/IconFont.h"
#include "tools/respack/ImageRecipeTable.h"
#include "tools/respack/ManeuverSignPainter.h"
#include "tools/respack/PackFiles.h"
#include "tools/respack/RgbaPngWriter.h"
#include "ui/images/ImageCatalog.h"

namespace kelvor {

namespace {

constexpr const char* kFolder = "res/i/";

// Sides of the maneuver signs at scale 1: the field box's sign, the arrow layouts' large
// arrow and their next-turn sign.
int32_t signSide(ImageRecipeTable::SignSize size) {
    switch (size) {
        case ImageRecipeTable::SignSize::kField:
            return 32;
        case ImageRecipeTable::SignSize::kLarge:
            return 64;
        case ImageRecipeTable::SignSize::kNext:
            return 24;
    }
    return 32;
}

// A null string, or one that cannot be converted, becomes an empty text.
std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

// The icon's colour through its coverage.
std::vector<uint32_t> tint(const std::vector<uint8_t>& coverage, uint32_t rgb) {
    // Coverage becomes the alpha in the top byte, over the plain colour: coverage 0x80 of 0x112233
    // gives 0x80112233. Pixels without coverage are set to 0 whole, so no colour is left under
    // full transparency.
    std::vector<uint32_t> argb(coverage.size());
    for (size_t i = 0; i < coverage.size(); ++i) {
        argb[i] =
            coverage[i] == 0 ? 0 : (static_cast<uint32_t>(coverage[i]) << 24) | (rgb & 0xFFFFFF);
    }
    return argb;
}

// Four bars rising to the right, the first `level` lit.
std::vector<uint32_t> signalBars(int32_t side, int32_t level, bool night) {
    std::vector<uint32_t> argb(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    const uint32_t lit = ImageRecipeTable::colourOf(night ? ImageRecipeTable::Ink::kNight
                                                          : ImageRecipeTable::Ink::kText);
    // The alpha is merged in with an or, so colourOf has to leave the top byte clear for the unlit
    // bars to come out at 0x70.
    const uint32_t unlit =
        (0x70u << 24) | ImageRecipeTable::colourOf(ImageRecipeTable::Ink::kMuted);
    const int32_t pitch = side / 4;
    // The gap is taken out of the bar's share of the width. A side of 16 gives a pitch of 4, a gap
    // of 1 and bars 3 wide; both minimums keep a bar visible at tiny sides.
    const int32_t width = std::max(1, pitch - std::max(1, side / 16));
    for (int32_t bar = 0; bar < 4; ++bar) {
        // At side 16 the bars are 4, 8, 12 and 16 high. They grow from the bottom edge, so y
        // starts at side - height.
        const int32_t height = side * (bar + 1) / 4;
        const uint32_t colour = bar < level ? (0xFFu << 24) | lit : unlit;
        for (int32_t y = side - height; y < side; ++y) {
            for (int32_t x = bar * pitch; x < bar * pitch + width; ++x) {
                argb[static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)] =
                    colour;
            }
        }
    }
    return argb;
}

// A light wash from the top of the screen down, behind the screens that ask for a picture.
std::vector<uint32_t> background(int32_t width, int32_t height) {
    constexpr uint32_t kTop = 0xFFFFFF;
    constexpr uint32_t kBottom = 0xDCE4EA;
    std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        uint32_t pixel = 0xFF000000u;
        // Red, green and blue are blended one by one, since they change by different amounts. For
        // red at row 160 of 320: 255 + (220 - 255) * 160 / 319 = 238.
        for (const int32_t shift : {16, 8, 0}) {
            const int32_t a = static_cast<int32_t>((kTop >> shift) & 0xFF);
            const int32_t b = static_cast<int32_t>((kBottom >> shift) & 0xFF);
            // Dividing by height - 1 makes the last row exactly the bottom colour; the minimum of
            // 1 avoids a division by zero for a single row.
            const int32_t v = a + (b - a) * y / std::max(1, height - 1);
            pixel |= static_cast<uint32_t>(v) << shift;
        }
        std::fill_n(argb.begin() + static_cast<ptrdiff_t>(y) * width, width, pixel);
    }
    return argb;
}

}  // namespace

const std::vector<ImagePackBuilder::ScreenSize>& ImagePackBuilder::backgroundSizes() {
    static const std::vector<ScreenSize> sizes{{240, 320}, {320, 240}, {480, 640}, {640, 480}};
    return sizes;
}

// The font is held by reference, as IconFont cannot be copied, so it must outlive the builder and
// be open before build draws a glyph.
ImagePackBuilder::ImagePackBuilder(const IconFont& font, std::string sourceDir, int32_t scale)
    : font_(font), sourceDir_(std::move(sourceDir)), scale_(scale) {}

int32_t ImagePackBuilder::fail(int32_t code, const std::string& message) {
    error_ = message;
    return code;
}

// out is emptied first, even when the scale is then refused. After a later failure it still holds
// the files made up to that point, so use it only when kOk comes back.
int32_t ImagePackBuilder::build(std::vector<File>& out) {
    out.clear();
    if (scale_ < 1 || scale_ > kMaxScale) {
        return fail(kErrScale,
                    "scale " + std::to_string(scale_) + " outside 1.." + std::to_string(kMaxScale));
    }
    const ImageCatalog catalog(String(""), String(""));
    std::set<std::string> done;
    for (int32_t id = 0; id < ImageCatalog::kImageCount; ++id) {
        const String name = catalog.nameOf(id);
        // Ids without a name have no file to make and are passed over.
        if (name.isNull()) {
            continue;
        }
        // Two ids may share a file.
        if (!done.insert(text(name)).second) {
            continue;
        }
        const int32_t status = buildOne(text(name), out);
        if (status != kOk) {
            return status;
        }
    }
    return kOk;
}

// May append several files for one name, or none when it fails on the first.
int32_t ImagePackBuilder::buildOne(const std::string& name, std::vector<File>& out) {
    ImageRecipeTable::Recipe recipe;
    if (!ImageRecipeTable::find(name, recipe)) {
        return fail(kErrRecipe, name + ": no glyph or drawing");
    }
    const auto add = [&](const std::string& file, const std::vector<uint32_t>& argb, int32_t w,
                         int32_t h) {
        File made{kFolder + file + ".png", {}};
        // The file joins out only after encoding worked, so no entry with missing bytes is left
        // there.
        if (!RgbaPngWriter::encode(argb, w, h, made.bytes)) {
            return fail(kErrDraw, name + ": cannot encode");
        }
        out.push_back(std::move(made));
        return kOk;
    };
    switch (recipe.kind) {
        // The bytes are passed on unread and unscaled, so the source picture must already have its
        // final size.
        case ImageRecipeTable::Kind::kKeep: {
            std::string bytes;
            const std::string path = sourceDir_ + "/" + name + ".png";
            if (!PackFiles::readAll(path.c_str(), bytes)) {
                return fail(kErrSource, name + ": cannot read " + path);
            }
            const std::vector<uint8_t> picture(bytes.begin(), bytes.end());
            out.push_back({kFolder + name + ".png", picture});
            if (name == "splash_screen") {
                // The start screen's picture is square and drawn centred, so it suits a screen
                // wider than high too, which asks for a picture of its own first.
                out.push_back({kFolder + name + "_w.png", picture});
            }
            return kOk;
        }
        case ImageRecipeTable::Kind::kBackground: {
            // These sizes are the same at every scale and carry their size in the name, such as
            // _240x320. The plain name follows, at 240x320 times the scale: 480x640 at scale 2.
            for (const ScreenSize& size : backgroundSizes()) {
                const int32_t status =
                    add(name + "_" + std::to_string(size.width) + "x" + std::to_string(size.height),
                        background(size.width, size.height), size.width, size.height);
                if (status != kOk) return status;
            }
            const ScreenSize base{240 * scale_, 320 * scale_};
            return add(name, background(base.width, base.height), base.width, base.height);
        }
        case ImageRecipeTable::Kind::kGlyph: {
            // The scaled side has to stay within IconFont::kMaxSide, 512: a glyph of size 24 at
            // scale 2 is rendered at 48, but one that passes the limit fails the build.
            const int32_t side = recipe.size * scale_;
            std::vector<uint8_t> coverage;
            if (font_.render(recipe.glyph, side, coverage) != IconFont::kOk) {
                return fail(kErrDraw,
                            name + ": the icon font has no glyph \"" + recipe.glyph + "\"");
            }
            return add(name, tint(coverage, ImageRecipeTable::colourOf(recipe.ink)), side, side);
        }
        case ImageRecipeTable::Kind::kSign: {
            // The recipe names a sign size instead of pixels; signSide turns it into a side, so a
            // large sign at scale 2 is 128.
            const int32_t side = signSide(recipe.signSize) * scale_;
            std::vector<uint32_t> argb;
            if (ManeuverSignPainter::paint(recipe.arrow, recipe.night, side, argb) !=
                ManeuverSignPainter::kOk) {
                return fail(kErrDraw, name + ": cannot draw the sign \"" + recipe.arrow + "\"");
            }
            return add(name, argb, side, side);
        }
        case ImageRecipeTable::Kind::kSignalBars: {
            const int32_t side = recipe.size * scale_;
            return add(name, signalBars(side, recipe.level, recipe.night), side, side);
        }
    }
    // Reached only for a kind that none of the cases handles; each case returns by itself.
    return fail(kErrRecipe, name + ": no glyph or drawing");
}

}  // namespace kelvor
