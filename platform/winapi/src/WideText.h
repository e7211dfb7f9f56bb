/*
 * Converts in two passes: the first call measures the result, the second fills a string of that
 * size. Empty or overlong text, and text the converter refuses, all give an empty string, so a
 * caller cannot tell them apart.
 */
#pragma once
// The stand-in's UTF-16 texts as UTF-8 for files, logs and the X server, and back.

#include <string>

#include "foundation/Utf8.h"

namespace kelvor {

inline std::string utf8Of(const std::u16string& text) {
    int32_t length = 0;
    // The limit keeps the lengths within int32_t: 0x1fffffff units at up to 3 bytes each make
    // 1610612733 bytes.
    if (text.empty() || text.size() > 0x1fffffff ||
        !wideToUtf8Length(text.data(), static_cast<int32_t>(text.size()), length)) {
        return std::string();
    }
    std::string out(static_cast<size_t>(length), '\0');
    if (!wideToUtf8(text.data(), static_cast<int32_t>(text.size()), out.data(), length)) {
        return std::string();
    }
    return out;
}

inline std::u16string wideOf(const std::string& text) {
    int32_t length = 0;
    if (text.empty() || text.size() > 0x1fffffff ||
        !utf8ToWideLength(text.data(), static_cast<int32_t>(text.size()), length)) {
        return std::u16string();
    }
    std::u16string out(static_cast<size_t>(length), u'\0');
    if (!utf8ToWide(text.data(), static_cast<int32_t>(text.size()), out.data(), length)) {
        return std::u16string();
    }
    return out;
}

}  // namespace kelvor
