#pragma once
// A registry key of the device, opened by path and closed when it goes out of scope, with the
// bounded reads of text and number values that the port searches use.

#include <windows.h>

#include <string>

namespace kelvor {

class OpenRegistryKey {
public:
    OpenRegistryKey(HKEY parent, const char16_t* path);
    ~OpenRegistryKey();
    OpenRegistryKey(const OpenRegistryKey&) = delete;
    OpenRegistryKey& operator=(const OpenRegistryKey&) = delete;

    HKEY get() const { return key_; }
    bool isOpen() const { return key_ != nullptr; }

    // The text value name when it is a text of at most maxBytes (its NUL included); empty
    // otherwise. The stored text need not end in a NUL: the length comes from the byte count.
    std::u16string text(const char16_t* name, DWORD maxBytes) const;
    // The number value name; false when it is missing or not a number.
    bool number(const char16_t* name, DWORD& value) const;

private:
    HKEY key_ = nullptr;
};

}  // namespace kelvor
