/*
 * Serves images from files under a root directory and offers an in-memory back buffer that can be
 * saved as a PNG. LoadSplashImage and LoadImage turn an id into a path and share loadFile, which
 * hands the bytes to the platform's decoder. Fonts and other images come straight from the
 * platform classes.
 */
#include "tests/support/pack/PackDrawingServices.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/winapi/png/PngFile.h"
#include "platform/wince/WinFont.h"
#include "platform/wince/WinGraphics.h"
#include "platform/wince/WinImage.h"

namespace kelvor {

namespace {

// A null text becomes an empty string, which LoadSplashImage reads as having no path.
std::string text(const String& s) {
    const std::unique_ptr<char[]> bytes = s.toMultiByte();
    return bytes ? bytes.get() : std::string();
}

}  // namespace

PackDrawingServices::PackDrawingServices(std::string root, int32_t width, int32_t height)
    : root_(std::move(root)),
      width_(width),
      height_(height),
      backBuffer_(WinGraphics::create(nullptr, width, height, false)) {}

// Defined here because the header only declares WinGraphics, and the unique_ptr needs the complete
// type to delete it.
PackDrawingServices::~PackDrawingServices() = default;

bool PackDrawingServices::writeBackBuffer(const std::string& path) const {
    const WinGraphics& g = *backBuffer_;
    // The row stride is passed on beside the width, because rows may be longer than the visible
    // part; the span covers stride times height pixels.
    const int32_t stride = g.getRowStride();
    return writePng(path,
                    std::span<const uint16_t>(g.pixels(), static_cast<size_t>(stride * height_)),
                    width_, height_, stride);
}

Graphics* PackDrawingServices::GetBackBuffer() { return backBuffer_.get(); }

std::unique_ptr<Font> PackDrawingServices::CreateFont(int32_t style, int32_t sizeCode) {
    return WinFont::create(style, sizeCode);
}

std::unique_ptr<Image> PackDrawingServices::CreateMutableImage(int32_t width, int32_t height) {
    return WinImage::createMutable(width, height);
}

std::unique_ptr<Image> PackDrawingServices::loadFile(const std::string& relative) const {
    // Binary mode keeps the bytes unchanged; text mode on Windows would translate line ends and
    // spoil a PNG.
    std::ifstream in(root_ + "/" + relative, std::ios::binary);
    if (!in) {
        return nullptr;
    }
    const std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
    return WinImage::fromBytes(bytes);
}

std::unique_ptr<Image> PackDrawingServices::LoadSplashImage(int32_t kind) {
    asked_.insert(kind);
    std::unique_ptr<Image> image;
    // On a 240 x 320 screen the splash is first looked for as res/i/splash_screen_240x320.png.
    if (kind == ImageCatalog::kSplashScreen || kind == ImageCatalog::kBackground) {
        const std::string base =
            kind == ImageCatalog::kSplashScreen ? "res/i/splash_screen" : "res/i/background";
        image =
            loadFile(base + "_" + std::to_string(width_) + "x" + std::to_string(height_) + ".png");
    }
    // Reached by the other kinds, and by these two when their sized file gave no image.
    if (image == nullptr) {
        const std::string path = text(catalog_.imagePath(kind));
        image = path.empty() ? nullptr : loadFile(path);
    }
    if (image == nullptr) {
        // An id that failed once stays noted, even if a later request for it succeeds.
        missing_.insert(kind);
    }
    return image;
}

std::unique_ptr<Image> PackDrawingServices::CreateImageFromBytes(std::span<const uint8_t> bytes) {
    return WinImage::fromBytes(bytes);
}

std::unique_ptr<Image> PackDrawingServices::CreateImageFromPixels(std::span<const uint32_t> pixels,
                                                                  int32_t width, int32_t height,
                                                                  bool hasAlpha) {
    return WinImage::fromPixels(pixels, width, height, hasAlpha);
}

// Goes past asked_ and missing_, so a branded picture that does not load shows only as a null
// result.
std::unique_ptr<Image> PackDrawingServices::LoadImage(int32_t id) {
    return loadFile(text(catalog_.brandedPoiPath(id)));
}

}  // namespace kelvor
