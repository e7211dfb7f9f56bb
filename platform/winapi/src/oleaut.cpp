// Automation family of the stand-in Windows API: BSTR texts and VARIANT values. A BSTR is one
// block from malloc: a 32-bit byte count, the units, a zero unit; the text points at the units.
// The media player's library builds this file in as well, so texts cross between the two.

#include <oleauto.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);
// Byte counts are 32-bit; the largest text leaves room for them and the zero.
constexpr UINT kMaxUnits = (0xffffffffu - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR);

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (ui > kMaxUnits) {
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(ui) * sizeof(OLECHAR);
    auto* block = static_cast<uint8_t*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (block == nullptr) {
        return nullptr;
    }
    const auto count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    auto* text = reinterpret_cast<BSTR>(block + kPrefix);
    if (strIn != nullptr) {
        std::memcpy(text, strIn, bytes);
    } else {
        std::memset(text, 0, bytes);
    }
    text[ui] = u'\0';
    return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) {
        return nullptr;
    }
    UINT length = 0;
    while (psz[length] != u'\0') {
        ++length;
    }
    return SysAllocStringLen(psz, length);
}

void SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr) {
        std::free(reinterpret_cast<uint8_t*>(bstrString) - kPrefix);
    }
}

UINT SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr) {
        return 0;
    }
    uint32_t count = 0;
    std::memcpy(&count, reinterpret_cast<const uint8_t*>(bstr) - kPrefix, kPrefix);
    return count;
}

UINT SysStringLen(BSTR pbstr) { return SysStringByteLen(pbstr) / sizeof(OLECHAR); }

void VariantInit(VARIANTARG* pvarg) {
    if (pvarg != nullptr) {
        std::memset(pvarg, 0, sizeof(VARIANTARG));
        pvarg->vt = VT_EMPTY;
    }
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) {
        return E_INVALIDARG;
    }
    switch (pvarg->vt & ~VT_BYREF) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_DATE:
        case VT_ERROR:
        case VT_BOOL:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
            break;
        case VT_BSTR:
            if ((pvarg->vt & VT_BYREF) == 0) {
                SysFreeString(pvarg->bstrVal);
            }
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if ((pvarg->vt & VT_BYREF) == 0 && pvarg->punkVal != nullptr) {
                pvarg->punkVal->Release();
            }
            break;
        case VT_VARIANT:
            if ((pvarg->vt & VT_BYREF) == 0) {
                return DISP_E_BADVARTYPE;  // a value holds another only by reference
            }
            break;
        default:
            return DISP_E_BADVARTYPE;
    }
    VariantInit(pvarg);
    return S_OK;
}
