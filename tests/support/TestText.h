// Texts as the GPS and device tests compare them: a program text narrowed to its low bytes
// (the tests' texts are ASCII), and the log that the stand-in writes into a device folder.
#pragma once

#include <string>

#include "foundation/StringRep.h"

namespace kelvor {

class TempDeviceFolder;

// Each unit of text as one char; empty for a null text.
std::string narrow(const StringRep& text);
// What the device folder's "log.txt" holds; empty when there is none.
std::string readDeviceLog(const TempDeviceFolder& device);

}  // namespace kelvor
