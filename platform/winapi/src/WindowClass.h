#pragma once
// A registered window class: what RegisterClassW was given, with its name kept as a string.

#include <windows.h>

#include <string>

namespace kelvor {

class WindowClass {
public:
    std::u16string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HBRUSH background = nullptr;
    // The built-in EDIT class: its windows carry an EditControl.
    bool edit = false;
};

}  // namespace kelvor
