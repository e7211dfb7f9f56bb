#pragma once
// The Pocket Outlook application object and its contact items. The application is an
// in-process server (class CLSID_Application) that a program logs on to before it fetches items
// by their object id; a contact item answers its texts through getters. Each interface lists
// its methods in the order of its public declaration up to the last one used here, so that
// the tables agree slot by slot: a contact's address getters stand at slots 36 to 50 (home 36
// to 40, other 41 to 45, work 46 to 50; each street, city, state, postal code, country).
// An implementation may answer E_NOTIMPL for the methods it does not offer.

#include "oaidl.h"

// An object id of the device's object store.
typedef DWORD CEOID;
// A property id of the object store: the property in the high word, its type in the low word.
typedef DWORD CEPROPID;

// The contact's mobile telephone number (a text property).
inline constexpr CEPROPID PIMPR_MOBILE_TELEPHONE_NUMBER = 0x1806001f;

constexpr CLSID CLSID_Application = {
    0x05058f23, 0x20be, 0x11d2, {0x8f, 0x18, 0x00, 0x00, 0xf8, 0x7a, 0x43, 0x35}};
constexpr IID IID_IPOutlookApp = {
    0x05058f22, 0x20be, 0x11d2, {0x8f, 0x18, 0x00, 0x00, 0xf8, 0x7a, 0x43, 0x35}};
constexpr IID IID_IContact = {
    0x05058f25, 0x20be, 0x11d2, {0x8f, 0x18, 0x00, 0x00, 0xf8, 0x7a, 0x43, 0x35}};

// Objects of the application that these declarations only name.
struct IFolder;

struct IPOutlookApp : public IDispatch {
    // Logs on for the owner window hWnd (0: none); a failure leaves the application unusable.
    virtual HRESULT STDMETHODCALLTYPE Logon(LONG hWnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE Logoff() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Version(BSTR* pbstrVersion) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDefaultFolder(int olFolder, IFolder** ppIFolder) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateItem(int olItem, IDispatch** ppPOOMItem) = 0;
    // The item of the object id oid, counted, as IDispatch (a contact answers IID_IContact).
    virtual HRESULT STDMETHODCALLTYPE GetItemFromOid(LONG oid, IDispatch** ppPOOMItem) = 0;
};

// The getters of a contact's texts give a new text each (freed with SysFreeString), empty
// where the contact has none.
struct IContact : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Birthday(DATE* pst) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Anniversary(DATE* pst) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusinessFaxNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CompanyName(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Department(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Email1Address(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_MobileTelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OfficeLocation(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PagerNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusinessTelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_JobTitle(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HomeTelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Email2Address(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Spouse(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Email3Address(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Home2TelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HomeFaxNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CarTelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AssistantName(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AssistantTelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Children(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Categories(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_WebPage(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Business2TelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RadioTelephoneNumber(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileAs(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Title(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FirstName(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LastName(BSTR* pbstr) = 0;
    // Slots 36 to 40.
    virtual HRESULT STDMETHODCALLTYPE get_HomeAddressStreet(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HomeAddressCity(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HomeAddressState(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HomeAddressPostalCode(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HomeAddressCountry(BSTR* pbstr) = 0;
    // Slots 41 to 45.
    virtual HRESULT STDMETHODCALLTYPE get_OtherAddressStreet(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OtherAddressCity(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OtherAddressState(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OtherAddressPostalCode(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OtherAddressCountry(BSTR* pbstr) = 0;
    // Slots 46 to 50.
    virtual HRESULT STDMETHODCALLTYPE get_BusinessAddressStreet(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusinessAddressCity(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusinessAddressState(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusinessAddressPostalCode(BSTR* pbstr) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BusinessAddressCountry(BSTR* pbstr) = 0;
};
