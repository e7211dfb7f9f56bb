// Turns a file name handed to the platform services into a safe path below the program's
// root: folders separated by "/" (the core also writes "\"), never leaving the root.
#pragma once

#include <string>

namespace kelvor {

class String;

class RelativePath {
public:
    // Writes the UTF-8 path with "/" separators into out and answers true. Refused (false,
    // out untouched): a null or empty name, an absolute name ("/x", "\x", "C:\x"), any ':'
    // (drives, devices, alternate streams), a ".." step, a NUL unit, a name that ends in a
    // separator, and a name with no file part. Empty and "." steps are dropped.
    [[nodiscard]] static bool normalize(const String& name, std::string& out);
};

}  // namespace kelvor
