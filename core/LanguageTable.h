#pragma once
// The user-interface languages the client knows: each by the short code that also names its
// text pack ("res/text_" + code + ".bin"), with the name shown to the user in that language.

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class LanguageTable {
public:
    static constexpr int32_t kSize = 16;
    // The right-to-left languages.
    static constexpr int32_t kHebrew = 3;
    static constexpr int32_t kArabic = 12;

    LanguageTable();

    // The code and display name at index; a null string outside 0..kSize-1. Index 14 holds
    // null strings and index 15 empty ones.
    String code(int32_t index) const;
    String displayName(int32_t index) const;
    // The first index whose code equals code; -1 when none does.
    int32_t indexOf(const String& code) const;
    // False for Hebrew and Arabic; true otherwise, an unknown code included.
    bool isLeftToRight(const String& code) const;

private:
    String codes_[kSize];
    String names_[kSize];
};

// The display name of a language code; an empty string for a code not in the table.
String languageDisplayName(const String& code);

}  // namespace kelvor
