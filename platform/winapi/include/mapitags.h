#pragma once
// The property tags that the program reads of stores and messages; texts are of 16-bit units.

#include "mapidefs.h"

inline constexpr ULONG PR_ENTRYID = PROP_TAG(PT_BINARY, 0x0FFF);
inline constexpr ULONG PR_DISPLAY_NAME = PROP_TAG(PT_TSTRING, 0x3001);
inline constexpr ULONG PR_SUBJECT = PROP_TAG(PT_TSTRING, 0x0037);
inline constexpr ULONG PR_SENDER_EMAIL_ADDRESS = PROP_TAG(PT_TSTRING, 0x0C1F);
inline constexpr ULONG PR_BODY = PROP_TAG(PT_TSTRING, 0x1000);
inline constexpr ULONG PR_MESSAGE_FLAGS = PROP_TAG(PT_LONG, 0x0E07);
inline constexpr ULONG PR_MESSAGE_CLASS = PROP_TAG(PT_TSTRING, 0x001A);
