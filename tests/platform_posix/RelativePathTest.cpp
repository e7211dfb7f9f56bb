/*
 * Checks how RelativePath turns a name into a path below the root or refuses it.
 */
#include "platform/posix/RelativePath.h"

#include "foundation/String.h"

#include <gtest/gtest.h>

namespace kelvor {
namespace {

TEST(RelativePathTest, NormalizesOrRefusesNames) {
    struct Case {
        const char* name;
        const char* expected;  // nullptr: refused
    };
    // Backslashes become slashes, and empty or "." parts are dropped. A ".." part is refused even
    // where the result would stay inside, as in data\..\x, while "..." is an ordinary name. A
    // colon is refused anywhere, and the name must end in a real part, so "data/" and "data/."
    // fail.
    const Case cases[] = {
        {"data/settings", "data/settings"},
        {"res\\s\\turn.mp3", "res/s/turn.mp3"},
        {"./data//x.bin", "data/x.bin"},
        {"a/./b", "a/b"},
        {"...", "..."},
        {"..", nullptr},
        {"../escape", nullptr},
        {"data/../../escape", nullptr},
        {"data\\..\\x", nullptr},
        {"/etc/passwd", nullptr},
        {"\\windows", nullptr},
        {"C:\\x", nullptr},
        {"data/x:stream", nullptr},
        {"data/", nullptr},
        {"data/.", nullptr},
        {".", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A refused name must leave the caller's string as it was.
        std::string out = "untouched";
        const bool accepted = RelativePath::normalize(String(c.name), out);
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        EXPECT_EQ(accepted, c.expected != nullptr);
        EXPECT_EQ(out, c.expected != nullptr ? c.expected : "untouched");
    }
}

TEST(RelativePathTest, RefusesNulUnits) {
    const char16_t units[] = {u'a', 0, u'b'};
    std::string out;
    // The explicit length of 3 carries the zero into the String. As a C string the name would end
    // after "a" and mean another file.
    EXPECT_FALSE(RelativePath::normalize(String(units, 0, 3), out));
}

}  // namespace
}  // namespace kelvor
