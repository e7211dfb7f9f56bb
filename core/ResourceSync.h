#pragma once
// One resource synchronisation exchange with the server, and the files it keeps: the client
// sends the names of its packs with the versions it holds ("res/<pack>.ver", one string: the
// version of the pack as last received); the server answers with the packs that changed and
// their new versions, then sends each changed resource file (or says to delete one). The files
// land under "res/" as they come; the new versions are written only once the whole answer
// arrived, so a broken exchange leaves the packs to be asked for again. As a scheduler task it
// only reports the outcome to its listener.

#include <cstdint>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "net/RequestListener.h"

namespace kelvor {

class ByteStream;
class FileServices;
class MessageListener;
class NavigatorCore;

class ResourceSync final : public Task, public RequestListener {
public:
    static constexpr int32_t kTaskPriority = 5;
    // Exchange states: failed, cancelled, sent, changes announced.
    static constexpr int32_t kStateFailed = 0;
    static constexpr int32_t kStateCancelled = 1;
    static constexpr int32_t kStateSent = 3;
    static constexpr int32_t kStateChanged = 4;
    // Answer kinds: the list of changed packs, one resource entry.
    static constexpr int32_t kAnswerVerify = 15;
    static constexpr int32_t kAnswerEntry = 16;
    // Statuses of a resource entry.
    static constexpr int32_t kEntryError = -1;
    static constexpr int32_t kEntryFile = 1;
    static constexpr int32_t kEntryDelete = 2;
    static constexpr int32_t kEntryFileAgain = 3;

    // An exchange object of the core: its files go through the core's platform services, its
    // request through the core's request queue, and it registers with the core's scheduler.
    explicit ResourceSync(NavigatorCore& core);
    // The file operations alone, over files (which must outlive this); it carries no exchange.
    explicit ResourceSync(FileServices& files);
    // Withdraws a request still under way, so that the queue never reports to a gone object.
    ~ResourceSync() override;

    ResourceSync(const ResourceSync&) = delete;
    ResourceSync& operator=(const ResourceSync&) = delete;

    // Starts an exchange for packs (replacing any earlier one): the stored versions are read,
    // the request goes to the queue at the user's priority when user is set, else in the
    // background. listener (may be null) hears the outcome state once the request ended.
    void callSync(const std::vector<String>& packs, MessageListener* listener, bool user,
                  const String& language);
    // The exchange counts as cancelled and its request is withdrawn; the listener hears nothing.
    void cancel();
    // Task: tells the listener the state, then waits for the next exchange.
    int32_t run() override;

    // RequestListener. Answers of an earlier exchange are ignored.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;

    int32_t state() const { return state_; }
    // The message of the exchange under way; empty when none.
    const SharedRef<ServerMessage>& currentMessage() const { return current_; }

    // The version stored for pack; an empty text when the file is missing, cannot be read
    // whole or does not hold a string.
    String readVersion(const String& pack);
    // Makes version the whole version file of pack. A failed write is not reported and leaves
    // the file as it was.
    void writeVersion(const String& pack, const String& version);
    // Deletes the version file of pack, so that the next synchronisation fetches it again.
    void deleteVersion(const String& pack);
    // Makes the length bytes that stand at stream's read position (which does not move) the
    // whole of path, replacing it only once they are all written. True when that succeeded;
    // otherwise path is as it was (also when length is negative or fewer bytes are there).
    [[nodiscard]] bool writeResourceFile(const String& path, const ByteStream& stream,
                                         int32_t length);

    // "res/" + pack + ".ver".
    static String versionPath(const String& pack);
    // Whether a name the server sends stays inside "res/": not empty, not absolute, without a
    // drive or other colon and without a ".." component. Subfolders are allowed.
    static bool isResourceName(const String& name);

private:
    void readVerify(ByteStream& stream);
    void applyEntry(ByteStream& stream);
    bool isCurrent(const SharedRef<ServerMessage>& message) const;
    // The exchange ended: the task runs once and reports.
    void finish();

    NavigatorCore* core_ = nullptr;
    FileServices& files_;
    int32_t state_ = kStateFailed;
    MessageListener* listener_ = nullptr;
    std::vector<String> packs_;
    std::vector<String> versions_;
    std::vector<String> changedPacks_;
    std::vector<String> changedVersions_;
    SharedRef<ServerMessage> current_;
};

}  // namespace kelvor
