#pragma once
// The input method editor of a window: opened while a text field has the focus and told which
// characters the field takes. The stand-in keeps each window's open state and mode in memory
// (platform/winapi/src/InputMethodState.h), so that tests read what the program asked for.

#include "windef.h"

typedef struct HIMC__* HIMC;
typedef struct HKL__* HKL;

// The escape that sets the input mode; its data is the mode itself, not a pointer to it.
inline constexpr UINT IME_ESC_SET_MODE = 0x0800;
// Input modes of IME_ESC_SET_MODE: letters with spelling help, or digits only.
inline constexpr DWORD IM_SPELL = 0;
inline constexpr DWORD IM_NUMBERS = 2;

// The window's input context; null for a window that does not exist.
HIMC ImmGetContext(HWND hWnd);
BOOL ImmSetOpenStatus(HIMC hIMC, BOOL fOpen);
BOOL ImmGetOpenStatus(HIMC hIMC);
// IME_ESC_SET_MODE answers 1; other escapes are not known and answer 0.
LRESULT ImmEscapeW(HKL hKL, HIMC hIMC, UINT uEscape, LPVOID lpData);
BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC);
