#pragma once
// Stand-ins for what place records reach of the application, and a builder of the bytes
// that their stream forms are expected to hold.

#include "foundation/ByteStream.h"
#include "foundation/CoordinateFormatter.h"
#include "foundation/LocationContext.h"
#include "foundation/String.h"
#include "foundation/TextSource.h"
#include "platform/Image.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace kelvor {

// Texts read "text <id>".
class FakeTexts : public TextSource {
public:
    String getText(int32_t id) const override { return String(String("text "), id); }
};

// Coordinates read "lat:<value>" and "lon:<value>".
class FakeFormatter : public CoordinateFormatter {
public:
    String formatCoordinate(int32_t millionths, int32_t kind) const override {
        return String(String(kind == kLatitude ? "lat:" : "lon:"), millionths);
    }
};

// A catalogue image that only knows its id (as its width).
class CatalogueImage : public Image {
public:
    explicit CatalogueImage(int32_t id) : id_(id) {}
    Graphics* getGraphics() override { return nullptr; }
    void getRgb(std::span<uint32_t> /*target*/, int32_t /*offset*/, int32_t /*rowLength*/,
                int32_t /*x*/, int32_t /*y*/, int32_t /*width*/,
                int32_t /*height*/) const override {}
    int32_t getHeight() const override { return 1; }
    int32_t getWidth() const override { return id_; }
    bool isMutable() const override { return false; }
    bool hasAlpha() const override { return false; }

private:
    int32_t id_;
};

// Records the image ids asked for and hands out a CatalogueImage for ids of the catalogue.
class FakeLocationContext : public LocationContext {
public:
    int32_t contextValue() const override { return 77; }
    const TextSource* textSource() const override { return withServices ? &texts : nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override {
        return withServices ? &formatter : nullptr;
    }
    void getImage(SharedRef<Image>& out, int32_t imageId, int32_t variant) override {
        imageRequests.push_back({imageId, variant});
        if (imageId < 0 || imageId > 255) {
            out.reset();
        } else {
            out = SharedRef<Image>(std::make_unique<CatalogueImage>(imageId));
        }
    }

    struct ImageRequest {
        int32_t imageId;
        int32_t variant;
        bool operator==(const ImageRequest&) const = default;
    };
    bool withServices = true;
    std::vector<ImageRequest> imageRequests;

private:
    FakeTexts texts;
    FakeFormatter formatter;
};

// Big-endian bytes spelled out field by field.
class Bytes {
public:
    Bytes& byte(int32_t value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    Bytes& int32(int32_t value) {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes_.push_back(static_cast<uint8_t>(bits >> shift));
        }
        return *this;
    }
    // A 16-bit length and the UTF-8 bytes; nullptr for a missing text.
    Bytes& text(const char* utf8) {
        const size_t length = utf8 == nullptr ? 0 : std::strlen(utf8);
        byte(static_cast<int32_t>(length >> 8)).byte(static_cast<int32_t>(length & 0xFF));
        bytes_.insert(bytes_.end(), utf8, utf8 + length);
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

inline std::vector<uint8_t> unreadBytes(const ByteStream& stream) {
    return std::vector<uint8_t>(stream.readPointer(), stream.readPointer() + stream.available());
}

}  // namespace kelvor
