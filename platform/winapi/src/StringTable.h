#pragma once
// The program's string resources, which LoadStringW reads. The table is made at build time from
// a readable source under resources/ (kelvor_string_table in platform/winapi/CMakeLists.txt) and
// linked into the program; a program that links none has no strings.

#include <cstddef>
#include <cstdint>

namespace kelvor {

struct StringResource {
    uint32_t id;
    const char16_t* text;
};

class StringTable {
public:
    // The string of that id; null when the program has none.
    static const char16_t* find(uint32_t id);
};

}  // namespace kelvor

// Defined by the generated table; weak, so that a program without strings still links.
extern "C" {
extern const kelvor::StringResource kelvorStringResources[] __attribute__((weak));
extern const size_t kelvorStringResourceCount __attribute__((weak));
}
