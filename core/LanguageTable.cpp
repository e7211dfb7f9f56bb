/*
 * Maps short language codes to the names shown to the user, and tells which of them are written
 * from left to right. The constructor fills two arrays that share one index, so a lookup finds a
 * code's index first and then reads the name there.
 */
#include "core/LanguageTable.h"

namespace kelvor {

LanguageTable::LanguageTable() {
    // The order matters: isLeftToRight reads entries 3 and 12 by position, so "he" and "ar" must
    // stay there, and each name below must keep its code's place.
    static constexpr const char16_t* kCodes[kSize - 2] = {
        u"enus", u"enuk", u"en", u"he",   u"fr", u"de", u"nl",
        u"es",   u"fi",   u"it", u"esmx", u"pt", u"ar", u"u2",
    };
    static constexpr const char16_t* kNames[kSize - 2] = {
        u"English (USA)",
        u"English (UK)",
        u"English",
        u"\u05E2\u05D1\u05E8\u05D9\u05EA",
        u"Fran\u00E7ais",
        u"Deutsch",
        u"Nederlands",
        u"Espa\u00F1ol",
        u"Finnish",
        u"Italiano",
        u"Espa\u00F1ol (Mexican)",
        u"Portugu\u00EAs",
        u"\u0627\u0644\u0639\u0631\u0628\u064A\u0629",
        u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439",
    };
    for (int32_t i = 0; i < kSize - 2; ++i) {
        codes_[i] = String(kCodes[i]);
        names_[i] = String(kNames[i]);
    }
    // Entry 14 stays null; entry 15 is empty.
    codes_[kSize - 1] = String(u"");
    names_[kSize - 1] = String(u"");
}

String LanguageTable::code(int32_t index) const {
    return index >= 0 && index < kSize ? codes_[index] : String();
}

String LanguageTable::displayName(int32_t index) const {
    return index >= 0 && index < kSize ? names_[index] : String();
}

int32_t LanguageTable::indexOf(const String& code) const {
    for (int32_t i = 0; i < kSize; ++i) {
        // Whole codes are compared, so "en" gives 2, not the 0 of "enus".
        if (codes_[i].equals(code)) {
            return i;
        }
    }
    return -1;
}

bool LanguageTable::isLeftToRight(const String& code) const {
    return !code.equals(codes_[kHebrew]) && !code.equals(codes_[kArabic]);
}

String languageDisplayName(const String& code) {
    const LanguageTable table;
    const int32_t index = table.indexOf(code);
    // For -1 displayName would return a null string; callers get an empty one instead.
    return index < 0 ? String(u"") : table.displayName(index);
}

}  // namespace kelvor
