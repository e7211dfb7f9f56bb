/*
 * Turns numbers and table texts into the strings, wrapped lines and images that a screen shows.
 * The number formatters compose in one shared buffer, work_: each empties it, appends its parts
 * and takes the result out through finish(), so no second formatter may run on the same object in
 * between, and const methods write the buffer too. Fitting a text uses another shared object,
 * line_, which is filled, laid out and cleared within one call. Units, reorder mode and fonts are
 * read from the configuration at each call, so a changed setting shows in the next result.
 */
#include "ui/text/TextFormatter.h"

#include "foundation/String.h"
#include "foundation/TextTable.h"
#include "platform/DrawingServices.h"
#include "platform/Font.h"
#include "platform/Image.h"
#include "ui/text/ReorderRightToLeft.h"
#include "ui/text/UiConfig.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace kelvor {

namespace {

constexpr char16_t kNoValue[] = u"--";
constexpr char16_t kNoTime[] = u"--:--";
// Images larger than this are refused rather than allocated.
constexpr int64_t kMaxImagePixels = 4096 * 4096;

// Imperial constants: the small unit in metres x 10000, small units per mile, 100 miles, the
// threshold from which tenths of a mile are shown, and a tenth of a mile.
struct ImperialUnits {
    int64_t smallUnitX10000;
    int32_t perMile;
    int32_t hundredMiles;
    int32_t tenthsThreshold;
    int32_t tenth;
};
// Tenths of a mile begin at half a mile in yards (880 of 1760) but at a tenth of a mile in feet
// (528 of 5280).
constexpr ImperialUnits kYardUnits{9144, 1760, 176000, 880, 176};
constexpr ImperialUnits kFootUnits{3048, 5280, 528000, 528, 528};

// The units of the configured system: 3 miles and feet, any other miles and yards.
const ImperialUnits& imperialUnits(const UiConfig& config) {
    return config.unitSystem() == UiConfig::kUnitsMilesFeet ? kFootUnits : kYardUnits;
}

// Unit texts come in pairs with neighbouring ids: mode 1 takes the first and any other mode the
// second, so the two must stay adjacent in the table.
int32_t pairedText(int32_t first, int32_t unitMode) { return unitMode == 1 ? first : first + 1; }

}  // namespace

TextFormatter::TextFormatter(const TextTable* texts, const UiConfig& config,
                             DrawingServices& drawing)
    : texts_(texts), config_(config), drawing_(drawing) {}

TextFormatter::~TextFormatter() = default;

SharedString TextFormatter::readText(int32_t id) const {
    return texts_ == nullptr ? SharedString() : texts_->readText(id);
}

SharedString TextFormatter::textById(int32_t id) const {
    // The table decodes a fresh text for every lookup, so reordering it in place changes
    // nobody else's copy.
    SharedString text = readText(id);
    const int32_t mode = config_.reorderMode();
    // A single unit has nothing to swap, and one that makes the base right to left is no bracket
    // to mirror.
    if (mode != kReorderNone && text.length() >= 2) {
        reorderRightToLeft(text, 0, text.length(), mode);
    }
    return text;
}

SharedString TextFormatter::toDisplayOrder(const SharedString& text) const {
    if (text.isNull()) {
        return text;
    }
    // Reordering writes into the buffer that all sharers of a text see, so it works on a clone and
    // the caller's text keeps its stored order.
    SharedString copy = text.clone();
    const int32_t mode = config_.reorderMode();
    if (mode != kReorderNone && copy.length() >= 2) {
        reorderRightToLeft(copy, 0, copy.length(), mode);
    }
    return copy;
}

std::unique_ptr<WrappedText> TextFormatter::wrapTextById(int32_t id, const Font* font,
                                                         int32_t maxLines, int32_t width) {
    // The text goes in as stored, not through textById: lines must be broken in reading order and
    // reordered one by one, or the end of the text could land on the first line.
    auto wrapped = std::make_unique<WrappedText>(readText(id), WrappedText::kDefaultCapacity);
    (void)wrapText(*wrapped, font, maxLines, width, true);
    return wrapped;
}

std::unique_ptr<WrappedText> TextFormatter::wrapNewText(const SharedString& text, const Font* font,
                                                        int32_t maxLines, int32_t width) {
    auto wrapped = std::make_unique<WrappedText>(text, WrappedText::kDefaultCapacity);
    (void)wrapText(*wrapped, font, maxLines, width, true);
    return wrapped;
}

int32_t TextFormatter::wrapText(WrappedText& wrapped, const Font* font, int32_t maxLines,
                                int32_t width, bool reorderLines) {
    // The mode is copied at each call because layout_ keeps its own. fitLine and fitsWhole leave
    // it alone, since they lay out without reordering.
    layout_.setReorderMode(config_.reorderMode());
    layout_.layoutTextLines(wrapped, font, LineLayout::kBreakAfter, LineLayout::kForcedBreaks,
                            std::max(maxLines, 1), width, reorderLines);
    // The count is 0 for an empty text, a null font or a width below 1; a maxLines below 1 is
    // raised to 1 instead.
    return wrapped.lineCount();
}

SharedString TextFormatter::fitLine(const SharedString& text, const Font* font, int32_t width) {
    line_.setSharedText(text, false);
    // With one line allowed the layout goes straight to its last-line case: break characters play
    // no part, and a text that is too wide ends in "...". The result stays in stored order, so a
    // caller that draws it still has to reorder it.
    layout_.layoutTextLines(line_, font, LineLayout::kBreakAfter, LineLayout::kForcedBreaks, 1,
                            width, false);
    SharedString fitted = line_.rewind() ? line_.nextLineText() : SharedString(0);
    // The formatter keeps no hold on the caller's text.
    line_.clearText();
    return fitted;
}

bool TextFormatter::fitsWhole(const SharedString& text, const Font* font, int32_t maxLines,
                              int32_t width) {
    if (text.isNull() || text.length() == 0) {
        return true;
    }
    const int32_t lines = std::max(maxLines, 1);
    // One line more than allowed: a text that needs it does not stand whole in the rest.
    line_.setSharedText(text, false);
    layout_.layoutTextLines(line_, font, LineLayout::kBreakAfter, LineLayout::kForcedBreaks,
                            lines + 1, width, false);
    // With 2 lines allowed the layout may fill 3, and only that third line can take the "...", so
    // a count of 1 or 2 means nothing was dropped. A count of 0, from a null font or a width below
    // 1, is not a fit.
    bool whole = line_.lineCount() >= 1 && line_.lineCount() <= lines;
    for (int32_t i = 0; whole && i < line_.lineCount(); ++i) {
        // A hyphen flag marks a word cut in the middle, which counts as not fitting even when
        // there are lines enough.
        whole = (line_.lineEntry(i) & WrappedText::kHyphen) == 0;
    }
    line_.clearText();
    return whole;
}

// Picks the tallest configured font of the same style that is strictly lower than the given one,
// or null. The strict comparison makes the search in fittingFont end, as the height falls at each
// step. Among equal heights the lowest index wins.
Font* TextFormatter::smallerFont(const Font* font) const {
    if (font == nullptr) {
        return nullptr;
    }
    Font* best = nullptr;
    for (int32_t i = 0; i < UiConfig::kFontCount; ++i) {
        Font* candidate = config_.font(i);
        if (candidate == nullptr || candidate->getStyle() != font->getStyle() ||
            candidate->getHeight() >= font->getHeight()) {
            continue;
        }
        if (best == nullptr || candidate->getHeight() > best->getHeight()) {
            best = candidate;
        }
    }
    return best;
}

Font* TextFormatter::fittingFont(const SharedString& text, Font* font, int32_t maxLines,
                                 int32_t width) {
    // Tries the given font first and then each smaller height, so the largest size that holds the
    // text wins. A null font skips the loop and comes back as null.
    for (Font* candidate = font; candidate != nullptr; candidate = smallerFont(candidate)) {
        if (fitsWhole(text, candidate, maxLines, width)) {
            return candidate;
        }
    }
    // Cut in every size: a smaller font would only shrink the text, so it keeps its own.
    return font;
}

SharedString TextFormatter::finish() const {
    const SharedString text = work_.substring(0, work_.length());
    // Emptying the buffer here keeps one result from leaking into the next, but formatters still
    // clear it themselves before they append.
    work_.setLength(0);
    return text;
}

// Pads to at least two digits: 7 becomes "07" and 125 stays "125". The value must not be negative,
// or the zero would stand before the minus sign.
void TextFormatter::appendTwoDigits(int32_t value) const {
    if (value < 10) {
        work_.appendChar(u'0');
    }
    work_.appendInt(value);
}

void TextFormatter::appendUnit(int32_t separator, const SharedString& unit) const {
    // A separator of 0 means none. Any other is written even when the unit text is null.
    if (separator != 0) {
        work_.appendChar(static_cast<char16_t>(separator));
    }
    if (!unit.isNull()) {
        work_.appendString(unit);
    }
}

bool TextFormatter::beginSigned(int32_t& value, bool isSigned) const {
    work_.setLength(0);
    if (value >= 0) {
        return true;
    }
    // INT32_MIN is refused even for signed values because its negation does not fit in 32 bits.
    if (!isSigned || value == INT32_MIN) {
        return false;
    }
    work_.appendChar(u'-');
    // The caller's value becomes its magnitude, so the thresholds and rounding that follow treat
    // -1200 and 1200 alike.
    value = -value;
    return true;
}

SharedString TextFormatter::formatMetricDistance(int32_t metres, int32_t unitMode,
                                                 int32_t separator, bool isSigned) {
    if (!beginSigned(metres, isSigned)) {
        return SharedString(kNoValue);
    }
    // From 100 km up whole kilometres are cut, not rounded: 123999 gives "123". Below that, tenths
    // are rounded, so 1249 gives "1.2" and 1250 "1.3".
    if (metres >= 100000) {
        work_.appendInt(metres / 1000);
    } else if (metres >= 990) {
        const int32_t tenths = (metres + 50) / 100;
        work_.appendInt(tenths / 10).appendChar(u'.').appendInt(tenths % 10);
    } else {
        // Rounds to the nearest ten metres: 984 gives 980 and 985 gives 990. The branch above
        // takes over at 990, so "1000" never appears with the metre unit.
        work_.appendInt(((metres + 5) / 10) * 10);
    }
    if (unitMode != 0) {
        appendUnit(separator, metricUnitText(metres, unitMode));
    }
    return finish();
}

SharedString TextFormatter::metricUnitText(int32_t value, int32_t unitMode) const {
    // The number turns to kilometres at 990 m ("1.0"), so the unit does too.
    return readText(pairedText(value >= 990 ? kKilometres : kMetres, unitMode));
}

SharedString TextFormatter::formatImperialDistance(int32_t metres, int32_t unitMode,
                                                   int32_t separator, bool isSigned) {
    if (!beginSigned(metres, isSigned)) {
        return SharedString(kNoValue);
    }
    const ImperialUnits& units = imperialUnits(config_);
    // The product needs 64 bits, since metres * 10000 passes the 32-bit range from 214749 m on.
    // For yards, 805 m gives 8050000 / 9144 = 880, the first value shown in miles.
    const int64_t u = int64_t{metres} * 10000 / units.smallUnitX10000;
    if (u >= units.hundredMiles) {
        work_.appendInt(static_cast<int32_t>(u / units.perMile));
    } else if (u >= units.tenthsThreshold) {
        // Adding half a tenth rounds to the nearest one: 1000 yards give (1000 + 88) / 176 = 6,
        // shown as "0.6".
        const int32_t tenths = static_cast<int32_t>((u + units.tenth / 2) / units.tenth);
        work_.appendInt(tenths / 10).appendChar(u'.').appendInt(tenths % 10);
    } else {
        work_.appendInt(static_cast<int32_t>(((u + 5) / 10) * 10));
    }
    if (unitMode != 0) {
        appendUnit(separator, imperialUnitText(metres, unitMode));
    }
    return finish();
}

SharedString TextFormatter::imperialUnitText(int32_t metres, int32_t unitMode) const {
    const ImperialUnits& units = imperialUnits(config_);
    const int64_t u = int64_t{metres} * 10000 / units.smallUnitX10000;
    // Works the small units out again from the same magnitude, so number and unit change to miles
    // at the same distance.
    if (u >= units.tenthsThreshold) {
        return readText(pairedText(kMiles, unitMode));
    }
    const bool feet = config_.unitSystem() == UiConfig::kUnitsMilesFeet;
    return readText(pairedText(feet ? kFeet : kYards, unitMode));
}

SharedString TextFormatter::formatSpeed(int32_t speed, int32_t numerator, int32_t denominator,
                                        int32_t separator, int32_t unitText) {
    if (speed < 0) {
        return SharedString(kNoValue);
    }
    work_.setLength(0);
    // The fraction is cut, not rounded: 27 m/s gives 27 * 36 / 10 = 97 km/h, and with 223 / 100 it
    // gives 60 mph.
    work_.appendInt(static_cast<int32_t>(int64_t{speed} * numerator / denominator));
    appendUnit(separator, readText(unitText));
    return finish();
}

SharedString TextFormatter::formatSpeedKmh(int32_t metresPerSecond, int32_t separator) {
    return formatSpeed(metresPerSecond, 36, 10, separator, kKmh);
}

SharedString TextFormatter::formatSpeedMph(int32_t metresPerSecond, int32_t separator) {
    return formatSpeed(metresPerSecond, 223, 100, separator, kMph);
}

SharedString TextFormatter::formatSpeedKmhTenths(int32_t decimetresPerSecond, int32_t separator) {
    // The input is ten times finer here, so the denominator is ten times larger: 278 gives 278 *
    // 36 / 100 = 100 km/h.
    return formatSpeed(decimetresPerSecond, 36, 100, separator, kKmh);
}

SharedString TextFormatter::formatSpeedMphTenths(int32_t decimetresPerSecond, int32_t separator) {
    return formatSpeed(decimetresPerSecond, 223, 1000, separator, kMph);
}

SharedString TextFormatter::formatClockTime(int32_t seconds, bool modulo24, int32_t mode) {
    if (seconds < 0) {
        return SharedString(kNoTime);
    }
    work_.setLength(0);
    int32_t hours = seconds / 3600;
    // The minutes need the full hour count, so they are taken before the hours wrap. For 90000
    // seconds the hours are 25 and the minutes 0; the result is "25:00", or "01:00" with modulo24.
    const int32_t minutes = (seconds - hours * 3600) / 60;
    if (modulo24) {
        hours %= 24;
    }
    appendTwoDigits(hours);
    work_.appendChar(u':');
    appendTwoDigits(minutes);
    if (mode == 1) {
        work_.appendChar(u':');
        appendTwoDigits(seconds % 60);
    } else if (mode == 2) {
        work_.appendCString(" h");
    }
    return finish();
}

SharedString TextFormatter::compassPointText(int32_t degrees) const {
    if (degrees > 338 || degrees < 24) {
        return readText(kNorth);
    }
    // 24..68 north-east, 69..113 east, ... 294..338 north-west: eighths of 45 degrees.
    return readText(kNorth + 1 + (degrees - 24) / 45);
}

String TextFormatter::formatCoordinate(int32_t millionths, int32_t kind) const {
    // INT32_MIN stands for no value, and turning it away here also keeps the negation below within
    // range.
    if (millionths == INT32_MIN) {
        return String(kNoValue);
    }
    const int32_t a = millionths < 0 ? -millionths : millionths;
    const int32_t degrees = a / 1000000;
    // Holds the part below a degree in millionths of a minute, under 60000000 and so within 32
    // bits. For 48137500 it is 137500 * 60 = 8250000: 8 minutes, and 250000 * 60 / 1000000 = 15
    // seconds.
    const int32_t r = (a - degrees * 1000000) * 60;
    const int32_t minutes = r / 1000000;
    const int32_t seconds = ((r - minutes * 1000000) * 60) / 1000000;
    work_.setLength(0);
    if (config_.uiLeftToRight()) {
        work_.appendInt(degrees).appendChar(u' ');
        appendTwoDigits(minutes);
        work_.appendChar(u'\'');
        appendTwoDigits(seconds);
        work_.appendChar(u'"');
    } else {
        // The parts are laid down in the opposite order while the digits inside each number keep
        // theirs: "15'08 48 with the double quote in front.
        work_.appendChar(u'"');
        appendTwoDigits(seconds);
        work_.appendChar(u'\'');
        appendTwoDigits(minutes);
        work_.appendChar(u' ').appendInt(degrees);
    }
    const SharedString composed = finish();
    // The sign shows only in the choice of text, as the digits come from the magnitude. Zero takes
    // the west or south text.
    const int32_t id = kind == kLongitude ? (millionths >= 1 ? kLongitudeEast : kLongitudeWest)
                                          : (millionths >= 1 ? kLatitudeNorth : kLatitudeSouth);
    return String(TextTable::replaceTag(readText(id), "<coord>", composed));
}

// Keeps digits, plus signs and asterisks in their order and drops the rest: "+1 (23) 4*5" becomes
// "+1234*5".
SharedString TextFormatter::phoneDigits(const StringRep& text) {
    std::u16string kept;
    for (int32_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.chars()[i];
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*') {
            kept += c;
        }
    }
    return kept.empty() ? SharedString(0)
                        : SharedString(kept.data(), static_cast<int32_t>(kept.size()));
}

std::unique_ptr<Image> TextFormatter::makeFilledImage(int32_t width, int32_t height, int32_t color,
                                                      int32_t alpha) {
    // The product is formed in 64 bits, so a huge width and height cannot wrap round to a small
    // count and pass the limit.
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxImagePixels) {
        return nullptr;
    }
    // Alpha goes into the top byte and the colour's own top byte is masked off: colour 0x102030
    // with alpha 128 gives 0x80102030.
    const uint32_t pixel =
        (static_cast<uint32_t>(alpha & 0xFF) << 24) | (static_cast<uint32_t>(color) & 0xFFFFFFu);
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height),
                                       pixel);
    return drawing_.CreateImageFromPixels(pixels, width, height, true);
}

std::unique_ptr<Image> TextFormatter::makeFadedImage(std::span<const int32_t> colors, int32_t count,
                                                     int32_t baseAlpha, int32_t length,
                                                     bool vertical) {
    // One colour is read per column or row below, so the span must hold at least count of them.
    if (count <= 0 || length <= 0 || colors.size() < static_cast<size_t>(count) ||
        int64_t{count} * length > kMaxImagePixels) {
        return nullptr;
    }
    // Below 2 pixels there is nothing to fade over (and no half length to divide by).
    const int32_t step = length >= 2 ? 127 / (length / 2) : 0;
    const int32_t width = vertical ? count : length;
    const int32_t height = vertical ? length : count;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t column = 0; column < width; ++column) {
            // All pixels of a diagonal share a dither entry. The cycle of four starts afresh every
            // 151 diagonals: sum 150 takes entry 2 and sum 151 entry 0.
            const int32_t dither = kDither[((row + column) % 151) % 4];
            int32_t alpha = 0;
            uint32_t rgb = 0;
            if (vertical) {
                // The edge images rely on the wrap of this sum.
                alpha = (dither + baseAlpha + 1) & 0xFF;
                rgb = static_cast<uint32_t>(colors[static_cast<size_t>(column)]);
            } else {
                // The fade stops at transparent: wrapping would turn a faded row opaque again.
                alpha = std::clamp(dither - (255 - baseAlpha) - row * step, 0, 255);
                rgb = static_cast<uint32_t>(colors[static_cast<size_t>(row)]);
            }
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) +
                   static_cast<size_t>(column)] =
                (static_cast<uint32_t>(alpha) << 24) | (rgb & 0xFFFFFFu);
        }
    }
    return drawing_.CreateImageFromPixels(pixels, width, height, true);
}

SharedString formatDistanceText(TextFormatter& formatter, bool metric, int32_t metres,
                                int32_t unitMode, int32_t separator, bool isSigned) {
    return metric ? formatter.formatMetricDistance(metres, unitMode, separator, isSigned)
                  : formatter.formatImperialDistance(metres, unitMode, separator, isSigned);
}

int32_t textWidth(const Font* font, const StringRep& text) {
    if (font == nullptr || text.isNull() || text.length() == 0) {
        return 0;
    }
    // Measures the whole text as one line in the order it is stored, without regard to line
    // breaks.
    return font->charsWidth(text.chars(), 0, text.length());
}

}  // namespace kelvor
