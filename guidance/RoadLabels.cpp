/*
 * Chooses the road names, direction texts and signs that describe a maneuver, and writes them as
 * display text. fillLabels resets record_ and, for transitions 2 to 4, tries the sign elements of
 * the approach segment; if these give nothing, fillPlain walks on from the exit to the first named
 * road. The record keeps plain pointers to elements inside the member shapes, so it is good only
 * until those shapes are filled again. roadText turns the current record into text and therefore
 * has to come after fillLabels.
 */
#include "guidance/RoadLabels.h"

#include "foundation/StringBuffer.h"
#include "foundation/TextSource.h"
#include "foundation/TextTable.h"
#include "guidance/ManeuverAnalyzer.h"
#include "guidance/NameElement.h"
#include "guidance/RouteData.h"
#include "guidance/RouteWalk.h"

#include <algorithm>
#include <array>

namespace kelvor {

namespace {

// The position is the code stored in the route data: 0 is "Toll", 2 is "N". "VAR" stands at both
// 39 and 45, and dropping one of them would shift the words behind it.
constexpr std::array<const char*, RoadLabels::kSuffixWordCount> kSuffixWords = {
    "Toll",       "Alt",       "N",        "S",     "E",     "W",         "WE",
    "WS",         "WN",        "EW",       "ES",    "EN",    "NE",        "NW",
    "NS",         "SE",        "SW",       "SN",    "Spur",  "BR",        "BL",
    "Loop",       "BYP",       "Truck",    "EXP",   "CONN",  "Local",     "HOV",
    "Scenic",     "Bus",       "TPKE",     "Link",  "JCT",   "EXT",       "Cutoff",
    "Collectors", "Access RD", "Railroad", "DIR",   "VAR",   "BIS",       "QUARTER",
    "TER",        "RAC",       "RACCORDO", "VAR",   "APPIA", "II TRONCO", "II TRATTO",
    "MOTORWAY",   "CIRCULAR",  "RING",     "COSTA", "NEU"};

constexpr int32_t kExitSignKind = 3;
// Each group spans three kinds: the base for both directions, base + 1 for forward travel and base
// + 2 for backward travel. Group A is thus 4..6 and group D 13..15, which is why the presence
// table below has 16 entries.
constexpr int32_t kGroupA = 4;
constexpr int32_t kGroupB = 7;
constexpr int32_t kGroupC = 10;
constexpr int32_t kGroupD = 13;
// A label walk past the exit looks for a named road among the next few segments of the route.
constexpr int32_t kPlainWalkCap = 256;
// Made ahead, so that labelling the route's first maneuver makes nothing but its text: the
// units of a road text.
constexpr int32_t kTextRoom = 64;

// Whether the buffer's units from start on are one or more digits.
bool digitsOnly(const StringBuffer& buffer, int32_t start) {
    for (int32_t i = start; i < buffer.length(); ++i) {
        const char16_t c = buffer.charAt(i);
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    // An empty stretch is not a number.
    return buffer.length() > start;
}

bool isDigitsOnly(const String& text) {
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.charAt(i);
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return text.length() > 0;
}

bool numberedKind(int32_t kind) {
    // Kinds 1 and 2 and the whole of groups A and C. The list is wider than the one PromptClips
    // uses for speech, which ends at kind 6.
    switch (kind) {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 10:
        case 11:
        case 12:
            return true;
        default:
            return false;
    }
}

// Keeps the stored count within what the shape can hold: -1 becomes 0, and 9 with a capacity of 6
// becomes 6. The loops over elementAt rely on this bound.
int32_t elementCountOf(const SegmentShape& shape) {
    return std::min(static_cast<int32_t>(std::max<int16_t>(shape.elementCount, 0)),
                    shape.elementCapacity());
}

// The element stays owned by the shape, and a slot may be empty, so callers test for null.
const NameElement* elementAt(const SegmentShape& shape, int32_t i) {
    return shape.elements[static_cast<size_t>(i)].get();
}

// The first element of that kind with a name.
const NameElement* namedOfKind(const SegmentShape& shape, int32_t kind) {
    for (int32_t i = 0; i < elementCountOf(shape); ++i) {
        const NameElement* element = elementAt(shape, i);
        if (element != nullptr && element->kind == kind && RoadLabels::hasName(element)) {
            return element;
        }
    }
    return nullptr;
}

// One kind per sign group: the both-directions kind, else the kind of the travel direction.
int32_t pickGroupKind(const std::array<bool, 16>& present, int32_t base, bool forwards) {
    // With base 4 and kinds 5 and 6 present, forward travel gives 5 and backward travel gives 6;
    // kind 4, if present, wins over both. Forward travel with only kind 6 gives -1, as that sign
    // is for the other direction.
    if (present[static_cast<size_t>(base)]) {
        return base;
    }
    if (forwards && present[static_cast<size_t>(base + 1)]) {
        return base + 1;
    }
    if (!forwards && present[static_cast<size_t>(base + 2)]) {
        return base + 2;
    }
    return -1;
}

// Puts a slash between names but not before the first: "Dover" and then "Salem" give
// "Dover/Salem". An empty name adds no slash either.
void appendTowards(StringBuffer& list, const String& name) {
    if (name.length() == 0) {
        return;
    }
    if (list.length() > 0) {
        list.appendChar(u'/');
    }
    list.append(name);
}

}  // namespace

RoadLabels::RoadLabels() : text_(kTextRoom) {
    // Four separate shapes let the pointers in record_ stay good while another segment is read for
    // the same maneuver.
    for (SegmentShape* shape : {&approachShape_, &exitShape_, &plainShape_, &sameRoadShape_}) {
        shape->makeElements(SegmentShape::kUsualNames);
    }
}

bool RoadLabels::hasName(const NameElement* element) {
    return element != nullptr && element->namePosition >= 0;
}

String RoadLabels::suffixWord(int32_t code) {
    if (code < 0 || code >= kSuffixWordCount) {
        return String("");
    }
    return String(kSuffixWords[static_cast<size_t>(code)]);
}

String RoadLabels::roadSuffixWord(const NameElement& element) { return suffixWord(element.small); }

int32_t RoadLabels::directionTextId(int32_t direction) {
    // Directions 1 to 4 are north, south, west and east, as in PromptClips; 0 tells the caller
    // that there is no direction to write.
    switch (direction) {
        case 1:
            return 552;
        case 2:
            return 556;
        case 3:
            return 558;
        case 4:
            return 554;
        default:
            return 0;
    }
}

String RoadLabels::roadName(const String& name, int32_t elementKind, const TextSource& texts) {
    // With a pattern such as "Route <target>", the name "66" of kind 1 becomes "Route 66"; "66A",
    // or "66" of kind 0, stays as it is.
    if (isDigitsOnly(name) && numberedKind(elementKind)) {
        const String pattern = texts.getText(kNumberedRoadText);
        // Without the pattern text the number alone still names the road.
        if (!pattern.isNull()) {
            const String replaced = TextTable::replaceTagInString(pattern, "<target>", name);
            if (!replaced.isNull()) {
                return replaced;
            }
        }
    }
    // A null name becomes an empty text, so the answer is never null.
    return name.isNull() ? String("") : name;
}

// Appends name, suffix and direction in that order: number 66 with suffix code 1 and direction 1
// gives "66-Alt North" when the direction text is "North" and there is no numbered-road pattern.
void RoadLabels::buildRoadLabel(const NameElement* element, StringBuffer& buffer,
                                const TextSource& texts) {
    if (element == nullptr || element->kind == -1) {
        return;
    }
    // The name goes straight into the buffer; only a number that the numbered-road text
    // names is made as a text of its own.
    const int32_t start = buffer.length();
    if (element->appendText(buffer) && numberedKind(element->kind) &&
        digitsOnly(buffer, start)) {
        // Takes the bare digits back out, or the number would stand before its own numbered-road
        // text.
        buffer.setLength(start);
        buffer.append(roadName(element->text(), element->kind, texts));
    }
    if (element->small >= 0 && element->small < kSuffixWordCount) {
        buffer.appendChar(u'-');
        // The suffix words are ASCII.
        for (const char* c = kSuffixWords[static_cast<size_t>(element->small)]; *c != 0; ++c) {
            buffer.appendChar(static_cast<char16_t>(*c));
        }
    }
    const int32_t textId = directionTextId(element->direction);
    if (textId != 0) {
        const String direction = texts.getText(textId);
        // The space is written only with a direction text behind it, so a missing text leaves no
        // trailing space.
        if (direction.length() > 0) {
            buffer.appendChar(u' ');
            buffer.append(direction);
        }
    }
}

void RoadLabels::appendRoadText(StringBuffer& buffer, const NameElement* road1,
                                const NameElement* road2, const String& towards,
                                const TextSource& texts) {
    if (hasName(road1)) {
        buildRoadLabel(road1, buffer, texts);
    }
    if (hasName(road2)) {
        buffer.appendChar(u'/');
        buildRoadLabel(road2, buffer, texts);
    }
    if (towards.length() > 0) {
        const String word = texts.getText(kTowardsText);
        // The buffer has to be empty on entry for this test to mean that no road was named. The
        // word then opens the text and gets a capital: "Towards Dover", against "Main towards
        // Dover" after a road.
        if (buffer.length() == 0) {
            if (word.length() > 0) {
                buffer.append(String(word.substring(0, 1).toUpperCase(), word.substringFrom(1)));
            }
        } else {
            buffer.appendChar(u' ');
            if (!word.isNull()) {
                buffer.append(word);
            }
        }
        buffer.appendChar(u' ');
        buffer.append(towards);
    }
}

String RoadLabels::maneuverRoadText(const NameElement* road1, const NameElement* road2,
                                    const String& towards, const TextSource& texts) {
    // Makes a new text on each call; the sharing of recent texts belongs to roadText alone.
    StringBuffer buffer(15);
    appendRoadText(buffer, road1, road2, towards, texts);
    const String text = buffer.toString();
    return text.isNull() ? String("") : text;
}

String RoadLabels::roadText(const TextSource& texts) {
    // Fix after fix the same maneuver gets the same text, and the maneuver after a turn was
    // often named already, as the one after the next: a text that is one of the last few
    // made is handed out again, shared, and the buffer keeps its room.
    text_.setLength(0);
    appendRoadText(text_, record_.road1, record_.road2, record_.towards, texts);
    const char16_t* units = text_.chars();
    int32_t length = 0;
    // Compares only the units before the first zero, if the buffer holds one.
    while (length < text_.length() && units[length] != 0) {
        ++length;
    }
    for (const String& made : recentTexts_) {
        // Slots not yet used hold null strings and are passed over.
        if (!made.isNull() && made.length() == length &&
            std::equal(units, units + length, made.chars())) {
            return made;
        }
    }
    // Slots are refilled in turn, so the text made longest ago is replaced, however often it has
    // been handed out since.
    String& made = recentTexts_[static_cast<size_t>(nextRecent_)];
    nextRecent_ = (nextRecent_ + 1) % static_cast<int32_t>(recentTexts_.size());
    made = text_.toString();
    return made;
}

const NameElement* RoadLabels::labelElement(const SegmentShape& shape, bool preferMajor) {
    // Kind 1 comes first for a major road and kind 0 otherwise; the other kind is the fallback.
    // Null means that the shape has a name of neither kind.
    const int32_t first = preferMajor ? 1 : 0;
    const NameElement* element = namedOfKind(shape, first);
    return element != nullptr ? element : namedOfKind(shape, 1 - first);
}

void RoadLabels::fillLabels(const RouteData& graph, const ManeuverAnalyzer& maneuver, int32_t mode,
                            const TextSource& texts) {
    // Clears the previous maneuver's pointers before the shapes they point into are filled again.
    record_.reset();
    if (maneuver.maneuverSegments().empty()) {
        return;
    }
    const int32_t transition = maneuver.transition();
    // fillFromSigns answers false before it writes to record_, so fillPlain starts from the
    // cleared record in either case.
    if ((transition == 4 || transition == 3 || transition == 2) &&
        fillFromSigns(graph, maneuver, mode, texts)) {
        return;
    }
    fillPlain(graph, maneuver, mode);
}

bool RoadLabels::fillFromSigns(const RouteData& graph, const ManeuverAnalyzer& maneuver,
                               int32_t mode, const TextSource& texts) {
    (void)texts;
    const SegmentRecord& approach = *maneuver.maneuverSegments().front();
    const SegmentRecord& exit = *maneuver.maneuverSegments().back();
    if (graph.fillShapeAndNames(approach.travelId, approachShape_) != RouteData::kFound) {
        return false;
    }
    // An exit segment that cannot be read is no failure; its exit sign is just not looked at.
    const bool exitShapeOk =
        graph.fillShapeAndNames(exit.travelId, exitShape_) == RouteData::kFound;
    // The sign of the travel id is the direction of travel, which decides between the one-way
    // kinds of each group.
    const bool forwards = approach.travelId > 0;

    std::array<bool, 16> present{};
    for (int32_t i = 0; i < elementCountOf(approachShape_); ++i) {
        const NameElement* element = elementAt(approachShape_, i);
        // The range test also protects the table: kinds outside 4..15 are not entered.
        if (element != nullptr && element->kind >= kGroupA && element->kind <= kGroupD + 2) {
            present[static_cast<size_t>(element->kind)] = true;
        }
    }
    const int32_t kindA = pickGroupKind(present, kGroupA, forwards);
    const int32_t kindB = pickGroupKind(present, kGroupB, forwards);
    const int32_t kindC = pickGroupKind(present, kGroupC, forwards);
    const int32_t kindD = pickGroupKind(present, kGroupD, forwards);
    const int32_t transition = maneuver.transition();
    bool useA = false;
    bool useB = false;
    // Transition 3 prefers group B and falls back to A; the other transitions do the reverse. At
    // most one of the two is used, so they never compete for road1 or spoken1. If A and B are both
    // present, transition 3 takes B and transition 4 takes A.
    if (transition == 3) {
        useB = kindB != -1;
        useA = !useB && kindA != -1;
    } else {
        useA = kindA != -1;
        useB = !useA && kindB != -1;
    }
    // Groups C and D can carry the label alone only when A and B give nothing. Their names are
    // still collected as the towards text beside an A or B road.
    const bool useCD = !useA && !useB && (kindC != -1 || kindD != -1);
    if (!useA && !useB && !useCD) {
        return false;
    }
    const bool exitAllowed = transition == 4 || transition == 3;
    const bool text = (mode & kTextMode) != 0;
    const bool voice = (mode & kVoiceMode) != 0;

    StringBuffer first(15);
    StringBuffer second(15);
    bool bTaken = false;
    for (int32_t i = 0; i < elementCountOf(approachShape_); ++i) {
        const NameElement* element = elementAt(approachShape_, i);
        if (element == nullptr) {
            continue;
        }
        const int32_t kind = element->kind;
        // Group A fills up to two roads in element order; further ones are ignored.
        if (useA && kind == kindA) {
            if (voice) {
                if (record_.spoken1 == nullptr) {
                    record_.spoken1 = element;
                    // Stored together with spoken1, because the id of a recorded road name is
                    // built from both.
                    record_.signSegment = approachShape_.id;
                } else if (record_.spoken2 == nullptr) {
                    record_.spoken2 = element;
                }
            }
            if (text) {
                if (record_.road1 == nullptr) {
                    record_.road1 = element;
                } else if (record_.road2 == nullptr) {
                    record_.road2 = element;
                }
            }
        }
        // Group B gives one road only, its first element.
        if (useB && kind == kindB && !bTaken) {
            bTaken = true;
            if (text) {
                record_.road1 = element;
            }
            if (voice) {
                record_.spoken1 = element;
                record_.signSegment = approachShape_.id;
            }
        }
        // The test against -1 keeps an element of kind -1 from matching a group that was not
        // found.
        if (text && kind == kindC && kindC != -1) {
            appendTowards(first, element->text());
        }
        if (text && kind == kindD && kindD != -1) {
            appendTowards(second, element->text());
        }
        if (exitAllowed && voice && kind == kExitSignKind) {
            record_.exitSign = element;
        }
    }
    // A named exit sign on the exit segment replaces one found on the approach.
    if (exitAllowed && voice && exitShapeOk) {
        const NameElement* exitSign = namedOfKind(exitShape_, kExitSignKind);
        if (exitSign != nullptr) {
            record_.exitSign = exitSign;
        }
    }
    if (text) {
        // Names of group C come before those of group D: "Dover/Salem" and "Troy" give
        // "Dover/Salem/Troy".
        if (first.length() > 0 && second.length() > 0) {
            first.appendChar(u'/');
            first.append(second.toString());
            record_.towards = first.toString();
        } else if (first.length() > 0) {
            record_.towards = first.toString();
        } else if (second.length() > 0) {
            record_.towards = second.toString();
        }
    }
    if ((mode & kSignMode) != 0) {
        // exitSign is filled in voice mode only, so the choice of the sign depends on that mode
        // bit as well.
        const bool exitSign = record_.exitSign != nullptr;
        // A road of group A shows its own sign on the approach, except at transition 3, where an
        // exit sign goes first. Without an exit sign, group B, or group D alone, leaves the sign
        // fields as reset.
        if (useA) {
            if (transition == 3 && exitSign) {
                record_.signKind = kExitSignKind;
                record_.signValue = exit.travelId;
            } else {
                record_.signKind = kindA;
                record_.signValue = approach.travelId;
            }
        } else if (exitSign) {
            record_.signKind = kExitSignKind;
            record_.signValue = exit.travelId;
        } else if (useCD && kindC != -1) {
            record_.signKind = kindC;
            record_.signValue = approach.travelId;
        }
    }
    return true;
}

void RoadLabels::fillPlain(const RouteData& graph, const ManeuverAnalyzer& maneuver, int32_t mode) {
    const int32_t transition = maneuver.transition();
    const SegmentRecord& exit = *maneuver.maneuverSegments().back();
    // The first segment from the exit on, while the route goes on, whose road has a name. The
    // walk is bounded: route data that loops gives no label instead of a hang.
    RouteWalk walk(kPlainWalkCap);
    bool found = false;
    int32_t segmentId = 0;
    (void)walk.followNext(graph, exit.travelId, walkRecord_, [&](const SegmentRecord& segment) {
        // Returning false ends the walk. A segment whose shape cannot be read ends it without a
        // label rather than being skipped, so the label cannot come from beyond a gap.
        if (graph.fillShapeAndNames(segment.travelId, plainShape_) != RouteData::kFound) {
            return false;
        }
        // Only names of kind 0 or 1 stop the walk; a segment with just an exit sign or a kind 2
        // name is passed.
        if (namedOfKind(plainShape_, 1) != nullptr || namedOfKind(plainShape_, 0) != nullptr) {
            found = true;
            segmentId = plainShape_.id;
            return false;
        }
        return segment.continues != 0;
    });
    if (!found) {
        return;
    }
    const bool preferMajor =
        SegmentShape::isMajorRoad(plainShape_.roadClass) || transition == 4 || transition == 2;
    // Not null: the walk stopped on a shape with a named element of kind 0 or 1, and plainShape_
    // has not been filled since.
    const NameElement* label = labelElement(plainShape_, preferMajor);
    const bool text = (mode & kTextMode) != 0;
    const bool voice = (mode & kVoiceMode) != 0;
    if (text) {
        record_.road1 = label;
    }
    if (voice && (label->kind != 0 || record_.spoken1 == nullptr)) {
        record_.spoken1 = label;
        record_.signSegment = segmentId;
    }
    // Only a kind 1 road can bring a second name, taken from kind 2 of the same segment.
    if (label->kind == 1) {
        const NameElement* second = namedOfKind(plainShape_, 2);
        if (second != nullptr) {
            if (text) {
                record_.road2 = second;
            }
            if (voice) {
                record_.spoken2 = second;
            }
        }
    }
    if (voice) {
        record_.exitSign = namedOfKind(plainShape_, kExitSignKind);
    }
    if ((mode & kSignMode) != 0) {
        // The sign belongs to the segment where the name was found, which may lie beyond the exit,
        // so its id comes from walkRecord_. An exit sign counts at transition 3 only; otherwise a
        // spoken road of kind 1 supplies the sign.
        if (record_.exitSign != nullptr && transition == 3) {
            record_.signKind = kExitSignKind;
            record_.signValue = walkRecord_.travelId;
        } else if (record_.spoken1 != nullptr && record_.spoken1->kind == 1) {
            record_.signKind = 1;
            record_.signValue = walkRecord_.travelId;
        }
    }
    // Tells whether the fork stays on the road already travelled, by comparing the approach's
    // label with the spoken one: "66" before and after gives 1, and PromptClips then takes its
    // same-road connector. spoken1 is set in voice mode only, so other modes leave sameRoad as
    // reset.
    if (maneuver.kind() == ManeuverAnalyzer::kFork && record_.spoken1 != nullptr) {
        const SegmentRecord& approach = *maneuver.maneuverSegments().front();
        // Read into a shape of its own, because spoken1 still points into plainShape_.
        if (graph.fillShapeAndNames(approach.travelId, sameRoadShape_) == RouteData::kFound) {
            const bool approachMajor = SegmentShape::isMajorRoad(sameRoadShape_.roadClass) ||
                                       transition == 4 || transition == 2;
            const NameElement* before = labelElement(sameRoadShape_, approachMajor);
            if (before != nullptr) {
                const String a = before->text();
                const String b = record_.spoken1->text();
                // Two empty names do not count as the same road.
                record_.sameRoad = a.length() > 0 && b.length() > 0 && a.equals(b) ? 1 : 0;
            }
        }
    }
}

}  // namespace kelvor
