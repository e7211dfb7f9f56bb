// Receives the text messages that SysServices::StartListenInbox picks out of the phone's
// inbox (those whose subject holds the marker); called on the window thread under the global
// lock.
#pragma once

#include "foundation/StringList.h"

namespace kelvor {

class InboxListener {
public:
    virtual ~InboxListener() = default;

    // senders[i] sent texts[i]; both lists have the same length, at least one entry. The
    // messages are deleted from the inbox once this returns (a message whose deletion fails
    // may come again).
    virtual void onMessagesReceived(const StringList& senders, const StringList& texts) = 0;
};

}  // namespace kelvor
