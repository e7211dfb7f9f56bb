#pragma once
// The server's offer of route alternatives when traffic makes another route worth considering
// (handler 408, made by the NavHelper with the online configuration): it reads the offer from
// answer 33, keeps it for the validity time the server gives, speaks the traffic alert, fetches
// a route picture for each alternative (answers 9 of a plain map request) and, when the driver
// picks one, asks the route session for that route. Screen 408 shows the offer.
//
// Server bytes size nothing unchecked: the validity is turned into milliseconds in 64 bits and
// capped, the clock offset is taken modulo a day whichever side the server's time lies, and the
// counts of alternatives and events are checked against the bytes left in the answer before
// anything is made for them. An offer that cannot be read whole is forgotten.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "foundation/TimerListener.h"
#include "navigation/session/TrafficRouteChoice.h"
#include "net/RequestListener.h"
#include "ui/HandlerBase.h"

namespace kelvor {

class ByteStream;
class LocationContext;
class NavigationSettings;
class NavigatorCore;
class NetConfigReader;
class RouteSession;
class SoundTable;
class Timer;

class TrafficRoutesController final : public HandlerBase,
                                      public RequestListener,
                                      public TimerListener {
public:
    static constexpr int32_t kHandlerId = 408;
    static constexpr int32_t kScreenId = 408;
    static constexpr int32_t kTimerId = 408;
    // The validity timer runs this much past the server's validity.
    static constexpr int32_t kValidityGraceMs = 5000;
    // Longest validity taken (ms): the timer period and the end time stay within 32 bits.
    static constexpr int64_t kMaxValidityMs = 0x7fffffff - kValidityGraceMs;
    static constexpr int32_t kSecondsPerDay = 86400;
    static constexpr int32_t kPicturePriority = 50;
    static constexpr int32_t kAnswerPicture = 9;

    // States of an offer.
    static constexpr int32_t kStateNewRoute = 0;
    static constexpr int32_t kStateRecalculated = 1;
    static constexpr int32_t kStateDriving = 2;

    // The route kind asked for a picked alternative.
    static constexpr int32_t kRouteKindAlternative = 6;
    static constexpr int32_t kTextRouteReceived = 137;
    static constexpr int32_t kTextNoAlternatives = 116;
    static constexpr int32_t kMessageKind = 3;
    static constexpr int32_t kMessageMs = 5000;

    // Sounds of the traffic alert.
    static constexpr int32_t kSoundTraffic = 15;
    static constexpr int32_t kSoundNoDelay = 30;
    static constexpr int32_t kSoundDelay = 31;
    static constexpr int32_t kSoundNoMinutes = 10;
    static constexpr int32_t kSoundEnd = 40;

    // Smallest bytes of one alternative on the wire: index, id, flags, an empty summary, mode
    // and event count.
    static constexpr int32_t kMinChoiceBytes = 1 + 1 + 4 + 2 + 1 + 2;
    // Smallest traffic event: its kind and an empty text.
    static constexpr int32_t kMinEventBytes = 3;

    struct Parts {
        NavigatorCore& core;
        NavigationSettings& settings;
        const NetConfigReader& netConfig;
        LocationContext& places;
        const SoundTable& sounds;
        RouteSession& session;
    };

    explicit TrafficRoutesController(Parts parts);
    ~TrafficRoutesController() override;
    TrafficRoutesController(const TrafficRoutesController&) = delete;
    TrafficRoutesController& operator=(const TrafficRoutesController&) = delete;

    // Reads the body of answer 33. ByteStream::kOk, or the first error (the offer forgotten).
    [[nodiscard]] int32_t readAlternatives(ByteStream& stream);
    // The traffic alert's sound ids before they are mapped through the sound table.
    static std::vector<int32_t> alertSounds(int32_t delay);
    // Plays the traffic alert; 0 when it was not played.
    int32_t spokenAlert();
    void requestPictures();
    void choose(int32_t index, int32_t unused);
    void acceptFirst();
    void showList();
    void expire(int32_t setId);
    void dismiss();
    void reset();

    void setState(int32_t state) { state_ = state; }
    void setPictureSize(int32_t width, int32_t height) {
        pictureWidth_ = width;
        pictureHeight_ = height;
    }

    // RequestListener: the route pictures.
    void onRequestFailed(const SharedRef<ServerMessage>& message, int32_t code,
                         const String& text) override;
    void onAnswer(const SharedRef<ServerMessage>& message, int32_t answerType, ByteStream& stream,
                  int32_t length) override;
    void onRequestDone(const SharedRef<ServerMessage>& message) override;
    // The validity timer.
    int32_t onTimer(int32_t timerId) override;

    // What the screen and tests read.
    int32_t count() const { return static_cast<int32_t>(choices_.size()); }
    // The record at index; record 0 for an index out of range; none without an offer.
    const TrafficRouteChoice* choiceAt(int32_t index) const;
    int32_t state() const { return state_; }
    int32_t validityEnd() const { return validityEnd_; }
    int32_t setId() const { return setId_; }
    int32_t delay() const { return delay_; }
    int32_t clockOffset() const { return clockOffset_; }
    bool pictureRequestFailed() const { return pictureFailed_; }
    int32_t pictureWidth() const { return pictureWidth_; }
    int32_t pictureHeight() const { return pictureHeight_; }
    const Timer* validityTimer() const { return timer_.get(); }
    const SharedRef<ServerMessage>& pictureRequest() const { return pictures_; }

private:
    int32_t readChoice(ByteStream& stream, TrafficRouteChoice& choice);
    void pick(const TrafficRouteChoice& choice, bool automatic);
    void cancelTimer();

    NavigatorCore& core_;
    NavigationSettings& settings_;
    const NetConfigReader& netConfig_;
    LocationContext& places_;
    const SoundTable& sounds_;
    RouteSession& session_;

    std::vector<TrafficRouteChoice> choices_;
    int32_t validityEnd_ = -1;
    int32_t setId_ = 0;
    int32_t delay_ = 0;
    int32_t clockOffset_ = 0;
    int32_t pictureWidth_ = 0;
    int32_t pictureHeight_ = 0;
    bool pictureFailed_ = false;
    int32_t state_ = kStateNewRoute;
    SharedRef<ServerMessage> pictures_;
    std::unique_ptr<Timer> timer_;
};

}  // namespace kelvor
