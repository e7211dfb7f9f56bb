/*
 * Turns an analysed maneuver and its labels into an ordered list of sound ids. fillPromptClips
 * adjusts kind, transition and side, packs them into a phrase key and appends the phrase that the
 * sound table holds for it; the exit sign's text and the road name follow. Numbered roads are put
 * together from pack clips by spokenRoadName, while other roads become one id of a recording in
 * the route. The sound table's answers pass through scratch_, which phrase and texts share, so one
 * answer must be copied out before the next is asked for.
 */
#include "guidance/PromptClips.h"

#include "foundation/String.h"
#include "guidance/LabelRecord.h"
#include "guidance/ManeuverAnalyzer.h"
#include "guidance/NameElement.h"
#include "guidance/RouteData.h"
#include "guidance/SegmentRecord.h"
#include "guidance/SoundTable.h"

namespace kelvor {

namespace {

bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is(char16_t c, char16_t upper) { return c == upper || c == upper + (u'a' - u'A'); }

bool hasLetter(const String& text) {
    for (int32_t i = 0; i < text.length(); ++i) {
        if (isLetter(text.charAt(i))) {
            return true;
        }
    }
    return false;
}

// Element kinds of numbered roads, whose names are spoken from the pack's clips.
bool numberedRoadKind(int32_t kind) {
    return kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6;
}

}  // namespace

// Kinds 0 to 255 give a top byte of 1, by which PromptPlayer tells a road recording from a pack
// clip. Kind 0 with segment 0x12345 gives 0x01002345.
int32_t PromptClips::roadNameSoundId(int32_t elementKind, int32_t segmentId) {
    return static_cast<int32_t>(((static_cast<uint32_t>(elementKind) | 0x100u) << 16) |
                                (static_cast<uint32_t>(segmentId) & 0xffffu));
}

// Each input has its own bits, so the cases can be joined with |: kind in bits 0..3, transition in
// 4..7, the side of kind 2 in 8..11 and of other kinds in 16..18, prompt type in 24..26,
// destination in 28..30. Kind 1, transition 1, side 14 and prompt type 3 give 0x02020011, or
// 0x02050011 in the then-form.
int32_t PromptClips::phraseKey(int32_t kind, int32_t transition, int32_t side, int32_t promptType,
                               bool thenForm, int32_t destinationSide) {
    uint32_t key = 0;
    switch (kind) {
        case 1:
            key = 1;
            break;
        case 2:
            key = 2;
            break;
        case 3:
            key = 4;
            break;
        case 4:
            key = 3;
            break;
        case 5:
            key = 5;
            break;
        default:
            key = 0;
            break;
    }
    switch (transition) {
        case 2:
            key |= 0x20;
            break;
        case 3:
            key |= 0x30;
            break;
        case 4:
            key |= 0x40;
            break;
        default:
            key |= 0x10;
            break;
    }
    // Only a turn or a fork that does not stay on major roads links as "then ...".
    if (kind == 2 || kind == 3 || kind == 5 || transition == 4) {
        thenForm = false;
    }
    // Kind 2 keeps the low four bits of its side number; the other kinds know only sides 13 to 16,
    // and a different side adds nothing.
    if (kind == 2) {
        key |= (static_cast<uint32_t>(side) & 0xfu) << 8;
    } else {
        switch (side) {
            case 13:
                key |= 0x10000;
                break;
            case 14:
                key |= thenForm ? 0x50000 : 0x20000;
                break;
            case 15:
                key |= thenForm ? 0x60000 : 0x30000;
                break;
            case 16:
                key |= 0x40000;
                break;
            default:
                break;
        }
    }
    switch (promptType) {
        case 2:
            key |= 0x1000000;
            break;
        case 3:
            key |= 0x2000000;
            break;
        case 4:
            key |= 0x3000000;
            break;
        case 6:
            key |= 0x4000000;
            break;
        case 7:
            key |= 0x5000000;
            break;
        case 8:
            key |= 0x6000000;
            break;
        case 10:
            key |= 0x7000000;
            break;
        default:
            break;
    }
    if (kind == 5) {
        // The top digit tells arriving from approaching: end value 0 gives 3 or 6, end value 2
        // gives 2 or 5, and other values give 1 or 4.
        const bool atDestination = promptType == kAtManeuver && !thenForm;
        if (destinationSide == 0) {
            key |= atDestination ? 0x30000000u : 0x60000000u;
        } else if (destinationSide == 2) {
            key |= atDestination ? 0x20000000u : 0x50000000u;
        } else {
            key |= atDestination ? 0x10000000u : 0x40000000u;
        }
    }
    return static_cast<int32_t>(key);
}

void PromptClips::appendFixed(int32_t index, std::vector<int32_t>& clips) const {
    const int32_t clip = sounds_.clipAt(index);
    // Index -1 means that there is no clip for the word; the prompt then goes on without it.
    if (clip != -1) {
        clips.push_back(clip);
    }
}

void PromptClips::appendText(const String& text, std::vector<int32_t>& clips) const {
    const int32_t count = sounds_.textClips(text, scratch_);
    // Bounded by the returned count and by the array's own count, so the smaller one ends the
    // loop.
    for (int32_t i = 0; i < count && i < scratch_.count(); ++i) {
        clips.push_back(scratch_[i]);
    }
}

void PromptClips::fillPromptClips(const RouteData& graph, const ManeuverAnalyzer& maneuver,
                                  const LabelRecord& labels, int32_t promptType, bool thenForm,
                                  int32_t destinationSide, std::vector<int32_t>& clips) const {
    if (maneuver.deadEndUTurn()) {
        appendFixed(kDeadEndUTurn, clips);
        return;
    }
    int32_t kind = maneuver.kind();
    // At the maneuver and at half the near distance this kind shares the phrases of a plain turn;
    // the farther prompt types keep its own key.
    if (kind == ManeuverAnalyzer::kEveryWayTurns && (promptType == 1 || promptType == 2)) {
        kind = ManeuverAnalyzer::kTurn;
    }
    int32_t transition = maneuver.transition();
    // Changed before the exit test and the phrase key below, so both work with the adjusted
    // transition.
    if (transition == ManeuverAnalyzer::kMajorToMajor && !maneuver.leavesNaturalRoad()) {
        transition = ManeuverAnalyzer::kMinorToMinor;
    }
    if (thenForm) {
        appendFixed(kThenWord, clips);
    } else {
        clips.clear();
    }
    int32_t side = maneuver.side();
    const NameElement* exitSign = labels.exitSign;
    // A signed exit is announced as "take the exit" with its sign, whatever its side.
    const bool signedExit = (transition == 4 || transition == 3) && exitSign != nullptr &&
                            exitSign->text().length() > 0;
    if (signedExit) {
        side = ManeuverAnalyzer::kStraight;
    }
    // Without a phrase for the key the prompt is still built from the sign and the road name.
    if (sounds_.phraseClips(
            phraseKey(kind, transition, side, promptType, thenForm, destinationSide), scratch_)) {
        for (int32_t i = 0; i < scratch_.count(); ++i) {
            clips.push_back(scratch_[i]);
        }
    }
    if (signedExit && exitSign->namePosition >= 0) {
        appendText(exitSign->text(), clips);
    }
    // A destination ends here: its phrase takes no road name.
    if (kind == ManeuverAnalyzer::kDestination) {
        return;
    }
    const NameElement* spoken1 = labels.spoken1;
    if (spoken1 == nullptr || spoken1->namePosition < 0) {
        return;
    }
    const int32_t connector =
        kind == ManeuverAnalyzer::kFork && labels.sameRoad != 0 ? kSameRoadConnector : kConnector;
    if (!numberedRoadKind(spoken1->kind)) {
        // A street is named only by the recording the route carries for it.
        if (!graph.nameInfo(spoken1->namePosition).empty()) {
            appendFixed(connector, clips);
            // signSegment is the segment that RoadLabels took spoken1 from, so kind and segment
            // together name the recording.
            clips.push_back(roadNameSoundId(spoken1->kind, labels.signSegment));
        }
        return;
    }
    appendFixed(connector, clips);
    // "66" gets the number word first; "A7" or "RT 9" does not, as it holds a letter.
    if (!hasLetter(spoken1->text())) {
        appendFixed(kNumberWord, clips);
    }
    spokenRoadName(*spoken1, labels.spoken2, clips);
}

void PromptClips::spokenRoadName(const NameElement& element1, const NameElement* element2,
                                 std::vector<int32_t>& clips) const {
    const String name = element1.text();
    const int32_t length = name.length();
    // The prefix words apply only to a name that goes on past its prefix; charAt answers 0 past
    // the end, so no read leaves the name.
    int32_t restStart = 0;
    // "RT 9" and "RT9" both give the route word and leave "9": the rest starts at 3 after a
    // separator and at 2 when the digit follows directly. In "RTE 5" the third character is a
    // letter, so the whole name is kept.
    if (length > 2 && is(name.charAt(0), u'R') && is(name.charAt(1), u'T') &&
        !isLetter(name.charAt(2))) {
        appendFixed(kRouteWord, clips);
        restStart = isDigit(name.charAt(2)) ? 2 : 3;
    } else if (length > 3 && is(name.charAt(0), u'H') && is(name.charAt(1), u'W') &&
               is(name.charAt(2), u'Y') && !isLetter(name.charAt(3))) {
        appendFixed(kHighwayWord, clips);
        restStart = isDigit(name.charAt(3)) ? 3 : 4;
    }
    const String rest = restStart == 0 ? name : name.substringFrom(restStart);
    // Counted after the prefix word, so only clips of the rest decide whether a direction word may
    // follow.
    const size_t before = clips.size();
    appendText(rest, clips);
    if (clips.size() == before) {
        return;
    }
    int32_t direction = element1.direction;
    // Two elements with the same name but different directions cancel the direction word: "66"
    // with direction 1 beside "66" with direction 3 is spoken as the number alone.
    if (element2 != nullptr && direction != 0 && element2->direction != 0 &&
        direction != element2->direction && rest.equals(element2->text())) {
        direction = 0;
    }
    switch (direction) {
        case 1:
            appendFixed(kNorthWord, clips);
            break;
        case 2:
            appendFixed(kSouthWord, clips);
            break;
        case 3:
            appendFixed(kWestWord, clips);
            break;
        case 4:
            appendFixed(kEastWord, clips);
            break;
        default:
            break;
    }
}

}  // namespace kelvor
