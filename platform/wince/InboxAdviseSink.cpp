/*
 * Carries the message store's notifications to a plain callback, with COM reference counting
 * deciding how long the sink lives.
 */
#include "platform/wince/InboxAdviseSink.h"

namespace kelvor {

HRESULT InboxAdviseSink::QueryInterface(REFIID riid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (riid != IID_IUnknown && riid != IID_IMAPIAdviseSink) {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    *ppvObject = this;
    AddRef();
    return S_OK;
}

ULONG InboxAdviseSink::AddRef() { return ++count_; }

ULONG InboxAdviseSink::Release() {
    // Kept in a local because the object may be gone by the return, when count_ can no longer be
    // read.
    const ULONG left = --count_;
    if (left == 0) {
        delete this;
    }
    return left;
}

ULONG InboxAdviseSink::OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) {
    (void)cNotif;
    (void)lpNotifications;
    // Whatever the event, the inbox is read again as a whole.
    callback_(context_.get());
    return 0;
}

}  // namespace kelvor
