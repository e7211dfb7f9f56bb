// Receives the text messages that SysServices::StartListenInbox picks out of the phone's
// inbox (those whose subject holds the marker); called on the window thread under the global
// lock.
#pragma once

#include "foundation/StringList.h"

#include <vector>

namespace kelvor {

class InboxListener {
public:
    virtual ~InboxListener() = default;

    // senders[i] sent texts[i]; both lists have the same length, at least one entry. Answers,
    // for each message in order, whether it may leave the phone's inbox: true once the listener
    // has kept it or told the user about it. Only those are deleted; a message answered false
    // (or left out of a shorter answer) stays and is handed over again, later or at the next
    // start. A message whose deletion fails may come again too.
    virtual std::vector<bool> onMessagesReceived(const StringList& senders,
                                                 const StringList& texts) = 0;
};

}  // namespace kelvor
