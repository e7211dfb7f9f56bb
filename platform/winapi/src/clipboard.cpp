// Clipboard family of the stand-in Windows API: the registered clipboard formats, by name. The
// modules of a process that agree on a name (a program and the menu extension it loads) get the
// same number.

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// Registered formats take the numbers from 0xC000 up, as on Windows.
constexpr UINT kFirstRegisteredFormat = 0xC000;
constexpr UINT kLastRegisteredFormat = 0xFFFF;

struct Formats {
    std::mutex mutex;
    std::vector<std::u16string> names;  // the format is kFirstRegisteredFormat + index

    static Formats& instance() {
        static Formats* const formats = new Formats();  // never destroyed
        return *formats;
    }
};

bool sameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = a[i] >= u'a' && a[i] <= u'z' ? static_cast<char16_t>(a[i] - 32) : a[i];
        const char16_t y = b[i] >= u'a' && b[i] <= u'z' ? static_cast<char16_t>(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace
}  // namespace kelvor

UINT RegisterClipboardFormatW(LPCWSTR lpszFormat) {
    if (lpszFormat == nullptr || lpszFormat[0] == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string name(lpszFormat);
    kelvor::Formats& formats = kelvor::Formats::instance();
    std::lock_guard<std::mutex> lock(formats.mutex);
    for (size_t i = 0; i < formats.names.size(); ++i) {
        if (kelvor::sameName(formats.names[i], name)) {
            return kelvor::kFirstRegisteredFormat + static_cast<UINT>(i);
        }
    }
    if (kelvor::kFirstRegisteredFormat + formats.names.size() > kelvor::kLastRegisteredFormat) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    formats.names.push_back(name);
    return kelvor::kFirstRegisteredFormat + static_cast<UINT>(formats.names.size() - 1);
}
