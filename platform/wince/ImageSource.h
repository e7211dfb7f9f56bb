#pragma once
// Encoded image bytes in memory with a name (the format is taken from its extension) and a read
// position. A read never goes past the end: it copies what is left and says how much.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kelvor {

class ImageSource {
public:
    ImageSource(std::string name, std::span<const uint8_t> bytes)
        : name_(std::move(name)), bytes_(bytes) {}

    const std::string& name() const { return name_; }
    // Copies up to target.size() bytes from the position on and advances; the count copied.
    size_t read(std::span<uint8_t> target);
    size_t remaining() const { return bytes_.size() - position_; }

private:
    std::string name_;
    std::span<const uint8_t> bytes_;
    size_t position_ = 0;
};

}  // namespace kelvor
