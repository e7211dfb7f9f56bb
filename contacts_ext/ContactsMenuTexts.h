// The three menu texts of the Contacts extension, in the device's primary language.
#pragma once

#include <windows.h>

#include <string>

namespace kelvor {

struct ContactsMenuTexts {
    std::u16string work;
    std::u16string home;
    std::u16string other;

    // The texts for a language id: chosen by its primary language (the low 10 bits); English
    // for every language without texts of its own.
    static ContactsMenuTexts forLanguage(LANGID language);
};

}  // namespace kelvor
