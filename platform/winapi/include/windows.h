#pragma once
// The Windows API as the platform layer and the GPS readers use it, on this platform.

#include "winbase.h"
#include "windef.h"
#include "winerror.h"
#include "wingdi.h"
#include "winreg.h"
#include "winuser.h"
