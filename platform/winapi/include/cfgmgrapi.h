#pragma once
// The configuration manager's entry for provisioning documents, which the shell library
// exports by ordinal. The stand-in answers characteristic queries from the device folder and
// adds the characteristics of the documents it processes to what the device holds (see
// platform/winapi/src/DeviceFolder.h).

#include "objbase.h"
#include "windef.h"

inline constexpr DWORD CFGFLAG_PROCESS = 0x0001;
inline constexpr DWORD CFGFLAG_METADATA = 0x0002;

// The stand-in's ordinal of the call in "aygshell.dll".
inline constexpr WORD kProcessConfigXmlOrdinal = 2;

// Processes (flag CFGFLAG_PROCESS) the document pszWXMLin; the answer document is made with
// new[] and freed by the caller with delete[].
HRESULT DMProcessConfigXML(LPCWSTR pszWXMLin, DWORD dwFlags, LPWSTR* ppszwXMLout);

typedef HRESULT (*DMProcessConfigXMLProc)(LPCWSTR, DWORD, LPWSTR*);
