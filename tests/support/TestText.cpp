/*
 * Helpers that reduce program texts and log files to std::string.
 */
#include "tests/support/TestText.h"

#include <fstream>
#include <sstream>

#include "tests/support/TempDeviceFolder.h"

namespace kelvor {

std::string narrow(const StringRep& text) {
    std::string out;
    const char16_t* units = text.chars();
    for (int32_t i = 0; units != nullptr && i < text.length(); ++i) {
        // Keeps the low byte only: 0x0141 becomes 0x41, 'A'.
        out.push_back(static_cast<char>(units[i]));
    }
    return out;
}

std::string readDeviceLog(const TempDeviceFolder& device) {
    std::ifstream file(device.path() + "/log.txt");
    std::ostringstream text;
    // A file that did not open yields no characters, leaving the result empty.
    text << file.rdbuf();
    return text.str();
}

}  // namespace kelvor
