// Handler 652: sends the two requests that keep the address book and the inbox in step with
// the server, the fetch (StoredDataStateMessage, type 15) and the change (RecordListMessage,
// type 16), behind a progress dialog when the caller wishes, reads the server's answer into a
// StoredDataReply and tells the caller's listener the outcome, once per accepted request.
// Change requests run one at a time; fetches may overlap.
#pragma once

#include <cstdint>
#include <vector>

#include "core/api/ProgressCancelListener.h"
#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/RequestListener.h"
#include "net/ServerMessage.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class AddressBookSyncListener;
class ByteStream;
class NavigatorCore;
class StoredDataReply;

class AddressBookSync final : public HandlerBase,
                              public RequestListener,
                              public ProgressCancelListener {
public:
    static constexpr int32_t kHandlerId = 652;
    static constexpr int32_t kFetchType = 15;
    static constexpr int32_t kChangeType = 16;
    static constexpr int32_t kSyncDataAnswer = 24;
    static constexpr int32_t kChangeAnswer = 25;
    static constexpr int32_t kPriority = ServerMessage::kBackgroundPriority;
    // The failure of an answer that cannot be read.
    static constexpr int32_t kErrBadReply = -2;

    // Texts: refused (busy, no request), nothing to fetch, nothing to change, the progress.
    static constexpr int32_t kTextRefused = 46;
    static constexpr int32_t kTextNothingToFetch = 40;
    static constexpr int32_t kTextNothingToChange = 42;
    static constexpr int32_t kTextFetching = 155;
    static constexpr int32_t kTextAdding = 153;
    static constexpr int32_t kTextDeleting = 152;
    static constexpr int32_t kTextUpdating = 154;

    AddressBookSync(NavigatorCore& owner, int32_t id);
    ~AddressBookSync() override;

    // Validates and submits request for listener; a refused request is told to listener at
    // once (onSyncFailed) and nothing is sent.
    void send(AddressBookSyncListener* listener, SharedRef<ServerMessage> request,
              bool showProgress);

    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;
    // The user left the progress dialog: the requests in flight end and nobody is told.
    void onCancel(int32_t value) override;

    bool isBusy() const { return busy_; }
    bool showsProgress() const { return showProgress_; }

private:
    struct Pending {
        SharedRef<ServerMessage> message;
        AddressBookSyncListener* listener;
    };

    // The pending entry of message; null when it is not one of ours.
    Pending* find(const SharedRef<ServerMessage>& message);
    // Takes message out of the pending ones and answers its listener (null when unknown).
    AddressBookSyncListener* take(const SharedRef<ServerMessage>& message);
    void fail(const SharedRef<ServerMessage>& message, int32_t code, const String& serverText);
    String errorText(const ServerMessage& message, int32_t code, const String& serverText) const;
    String text(int32_t id) const;
    [[nodiscard]] int32_t readSyncData(ByteStream& stream, StoredDataReply& reply);
    [[nodiscard]] int32_t readIds(ByteStream& stream, int32_t count, std::vector<int64_t>* ids);

    std::vector<Pending> pending_;
    bool busy_ = false;
    bool showProgress_ = true;
};

}  // namespace kelvor
