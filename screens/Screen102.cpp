/*
 * Shows the place held by a PoiResultList as an icon with its name and labelled blocks, and offers
 * menu commands that act on it. init creates the commands, each in the slot of its index, and
 * refresh decides which of them suit the place and the requester and adds those. onCommand turns a
 * command back into its slot index and hands the work to the list. init must therefore run before
 * refresh. Painting reads the place's texts from the list each time; the labels come from init.
 */
#include "screens/Screen102.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "core/api/PlaceRequester.h"
#include "foundation/TextTable.h"
#include "places/PlacesContext.h"
#include "places/PoiResultList.h"
#include "platform/Font.h"
#include "platform/Graphics.h"
#include "screens/ScreenFonts.h"
#include "ui/Command.h"
#include "ui/SysCanvas.h"
#include "ui/text/TextFormatter.h"

namespace kelvor {

namespace {

bool hasText(const StringRep& text) { return text.length() > 0; }

}  // namespace

Screen102::Screen102(NavigatorCore& core, PoiResultList& list)
    : ScrollTextScreen(core, kScreenId, core.textTable().getText(kTextTitle)), list_(list) {
    setMenuValue(kCommandStyle);
    setScreenFont(ScreenFonts::text(core.uiConfig()));
}

// The commands are taken off before slots_, which owns most of them, is destroyed with the other
// members.
Screen102::~Screen102() { removeAllCommands(); }

void Screen102::init() {
    const PlacesContext& places = owner_.placesContext();
    const bool smsCommand = places.smsEnabled() && places.smsSendCommandEnabled();
    for (int32_t i = 0; i < kCommandCount; ++i) {
        // Both settings must be on for this command. Otherwise its slot stays empty, which refresh
        // reads as not present, and the other commands keep their indices.
        if (i == kSendSms && !smsCommand) {
            continue;
        }
        auto command = std::make_unique<Command>(
            owner_.textTable().getText(kCommandTexts[static_cast<size_t>(i)]), Command::kMenuEntry,
            kCommandPriority);
        if (i == kSendSms) {
            command->setPlacement(1);
        }
        slots_[static_cast<size_t>(i)] = std::move(command);
    }
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = String(owner_.textTable().getText(kLabelTexts[i]), ":").toSharedString();
    }
}

// An index out of range and an empty slot both give null, so callers need a single test.
Command* Screen102::command(int32_t index) const {
    return index >= 0 && index < kCommandCount ? slots_[static_cast<size_t>(index)].get()
                                               : nullptr;
}

bool Screen102::isPresent(int32_t index) const {
    return index >= 0 && index < kCommandCount && present_[static_cast<size_t>(index)] != 0;
}

const SharedString& Screen102::label(int32_t index) const {
    // Clamping keeps the access inside the four labels: -1 gives the first and 9 the last.
    return labels_[static_cast<size_t>(std::clamp<int32_t>(index, 0, 3))];
}

void Screen102::refresh() {
    PlaceRequester* requester = list_.listener();
    const int32_t code = requester != nullptr ? requester->requestCode() : 0;
    const int32_t codeFor = requester != nullptr ? requester->requestCodeFor(0, 0) : 0;
    // Each created command starts as present, and the conditions below can only take commands
    // away.
    for (int32_t i = 0; i < kCommandCount; ++i) {
        present_[static_cast<size_t>(i)] = command(i) != nullptr ? 1 : 0;
    }
    if (!hasText(list_.phone())) {
        present_[kCall] = 0;
    }
    // Save and the pair of edit and remove exclude each other: when this code matches, save goes;
    // otherwise edit and remove go, and save goes too if the requester's general code is the
    // hand-back one.
    if (codeFor == kHandBackCode) {
        present_[kSave] = 0;
    } else {
        present_[kEdit] = 0;
        present_[kRemove] = 0;
        if (code == kHandBackCode) {
            present_[kSave] = 0;
        }
    }
    if (code == kNoNavigateCode) {
        present_[kNavigate] = 0;
    }
    // The old set is removed first, so a repeated refresh adds nothing twice and drops what no
    // longer applies. Back is added first, then the rest in slot order.
    removeAllCommands();
    if (SysCanvas* canvas = owner_.getCanvas()) {
        addCommand(canvas->command(SysCanvas::kBack));
    }
    for (int32_t i = 0; i < kCommandCount; ++i) {
        if (isPresent(i)) {
            addCommand(command(i));
        }
    }
}

void Screen102::onSelect(int32_t phase, int32_t key) {
    (void)key;
    if (phase == 1) {
        list_.useLocation();
    }
}

void Screen102::onCommand(Command* command) {
    // Without this check a null command would match the first empty slot in the search below and
    // be taken for that slot's action.
    if (command == nullptr) {
        return;
    }
    int32_t index = 0;
    // If no slot matches, index ends at kCommandCount, and the default branch passes the command
    // to the base class.
    while (index < kCommandCount && command != this->command(index)) {
        ++index;
    }
    switch (index) {
        case kUse:
            list_.useLocation();
            break;
        case kNavigate:
            list_.navigateToLocation();
            break;
        case kCall:
            list_.callLocation();
            break;
        case kSendSms:
            list_.sendLocationBySms(command, index);
            break;
        case kSave:
            list_.saveToAddressBook(command, index);
            break;
        case kEdit:
            list_.editInRequester(command, index);
            break;
        case kRemove:
            list_.removeInRequester(command, index);
            break;
        default:
            ScrollTextScreen::onCommand(command);
            break;
    }
}

int32_t Screen102::lineHeight(const Font* font) const {
    // Rows stand one pixel closer than the font's height: a font of 16 steps by 15.
    return font != nullptr ? font->getHeight() - 1 : 0;
}

int32_t Screen102::paintWrapped(const StringRep& text, Font* font, int32_t x, int32_t y,
                                int32_t width) {
    // wrapped_ is shared by all the blocks, so each text is wrapped and painted before the next
    // one replaces it. The result is the y below the painted text.
    wrapped_.setText(String(text));
    (void)owner_.textFormatter().wrapText(wrapped_, font, kMaxLines, width, true);
    return paintText(wrapped_, x, y, lineHeight(font), false);
}

int32_t Screen102::paintLabel(int32_t index, int32_t x, int32_t y) {
    Font* font = ScreenFonts::label(owner_.uiConfig());
    graphics_->setFont(font);
    graphics_->setColor(secondTextColour);
    paintTextRow(owner_.textFormatter().displayText(label(index)), x, y);
    // The text font and colour are put back here, because the callers paint the block's content
    // straight after the label without setting them.
    graphics_->setFont(ScreenFonts::text(owner_.uiConfig()));
    graphics_->setColor(textColour);
    return y + lineHeight(font) + 1;
}

int32_t Screen102::paintCoordinates(Font* font, int32_t x, int32_t y, int32_t width) {
    const String latitude(list_.latitudeText());
    const String longitude(list_.longitudeText());
    const String oneRow(String(latitude, " , "), longitude);
    const int32_t step = lineHeight(font);
    // The pair is split only when it is too wide for one row; the comma then stays with the
    // latitude. With a step of 15 the result is y + 15 for one row and y + 30 for two.
    if (font == nullptr || font->stringWidth(oneRow) <= width) {
        paintTextRow(oneRow.toSharedString(), x, y);
        return y + step;
    }
    paintTextRow(String(latitude, " ,").toSharedString(), x, y);
    paintTextRow(longitude.toSharedString(), x, y + step);
    return y + 2 * step;
}

void Screen102::paintBody(Graphics& graphics) {
    // If beginTextPaint refuses, the frame is painted with the end already known rather than with
    // a new one.
    int32_t end = textEnd();
    if (beginTextPaint(graphics)) {
        Font* font = ScreenFonts::text(owner_.uiConfig());
        graphics.setFont(font);
        graphics.setColor(textColour);
        const int32_t m = gap();
        const int32_t column = textWidth() - 2 * m;
        int32_t y = m;
        // The icon stands at the start of the first row, the name wrapped beside it.
        const SharedRef<Image>& icon = list_.icon();
        int32_t nameX = m;
        int32_t iconBottom = y;
        if (icon) {
            graphics.drawImage(icon.get(), m, y, Graphics::kLeft | Graphics::kTop);
            // With a gap of 4, a text width of 220 and an icon 20 wide, the name starts at 28 and
            // gets 212 - 24 = 188, so it ends at 216 like the blocks below.
            nameX += icon->getWidth() + m;
            iconBottom = y + icon->getHeight();
        }
        if (hasText(list_.name())) {
            y = paintWrapped(list_.name(), font, nameX, y, column - (nameX - m));
        }
        // The next block starts under the taller of icon and name, so a short name does not let it
        // run into the icon.
        y = std::max(y, iconBottom) + m;
        if (hasText(list_.description())) {
            y = paintLabel(0, m, y);
            y = paintWrapped(list_.description(), font, m, y, column) + m;
        }
        if (hasText(list_.phone())) {
            y = paintLabel(1, m, y);
            paintTextRow(list_.phone().toSharedString(), m, y);
            y += lineHeight(font) + m;
        }
        if (hasText(list_.displayText())) {
            y = paintLabel(2, m, y);
            y = paintWrapped(list_.displayText(), font, m, y, column) + m;
        }
        // Both coordinates are needed; with just one of them the whole block is left out, label
        // included.
        if (hasText(list_.latitudeText()) && hasText(list_.longitudeText())) {
            y = paintLabel(3, m, y);
            y = paintCoordinates(font, m, y, column) + m;
        }
        end = y;
    }
    paintFrame(graphics, end);
}

}  // namespace kelvor
