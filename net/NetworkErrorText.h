// The text a user sees for a network or server error code: a text of the current language
// by the code, with the application's name put in where the text asks for it, or the
// server's own text.
#pragma once

#include <cstdint>

#include "foundation/String.h"

namespace kelvor {

class TextSource;

// The tag that a text replaces by the application name.
inline constexpr const char* kAppNameTag = "<app_name>";

// The user's text for code: network codes (-1 .. -5), the server's error codes and code 81
// by the table of texts; any other negative code the general error text (28); 0 and other
// positive codes, and -34, the server's text as it came.
String networkErrorText(int32_t code, const String& serverText, const TextSource& texts,
                        const String& appName);

}  // namespace kelvor
