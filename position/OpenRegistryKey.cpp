/*
 * Opens a registry key in the constructor and closes it in the destructor. Both reads in between
 * answer a failure value when the key did not open, so callers may read without checking first.
 */
#include "position/OpenRegistryKey.h"

namespace kelvor {

OpenRegistryKey::OpenRegistryKey(HKEY parent, const char16_t* path) {
    if (RegOpenKeyExW(parent, path, 0, 0, &key_) != ERROR_SUCCESS) {
        key_ = nullptr;
    }
}

OpenRegistryKey::~OpenRegistryKey() {
    if (key_ != nullptr) {
        (void)RegCloseKey(key_);  // nothing to do about a key that will not close
    }
}

std::u16string OpenRegistryKey::text(const char16_t* name, DWORD maxBytes) const {
    if (key_ == nullptr) {
        return std::u16string();
    }
    // The spare character takes the odd byte: 255 bytes need 128 characters, not 127.
    std::u16string buffer(maxBytes / sizeof(WCHAR) + 1, u'\0');
    DWORD type = REG_NONE;
    DWORD size = maxBytes;
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ || size > maxBytes) {
        return std::u16string();
    }
    buffer.resize(size / sizeof(WCHAR));
    // The byte count may include the NUL: "COM" stored with it is 8 bytes, so 4 characters, cut
    // here to 3.
    const size_t end = buffer.find(u'\0');
    if (end != std::u16string::npos) {
        buffer.resize(end);
    }
    return buffer;
}

bool OpenRegistryKey::number(const char16_t* name, DWORD& value) const {
    if (key_ == nullptr) {
        return false;
    }
    DWORD type = REG_NONE;
    DWORD read = 0;
    DWORD size = sizeof read;
    if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<LPBYTE>(&read), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof read) {
        return false;
    }
    // Written only on success; a failed read leaves the caller's value as it was.
    value = read;
    return true;
}

}  // namespace kelvor
