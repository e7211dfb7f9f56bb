/*
 * Stores what the modal dialogs and the progress screen display, and looks up pictures by kind.
 * setMessage(), setChoice() and setProgress() merely store, while setText() and setStatusText()
 * also have the core show a screen. Messages and choices share one text, so the later call
 * replaces the earlier one's. The picture getters turn a kind into a catalogue name, which
 * imageNamed() resolves to an id and loads through the core; a kind out of range empties the
 * result.
 */
#include "screens/DialogModel.h"

#include <string>

#include "core/api/NavigatorCore.h"
#include "core/api/ProgressCancelListener.h"
#include "foundation/PositionSource.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/session/NavigationSettings.h"
#include "platform/DeviceServices.h"
#include "platform/Image.h"
#include "screens/ScreenFonts.h"
#include "ui/images/BrandedPoiImages.h"
#include "ui/images/ManeuverImageNames.h"
#include "ui/text/TextFormatter.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

constexpr int32_t kArrowKinds = static_cast<int32_t>(kManeuverImageNames.size());

// Traffic event kinds 1..6.
constexpr const char* kTrafficNames[] = {"traffic/accident",     "traffic/closed",
                                         "traffic/general",      "traffic/construction",
                                         "traffic/traffic_high", "traffic/traffic_low"};
// Taken from the table, so the range check in getTrafficImage() follows when a name is added.
constexpr int32_t kTrafficKinds = static_cast<int32_t>(std::size(kTrafficNames));

constexpr int32_t kWalkId = 80;
constexpr int32_t kWalkAndRideId = 81;

constexpr const char* kGpsFix = "general/gps_status_fix";
constexpr const char* kGpsSearching = "general/gps_status_acq";
constexpr const char* kGpsOff = "general/gps_status_off";

constexpr const char* kAppNameTag = "<app_name>";

}  // namespace

DialogModel::DialogModel(NavigatorCore& core, const NavigationSettings& settings,
                         BrandedPoiImages* branded)
    : HandlerBase(core, kHandlerId), settings_(settings), branded_(branded) {
    reset();
}

DialogModel::~DialogModel() = default;

// The progress lines, status text, button texts and font keep their old values. The line index of
// -1 is what makes nextProgressLine() return empty text even though old lines may still be stored.
void DialogModel::reset() {
    messageListener_ = nullptr;
    choiceListener_ = nullptr;
    progressPeriodMs_ = -1;
    messageText_ = String("");
    cancelQuits_ = 0;
    lineIndex_ = -1;
    exitCommand_ = 0;
}

void DialogModel::setMessage(ProgressCancelListener* listener, const String& text,
                             bool exitCommand) {
    messageListener_ = listener;
    messageText_ = text;
    exitCommand_ = exitCommand ? 1 : 0;
}

void DialogModel::setChoice(DialogListener* listener, const String& text, bool centred,
                            int32_t firstTextId, int32_t secondTextId, bool sound, Font* font) {
    choiceListener_ = listener;
    messageText_ = text;
    centred_ = centred ? 1 : 0;
    firstTextId_ = firstTextId;
    secondTextId_ = secondTextId;
    sound_ = sound ? 1 : 0;
    // Without a font from the caller, the standard dialog font is used.
    choiceFont_ = font != nullptr ? font : ScreenFonts::standardDialog(owner().uiConfig());
}

// Replaces the earlier lines entirely. The cancel-quits flag is not touched here; it is set
// through setFlag().
void DialogModel::setProgress(const String& text, const StringList& lines, int32_t mode,
                              int32_t periodMs) {
    progressText_ = text;
    progressLines_.clear();
    progressLines_.reserve(static_cast<size_t>(lines.size()));
    for (int32_t i = 0; i < lines.size(); ++i) {
        progressLines_.push_back(lines[i]);
    }
    lineIndex_ = 0;
    progressMode_ = mode;
    progressPeriodMs_ = periodMs;
}

// With three lines, the calls return indexes 0, 1 and 2. The fourth finds index 3, gives empty
// text and leaves the index where it is, so further calls stay empty until setProgress() or
// reset().
void DialogModel::nextProgressLine(String& out) {
    if (lineIndex_ < 0 || lineIndex_ >= progressLineCount()) {
        out = String("");
        return;
    }
    out = progressLines_[static_cast<size_t>(lineIndex_)];
    ++lineIndex_;
}

String DialogModel::progressLine(int32_t index) const {
    if (index < 0 || index >= progressLineCount()) {
        return String();
    }
    return progressLines_[static_cast<size_t>(index)];
}

// Changes the text alone; the listeners and button texts of the open dialog stay in force.
void DialogModel::setText(const String& text) {
    messageText_ = text;
    owner().showTopScreen();
}

void DialogModel::setStatusText(const String& text) {
    statusText_ = text;
    owner().showComponent(kCallScreenId, this);
}

// Passes the model itself as the listener, so the reply arrives in onAnswer() or onClose().
void DialogModel::askExit(const String& question) {
    owner().showChoice(question, this, 1, kTextYes, kTextNo, 1,
                       ScreenFonts::standard(owner().uiConfig()));
}

void DialogModel::cancelProgress(int32_t value) {
    if (cancelQuits_ != 0) {
        owner().quit(0, 0);
        return;
    }
    (void)owner().dismissProgress(value != 0);
}

// Only the exit question answers here: Yes ends the session (its audit saved) and the program.
void DialogModel::onAnswer(int32_t, int32_t) { owner().exitApplication(false); }

void DialogModel::onClose() { (void)owner().goBack(1); }

void DialogModel::showNote(int32_t textId) {
    const String text = TextTable::replaceTagInString(
        owner().textTable().getText(textId), kAppNameTag, owner().uiConfig().applicationName());
    owner().showMessageWithTitle(String(""), text, kNoteKind, kNoteMs);
}

// A number with no digits left, or a call the device services refuse, shows a note and keeps the
// current screen. Going back and counting the call happen only after the call was accepted.
void DialogModel::callNumber(const String& number) {
    const SharedString digits = TextFormatter::phoneDigits(number);
    if (digits.length() < 1) {
        showNote(kTextNoNumber);
        return;
    }
    if (!owner().getDeviceServices().QueryCellularName(String(digits))) {
        showNote(kTextCallFailed);
        return;
    }
    (void)owner().goBack(1);
    owner().auditCount103();
}

void DialogModel::imageNamed(SharedRef<Image>& out, const std::string& name) {
    const int32_t id = names_.idOf(name);
    // Emptying out on an unknown name keeps the caller from showing the picture it held before.
    if (id == ImageNameIndex::kNone) {
        out.reset();
        return;
    }
    owner().getImageDefault(out, id);
}

// A kind within the table is translated to that entry's picture number, while a kind in the
// own-number range is already the number. Number 7 gives "maneuver/D7" by day and "maneuver/N7" by
// night.
void DialogModel::getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) {
    int32_t number = 0;
    if (kind >= 0 && kind < kArrowKinds) {
        number = kManeuverImageNames[static_cast<size_t>(kind)].number;
    } else if (kind >= kFirstOwnManeuverNumber && kind <= kLastOwnManeuverNumber) {
        number = kind;
    } else {
        out.reset();
        return;
    }
    imageNamed(out, std::string(day ? "maneuver/D" : "maneuver/N") + std::to_string(number));
}

void DialogModel::getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) {
    if (kind < 0 || kind >= kArrowKinds) {
        out.reset();
        return;
    }
    imageNamed(out,
               std::string("simple_nav/") + kManeuverImageNames[static_cast<size_t>(kind)].arrow);
}

// Uses the same arrow names as getSimpleManeuverImage() with "next_" in front: an arrow called
// "left" would give "simple_nav/next_left".
void DialogModel::getNextManeuverImage(SharedRef<Image>& out, int32_t kind) {
    if (kind < 0 || kind >= kArrowKinds) {
        out.reset();
        return;
    }
    imageNamed(out, std::string("simple_nav/next_") +
                        kManeuverImageNames[static_cast<size_t>(kind)].arrow);
}

void DialogModel::getTrafficImage(SharedRef<Image>& out, int32_t kind) {
    // Kinds count from 1 and the table from 0: kind 1 is "traffic/accident", kind 6 is
    // "traffic/traffic_low", and 0 or 7 gives no picture.
    if (kind < 1 || kind > kTrafficKinds) {
        out.reset();
        return;
    }
    imageNamed(out, kTrafficNames[kind - 1]);
}

void DialogModel::getSpecialImage(SharedRef<Image>& out, int32_t id) {
    switch (id) {
        case kWalkId:
            imageNamed(out, "general/nav_walk");
            return;
        case kWalkAndRideId:
            imageNamed(out, "general/nav_walk_n_ride");
            return;
        default:
            break;
    }
    for (const int32_t branded : kBrandedIds) {
        if (id == branded) {
            // Without a logo source, a branded id gives an empty picture.
            out = branded_ != nullptr ? branded_->getImage(id, true) : SharedRef<Image>();
            return;
        }
    }
    out.reset();
}

// The first match wins: the route session flag or a recent fix shows the fixed state, an available
// position source shows searching, and anything else shows off. A missing session or source counts
// as off.
void DialogModel::getGpsStatusImage(SharedRef<Image>& out) {
    if (settings_.routeSessionFlag() || owner().getCurrentFixQuiet(kFixMaxAgeSeconds, false)) {
        imageNamed(out, kGpsFix);
        return;
    }
    const NavSession* session = owner().navSession();
    const PositionSource* source = session != nullptr ? session->positionSource.get() : nullptr;
    imageNamed(out, source != nullptr && source->isAvailable() ? kGpsSearching : kGpsOff);
}

}  // namespace kelvor
