#pragma once
// The functions of automation's texts and values.

#include "oaidl.h"

// A new text holding the zero-terminated psz; null for a null psz or when memory runs out.
BSTR SysAllocString(const OLECHAR* psz);
// A new text of ui units copied from strIn (zeros included), or left zero when strIn is null;
// a terminating zero follows. Null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui);
// Frees a text made above; null is nothing.
void SysFreeString(BSTR bstrString);
// The units of the text, from its prefix (not up to its first zero); 0 for null.
UINT SysStringLen(BSTR pbstr);
UINT SysStringByteLen(BSTR bstr);

// An empty value (VT_EMPTY).
void VariantInit(VARIANTARG* pvarg);
// Frees what the value owns (its text, or a reference to its object) and leaves it empty;
// DISP_E_BADVARTYPE for a tag it does not know.
HRESULT VariantClear(VARIANTARG* pvarg);
