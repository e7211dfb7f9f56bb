#pragma once
// The least reordering of right-to-left text for display that the session's text direction
// needs, until the text layout code brings its own.

#include <cstdint>

namespace kelvor {

class SharedString;

// Reorders units [start, start + length) of text in place, in the text's shared buffer. Mode 2
// reverses the whole range and mirrors its brackets; any other non-zero mode reverses each
// right-to-left run (Hebrew or Arabic letters, up to the next Latin letter or digit, without
// the spaces and punctuation before it). Mode 0, a null text, or a range that does not lie
// inside the text changes nothing.
void reorderRightToLeft(SharedString& text, int32_t start, int32_t length, int32_t mode);

}  // namespace kelvor
