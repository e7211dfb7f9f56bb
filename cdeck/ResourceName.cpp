/*
 * Checks a name in one pass from left to right, testing characters as it goes and judging each
 * component when its separator or the end of the name is reached.
 */
#include "cdeck/ResourceName.h"

namespace kelvor {

namespace {

bool isResourceNameChar(char16_t ch) {
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') ||
           ch == u'_' || ch == u'-' || ch == u'.';
}

// A component between separators: not empty, not "." and not "..".
bool isPlainComponent(const String& name, int32_t begin, int32_t end) {
    const int32_t length = end - begin;
    if (length == 0) {
        return false;
    }
    // "." and ".." are refused while "..." and ".a" pass: for "..." dots is true, but the length
    // of 3 lets it through.
    const bool dots = name.charAt(begin) == u'.' && (length == 1 || name.charAt(begin + 1) == u'.');
    return !(dots && length <= 2);
}

}  // namespace

bool isPlainResourceName(const String& name) {
    const int32_t length = name.length();
    if (length <= 0 || length > kMaxResourceNameLength) {
        return false;
    }
    int32_t componentBegin = 0;
    // i runs one past the last character so that the last component is judged too: "a/" ends with
    // the empty range 2 to 2 and fails.
    for (int32_t i = 0; i <= length; ++i) {
        if (i == length || name.charAt(i) == u'/') {
            if (!isPlainComponent(name, componentBegin, i)) {
                return false;
            }
            componentBegin = i + 1;
        } else if (!isResourceNameChar(name.charAt(i))) {
            return false;
        }
    }
    return true;
}

}  // namespace kelvor
