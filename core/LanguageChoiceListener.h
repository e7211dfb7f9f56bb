// What the language screen tells of the user's choice, and the two flags by which it decides
// whether the user may leave it without choosing.
#pragma once

namespace kelvor {

class String;

class LanguageChoiceListener {
public:
    virtual ~LanguageChoiceListener() = default;

    virtual void onLanguageChosen(const String& code) = 0;
    // Set when the language screen was opened from the settings (a language is in use).
    virtual bool promptFlag() const = 0;
    // Cleared once the user cancelled a language's synchronisation.
    virtual bool alwaysFlag() const = 0;
};

}  // namespace kelvor
