/*
 * Turns absolute device paths into UTF-8 POSIX paths. The path is copied with its separators made
 * uniform, then a comparison with the program folder picks the base folder, and each step is
 * checked, encoded and appended to it. The caller's string is written only once the whole path has
 * passed, and a refusal sets the last error instead.
 */
#include "platform/winapi/src/ProgramPaths.h"

#include <windows.h>

#include <unistd.h>

#include <cstdlib>

#include "platform/winapi/src/DeviceFolder.h"

namespace kelvor {
namespace {

constexpr char16_t kProgramFolder[] = u"\\Program Files\\Kelvor Navigator";
// Device paths longer than this are refused, as MAX_PATH bounds them on the device.
constexpr size_t kMaxPathUnits = 260;

// Only A to Z fold; other letters have to match exactly.
char16_t foldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
}

// The UTF-8 bytes of one step; false for a unit the device's file names never hold.
bool appendStep(const std::u16string& step, std::string& out) {
    for (size_t i = 0; i < step.size(); ++i) {
        uint32_t code = step[i];
        // A surrogate pair is joined before encoding: d83d de00 gives 0x10000 + (0x3d << 10) +
        // 0x200 = 0x1f600, written as four bytes. A surrogate without its partner has no UTF-8
        // form and is refused below.
        if (code >= 0xd800 && code <= 0xdbff && i + 1 < step.size() && step[i + 1] >= 0xdc00 &&
            step[i + 1] <= 0xdfff) {
            code = 0x10000 + ((code - 0xd800) << 10) + (step[i + 1] - 0xdc00);
            ++i;
        } else if (code >= 0xd800 && code <= 0xdfff) {
            return false;
        }
        if (code < 0x20 || code == ':' || code == '*' || code == '?' || code == '"' ||
            code == '<' || code == '>' || code == '|') {
            return false;
        }
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xc0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xe0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        } else {
            out.push_back(static_cast<char>(0xf0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3f)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3f)));
        }
    }
    return true;
}

}  // namespace

const std::u16string& ProgramPaths::moduleFileName() {
    static const std::u16string name = std::u16string(kProgramFolder) + u"\\KelvorNav.exe";
    return name;
}

std::string ProgramPaths::root() {
    if (const char* configured = std::getenv("KELVOR_ROOT");
        configured != nullptr && configured[0] != '\0') {
        return configured;
    }
    // readlink adds no NUL, so the string is cut to the returned length before the file name is
    // taken off.
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size() - 1);
    if (length <= 0) {
        return ".";
    }
    program.resize(static_cast<size_t>(length));
    const size_t end = program.rfind('/');
    return end == std::string::npos || end == 0 ? std::string("/") : program.substr(0, end);
}

bool ProgramPaths::map(const char16_t* devicePath, std::string& posixPath) {
    std::u16string path;
    for (size_t i = 0; devicePath[i] != 0; ++i) {
        // A path of exactly 260 units passes; the 261st unit refuses it.
        if (i >= kMaxPathUnits) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        path.push_back(devicePath[i] == u'/' ? u'\\' : devicePath[i]);
    }
    if (path.empty() || path[0] != u'\\') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The steps below the base folder, which is the program root or the device's file tree.
    const std::u16string folder(kProgramFolder);
    // The unit after the prefix must be a separator or the end, so "\Program Files\Kelvor
    // Navigator2" is not taken for the program folder.
    bool inProgram = path.size() >= folder.size() &&
                     (path.size() == folder.size() || path[folder.size()] == u'\\');
    for (size_t i = 0; inProgram && i < folder.size(); ++i) {
        inProgram = foldAscii(path[i]) == foldAscii(folder[i]);
    }
    std::string mapped = inProgram ? root() : DeviceFolder::path() + "/files";
    size_t position = inProgram ? folder.size() : 0;
    // Each turn starts with position on a separator. Empty and "." steps add nothing, so
    // "\a\\.\b\" gives "/a/b" below the base.
    while (position < path.size()) {
        const size_t next = path.find(u'\\', position + 1);
        const size_t end = next == std::u16string::npos ? path.size() : next;
        const std::u16string step = path.substr(position + 1, end - position - 1);
        position = end;
        if (step.empty() || step == u".") {
            continue;
        }
        mapped.push_back('/');
        // A ".." step is refused rather than resolved, so the steps of a path cannot climb above
        // the base folder.
        if (step == u".." || !appendStep(step, mapped)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    posixPath = mapped;
    return true;
}

}  // namespace kelvor
