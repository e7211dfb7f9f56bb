// The Contacts application's side of a menu extension: the site it gives each extension, whose
// data object names the chosen contact in the "ItemRefArray" clipboard format (one item: the
// contact's type id and object id) in a global memory block that the extension releases.
#pragma once

#include <objbase.h>
#include <objidl.h>
#include <pimstore.h>
#include <windows.h>

#include <cstdint>

namespace kelvor {

class ContactSite final : public IDataObject {
public:
    explicit ContactSite(CEOID contact);
    ContactSite(const ContactSite&) = delete;
    ContactSite& operator=(const ContactSite&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    // The host owns the site and outlives every extension it gives it to: the count only
    // tells whether an extension still holds it.
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium) override;
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC* pformatetc, STGMEDIUM* pmedium) override;
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pformatetc) override;
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* pformatectIn,
                                                    FORMATETC* pformatetcOut) override;
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC* pformatetc, STGMEDIUM* pmedium,
                                      BOOL fRelease) override;
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection,
                                            IEnumFORMATETC** ppenumFormatEtc) override;
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC* pformatetc, DWORD advf, IAdviseSink* pAdvSink,
                                      DWORD* pdwConnection) override;
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD dwConnection) override;
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA** ppenumAdvise) override;

    ULONG references() const { return references_; }

private:
    // S_OK when the format asks for the item list in a global block.
    HRESULT check(const FORMATETC* format) const;

    CEOID contact_;
    UINT format_;
    ULONG references_ = 1;
};

}  // namespace kelvor
