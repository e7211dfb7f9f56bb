// The screens of one size side by side on one picture, each under a label (its id and state),
// so that a person sees every screen of the program at a glance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

class ContactSheet {
public:
    ContactSheet(int32_t screenWidth, int32_t screenHeight);

    // A screen's pixels (RGB565, rows packed) under its label.
    void add(const std::string& label, std::vector<uint16_t> pixels);
    // Writes the sheet as a PNG; false when it cannot (or holds nothing).
    [[nodiscard]] bool write(const std::string& path) const;

private:
    struct Shot {
        std::string label;
        std::vector<uint16_t> pixels;
    };

    int32_t width_;
    int32_t height_;
    std::vector<Shot> shots_;
};

}  // namespace kelvor
