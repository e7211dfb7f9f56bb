/*
 * Declares a COM object whose data is fixed when it is built and whose lifetime is governed by its
 * reference count alone. Since the contact never changes afterwards, getters may run on several
 * threads without a lock, and the count is atomic for the same reason. The creator starts out
 * owning one reference, and each successful QueryInterface adds another that must be released in
 * turn.
 */
#pragma once
// A contact item of the stand-in's Pocket Outlook application: a copy of one contact of the
// device folder's store, taken when the item was fetched. It answers its name and its home,
// work and other addresses; every other getter answers E_NOTIMPL.

#include <objbase.h>
#include <pimstore.h>

#include <atomic>

#include "platform/winapi/src/ContactStore.h"
#include "platform/winapi/src/DispatchWithoutTypeInfo.h"

namespace kelvor {

// Must be made with new, because the last Release runs delete on it.
class ContactItem final : public DispatchWithoutTypeInfo<IContact> {
public:
    // Takes the contact by value, so a caller that passes an lvalue keeps its own and the item
    // holds an independent one.
    explicit ContactItem(ContactStore::Contact contact);

    // IUnknown: IUnknown, IDispatch and IContact.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // Returns the count that is left; at 0 the object is already destroyed and the pointer must
    // not be used again.
    ULONG STDMETHODCALLTYPE Release() override;
    // IContact.
    HRESULT STDMETHODCALLTYPE get_Birthday(DATE* pst) override;
    HRESULT STDMETHODCALLTYPE get_Anniversary(DATE* pst) override;
    HRESULT STDMETHODCALLTYPE get_BusinessFaxNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_CompanyName(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Department(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Email1Address(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_MobileTelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_OfficeLocation(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_PagerNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_BusinessTelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_JobTitle(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_HomeTelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Email2Address(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Spouse(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Email3Address(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Home2TelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_HomeFaxNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_CarTelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_AssistantName(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_AssistantTelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Children(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Categories(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_WebPage(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Business2TelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_RadioTelephoneNumber(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_FileAs(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_Title(BSTR* pbstr) override;
    // From here on the getters answer from the contact: S_OK with a new BSTR that the caller frees
    // with SysFreeString, E_POINTER for a null pointer, or E_OUTOFMEMORY. A text that is empty in
    // the store is S_OK with an empty BSTR.
    HRESULT STDMETHODCALLTYPE get_FirstName(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_LastName(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_HomeAddressStreet(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_HomeAddressCity(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_HomeAddressState(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_HomeAddressPostalCode(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_HomeAddressCountry(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_OtherAddressStreet(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_OtherAddressCity(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_OtherAddressState(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_OtherAddressPostalCode(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_OtherAddressCountry(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_BusinessAddressStreet(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_BusinessAddressCity(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_BusinessAddressState(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_BusinessAddressPostalCode(BSTR* pbstr) override;
    HRESULT STDMETHODCALLTYPE get_BusinessAddressCountry(BSTR* pbstr) override;

private:
    // Private so that outside code can neither delete an item nor place one on the stack, either
    // of which would bypass the count.
    ~ContactItem();

    // Starts at 1 for the creator, who therefore hands the new item on without calling AddRef.
    std::atomic<ULONG> references_{1};
    // Const, so a later change to the store does not show in an item already fetched.
    const ContactStore::Contact contact_;
};

}  // namespace kelvor
