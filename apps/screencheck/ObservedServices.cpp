#include "apps/screencheck/ObservedServices.h"

#include "platform/wince/WinGraphics.h"

namespace kelvor {

Graphics* ObservedServices::GetBackBuffer() {
    Graphics* own = target_.GetBackBuffer();
    if (own != wrapped_) {
        // A new back buffer (the first, or after the screen's size changed).
        auto* phone = dynamic_cast<WinGraphics*>(own);
        observed_ = phone != nullptr ? std::make_unique<ObservedGraphics>(*phone) : nullptr;
        wrapped_ = own;
    }
    return observed_ != nullptr ? static_cast<Graphics*>(observed_.get()) : own;
}

ObservedGraphics* ObservedServices::observed() {
    (void)GetBackBuffer();
    return observed_.get();
}

}  // namespace kelvor
