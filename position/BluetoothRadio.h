#pragma once
// The Bluetooth radio switch through the Bluetooth utility library: on before the program
// looks for or connects to a Bluetooth receiver, and back to the mode it had afterwards.

#include <cstdint>

namespace kelvor {

// With on: reads the radio's mode and remembers it; when it is off, sets mode 2 and reads the
// mode again every kRadioPollMs, at most kRadioPolls times, until it is no longer off (the
// program goes on either way). With off: sets the remembered mode again.
void setBluetoothRadioOn(bool on);

inline constexpr uint32_t kRadioPollMs = 300;
inline constexpr int32_t kRadioPolls = 5;

}  // namespace kelvor
