#pragma once
// The pictures of the maneuver kinds 0..31: the number of the maneuver sign ("maneuver/D" or
// "maneuver/N" + number) and the name of the simple arrow ("simple_nav/" or "simple_nav/next_"
// + name). One table, so that the screens' lookups and the image pack that draws the pictures
// agree on which sign shows which maneuver.

#include <array>
#include <cstdint>

namespace kelvor {

struct ManeuverImageName {
    int32_t number;
    const char* arrow;
};

inline constexpr std::array<ManeuverImageName, 32> kManeuverImageNames{{
    {1, "straight"},    {2, "turn_l"},      {3, "turn_r"},      {4, "bear_l"},
    {5, "bear_r"},      {6, "rndbt315_l"},  {7, "rndbt270_l"},  {8, "rndbt225_l"},
    {9, "rndbt180_l"},  {10, "rndbt135_l"}, {11, "rndbt90_l"},  {12, "rndbt45_l"},
    {13, "rndbt360_l"}, {14, "rndbt45_r"},  {15, "rndbt90_r"},  {16, "rndbt135_r"},
    {17, "rndbt180_r"}, {18, "rndbt225_r"}, {19, "rndbt270_r"}, {20, "rndbt315_r"},
    {21, "rndbt360_r"}, {22, "u_turn_r"},   {23, "u_turn_l"},   {24, "destination"},
    {28, "exit_hwy_l"}, {27, "exit_hwy_r"}, {30, "fork_l"},     {29, "fork_r"},
    {26, "t_turn_l"},   {25, "t_turn_r"},   {31, "keep_l"},     {32, "keep_r"},
}};

// Sign numbers the server may name besides those of the kinds; they show their own number.
inline constexpr int32_t kFirstOwnManeuverNumber = 41;
inline constexpr int32_t kLastOwnManeuverNumber = 43;

}  // namespace kelvor
