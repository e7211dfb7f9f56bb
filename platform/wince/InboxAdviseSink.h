// The advise sink that the text message store tells of new messages: counted, freed by its
// last release, and calling its callback with its context on the store's thread. It keeps
// its context alive, so a notification that comes late still finds it.
#pragma once

#include <cemapi.h>

#include <atomic>
#include <memory>

namespace kelvor {

class InboxAdviseSink final : public IMAPIAdviseSink {
public:
    using Callback = void (*)(void* context);

    InboxAdviseSink(Callback callback, std::shared_ptr<void> context)
        : callback_(callback), context_(std::move(context)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    ULONG STDMETHODCALLTYPE OnNotify(ULONG cNotif, LPNOTIFICATION lpNotifications) override;

private:
    ~InboxAdviseSink() = default;

    std::atomic<ULONG> count_{1};
    const Callback callback_;
    const std::shared_ptr<void> context_;
};

}  // namespace kelvor
