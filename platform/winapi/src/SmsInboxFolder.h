#pragma once
// The text message store's inbox on disk: the device folder's "sms/inbox/", one file per
// message (SmsRecord.h), named by the file. Reading, deleting, and a watch that tells its
// sinks of each file that appears, on a thread of its own. The watch never waits for that
// thread: stopping it only asks the thread to end, so that it may stop while a sink is busy
// (a sink may wait for a lock that the one stopping the watch holds).

#include <mapidefs.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kelvor {

class SmsInboxFolder {
public:
    struct Message {
        std::string name;
        bool wellFormed = false;
        std::u16string from;
        std::u16string subject;
        std::u16string body;
    };

    // The folder's path; made when missing.
    static std::string path();
    // The names of the messages there, in name order. A name starting with "." is a file
    // being written, not a message.
    static std::vector<std::string> names();
    // Whether name can name a message (no folder, nothing hidden).
    static bool validName(const std::string& name);
    // The message's file; false when it is not there.
    [[nodiscard]] static bool read(const std::string& name, Message& message);
    // Removes the message's file; false when it was not there.
    [[nodiscard]] static bool remove(const std::string& name);

    // Sinks told of new messages, each with its event mask (fnevNewMail and fnevObjectCreated
    // are told).
    class Watch {
    public:
        Watch();
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

        // Counts the sink; the connection, 0 when the folder cannot be watched.
        ULONG_PTR add(ULONG mask, IMAPIAdviseSink* sink);
        // Releases the sink; false for an unknown connection.
        bool remove(ULONG_PTR connection);

        struct Shared;

    private:
        std::shared_ptr<Shared> shared_;
    };
};

}  // namespace kelvor
