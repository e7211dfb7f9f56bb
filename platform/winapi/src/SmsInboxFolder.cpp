/*
 * Serves the SMS inbox as a folder with one file per message, and tells MAPI sinks when a new one
 * arrives. names, read and remove work on the files directly, and validName decides which names
 * count as messages. The first Watch::add starts a detached thread that waits on inotify and
 * passes each name to tell. Watch and thread share one Shared block, whose mutex guards the sinks
 * and the running state; the thread's own reference keeps the block alive after the Watch is gone.
 */
#include "platform/winapi/src/SmsInboxFolder.h"

#include "platform/winapi/src/DeviceFolder.h"
#include "platform/winapi/src/SmsRecord.h"
#include "foundation/Utf8.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

namespace kelvor {

namespace {

// A sink whose mask holds neither bit is kept and can be removed, but is not told of anything.
constexpr ULONG kToldEvents = fnevNewMail | fnevObjectCreated;

}  // namespace

// What the watch and its thread share: the sinks and the descriptors. The thread ends when
// asked through the event descriptor, and closes both descriptors as it ends.
struct SmsInboxFolder::Watch::Shared {
    std::mutex mutex;
    std::map<ULONG_PTR, std::pair<ULONG, IMAPIAdviseSink*>> sinks;
    // Starts at 1 because add answers 0 for failure.
    ULONG_PTR nextConnection = 1;
    int inotify = -1;
    int wakeup = -1;
    // Set by add once both descriptors are open, cleared by run after closing them.
    bool running = false;

    // Tells each sink that asked for it of the new message name.
    void tell(const std::string& name);
    static void run(std::shared_ptr<Shared> shared);
};

std::string SmsInboxFolder::path() {
    const std::string folder = DeviceFolder::path() + "/" + SmsRecord::kInboxFolder;
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

// Refusing a leading dot leaves out hidden files as well as "." and ".."; refusing slashes keeps
// the name to an entry directly in the folder.
bool SmsInboxFolder::validName(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::vector<std::string> SmsInboxFolder::names() {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(path(), error)) {
        const std::string name = entry.path().filename().string();
        if (validName(name) && entry.is_regular_file(error)) {
            found.push_back(name);
        }
    }
    // The directory gives its entries in no set order; sorting makes the list repeatable.
    std::sort(found.begin(), found.end());
    return found;
}

bool SmsInboxFolder::read(const std::string& name, Message& message) {
    std::error_code error;
    const std::string file = path() + "/" + name;
    if (!validName(name) || !std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    message = Message();
    message.name = name;
    std::string from;
    std::string subject;
    std::string body;
    // A file that does not parse still counts as read: the result is true, with wellFormed false
    // and the sender, subject and body left as a new Message has them.
    message.wellFormed = SmsRecord::parseInbox(
        DeviceFolder::readFile(std::string(SmsRecord::kInboxFolder) + "/" + name), from, subject,
        body);
    if (message.wellFormed) {
        message.from = wideOf(from);
        message.subject = wideOf(subject);
        message.body = wideOf(body);
    }
    return true;
}

bool SmsInboxFolder::remove(const std::string& name) {
    std::error_code error;
    return validName(name) && std::filesystem::remove(path() + "/" + name, error);
}

SmsInboxFolder::Watch::Watch() : shared_(std::make_shared<Shared>()) {}

SmsInboxFolder::Watch::~Watch() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    for (auto& [connection, entry] : shared_->sinks) {
        entry.second->Release();
    }
    shared_->sinks.clear();
    // The lock keeps run from closing the descriptor between this test and the write. An eventfd
    // takes its counter as 8 bytes, hence the uint64_t.
    if (shared_->running) {
        const uint64_t one = 1;
        (void)::write(shared_->wakeup, &one, sizeof one);
    }
}

ULONG_PTR SmsInboxFolder::Watch::add(ULONG mask, IMAPIAdviseSink* sink) {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (!shared_->running) {
        shared_->inotify = inotify_init1(IN_CLOEXEC);
        shared_->wakeup = eventfd(0, EFD_CLOEXEC);
        // Watches for a file closed after writing or moved into the folder, not for its creation,
        // when it may still be empty. If a step fails, whatever was opened is closed and the next
        // add tries afresh.
        if (shared_->inotify < 0 || shared_->wakeup < 0 ||
            inotify_add_watch(shared_->inotify, path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
            if (shared_->inotify >= 0) ::close(shared_->inotify);
            if (shared_->wakeup >= 0) ::close(shared_->wakeup);
            shared_->inotify = shared_->wakeup = -1;
            return 0;
        }
        shared_->running = true;
        std::thread(&Shared::run, shared_).detach();
    }
    // The table holds a reference of its own until remove or the destructor releases it.
    sink->AddRef();
    const ULONG_PTR connection = shared_->nextConnection++;
    shared_->sinks[connection] = {mask, sink};
    return connection;
}

bool SmsInboxFolder::Watch::remove(ULONG_PTR connection) {
    IMAPIAdviseSink* sink = nullptr;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        const auto found = shared_->sinks.find(connection);
        if (found == shared_->sinks.end()) {
            return false;
        }
        sink = found->second.second;
        shared_->sinks.erase(found);
    }
    // Released outside the lock, since a last release may run the sink's own code, which could
    // call back into the watch.
    sink->Release();
    return true;
}

// Collects the sinks under the lock and calls them without it, so a sink may add or remove
// connections from OnNotify. The extra reference keeps a sink alive if it is removed meanwhile; it
// may then still get this one notification.
void SmsInboxFolder::Watch::Shared::tell(const std::string& name) {
    std::vector<std::pair<ULONG, IMAPIAdviseSink*>> told;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& [connection, entry] : sinks) {
            if ((entry.first & kToldEvents) != 0) {
                entry.second->AddRef();
                told.push_back(entry);
            }
        }
    }
    // The message's entry id: four flag bytes, then "message:" and the name.
    std::vector<BYTE> id(4, 0);
    const std::string key = "message:" + name;
    // For "a.txt" the id is 4 + 8 + 5 = 17 bytes, with no closing zero. It lives only until tell
    // returns, so a sink that needs it later must copy it.
    id.insert(id.end(), key.begin(), key.end());
    for (const auto& [mask, sink] : told) {
        NOTIFICATION notification{};
        // A sink that asked for both events gets one notification, the object-created one.
        if ((mask & fnevObjectCreated) != 0) {
            notification.ulEventType = fnevObjectCreated;
            notification.info.obj.cbEntryID = static_cast<ULONG>(id.size());
            notification.info.obj.lpEntryID = reinterpret_cast<LPENTRYID>(id.data());
            notification.info.obj.ulObjType = MAPI_MESSAGE;
        } else {
            notification.ulEventType = fnevNewMail;
            notification.info.newmail.cbEntryID = static_cast<ULONG>(id.size());
            notification.info.newmail.lpEntryID = reinterpret_cast<LPENTRYID>(id.data());
        }
        (void)sink->OnNotify(1, &notification);
        sink->Release();
    }
}

void SmsInboxFolder::Watch::Shared::run(std::shared_ptr<Shared> shared) {
    // Aligned because the events are read in place as inotify_event structures.
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        pollfd waits[2] = {{shared->inotify, POLLIN, 0}, {shared->wakeup, POLLIN, 0}};
        // Waits without limit. The wakeup is looked at first, so a stop request wins over events
        // that arrived with it.
        if (::poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0) {
            break;
        }
        const ssize_t got = ::read(shared->inotify, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // The name is padded with zero bytes, so it is read up to the first zero, while the
            // step below uses the full len. With a len of 16 the next event starts 32 bytes on. An
            // event without a name gives an empty text, which validName refuses.
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            if (validName(name)) {
                shared->tell(name);
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    std::lock_guard<std::mutex> lock(shared->mutex);
    ::close(shared->inotify);
    ::close(shared->wakeup);
    // Cleared under the lock, so that a later add sees no thread running and starts one with new
    // descriptors.
    shared->inotify = shared->wakeup = -1;
    shared->running = false;
}

}  // namespace kelvor
