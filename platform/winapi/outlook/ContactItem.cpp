/*
 * Answers reads of one contact out of the object's own copy, so no getter goes back to the store.
 * A getter either passes one text of that copy to answerText, which hands the caller a newly
 * allocated BSTR, or refuses with E_NOTIMPL. Construction and destruction are reported to
 * OutlookObjects, whose count tells the library whether it may be unloaded, and the object deletes
 * itself when its last reference is released.
 */
#include "platform/winapi/outlook/ContactItem.h"

#include <oleauto.h>

#include <utility>

#include "platform/winapi/outlook/OutlookObjects.h"

namespace kelvor {
namespace {

// A new text of value into out; E_POINTER for no out, E_OUTOFMEMORY when none can be made.
HRESULT answerText(const std::u16string& value, BSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    // An empty value still gives a non-null BSTR of length zero, so null here means that the
    // allocation failed, not that the contact lacks the text. A city of u"Oslo" asks for 4
    // characters, and SysAllocStringLen adds the terminator on top.
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

}  // namespace

// The count is raised in the body, after contact_ has been built: had building it thrown, no
// destructor would run to lower the count again.
ContactItem::ContactItem(ContactStore::Contact contact) : contact_(std::move(contact)) {
    OutlookObjects::made();
}

ContactItem::~ContactItem() { OutlookObjects::gone(); }

HRESULT ContactItem::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    // The three accepted ids all get the same pointer, which keeps the COM rule that an object has
    // a single IUnknown identity. For any other id the out pointer is cleared, so the caller is
    // not left holding a stale one.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch) &&
        !IsEqualIID(riid, IID_IContact)) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *ppvObject = static_cast<IContact*>(this);
    return S_OK;
}

ULONG ContactItem::AddRef() { return ++references_; }

ULONG ContactItem::Release() {
    // Decrement and result are one atomic step, so only one thread can see zero. The local is
    // needed because references_ no longer exists once the object has deleted itself.
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

// The getters that answer E_NOTIMPL neither check nor write their out pointer: the caller's
// variable keeps its old value, and a null pointer gives E_NOTIMPL too, not E_POINTER.
HRESULT ContactItem::get_Birthday(DATE*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Anniversary(DATE*) { return E_NOTIMPL; }
HRESULT ContactItem::get_BusinessFaxNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_CompanyName(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Department(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Email1Address(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_MobileTelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_OfficeLocation(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_PagerNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_BusinessTelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_JobTitle(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_HomeTelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Email2Address(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Spouse(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Email3Address(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Home2TelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_HomeFaxNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_CarTelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_AssistantName(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_AssistantTelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Children(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Categories(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_WebPage(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Business2TelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_RadioTelephoneNumber(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_FileAs(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_Title(BSTR*) { return E_NOTIMPL; }
HRESULT ContactItem::get_FirstName(BSTR* pbstr) { return answerText(contact_.firstName, pbstr); }
HRESULT ContactItem::get_LastName(BSTR* pbstr) { return answerText(contact_.lastName, pbstr); }
HRESULT ContactItem::get_HomeAddressStreet(BSTR* pbstr) {
    return answerText(contact_.home.street, pbstr);
}
HRESULT ContactItem::get_HomeAddressCity(BSTR* pbstr) {
    return answerText(contact_.home.city, pbstr);
}
HRESULT ContactItem::get_HomeAddressState(BSTR* pbstr) {
    return answerText(contact_.home.state, pbstr);
}
HRESULT ContactItem::get_HomeAddressPostalCode(BSTR* pbstr) {
    return answerText(contact_.home.postalCode, pbstr);
}
HRESULT ContactItem::get_HomeAddressCountry(BSTR* pbstr) {
    return answerText(contact_.home.country, pbstr);
}
HRESULT ContactItem::get_OtherAddressStreet(BSTR* pbstr) {
    return answerText(contact_.other.street, pbstr);
}
HRESULT ContactItem::get_OtherAddressCity(BSTR* pbstr) {
    return answerText(contact_.other.city, pbstr);
}
HRESULT ContactItem::get_OtherAddressState(BSTR* pbstr) {
    return answerText(contact_.other.state, pbstr);
}
HRESULT ContactItem::get_OtherAddressPostalCode(BSTR* pbstr) {
    return answerText(contact_.other.postalCode, pbstr);
}
HRESULT ContactItem::get_OtherAddressCountry(BSTR* pbstr) {
    return answerText(contact_.other.country, pbstr);
}
// The interface's business address is read from the store's work address.
HRESULT ContactItem::get_BusinessAddressStreet(BSTR* pbstr) {
    return answerText(contact_.work.street, pbstr);
}
HRESULT ContactItem::get_BusinessAddressCity(BSTR* pbstr) {
    return answerText(contact_.work.city, pbstr);
}
HRESULT ContactItem::get_BusinessAddressState(BSTR* pbstr) {
    return answerText(contact_.work.state, pbstr);
}
HRESULT ContactItem::get_BusinessAddressPostalCode(BSTR* pbstr) {
    return answerText(contact_.work.postalCode, pbstr);
}
HRESULT ContactItem::get_BusinessAddressCountry(BSTR* pbstr) {
    return answerText(contact_.work.country, pbstr);
}

}  // namespace kelvor
