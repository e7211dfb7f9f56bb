// What hears the outcome of a request sent through the address book's synchronisation: one
// call per accepted request, the failure (with the text to show) or the answer.
#pragma once

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/ServerMessage.h"

namespace kelvor {

class StoredDataReply;

class AddressBookSyncListener {
public:
    virtual ~AddressBookSyncListener() = default;

    virtual void onSyncFailed(const SharedRef<ServerMessage>& request, const String& text) = 0;
    virtual void onSyncReply(const SharedRef<ServerMessage>& request,
                             const StoredDataReply& reply) = 0;
};

}  // namespace kelvor
