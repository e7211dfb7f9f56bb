/*
 * Picks a reader for encoded image bytes and runs it. open settles the format, from its argument
 * or else from the source's name, makes or keeps a bitmap and lets it load; decodeToRgb565 then
 * works on that bitmap and answers null when there is none.
 */
#include "platform/wince/ImageDecoder.h"

#include "platform/wince/ImageSource.h"
#include "platform/wince/PngImage.h"

namespace kelvor {

namespace {

struct FormatEntry {
    std::string_view name;
    int32_t id;
};

// Sorted by name for the search by halving.
constexpr FormatEntry kFormats[] = {
    {"BMP", ImageDecoder::kBmp}, {"GIF", ImageDecoder::kGif}, {"JPG", ImageDecoder::kJpg},
    {"PNG", ImageDecoder::kPng}, {"XPM", ImageDecoder::kXpm},
};

}  // namespace

// The compare goes by character code, so "png" sorts behind the whole table and is unknown. "PNG"
// takes three steps: middle 2 (JPG) moves low to 3, middle 4 (XPM) moves high to 4, middle 3
// matches.
int32_t ImageDecoder::formatByName(std::string_view name) {
    size_t low = 0, high = sizeof(kFormats) / sizeof(kFormats[0]);
    while (low < high) {
        const size_t middle = (low + high) / 2;
        const int order = name.compare(kFormats[middle].name);
        if (order == 0) {
            return kFormats[middle].id;
        }
        if (order < 0) {
            high = middle;
        } else {
            low = middle + 1;
        }
    }
    return kUnknownFormat;
}

int32_t ImageDecoder::formatOfFileName(std::string_view fileName) {
    const size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == fileName.size()) {
        return kUnknownFormat;
    }
    return formatByName(fileName.substr(dot + 1));
}

std::unique_ptr<BitmapImage> ImageDecoder::createFor(int32_t format) {
    if (format == kPng) {
        return std::make_unique<PngImage>();
    }
    return nullptr;
}

bool ImageDecoder::open(ImageSource& source, int32_t format) {
    if (format == kUnknownFormat) {
        format = formatOfFileName(source.name());
    }
    if (!bitmap_ || format != format_) {
        bitmap_ = createFor(format);
        // A format without a reader drops the earlier bitmap too, and format_ falls back with it
        // so that the two agree.
        format_ = bitmap_ ? format : kUnknownFormat;
        if (!bitmap_) {
            return false;
        }
    }
    return bitmap_->load(source);
}

std::unique_ptr<uint16_t[]> ImageDecoder::decodeToRgb565(int32_t keyColour,
                                                         std::unique_ptr<uint8_t[]>& alpha) const {
    alpha.reset();
    if (!bitmap_) {
        return nullptr;
    }
    return bitmap_->decodeToRgb565(keyColour, alpha);
}

}  // namespace kelvor
