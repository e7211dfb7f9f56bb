// The core's own server requests and the listener of their answers: the device identity (its
// answer is the position the server knows for the device), the place at a point, and the audit
// statistics. It keeps the message in flight of each so that it can cancel it, and passes the
// outcome on to whoever asked, once, then forgets the caller.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "net/RequestListener.h"

namespace kelvor {

class Location;
class LocationReplyListener;
class NavigatorCoreImpl;

class ServerReplyListener final : public RequestListener {
public:
    // Answer types: the identity taken without a position, the position for the identity,
    // the place at a point.
    static constexpr int32_t kAnswerIdentityDone = 36;
    static constexpr int32_t kAnswerPosition = 29;
    static constexpr int32_t kAnswerPlace = 14;
    // Message types of the requests.
    static constexpr int32_t kTypeIdentity = 19;
    static constexpr int32_t kTypePoint = 10;
    static constexpr int32_t kTypeReleaseOnly = 36;
    // The device is asked this often for its identity, this far apart.
    static constexpr int32_t kIdentityCalls = 10;
    static constexpr int32_t kIdentityWaitMs = 1000;
    // The failure code of an identity request that clears the mark kept with the report bytes.
    static constexpr int32_t kCodeClearsMark = 3;
    // How long a reported identity failure shows.
    static constexpr int32_t kReportMs = 6000;
    // How long a position without a validity of its own holds.
    static constexpr int32_t kDefaultValidityMs = 60000;
    // Kinds of the places handed to callers.
    static constexpr int32_t kKindBarePosition = 11;
    static constexpr int32_t kKindStored = 13;
    static constexpr int32_t kKindRich = 15;
    static constexpr int32_t kKindDevicePosition = 16;
    // Failures of a point request that still give the caller the point itself.
    static constexpr int32_t kNothingFoundFirst = -12;
    static constexpr int32_t kNothingFoundLast = -10;

    explicit ServerReplyListener(NavigatorCoreImpl& core);
    ~ServerReplyListener() override;

    ServerReplyListener(const ServerReplyListener&) = delete;
    ServerReplyListener& operator=(const ServerReplyListener&) = delete;

    void sendIdentityRequest(LocationReplyListener* caller, int32_t priority, bool reportErrors);
    void sendPointRequest(LocationReplyListener* caller, int32_t latitude, int32_t longitude);
    void cancelCurrentRequest();
    void cancelPointRequest();
    // Keeps message as the audit message (releasing the one before) and sends it at priority 10.
    void submitAudit(SharedRef<ServerMessage> message);

    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;

    // Kept beside the report-errors flag of the identity request: quiet keeps a failure that
    // the caller allowed to be shown off the screen (the caller still hears of it); the mark
    // is cleared by a reported failure of code 3. Nothing in the program sets them yet.
    void setReportBytes(bool quiet, bool mark) {
        quietReports_ = quiet;
        reportMark_ = mark;
    }
    bool reportMark() const { return reportMark_; }

    bool hasCurrentRequest() const { return current_.get() != nullptr; }
    bool hasPointRequest() const { return point_.get() != nullptr; }
    bool hasAuditMessage() const { return audit_.get() != nullptr; }

private:
    // Tells caller (when there is one) and forgets it before the call, so that a caller that
    // asks again from inside the call is kept.
    static void tellLocation(LocationReplyListener*& caller, const SharedRef<Location>& place);
    static void tellError(LocationReplyListener*& caller, const String& text);
    void onIdentityFailed(int32_t code, const String& text);
    void onPointFailed(int32_t code, const String& text);
    void onPosition(ByteStream& stream);
    void onPlace(ByteStream& stream);
    String errorText(int32_t code, const String& text) const;
    // Releases whichever holder holds message.
    void release(const SharedRef<ServerMessage>& message);

    NavigatorCoreImpl& core_;
    // The identity request in flight, its caller and whether its failures are shown.
    SharedRef<ServerMessage> current_;
    LocationReplyListener* currentCaller_ = nullptr;
    bool reportErrors_ = false;
    bool quietReports_ = false;
    bool reportMark_ = false;
    // The point request (kept after its answer, until the next one) and its caller.
    SharedRef<ServerMessage> point_;
    LocationReplyListener* pointCaller_ = nullptr;
    int32_t pointLatitude_ = 0;
    int32_t pointLongitude_ = 0;
    SharedRef<ServerMessage> audit_;
};

}  // namespace kelvor
