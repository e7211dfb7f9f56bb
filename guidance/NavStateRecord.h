#pragma once
// The guidance display record: what the screens show of the guidance (instruction text, road
// name, distances, heading, speed, marks, sign-post picture), each field with its own change bit.
// The main loop fills one per tick and copies it into the NavSession's record, which the
// guidance screen and its widgets read. It lives here beside NavSession, which holds that copy,
// because guidance/ cannot include navigation/.
//
// Setters set a field's bit only when the value really changes; reading getters hand out the
// value and clear its bit, so a screen repaints only what changed. Paint code that must not
// consume a change uses the plain getters (peek...), which leave the bits alone.

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/String.h"
#include "platform/Image.h"

namespace kelvor {

class NavStateRecord {
public:
    // Change bits.
    static constexpr uint32_t kPictureDrawn = 0x1;  // the renderer drew a new picture
    static constexpr uint32_t kTextBit = 0x2;
    static constexpr uint32_t kRoadNameBit = 0x4;
    static constexpr uint32_t kHeadingBit = 0x8;
    static constexpr uint32_t kRemainingDistanceBit = 0x10;
    static constexpr uint32_t kNextManeuverDistanceBit = 0x20;
    static constexpr uint32_t kRemainingTimeBit = 0x40;
    static constexpr uint32_t kSatellitesBit = 0x80;
    static constexpr uint32_t kRelativeDirectionBit = 0x100;
    static constexpr uint32_t kSpeedBit = 0x200;
    static constexpr uint32_t kMessageBit = 0x400;
    static constexpr uint32_t kMarksBit = 0x800;
    static constexpr uint32_t kSignPostBit = 0x1000;
    static constexpr uint32_t kNextSignMarkBit = 0x2000;

    // Kinds of display.
    static constexpr int32_t kKindGuidance = 0;
    static constexpr int32_t kKindOffRouteNearRoad = 1;
    static constexpr int32_t kKindApproachingRoute = 2;
    static constexpr int32_t kKindMessage = 3;
    static constexpr int32_t kKindPlainDriving = 4;

    // Below this speed the level indicator uses its finer steps.
    static constexpr int32_t kSlowSpeed = 223;

    NavStateRecord();

    // Every field to its reset value (texts empty, picture released), change bits 0.
    void reset();
    // Copies every field, the change bits and the kind included; texts and picture are shared.
    void copyTo(NavStateRecord& other) const;
    void clearChanges() { changes_ = 0; }
    void markPictureChanged() { changes_ |= kPictureDrawn; }

    // Plain stores without a change bit.
    void setKind(int32_t kind) { kind_ = kind; }
    void setPositionLost(bool lost) { positionLost_ = lost ? 1 : 0; }
    void setRouteEnd(bool routeEnd) { routeEnd_ = routeEnd ? 1 : 0; }

    void setNextManeuverDistance(int32_t value);
    void setRemainingDistance(int32_t value);
    void setRemainingTime(int32_t value);
    // Stored in 16 bits.
    void setHeading(int32_t value);
    void setRelativeDirection(int32_t value);
    // Stored as a signed byte.
    void setSatellites(int32_t value);
    void setSpeed(int32_t value);
    void setNextSignMark(int32_t value);
    // An empty text over a null one, or a text equal to the stored one, changes nothing.
    void setText(const String& text);
    void setRoadName(const String& text);
    void setMessage(const String& text);
    // Taken by value: the caller's reference is let go whatever happens. The same picture
    // again changes nothing.
    void setPicture(SharedRef<Image> picture);
    // Stores both marks and sets their bit; a pending next sign mark is dropped (-1) with its
    // own bit.
    void setMarks(int32_t markA, int32_t markB);

    // Reading getters: the value, and its change bit cleared.
    String getText();
    String getRoadName();
    int32_t getHeading();
    int32_t getRemainingDistance();
    int32_t getNextManeuverDistance();
    int32_t getRemainingTime();
    int32_t getRelativeDirection();
    String getMessage();
    // Clears the bit that marks A and B share.
    int32_t getMarkA();
    SharedRef<Image> getPicture();
    int32_t getNextSignMark();

    // Plain getters: the bits stay as they are.
    uint32_t getChanges() const { return changes_; }
    int32_t getMarkB() const { return markB_; }
    bool isRouteEnd() const { return routeEnd_ != 0; }
    bool isPositionLost() const { return positionLost_ != 0; }
    bool isSlow() const { return speed_ < kSlowSpeed; }
    int32_t kind() const { return kind_; }
    int32_t satellites() const { return satellites_; }
    int32_t speed() const { return speed_; }
    const String& peekText() const { return text_; }
    const String& peekRoadName() const { return roadName_; }
    const String& peekMessage() const { return message_; }
    const SharedRef<Image>& peekPicture() const { return picture_; }
    int32_t peekHeading() const { return heading_; }
    int32_t peekRemainingDistance() const { return remainingDistance_; }
    int32_t peekNextManeuverDistance() const { return nextManeuverDistance_; }
    int32_t peekRemainingTime() const { return remainingTime_; }
    int32_t peekRelativeDirection() const { return relativeDirection_; }
    int32_t peekMarkA() const { return markA_; }
    int32_t peekNextSignMark() const { return nextSignMark_; }

private:
    void setTextField(String& field, const String& text, uint32_t bit);
    template <typename T>
    void setScalar(T& field, T value, uint32_t bit) {
        if (field != value) {
            field = value;
            changes_ |= bit;
        }
    }

    uint32_t changes_ = 0;
    int32_t kind_ = 0;
    String text_;
    SharedRef<Image> picture_;
    String roadName_;
    int32_t nextManeuverDistance_ = -1;
    int32_t remainingDistance_ = -1;
    int32_t remainingTime_ = -1;
    int16_t heading_ = -1;
    int16_t relativeDirection_ = -1;
    int8_t satellites_ = -1;
    int32_t speed_ = -1;
    String message_;
    int32_t markA_ = -1;
    int32_t nextSignMark_ = -1;
    int32_t markB_ = -1;
    uint8_t positionLost_ = 0;
    uint8_t routeEnd_ = 0;
};

}  // namespace kelvor
