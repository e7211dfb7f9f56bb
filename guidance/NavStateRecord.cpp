/*
 * Keeps the latest guidance values for display and one word of change bits telling readers which
 * of them are new. Numeric and text setters compare with the stored value and raise a bit on a
 * difference, while setMarks raises its bit on every call. The get... methods lower the bit in
 * this object only, so a copy made earlier by copyTo keeps its own. Check getChanges before
 * reading, since a read consumes the change.
 */
#include "guidance/NavStateRecord.h"

#include <utility>

namespace kelvor {

NavStateRecord::NavStateRecord() { reset(); }

// Raises no bits, so a reader that repaints by bits does not notice a reset; storing -1 in a
// number afterwards raises none either.
void NavStateRecord::reset() {
    changes_ = 0;
    kind_ = kKindGuidance;
    text_.clear();
    picture_.reset();
    roadName_.clear();
    nextManeuverDistance_ = -1;
    remainingDistance_ = -1;
    remainingTime_ = -1;
    heading_ = -1;
    relativeDirection_ = -1;
    satellites_ = -1;
    speed_ = -1;
    message_.clear();
    markA_ = -1;
    nextSignMark_ = -1;
    markB_ = -1;
    positionLost_ = 0;
    routeEnd_ = 0;
}

void NavStateRecord::copyTo(NavStateRecord& other) const {
    if (&other == this) {
        return;
    }
    // The target's bits are replaced, not merged: if it had 0x2 unread and this record has 0x8, it
    // ends with 0x8. The bits here stay set until clearChanges or a reading getter lowers them.
    other.changes_ = changes_;
    other.kind_ = kind_;
    other.text_ = text_;
    other.picture_ = picture_;
    other.roadName_ = roadName_;
    other.nextManeuverDistance_ = nextManeuverDistance_;
    other.remainingDistance_ = remainingDistance_;
    other.remainingTime_ = remainingTime_;
    other.heading_ = heading_;
    other.relativeDirection_ = relativeDirection_;
    other.satellites_ = satellites_;
    other.speed_ = speed_;
    other.message_ = message_;
    other.markA_ = markA_;
    other.nextSignMark_ = nextSignMark_;
    other.markB_ = markB_;
    other.positionLost_ = positionLost_;
    other.routeEnd_ = routeEnd_;
}

void NavStateRecord::setNextManeuverDistance(int32_t value) {
    setScalar(nextManeuverDistance_, value, kNextManeuverDistanceBit);
}

void NavStateRecord::setRemainingDistance(int32_t value) {
    setScalar(remainingDistance_, value, kRemainingDistanceBit);
}

void NavStateRecord::setRemainingTime(int32_t value) {
    setScalar(remainingTime_, value, kRemainingTimeBit);
}

void NavStateRecord::setHeading(int32_t value) {
    // Narrowed before the compare, so both sides have the stored width: 65535 becomes -1 and
    // raises no bit over a reset heading.
    setScalar(heading_, static_cast<int16_t>(value), kHeadingBit);
}

void NavStateRecord::setRelativeDirection(int32_t value) {
    setScalar(relativeDirection_, static_cast<int16_t>(value), kRelativeDirectionBit);
}

void NavStateRecord::setSatellites(int32_t value) {
    // The signed byte holds -128 to 127, so 200 is stored as -56. No reading getter lowers this
    // bit or the speed bit; clearChanges, reset or a copy over the record does.
    setScalar(satellites_, static_cast<int8_t>(value), kSatellitesBit);
}

void NavStateRecord::setSpeed(int32_t value) { setScalar(speed_, value, kSpeedBit); }

void NavStateRecord::setNextSignMark(int32_t value) {
    setScalar(nextSignMark_, value, kNextSignMarkBit);
}

void NavStateRecord::setTextField(String& field, const String& text, uint32_t bit) {
    if (field.isNull() && !text.isNull() && text.length() == 0) {
        return;
    }
    if (field.equals(text)) {
        return;
    }
    field = text;
    changes_ |= bit;
}

void NavStateRecord::setText(const String& text) { setTextField(text_, text, kTextBit); }

void NavStateRecord::setRoadName(const String& text) {
    setTextField(roadName_, text, kRoadNameBit);
}

void NavStateRecord::setMessage(const String& text) { setTextField(message_, text, kMessageBit); }

void NavStateRecord::setPicture(SharedRef<Image> picture) {
    // The argument goes out of scope here in every case, which lets the caller's reference go.
    if (picture_ && picture_ == picture) {
        return;
    }
    picture_ = std::move(picture);
    changes_ |= kSignPostBit;
}

void NavStateRecord::setMarks(int32_t markA, int32_t markB) {
    markA_ = markA;
    markB_ = markB;
    changes_ |= kMarksBit;
    // With a next sign mark of 5, the call leaves -1 there and adds 0x800 and 0x2000; with -1
    // already there, only 0x800.
    if (nextSignMark_ != -1) {
        nextSignMark_ = -1;
        changes_ |= kNextSignMarkBit;
    }
}

String NavStateRecord::getText() {
    changes_ &= ~kTextBit;
    return text_;
}

String NavStateRecord::getRoadName() {
    changes_ &= ~kRoadNameBit;
    return roadName_;
}

int32_t NavStateRecord::getHeading() {
    changes_ &= ~kHeadingBit;
    return heading_;
}

int32_t NavStateRecord::getRemainingDistance() {
    changes_ &= ~kRemainingDistanceBit;
    return remainingDistance_;
}

int32_t NavStateRecord::getNextManeuverDistance() {
    changes_ &= ~kNextManeuverDistanceBit;
    return nextManeuverDistance_;
}

int32_t NavStateRecord::getRemainingTime() {
    changes_ &= ~kRemainingTimeBit;
    return remainingTime_;
}

int32_t NavStateRecord::getRelativeDirection() {
    changes_ &= ~kRelativeDirectionBit;
    return relativeDirection_;
}

String NavStateRecord::getMessage() {
    changes_ &= ~kMessageBit;
    return message_;
}

int32_t NavStateRecord::getMarkA() {
    // getMarkB leaves this bit alone, so test kMarksBit before this call when both marks are to be
    // redrawn.
    changes_ &= ~kMarksBit;
    return markA_;
}

SharedRef<Image> NavStateRecord::getPicture() {
    changes_ &= ~kSignPostBit;
    return picture_;
}

int32_t NavStateRecord::getNextSignMark() {
    changes_ &= ~kNextSignMarkBit;
    return nextSignMark_;
}

}  // namespace kelvor
