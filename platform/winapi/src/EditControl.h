#pragma once
// The built-in EDIT control: a text field whose text is the window's text. It takes typed
// characters (WM_CHAR) and the caret keys, keeps a selection (typing replaces it), a length limit,
// the digits-only style, and answers the line queries. Lines are the text's hard line breaks
// ("\r\n"); the control does not wrap long lines.

#include <windows.h>

#include <cstddef>

namespace kelvor {

class EditControl {
public:
    // The EDIT class's window procedure.
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // The limit of a new control, and what EM_LIMITTEXT with 0 sets.
    static constexpr size_t kDefaultLimit = 0x7ffffffe;

    // The selection runs between anchor and caret (either may be the smaller); typing goes to
    // the caret. Used on the window's thread only.
    size_t anchor = 0;
    size_t caret = 0;
    size_t limit = kDefaultLimit;
    HFONT font = nullptr;
};

}  // namespace kelvor
