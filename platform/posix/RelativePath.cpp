/*
 * Checks a name in its UTF-16 form first, then converts it and rebuilds the path step by step,
 * writing the result out only when the whole name has passed. For example, "a\.\b//c.txt" becomes
 * "a/b/c.txt".
 */
#include "platform/posix/RelativePath.h"

#include "foundation/String.h"

#include <memory>

namespace kelvor {

bool RelativePath::normalize(const String& name, std::string& out) {
    const int32_t length = name.length();
    if (name.isNull() || length == 0) {
        return false;
    }
    for (int32_t i = 0; i < length; ++i) {
        const char16_t unit = name.charAt(i);
        // A zero unit would end the converted C string early, so the text after it would escape
        // the checks below.
        if (unit == 0 || unit == u':') {
            return false;
        }
    }
    const char16_t first = name.charAt(0);
    const char16_t last = name.charAt(length - 1);
    if (first == u'/' || first == u'\\' || last == u'/' || last == u'\\') {
        return false;
    }
    const std::unique_ptr<char[]> utf8 = name.toMultiByte();
    if (!utf8) {
        return false;
    }
    std::string result;
    const std::string text(utf8.get());
    std::string step;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        step = text.substr(start, end - start);
        if (step == "..") {
            return false;
        }
        if (!step.empty() && step != ".") {
            if (!result.empty()) {
                result += '/';
            }
            result += step;
        }
        start = end + 1;
    }
    // The last step names the file; "x/." names a folder.
    if (step == ".") {
        return false;
    }
    out = result;
    return true;
}

}  // namespace kelvor
