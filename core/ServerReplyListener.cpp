/*
 * Builds the core's own requests, submits them with this object as listener and turns each outcome
 * into at most one call on the waiting caller. Identity and point requests run side by side, each
 * with its own message and caller slot, while the audit message has no caller. onAnswer compares
 * the message with current_ or point_, so the answer to a replaced request is ignored, and then
 * decodes the stream. onRequestFailed sorts by message type instead. Both paths end in
 * tellLocation or tellError.
 */
#include "core/ServerReplyListener.h"

#include <memory>
#include <utility>

#include "core/NavigatorCoreImpl.h"
#include "core/ServerRequestHandler.h"
#include "core/SessionConfig.h"
#include "core/api/LocationReplyListener.h"
#include "core/api/RequestSender.h"
#include "foundation/AppLocation.h"
#include "foundation/ByteStream.h"
#include "foundation/DeviceIdentity.h"
#include "foundation/GeoPoint.h"
#include "foundation/RichLocation.h"
#include "foundation/StoredLocation.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "net/DeviceIdentityMessage.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/NetworkErrorText.h"
#include "net/PointMessage.h"
#include "platform/DeviceServices.h"
#include "platform/SysServices.h"

namespace kelvor {

ServerReplyListener::ServerReplyListener(NavigatorCoreImpl& core) : core_(core) {}

ServerReplyListener::~ServerReplyListener() {
    // The queue must not call a listener that is gone.
    NetworManager* manager = core_.networManager();
    if (manager != nullptr) {
        manager->cancelRequests(current_);
        manager->cancelRequests(point_);
        manager->cancelRequests(audit_);
    }
}

void ServerReplyListener::sendIdentityRequest(LocationReplyListener* caller, int32_t priority,
                                              bool reportErrors) {
    current_ = SharedRef<ServerMessage>();
    DeviceServices::CellTexts texts;
    bool answered = false;
    // The first call goes out at once and each later one waits a second first, so a device that
    // never answers delays the request by nine waits, 9000 ms in all.
    for (int32_t call = 0; call < kIdentityCalls && !answered; ++call) {
        if (call > 0) {
            core_.sysServices().Sleep(kIdentityWaitMs);
        }
        answered = core_.getDeviceServices().GetCellInfo(texts);
    }
    if (!answered) {
        // Drops whatever the failed calls may have written; the request still goes out, with
        // default texts.
        texts = DeviceServices::CellTexts();
    }
    const DeviceIdentity identity(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                  texts[6]);
    current_ = SharedRef<ServerMessage>(std::make_unique<DeviceIdentityMessage>(identity));
    // Message, caller and flag are all set before submit, so an outcome reported from inside
    // submit would already find them.
    currentCaller_ = caller;
    reportErrors_ = reportErrors;
    NetworManager* manager = core_.networManager();
    if (manager != nullptr) {
        manager->submit(current_, this, priority);
    }
}

void ServerReplyListener::sendPointRequest(LocationReplyListener* caller, int32_t latitude,
                                           int32_t longitude) {
    pointCaller_ = caller;
    // Kept because a decoded place and a nothing-found failure are both given these coordinates.
    pointLatitude_ = latitude;
    pointLongitude_ = longitude;
    point_ = SharedRef<ServerMessage>(std::make_unique<PointMessage>(latitude, longitude));
    NetworManager* manager = core_.networManager();
    if (manager != nullptr) {
        manager->submit(point_, this, ServerMessage::kUserPriority);
    }
}

void ServerReplyListener::cancelCurrentRequest() {
    if (current_.get() == nullptr) {
        return;
    }
    NetworManager* manager = core_.networManager();
    if (manager != nullptr) {
        manager->cancelRequests(current_);
    }
    // Once this is empty, a late answer to the cancelled request matches nothing and is ignored.
    current_ = SharedRef<ServerMessage>();
}

// Does not empty point_ itself: release does that, and the next sendPointRequest replaces it.
void ServerReplyListener::cancelPointRequest() {
    NetworManager* manager = core_.networManager();
    if (point_.get() != nullptr && manager != nullptr) {
        manager->cancelRequests(point_);
    }
}

void ServerReplyListener::submitAudit(SharedRef<ServerMessage> message) {
    audit_ = std::move(message);
    NetworManager* manager = core_.networManager();
    // An empty message replaces the one held but sends nothing.
    if (audit_.get() != nullptr && manager != nullptr) {
        manager->submit(audit_, this, ServerMessage::kBackgroundPriority);
    }
}

void ServerReplyListener::onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                                          const String& text) {
    if (message.get() == nullptr) {
        return;
    }
    // This type has no caller to tell: its holder is emptied, and neither the session retry nor
    // the failure handlers run.
    if (message->typeId() == kTypeReleaseOnly) {
        release(message);
        return;
    }
    RequestSender* sender = core_.requestSender();
    // A message taken for a retry must stay in its holder, hence the return before release: the
    // later answer has to match it, and the caller goes on waiting.
    if (code == RequestSender::kSessionUnknown && sender != nullptr &&
        sender->retryAfterSession(message, this)) {
        return;
    }
    if (message->typeId() == kTypeIdentity && message == current_) {
        current_ = SharedRef<ServerMessage>();
        onIdentityFailed(code, text);
    } else if (message->typeId() == kTypePoint && message == point_) {
        onPointFailed(code, text);
    }
    // The caller may have sent a new request from inside the calls above. release compares again,
    // so that new message stays held and only the failed one goes.
    release(message);
}

void ServerReplyListener::onIdentityFailed(int32_t code, const String& text) {
    if (reportErrors_) {
        RequestSender* sender = core_.requestSender();
        if (!quietReports_ && sender != nullptr) {
            sender->reportError(code, text, kReportMs);
        }
        // Stands outside the quiet check: with reportErrors_ set, code 3 clears the mark even when
        // nothing was shown.
        if (code == kCodeClearsMark) {
            reportMark_ = false;
        }
    }
    // The text is empty whatever the code, so the caller learns only that the request failed.
    tellError(currentCaller_, String(u""));
}

void ServerReplyListener::onPointFailed(int32_t code, const String& text) {
    // Both ends belong to the range: -12 and -10 give the caller a place, -13 and -9 an error
    // text.
    if (code >= kNothingFoundFirst && code <= kNothingFoundLast) {
        // Nothing known there: the caller still gets the point itself, as a bare position.
        auto place = std::make_unique<AppLocation>(core_.richLocationContext(), kKindBarePosition);
        place->latitude = pointLatitude_;
        place->longitude = pointLongitude_;
        tellLocation(pointCaller_, SharedRef<Location>(std::move(place)));
        return;
    }
    tellError(pointCaller_, errorText(code, text));
}

void ServerReplyListener::onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType,
                                   ByteStream& stream, int32_t length) {
    (void)length;
    if (message.get() == nullptr) {
        return;
    }
    switch (answerType) {
        case kAnswerIdentityDone:
            if (message == current_) {
                // Taken, with no position to give: the caller hears so instead of waiting.
                current_ = SharedRef<ServerMessage>();
                tellLocation(currentCaller_, SharedRef<Location>());
            }
            break;
        case kAnswerPosition:
            if (message == current_) {
                onPosition(stream);
            }
            break;
        case kAnswerPlace:
            if (message == point_) {
                onPlace(stream);
            }
            break;
        default:
            break;
    }
}

void ServerReplyListener::onPosition(ByteStream& stream) {
    // Emptied before the stream is read, so a parse error and a good position alike leave no
    // identity request held when the caller is told.
    current_ = SharedRef<ServerMessage>();
    GeoPoint point;
    if (point.readFrom(stream) != ByteStream::kOk) {
        tellError(currentCaller_, errorText(ServerRequestHandler::kParseError,
                                            String(ServerRequestHandler::kParseErrorText)));
        return;
    }
    // The time holds seconds of validity; the session keeps the clock time until which the
    // point holds (the clock wraps like the platform's).
    const uint32_t now = core_.sysServices().GetUptimeMillis();
    // A time of 90 gives 90000 ms, while zero or a negative time gives the default 60000 ms. With
    // the clock at 500000, the first holds until 590000.
    const uint32_t validFor = point.time > 0 ? static_cast<uint32_t>(point.time) * 1000U
                                             : static_cast<uint32_t>(kDefaultValidityMs);
    point.time = static_cast<int32_t>(now + validFor);
    NavSession* session = core_.navSession();
    // Independent of the caller: the steps after a session send the identity with a null caller,
    // and the position still reaches the session here.
    if (session != nullptr) {
        session->storedPosition = point;
    }
    auto place = std::make_unique<AppLocation>(core_.richLocationContext(), kKindDevicePosition);
    place->latitude = point.latitude;
    place->longitude = point.longitude;
    tellLocation(currentCaller_, SharedRef<Location>(std::move(place)));
}

void ServerReplyListener::onPlace(ByteStream& stream) {
    int8_t kind = 0;
    std::unique_ptr<Location> place;
    int32_t status = stream.readByte(kind);
    if (status == ByteStream::kOk) {
        RichLocationContext& context = core_.richLocationContext();
        // The leading byte chooses the class that can read the rest: 13 a StoredLocation, 15 a
        // RichLocation, any other value an AppLocation of that kind.
        if (kind == kKindStored) {
            place = std::make_unique<StoredLocation>(context);
        } else if (kind == kKindRich) {
            place = std::make_unique<RichLocation>(context);
        } else {
            place = std::make_unique<AppLocation>(context, kind);
        }
        place->kind = kind;
        status = place->readFrom(stream, false, false);
    }
    // Covers a failed kind byte as well as a failed body. In the first case place is still null,
    // so the return must come before it is used.
    if (status != ByteStream::kOk) {
        tellError(pointCaller_, errorText(ServerRequestHandler::kParseError,
                                          String(ServerRequestHandler::kParseErrorText)));
        return;
    }
    // Set after readFrom, so the requested point wins over any coordinates the stream brought.
    place->latitude = pointLatitude_;
    place->longitude = pointLongitude_;
    tellLocation(pointCaller_, SharedRef<Location>(std::move(place)));
}

// Empties no holder: current_ is emptied as its answer is handled, while point_ and audit_ keep
// their message until a failure or the next one.
void ServerReplyListener::onRequestDone(const SharedRef<ServerMessage>& message) { (void)message; }

String ServerReplyListener::errorText(int32_t code, const String& text) const {
    String shown =
        networkErrorText(code, text, core_.textTable(), core_.sessionConfig().applicationName());
    if (shown.length() == 0) {
        // A code without a text of its own (a forgotten session) still tells something.
        shown = core_.textTable().getText(ServerRequestHandler::kTextGeneralError);
    }
    return shown;
}

void ServerReplyListener::release(const SharedRef<ServerMessage>& message) {
    if (message == current_) {
        current_ = SharedRef<ServerMessage>();
    }
    if (message == point_) {
        point_ = SharedRef<ServerMessage>();
    }
    if (message == audit_) {
        audit_ = SharedRef<ServerMessage>();
    }
}

// caller refers to currentCaller_ or pointCaller_ itself, so the exchange empties that field; a
// second outcome then finds null and tells nobody.
void ServerReplyListener::tellLocation(LocationReplyListener*& caller,
                                       const SharedRef<Location>& place) {
    LocationReplyListener* told = std::exchange(caller, nullptr);
    if (told != nullptr) {
        told->onLocation(place);
    }
}

void ServerReplyListener::tellError(LocationReplyListener*& caller, const String& text) {
    LocationReplyListener* told = std::exchange(caller, nullptr);
    if (told != nullptr) {
        told->onLocationError(text);
    }
}

}  // namespace kelvor
