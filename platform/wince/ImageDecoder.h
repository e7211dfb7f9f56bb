#pragma once
// Turns encoded image bytes into a BitmapImage of the format their name names. The format
// table is sorted by name; only PNG has a reader.

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/wince/BitmapImage.h"

namespace kelvor {

class ImageSource;

class ImageDecoder {
public:
    static constexpr int32_t kUnknownFormat = -1;
    static constexpr int32_t kBmp = 0;
    static constexpr int32_t kJpg = 1;
    static constexpr int32_t kGif = 2;
    static constexpr int32_t kXpm = 3;
    static constexpr int32_t kPng = 4;

    ImageDecoder() = default;
    // Opens the source at once; opened() tells the result.
    ImageDecoder(ImageSource& source, int32_t format) { opened_ = open(source, format); }

    // The format id of an upper-case name ("PNG"); kUnknownFormat for any other.
    static int32_t formatByName(std::string_view name);
    // The format of a file name by the text after its last "."; none after a final ".".
    static int32_t formatOfFileName(std::string_view fileName);
    // A bitmap with a reader for the format: PNG only, else null.
    static std::unique_ptr<BitmapImage> createFor(int32_t format);

    // Loads the source as the format (kUnknownFormat: by the source's name). A bitmap of the
    // same format is reused. False for a format without a reader or bytes that do not load.
    [[nodiscard]] bool open(ImageSource& source, int32_t format);
    bool opened() const { return opened_; }

    int32_t format() const { return format_; }
    BitmapImage* bitmap() const { return bitmap_.get(); }
    bool hasBits() const { return bitmap_ != nullptr && bitmap_->hasBits(); }
    std::unique_ptr<uint16_t[]> decodeToRgb565(int32_t keyColour,
                                               std::unique_ptr<uint8_t[]>& alpha) const;

private:
    int32_t format_ = kUnknownFormat;
    std::unique_ptr<BitmapImage> bitmap_;
    bool opened_ = false;
};

}  // namespace kelvor
