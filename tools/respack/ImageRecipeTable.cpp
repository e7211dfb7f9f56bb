/*
 * Answers from a picture's catalogue name alone how that picture is made, without drawing or
 * reading a file. find clears the recipe, tries two fixed names, then the glyph table, then three
 * parsers that take the name apart by its prefix; the first match ends the search. A parser may
 * fill fields before it refuses, but the prefixes exclude one another, so no later parser succeeds
 * on top of such leftovers. The recipe holds an ink, not a colour; colourOf turns the one into the
 * other. The tables are constant and no state is kept between calls.
 */
#include "tools/respack/ImageRecipeTable.h"

#include <cstring>

#include "ui/images/ManeuverImageNames.h"
#include "ui/text/UiConfig.h"

namespace kelvor {

namespace {

using Ink = ImageRecipeTable::Ink;

// Sides at scale 1 (a 240 x 320 or 320 x 240 screen): list rows, check marks, the touch
// targets of the guidance options, and the larger pictures of the about and start screens.
constexpr int32_t kRow = 20;
constexpr int32_t kMark = 14;
constexpr int32_t kSmall = 16;
constexpr int32_t kTouch = 32;
// Used by the four car icons alone, so changing it leaves the list rows as they are.
constexpr int32_t kCar = 24;
constexpr int32_t kLarge = 48;

// find takes the first row whose name matches, so a second row with the same name would have no
// effect. The texts are literals, which lets a recipe keep the bare glyph pointer. One glyph may
// serve several names told apart by ink, as crosshairs does in kWarn and kMuted.
struct GlyphRow {
    const char* name;
    const char* glyph;
    Ink ink;
    int32_t size;
};

// The one place that says which glyph of the icon font stands for which catalogue name.
constexpr GlyphRow kGlyphs[] = {
    {"about_screen", "information-outline", Ink::kAccent, kLarge},
    {"gps_image", "satellite-variant", Ink::kAccent, kLarge},
    {"vestrel_icon", "earth", Ink::kAccent, kTouch},
    {"kelvor_icon", "navigation", Ink::kAccent, kTouch},
    {"general/check_box_empty", "checkbox-blank-outline", Ink::kText, kMark},
    {"general/check_box_full", "checkbox-marked", Ink::kText, kMark},
    {"general/tick_box_empty", "checkbox-blank-circle-outline", Ink::kText, kMark},
    {"general/tick_box_full", "checkbox-marked-circle", Ink::kText, kMark},
    {"general/data_unavailable", "alert-circle-outline", Ink::kWarn, kRow},
    {"general/address", "home-map-marker", Ink::kText, kRow},
    {"general/address_book", "book-open-variant", Ink::kText, kRow},
    {"general/all_poi", "map-marker-multiple", Ink::kText, kRow},
    {"general/bluetooth", "bluetooth", Ink::kAccent, kRow},
    {"general/call_in_address", "phone-incoming", Ink::kText, kRow},
    {"general/call_support", "phone-in-talk", Ink::kText, kRow},
    {"general/car_icon_2d", "navigation", Ink::kAccent, kCar},
    {"general/car_icon_2d_night", "navigation", Ink::kGood, kCar},
    {"general/car_icon_3d", "car", Ink::kAccent, kCar},
    {"general/car_icon_3d_night", "car", Ink::kGood, kCar},
    {"general/contacts", "account-multiple", Ink::kText, kRow},
    {"general/destination", "flag-checkered", Ink::kText, kRow},
    {"general/gps_status_acq", "crosshairs", Ink::kWarn, kSmall},
    {"general/gps_status_fix", "crosshairs-gps", Ink::kGood, kSmall},
    {"general/gps_status_off", "crosshairs", Ink::kMuted, kSmall},
    {"general/inbox", "inbox", Ink::kText, kRow},
    {"general/inbox_new", "inbox", Ink::kAlert, kRow},
    {"general/sms", "message-text-outline", Ink::kText, kRow},
    {"general/sms_open", "message-outline", Ink::kMuted, kRow},
    {"general/my_location", "crosshairs-gps", Ink::kText, kRow},
    {"general/near_me", "map-marker-radius", Ink::kText, kRow},
    {"general/online_support", "help-circle-outline", Ink::kText, kRow},
    {"general/origin", "map-marker-circle", Ink::kGood, kRow},
    {"general/plan_route", "directions", Ink::kText, kRow},
    {"general/poi", "map-marker", Ink::kText, kRow},
    {"general/pointer_medium", "map-marker", Ink::kAlert, kSmall},
    {"general/preferences", "settings", Ink::kText, kRow},
    {"general/preferences_about", "information-outline", Ink::kText, kRow},
    {"general/preferences_help", "help-circle", Ink::kText, kRow},
    {"general/preferences_settings", "wrench", Ink::kText, kRow},
    {"general/recent_locations", "history", Ink::kText, kRow},
    {"general/ur_here", "account-location", Ink::kAccent, kRow},
    {"general/nav_walk", "walk", Ink::kText, kRow},
    {"general/nav_walk_n_ride", "bus", Ink::kText, kRow},
    {"general/house", "home", Ink::kText, kRow},
    {"general/city", "city", Ink::kText, kRow},
    {"general/gps_fix", "crosshairs-gps", Ink::kGood, kRow},
    {"general/gps_off", "map-marker-off", Ink::kMuted, kRow},
    {"general/intersection", "call-split", Ink::kText, kRow},
    {"general/pin", "pin", Ink::kAlert, kRow},
    {"general/post_code", "email", Ink::kText, kRow},
    {"general/street", "road-variant", Ink::kText, kRow},
    {"general/location_unavailable", "map-marker-off", Ink::kMuted, kRow},
    {"general/maneuver_marker", "arrow-up-bold-circle", Ink::kAccent, kSmall},
    {"general/no_image", "image-broken-variant", Ink::kMuted, kRow},
    {"general/pan_bottom", "chevron-down", Ink::kText, kSmall},
    {"general/pan_left", "chevron-left", Ink::kText, kSmall},
    {"general/pan_right", "chevron-right", Ink::kText, kSmall},
    {"general/pan_top", "chevron-up", Ink::kText, kSmall},
    {"general/radio_box_empty", "radiobox-blank", Ink::kText, kMark},
    {"general/radio_box_full", "radiobox-marked", Ink::kText, kMark},
    {"general/nav_drive", "car", Ink::kText, kRow},
    {"general/nav_show_on_map", "map", Ink::kText, kRow},
    {"general/search", "magnify", Ink::kText, kRow},
    {"general/sound_off", "volume-off", Ink::kMuted, kRow},
    {"general/sound_on", "volume-high", Ink::kText, kRow},
    {"general/traffic", "traffic-light", Ink::kText, kRow},
    {"general/updated_traffic_event_ind", "alert", Ink::kWarn, kMark},
    {"traffic/speed_cameras", "camera", Ink::kAlert, kSmall},
    {"traffic/accident", "alert-octagon", Ink::kAlert, kSmall},
    {"traffic/closed", "minus-circle", Ink::kAlert, kSmall},
    {"traffic/construction", "worker", Ink::kWarn, kSmall},
    {"traffic/traffic_high", "traffic-light", Ink::kAlert, kSmall},
    {"traffic/general", "alert-circle", Ink::kWarn, kSmall},
    {"traffic/traffic_low", "traffic-light", Ink::kGood, kSmall},
    {"touch/cancel", "close-circle-outline", Ink::kText, kTouch},
    {"touch/ok", "check-circle-outline", Ink::kText, kTouch},
    {"touch/ped_map_next", "arrow-right-bold-circle-outline", Ink::kText, kTouch},
    {"touch/ped_map_prev", "arrow-left-bold-circle-outline", Ink::kText, kTouch},
    {"touch_bar/zoom", "magnify-plus", Ink::kText, kTouch},
    {"touch_bar/zoom_s", "magnify-minus", Ink::kText, kTouch},
    {"touch_nav_options/2d_on", "map", Ink::kAccent, kTouch},
    {"touch_nav_options/2d_off", "map", Ink::kMuted, kTouch},
    {"touch_nav_options/3d_on", "cube-outline", Ink::kAccent, kTouch},
    {"touch_nav_options/3d_off", "cube-outline", Ink::kMuted, kTouch},
    {"touch_nav_options/day_mode", "weather-sunny", Ink::kText, kTouch},
    {"touch_nav_options/details", "information-outline", Ink::kText, kTouch},
    {"touch_nav_options/exit", "exit-to-app", Ink::kText, kTouch},
    {"touch_nav_options/itinerary", "format-list-bulleted", Ink::kText, kTouch},
    {"touch_nav_options/night_mode", "weather-night", Ink::kText, kTouch},
    {"touch_nav_options/overview", "arrow-expand-all", Ink::kText, kTouch},
    {"touch_nav_options/reroute", "refresh", Ink::kText, kTouch},
    {"touch_nav_options/turnview", "directions-fork", Ink::kText, kTouch},
    {"touch_nav_options/mapview", "map", Ink::kText, kTouch},
    {"touch_nav_options/stop", "stop-circle-outline", Ink::kAlert, kTouch},
    {"touch_nav_options/traffic_list", "traffic-light", Ink::kText, kTouch},
    {"touch_nav_options/traffic_list_disabled", "traffic-light", Ink::kMuted, kTouch},
    {"touch_bar/bar_menu_dn", "menu-down", Ink::kText, kTouch},
    {"touch_bar/bar_menu_dn_night", "menu-down", Ink::kNight, kTouch},
    {"touch_bar/bar_menu_up", "menu-up", Ink::kText, kTouch},
    {"touch_bar/bar_menu_up_night", "menu-up", Ink::kNight, kTouch},
    {"touch_bar/bar_next", "chevron-right", Ink::kText, kTouch},
    {"touch_bar/bar_next_dis", "chevron-right", Ink::kMuted, kTouch},
    {"touch_bar/bar_prev", "chevron-left", Ink::kText, kTouch},
    {"touch_bar/bar_prev_dis", "chevron-left", Ink::kMuted, kTouch},
    {"touch_bar/vir_keyboard", "keyboard", Ink::kText, kTouch},
    {"touch_bar/vir_keyboard_dis", "keyboard", Ink::kMuted, kTouch},
};

// The side of the signal bars picture at scale 1.
constexpr int32_t kSignalSide = 16;

// rest is written only on a match, so a caller can try one prefix after another. A text shorter
// than the prefix compares unequal rather than throwing, and a text equal to it matches with an
// empty rest. For example, maneuver/D12 with the prefix maneuver/D leaves 12.
bool startsWith(const std::string& text, const char* prefix, std::string& rest) {
    const size_t n = std::strlen(prefix);
    if (text.compare(0, n, prefix) != 0) {
        return false;
    }
    rest = text.substr(n);
    return true;
}

// The maneuver table decides which arrow names are accepted, so a misspelt one is refused here,
// before anything is drawn.
bool isArrowName(const std::string& arrow) {
    for (const ManeuverImageName& entry : kManeuverImageNames) {
        if (arrow == entry.arrow) {
            return true;
        }
    }
    return false;
}

// "maneuver/D" or "maneuver/N" + number: the arrow of the kind with that number; the numbers
// the server names besides the kinds' show the junction point alone.
bool findSign(const std::string& name, ImageRecipeTable::Recipe& out) {
    std::string rest;
    if (startsWith(name, "maneuver/D", rest)) {
        out.night = false;
    } else if (startsWith(name, "maneuver/N", rest)) {
        out.night = true;
    } else {
        return false;
    }
    // At most two digits keep the number within 0..99, so stoi below can neither overflow nor meet
    // a text it cannot read. D7 and D07 give the same number, while D and D123 are refused.
    if (rest.empty() || rest.size() > 2 ||
        rest.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int32_t number = std::stoi(rest);
    // Set before the number is known to be valid: if the search below fails, the caller gets false
    // with these fields filled and must not use them.
    out.kind = ImageRecipeTable::Kind::kSign;
    out.signSize = ImageRecipeTable::SignSize::kField;
    // Tested before the table, so a number in this range shows the point even if the table also
    // had an entry for it.
    if (number >= kFirstOwnManeuverNumber && number <= kLastOwnManeuverNumber) {
        out.arrow = "point";
        return true;
    }
    for (const ManeuverImageName& entry : kManeuverImageNames) {
        if (entry.number == number) {
            out.arrow = entry.arrow;
            return true;
        }
    }
    return false;
}

// simple_nav/turn_l asks for the arrow turn_l at kLarge, simple_nav/next_turn_l for the same arrow
// at kNext. These names carry no day or night letter, so night keeps the false that the reset in
// find gave it.
bool findArrow(const std::string& name, ImageRecipeTable::Recipe& out) {
    std::string rest;
    if (!startsWith(name, "simple_nav/", rest)) {
        return false;
    }
    out.kind = ImageRecipeTable::Kind::kSign;
    out.signSize = ImageRecipeTable::SignSize::kLarge;
    std::string arrow;
    // The mark is cut off before the lookup because the maneuver table is searched by the bare
    // arrow name; an arrow's own name therefore must not begin with next_.
    if (startsWith(rest, "next_", arrow)) {
        out.signSize = ImageRecipeTable::SignSize::kNext;
        rest = arrow;
    }
    out.arrow = rest;
    return isArrowName(rest);
}

// gps_signal/sig_n3 is the night picture with three bars lit: n sets night, 3 becomes the level.
// The length is tested first, so rest[0] and rest[1] exist when they are read, and the digit test
// keeps the level within 0..4.
bool findSignal(const std::string& name, ImageRecipeTable::Recipe& out) {
    std::string rest;
    if (!startsWith(name, "gps_signal/sig_", rest) || rest.size() != 2 ||
        (rest[0] != 'd' && rest[0] != 'n') || rest[1] < '0' || rest[1] > '4') {
        return false;
    }
    out.kind = ImageRecipeTable::Kind::kSignalBars;
    out.night = rest[0] == 'n';
    out.level = rest[1] - '0';
    out.size = kSignalSide;
    return true;
}

}  // namespace

bool ImageRecipeTable::find(const std::string& name, Recipe& out) {
    // A caller may reuse one recipe for many names; without this reset, a night flag or size from
    // an earlier call would stay in a recipe that does not set it.
    out = Recipe{};
    if (name == "splash_screen") {
        out.kind = Kind::kKeep;
        return true;
    }
    // Only the kind is set and size stays 0, as the background's screen sizes are listed by
    // ImagePackBuilder::backgroundSizes.
    if (name == "background") {
        out.kind = Kind::kBackground;
        return true;
    }
    // Whole names are compared, so general/inbox cannot pick up the row of general/inbox_new, and
    // the order of rows is free as long as their names differ.
    for (const GlyphRow& row : kGlyphs) {
        if (name == row.name) {
            out.kind = Kind::kGlyph;
            out.glyph = row.glyph;
            out.ink = row.ink;
            out.size = row.size;
            return true;
        }
    }
    // A further parser needs a prefix of its own, or fields left by one that refused could mix
    // into its recipe.
    return findSign(name, out) || findArrow(name, out) || findSignal(name, out);
}

// Each enumerator has its case and there is no default, so a compiler that warns about unhandled
// enumerators points at an ink added without a colour. The values carry no alpha: 0x2E9E44 is red
// 0x2E, green 0x9E, blue 0x44.
uint32_t ImageRecipeTable::colourOf(Ink ink) {
    switch (ink) {
        case Ink::kText:
            // Taken from the user interface's configuration rather than written here, so icons in
            // this ink follow a change of the default text colour.
            return static_cast<uint32_t>(UiConfig::kDefaultTextColour);
        case Ink::kNight:
            return 0xE4E9EC;
        case Ink::kGood:
            return 0x2E9E44;
        case Ink::kWarn:
            return 0xE08A00;
        case Ink::kAlert:
            return 0xD0312D;
        case Ink::kMuted:
            return 0x9AA3A8;
        case Ink::kAccent:
            return 0x1F6FC5;
    }
    // Reached only by a value outside the enumerators, such as a cast integer; it gives the text
    // colour so that the function returns a value on every path.
    return static_cast<uint32_t>(UiConfig::kDefaultTextColour);
}

}  // namespace kelvor
