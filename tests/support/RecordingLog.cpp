/*
 * Both overloads of add end in the plain-text one, which appends a single line to the list.
 */
#include "tests/support/RecordingLog.h"

#include <memory>

namespace kelvor {

std::string RecordingLog::text() const {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += '\n';
    }
    return out;
}

void RecordingLog::add(const char* level, const char* text) {
    // A null text becomes "(null)", as a null pointer must not be appended to a std::string.
    lines.push_back(std::string(level) + " " + (text != nullptr ? text : "(null)"));
}

void RecordingLog::add(const char* level, const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    add(level, bytes.get());
}

}  // namespace kelvor
