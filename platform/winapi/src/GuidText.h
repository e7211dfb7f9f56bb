#pragma once
// GUIDs in their braced text form "{436EF144-B4FB-4863-A041-8F905A62C572}".

#include <windows.h>

#include <string>

namespace kelvor {

class GuidText {
public:
    // Upper-case hex digits.
    static std::string format(const GUID& guid);
    // The braced form, hex digits in either case; false when text is not one.
    [[nodiscard]] static bool parse(const std::string& text, GUID& guid);
};

}  // namespace kelvor
