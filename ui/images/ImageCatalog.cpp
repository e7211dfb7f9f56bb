/*
 * Maps image ids to names and builds file paths from them. The constructor fills one flat array by
 * walking the tables in a fixed order, so an id is simply a position in that sequence. Lookups
 * read the array, and the path methods join prefix, name and suffix in a shared work buffer.
 * Moving, adding or removing a table entry shifts the ids after it.
 */
#include "ui/images/ImageCatalog.h"

#include <array>

namespace kelvor {

namespace {

// Ids 0..72 by name; ids 41, 43 and 45 are reserved (no feature of this program shows them).
constexpr const char* kGeneral[] = {
    "about_screen",
    "background",
    "gps_image",
    "vestrel_icon",
    "kelvor_icon",
    "splash_screen",
    "general/check_box_empty",
    "general/check_box_full",
    "general/tick_box_empty",
    "general/tick_box_full",
    "general/data_unavailable",
    "general/address",
    "general/address_book",
    "general/all_poi",
    "general/bluetooth",
    "general/call_in_address",
    "general/call_support",
    "general/car_icon_2d",
    "general/car_icon_2d_night",
    "general/car_icon_3d",
    "general/car_icon_3d_night",
    "general/contacts",
    "general/destination",
    "general/gps_status_acq",
    "general/gps_status_fix",
    "general/gps_status_off",
    "general/inbox",
    "general/inbox_new",
    "general/sms",
    "general/sms_open",
    "general/my_location",
    "general/near_me",
    "general/online_support",
    "general/origin",
    "general/plan_route",
    "general/poi",
    "general/pointer_medium",
    "general/preferences",
    "general/preferences_about",
    "general/preferences_help",
    "general/preferences_settings",
    nullptr,
    "general/recent_locations",
    nullptr,
    "general/ur_here",
    nullptr,
    "general/nav_walk",
    "general/nav_walk_n_ride",
    "general/house",
    "general/city",
    "general/gps_fix",
    "general/gps_off",
    "general/intersection",
    "general/pin",
    "general/post_code",
    "general/street",
    "general/location_unavailable",
    "general/maneuver_marker",
    "general/no_image",
    "general/pan_bottom",
    "general/pan_left",
    "general/pan_right",
    "general/pan_top",
    "general/radio_box_empty",
    "general/radio_box_full",
    "general/nav_drive",
    "general/nav_walk",
    "general/nav_show_on_map",
    "general/search",
    "general/sound_off",
    "general/sound_on",
    "general/traffic",
    "general/updated_traffic_event_ind",
};
// Pins the table's length, because the first maneuver id, 73, follows directly from it. Reserved
// ids keep their null entries for the same reason.
static_assert(std::size(kGeneral) == 73);

// The maneuver image numbers of ids 73..107 (day) and 108..142 (night).
constexpr int32_t kManeuvers[] = {10, 16, 9,  17, 8, 18, 7,  19, 6,  20, 13, 21,
                                  12, 14, 11, 15, 4, 5,  28, 27, 30, 29, 31, 32,
                                  24, 41, 42, 43, 1, 26, 25, 2,  3,  23, 22};
// The order of the numbers sets the ids, so it must not be sorted: id 75 is the third entry and
// gives "maneuver/D9", and id 110 gives "maneuver/N9".
static_assert(std::size(kManeuvers) == 35);

// Ids 153..159, in this order. The arrows start at 160 only while this table has seven entries.
constexpr const char* kTraffic[] = {
    "traffic/speed_cameras", "traffic/accident", "traffic/closed",     "traffic/construction",
    "traffic/traffic_high",  "traffic/general",  "traffic/traffic_low"};

// The simple maneuver arrows of ids 160..191, and with "next_" before them 192..223.
constexpr const char* kArrows[] = {
    "rndbt135_l",  "rndbt135_r", "rndbt180_l", "rndbt180_r", "rndbt225_l", "rndbt225_r",
    "rndbt270_l",  "rndbt270_r", "rndbt315_l", "rndbt315_r", "rndbt360_l", "rndbt360_r",
    "rndbt45_l",   "rndbt45_r",  "rndbt90_l",  "rndbt90_r",  "bear_l",     "bear_r",
    "destination", "exit_hwy_l", "exit_hwy_r", "fork_l",     "fork_r",     "keep_l",
    "keep_r",      "straight",   "t_turn_l",   "t_turn_r",   "turn_l",     "turn_r",
    "u_turn_l",    "u_turn_r"};
// Both arrow sets use this table, so an arrow's "next_" form is 32 ids later: "straight" is entry
// 25, giving id 185 and, with "next_", id 217.
static_assert(std::size(kArrows) == 32);

// Ids 224..255.
constexpr const char* kTouch[] = {"touch/cancel",
                                  "touch/ok",
                                  "touch/ped_map_next",
                                  "touch/ped_map_prev",
                                  "touch_bar/zoom",
                                  "touch_bar/zoom_s",
                                  "touch_nav_options/2d_on",
                                  "touch_nav_options/2d_off",
                                  "touch_nav_options/3d_on",
                                  "touch_nav_options/3d_off",
                                  "touch_nav_options/day_mode",
                                  "touch_nav_options/details",
                                  "touch_nav_options/exit",
                                  "touch_nav_options/itinerary",
                                  "touch_nav_options/night_mode",
                                  "touch_nav_options/overview",
                                  "touch_nav_options/reroute",
                                  "touch_nav_options/turnview",
                                  "touch_nav_options/mapview",
                                  "touch_nav_options/stop",
                                  "touch_nav_options/traffic_list",
                                  "touch_nav_options/traffic_list_disabled",
                                  "touch_bar/bar_menu_dn",
                                  "touch_bar/bar_menu_dn_night",
                                  "touch_bar/bar_menu_up",
                                  "touch_bar/bar_menu_up_night",
                                  "touch_bar/bar_next",
                                  "touch_bar/bar_next_dis",
                                  "touch_bar/bar_prev",
                                  "touch_bar/bar_prev_dis",
                                  "touch_bar/vir_keyboard",
                                  "touch_bar/vir_keyboard_dis"};
// These 32 names complete the 256 ids, 0..255. Another entry would need a larger names_ array,
// since fillNames writes without a bounds check.
static_assert(std::size(kTouch) == 32);

}  // namespace

// Null prefixes and suffixes become empty strings, so the path methods can measure and append them
// without a test of their own.
ImageCatalog::ImageCatalog(const String& prefix, const String& suffix)
    : prefix_(prefix.isNull() ? String("") : prefix),
      suffix_(suffix.isNull() ? String("") : suffix) {
    fillNames();
}

ImageCatalog::~ImageCatalog() = default;

// The running id carries over from loop to loop, so the order of the loops is part of the
// numbering. The sizes add up as 73 + 70 + 10 + 7 + 64 + 32 = 256, which kImageCount must cover.
void ImageCatalog::fillNames() {
    names_ = std::make_unique<String[]>(kImageCount);
    int32_t id = 0;
    for (const char* name : kGeneral) {
        names_[id++] = String(name);
    }
    // The whole day set comes before the night set, so a maneuver's night image is 35 ids after
    // its day image.
    for (const char* side : {"maneuver/D", "maneuver/N"}) {
        for (const int32_t number : kManeuvers) {
            names_[id++] = String(String(side), number);
        }
    }
    // Signal strength, day and night alternating, levels 0 to 4.
    for (int32_t level = 0; level <= 4; ++level) {
        names_[id++] = String(String("gps_signal/sig_d"), level);
        names_[id++] = String(String("gps_signal/sig_n"), level);
    }
    for (const char* name : kTraffic) {
        names_[id++] = String(name);
    }
    for (const char* prefix : {"simple_nav/", "simple_nav/next_"}) {
        for (const char* name : kArrows) {
            names_[id++] = String(String(prefix), name);
        }
    }
    for (const char* name : kTouch) {
        names_[id++] = String(name);
    }
}

String ImageCatalog::nameOf(int32_t id) const {
    // An id outside the catalogue gives a null string, which imagePath can tell apart from a real
    // name.
    if (id < 0 || id >= kImageCount || !names_) {
        return String();
    }
    return names_[id];
}

String ImageCatalog::imagePath(int32_t id) const {
    const String name = nameOf(id);
    // The total length is checked before anything is built, so a path that is too long is refused
    // whole, not cut short. A refused path and a null name both give an empty string, not a null
    // one.
    if (name.isNull() || prefix_.length() + name.length() + suffix_.length() > kMaxPathLength) {
        return String("");
    }
    // The buffer is reused between calls and must be emptied first, or the previous path would
    // stay in front. With prefix "img/" and suffix ".png", id 75 gives "img/maneuver/D9.png".
    work_.setLength(0);
    work_.append(prefix_).append(name).append(suffix_);
    return work_.toString();
}

// Branded images are addressed by their own number, not by catalogue id, so the name table is not
// consulted: 42 with prefix "img/" and suffix ".png" gives "img/branded_poi/42.png". This const
// method also rewrites work_, so it must not overlap with imagePath on the same object.
String ImageCatalog::brandedPoiPath(int32_t number) const {
    work_.setLength(0);
    work_.append(prefix_).appendCString("branded_poi/").appendInt(number).append(suffix_);
    return work_.toString();
}

}  // namespace kelvor
