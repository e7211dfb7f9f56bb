#pragma once
// The base of a reader that delivers the Contacts extension's navigation requests: it keeps
// the listener while the reader runs and forgets it once the reader has stopped.

#include "platform/NavigationRequestListener.h"

namespace kelvor {

class MessageSource {
public:
    MessageSource() = default;
    virtual ~MessageSource() = default;

    MessageSource(const MessageSource&) = delete;
    MessageSource& operator=(const MessageSource&) = delete;

    // Keeps listener, then starts the reader, which may hand it requests from then on.
    void start(NavigationRequestListener& listener);
    // Stops the reader, then forgets the listener, so that no request reaches it afterwards.
    void stop();

    // The listener while started; null before start and after stop.
    NavigationRequestListener* listener() const { return listener_; }

protected:
    virtual void startReading(NavigationRequestListener& listener) = 0;
    virtual void stopReading() = 0;

private:
    NavigationRequestListener* listener_ = nullptr;
};

}  // namespace kelvor
