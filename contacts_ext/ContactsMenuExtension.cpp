/*
 * Puts commands for a contact's work, home and other address into a menu and sends the chosen
 * address on as a NavigationRequest. The host sets a site first; QueryContextMenu then reads the
 * contact through that site and fills addresses_ and commandIds_, which InvokeCommand and
 * GetCommandString use later without reading the contact again. The contact's id comes from the
 * site's data object and its texts from Pocket Outlook, whose session is opened once and kept
 * until destruction. Menu texts, the sender and the object count are shared through
 * ContactsMenuModule.
 */
#include "contacts_ext/ContactsMenuExtension.h"

#include "contacts_ext/ContactsMenuClassIds.h"
#include "contacts_ext/ContactsMenuModule.h"
#include "contacts_ext/ItemRefArray.h"
#include "contacts_ext/NavigationRequest.h"

#include <string>

namespace kelvor {
namespace {

// A pointer to one of IContact's text getters, so that one reader can serve all three address
// groups.
typedef HRESULT (STDMETHODCALLTYPE IContact::*TextGetter)(BSTR*);

// The contact's text through one getter; empty when it has none or the getter fails.
std::u16string textOf(IContact* contact, TextGetter getter) {
    // Starting from null lets SysFreeString run on every path, as it ignores null. SysStringLen
    // gives the length, so the copy does not depend on a terminator.
    BSTR text = nullptr;
    std::u16string result;
    if (SUCCEEDED((contact->*getter)(&text)) && text != nullptr) {
        result.assign(text, SysStringLen(text));
    }
    SysFreeString(text);
    return result;
}

// One address group's getters, in the order street, city, state, postal code, country.
void readGroup(IContact* contact, const TextGetter (&getters)[5], ContactAddress& address) {
    address.street = textOf(contact, getters[0]);
    address.city = textOf(contact, getters[1]);
    address.state = textOf(contact, getters[2]);
    address.postalCode = textOf(contact, getters[3]);
    address.country = textOf(contact, getters[4]);
}

}  // namespace

ContactsMenuExtension::ContactsMenuExtension() { ContactsMenuModule::instance().objectMade(); }

ContactsMenuExtension::~ContactsMenuExtension() {
    clearAddresses();
    // A non-null pointer means a logged-on session, because ensureOutlook stores it only after a
    // successful Logon; so the Logoff here has its match.
    if (outlook_ != nullptr) {
        (void)outlook_->Logoff();  // the object goes either way
        outlook_->Release();
    }
    if (site_ != nullptr) {
        site_->Release();
    }
    // Counted down last, when everything the object held has been released, since a count of zero
    // lets the module be unloaded.
    ContactsMenuModule::instance().objectGone();
}

HRESULT ContactsMenuExtension::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    // Both bases derive from IUnknown, so a plain cast would be ambiguous. IUnknown is answered
    // through IObjectWithSite each time, because COM identity needs the same pointer for every
    // such query.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IObjectWithSite)) {
        *ppvObject = static_cast<IObjectWithSite*>(this);
    } else if (IsEqualIID(riid, IID_IContextMenu)) {
        *ppvObject = static_cast<IContextMenu*>(this);
    } else {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ContactsMenuExtension::AddRef() { return ++references_; }

ULONG ContactsMenuExtension::Release() {
    const ULONG left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT ContactsMenuExtension::SetSite(IUnknown* pUnkSite) {
    // The new site is referenced before the old one is released, so setting the same site again
    // cannot drop its last reference in between. A null site only lets the old one go.
    if (pUnkSite != nullptr) {
        pUnkSite->AddRef();
    }
    if (site_ != nullptr) {
        site_->Release();
    }
    site_ = pUnkSite;
    return S_OK;
}

HRESULT ContactsMenuExtension::GetSite(REFIID riid, void** ppvSite) {
    if (ppvSite == nullptr) {
        return E_POINTER;
    }
    if (site_ == nullptr) {
        *ppvSite = nullptr;
        return E_FAIL;
    }
    return site_->QueryInterface(riid, ppvSite);
}

HRESULT ContactsMenuExtension::QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst,
                                                UINT idCmdLast, UINT uFlags) {
    (void)idCmdLast;
    (void)uFlags;
    // The ids follow the order of the Address values, not the order shown in the menu: for
    // idCmdFirst 100, work is 100, home 101 and other 102.
    commandIds_[kWork] = idCmdFirst;
    commandIds_[kHome] = idCmdFirst + 1;
    commandIds_[kOther] = idCmdFirst + 2;
    // Read anew for each menu, as the site may name another contact by now. This has to come
    // before the greying below, which looks at the cities.
    readContact();
    // Each goes in at the same position, so the menu shows them top down as other, home, work.
    const ContactsMenuTexts& texts = ContactsMenuModule::instance().texts();
    const UINT flags = MF_BYPOSITION | MF_STRING;
    (void)InsertMenuW(hmenu, indexMenu, flags, commandIds_[kWork], texts.work.c_str());
    (void)InsertMenuW(hmenu, indexMenu, flags, commandIds_[kHome], texts.home.c_str());
    const BOOL last = InsertMenuW(hmenu, indexMenu, flags, commandIds_[kOther], texts.other.c_str());
    for (const Address address : {kHome, kWork, kOther}) {
        // The city alone decides: an address with a street but no city is greyed, and without a
        // readable contact all three are. The commands stay in the menu either way.
        if (addresses_[address].city.empty()) {
            (void)EnableMenuItem(hmenu, commandIds_[address], MF_BYCOMMAND | MF_GRAYED);
        }
    }
    return last ? S_OK : E_FAIL;
}

HRESULT ContactsMenuExtension::InvokeCommand(LPCMINVOKECOMMANDINFO pici) {
    if (pici == nullptr) {
        return E_FAIL;
    }
    // A command offset (0 among them) in place of a text is no text to read.
    if (reinterpret_cast<uintptr_t>(pici->lpVerb) < 0x10000) {
        return E_INVALIDARG;
    }
    // The verb is a UTF-16 text on this device (see shlobj.h); read no further than the longest
    // text that could match.
    const auto* units = reinterpret_cast<const char16_t*>(pici->lpVerb);
    // Stops at 1025 units, one more than kMaxVerbUnits, so an overlong verb stays longer than a
    // 1024-unit text and cannot match it by its cut beginning.
    std::u16string verb;
    while (verb.size() <= kMaxVerbUnits && units[verb.size()] != u'\0') {
        verb.push_back(units[verb.size()]);
    }
    const ContactsMenuTexts& texts = ContactsMenuModule::instance().texts();
    const ContactAddress* address = nullptr;
    // The command is found by its menu text, so the verb has to equal the text chosen at load
    // exactly. Were two texts the same, the first one tested would win.
    if (verb == texts.work) {
        address = &addresses_[kWork];
    } else if (verb == texts.home) {
        address = &addresses_[kHome];
    } else if (verb == texts.other) {
        address = &addresses_[kOther];
    } else {
        return E_INVALIDARG;
    }
    NavigationRequest request;
    request.fromAddress(*address);
    // A request that was not delivered is a failure the caller hears of; nothing is shown.
    return ContactsMenuModule::instance().sender().send(request) ? S_OK : E_FAIL;
}

HRESULT ContactsMenuExtension::GetCommandString(UINT_PTR idCmd, UINT uType, UINT* pReserved,
                                                LPSTR pszName, UINT cchMax) {
    (void)uType;
    (void)pReserved;
    const ContactsMenuTexts& texts = ContactsMenuModule::instance().texts();
    const std::u16string* text = nullptr;
    if (idCmd == commandIds_[kWork]) {
        text = &texts.work;
    } else if (idCmd == commandIds_[kHome]) {
        text = &texts.home;
    } else if (idCmd == commandIds_[kOther]) {
        text = &texts.other;
    }
    if (text == nullptr || pszName == nullptr || cchMax == 0) {
        return E_FAIL;
    }
    // What fits of cchMax units, terminated.
    auto* buffer = reinterpret_cast<char16_t*>(pszName);
    // One unit is kept for the terminator: with cchMax 5 and a text of 8 units, 4 are copied and
    // the NUL goes to index 4. With cchMax 1 the result is an empty text.
    const size_t copied = std::min<size_t>(text->size(), cchMax - 1);
    text->copy(buffer, copied);
    buffer[copied] = u'\0';
    return S_OK;
}

void ContactsMenuExtension::clearAddresses() {
    for (ContactAddress& address : addresses_) {
        address = ContactAddress();
    }
}

void ContactsMenuExtension::readContact() {
    // Cleared before anything can fail, so an early return below leaves no address of a contact
    // read before.
    clearAddresses();
    if (site_ == nullptr) {
        return;
    }
    void* pointer = nullptr;
    if (FAILED(site_->QueryInterface(IID_IDataObject, &pointer)) || pointer == nullptr) {
        return;
    }
    auto* data = static_cast<IDataObject*>(pointer);
    CEOID id = 0;
    // The order matters: Pocket Outlook is started only once the site has named a contact.
    if (contactId(data, id) && ensureOutlook()) {
        IDispatch* item = nullptr;
        if (SUCCEEDED(outlook_->GetItemFromOid(static_cast<LONG>(id), &item)) && item != nullptr) {
            void* contact = nullptr;
            if (SUCCEEDED(item->QueryInterface(IID_IContact, &contact)) && contact != nullptr) {
                readAddresses(static_cast<IContact*>(contact));
                static_cast<IContact*>(contact)->Release();
            }
            item->Release();
        }
    }
    // Without any city all three commands are grey, so a street or country read alone is dropped
    // as well.
    if (addresses_[kWork].city.empty() && addresses_[kHome].city.empty() &&
        addresses_[kOther].city.empty()) {
        clearAddresses();
    }
    data->Release();
}

bool ContactsMenuExtension::contactId(IDataObject* data, CEOID& id) const {
    FORMATETC format = {};
    // Registering a name that is already registered gives back the same id, so this agrees with
    // the site's format whichever side registered it first.
    format.cfFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(kItemRefArrayFormat));
    format.ptd = nullptr;
    format.dwAspect = 0;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium = {};
    if (FAILED(data->GetData(&format, &medium))) {
        return false;
    }
    bool found = false;
    // The block is read only as far as it reaches.
    if (medium.tymed == TYMED_HGLOBAL && GlobalSize(medium.hGlobal) >= sizeof(ItemRefArray)) {
        const auto* items = static_cast<const ItemRefArray*>(GlobalLock(medium.hGlobal));
        if (items != nullptr) {
            // The id is filled in even when the item is not a contact, so a caller may use it only
            // when the result is true.
            found = items->type != nullptr && IsEqualGUID(*items->type, kContactItemType);
            id = static_cast<CEOID>(items->objectId);
            (void)GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    return found;
}

bool ContactsMenuExtension::ensureOutlook() {
    if (outlook_ != nullptr) {
        return true;
    }
    void* unknown = nullptr;
    if (FAILED(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                &unknown)) ||
        unknown == nullptr) {
        return false;
    }
    void* application = nullptr;
    const HRESULT asked =
        static_cast<IUnknown*>(unknown)->QueryInterface(IID_IPOutlookApp, &application);
    // Released whether or not the query worked; on success the application pointer holds a
    // reference of its own.
    static_cast<IUnknown*>(unknown)->Release();
    if (FAILED(asked) || application == nullptr) {
        return false;
    }
    auto* outlook = static_cast<IPOutlookApp*>(application);
    // A failed logon leaves outlook_ null, so the next menu tries again from the start.
    if (FAILED(outlook->Logon(0))) {
        outlook->Release();
        return false;
    }
    outlook_ = outlook;
    return true;
}

void ContactsMenuExtension::readAddresses(IContact* contact) {
    // The entries are matched to fields by index alone, so each table has to keep readGroup's
    // order. Swapping the first two would put the city into the street, and the menu would be
    // greyed by the wrong text.
    static constexpr TextGetter kHomeGetters[5] = {
        &IContact::get_HomeAddressStreet, &IContact::get_HomeAddressCity,
        &IContact::get_HomeAddressState, &IContact::get_HomeAddressPostalCode,
        &IContact::get_HomeAddressCountry};
    static constexpr TextGetter kOtherGetters[5] = {
        &IContact::get_OtherAddressStreet, &IContact::get_OtherAddressCity,
        &IContact::get_OtherAddressState, &IContact::get_OtherAddressPostalCode,
        &IContact::get_OtherAddressCountry};
    static constexpr TextGetter kWorkGetters[5] = {
        &IContact::get_BusinessAddressStreet, &IContact::get_BusinessAddressCity,
        &IContact::get_BusinessAddressState, &IContact::get_BusinessAddressPostalCode,
        &IContact::get_BusinessAddressCountry};
    readGroup(contact, kHomeGetters, addresses_[kHome]);
    readGroup(contact, kOtherGetters, addresses_[kOther]);
    readGroup(contact, kWorkGetters, addresses_[kWork]);
}

}  // namespace kelvor
