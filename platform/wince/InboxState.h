// What the services and the inbox notifications share: the marker, the listener, the inbox
// folder (counted) and the messages taken but not yet handed over or deleted. A notification
// reads the inbox without the global lock, takes the lock only to read the configuration and
// to leave what it took, and wakes the loop; the window thread hands the messages to the
// listener and deletes them from the inbox only after it returned. Stopping never waits for a
// notification, and a stopped state hands over nothing.
#pragma once

#include <cemapi.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/String.h"

namespace kelvor {

class InboxListener;
class WinApplication;

class InboxState {
public:
    // The server parameter whose value is the sender of address messages.
    static constexpr int32_t kAddressSenderParam = 5;
    static constexpr LONG kBatchRows = 10;

    // Takes a reference on inbox.
    InboxState(WinApplication& owner, std::u16string marker, InboxListener& listener,
               IMAPIFolder* inbox);
    ~InboxState();
    InboxState(const InboxState&) = delete;
    InboxState& operator=(const InboxState&) = delete;

    // Reads the inbox and leaves the messages it takes for the window thread, while the state
    // has not stopped and the application and a live core are there.
    void collect();
    // On the window thread under the global lock: hands the messages left to the listener,
    // then deletes them from the inbox.
    void deliver();
    void stop();

    // Which messages are taken: those whose subject holds the marker (their text from it on),
    // and, when sender is not empty, those from that sender (their whole subject).
    struct Rule {
        std::u16string marker;
        std::u16string sender;
    };
    struct Taken {
        std::vector<BYTE> entryId;
        std::u16string sender;
        std::u16string text;
    };
    // The inbox's messages that the rule takes, skipping the entry ids of skip; empty when the
    // inbox cannot be read.
    static std::vector<Taken> readInboxMessages(IMAPIFolder& inbox, const Rule& rule,
                                                const std::set<std::vector<BYTE>>& skip);

private:
    // Under the global lock: the rule of the moment; false when nothing is to be reported.
    bool currentRule(Rule& rule);

    WinApplication& owner_;
    const std::u16string marker_;
    InboxListener& listener_;
    IMAPIFolder* const inbox_;
    std::mutex mutex_;
    bool stopped_ = false;
    std::vector<Taken> pending_;
    // Left for the window thread and not yet deleted: not taken a second time meanwhile.
    std::set<std::vector<BYTE>> handed_;
};

}  // namespace kelvor
