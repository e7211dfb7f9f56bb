// What receives the entry that the user picks from the input history of a text field: the
// screen that asked the core to show the history (NavigatorCore::showTextHistory).
#pragma once

#include <cstdint>

namespace kelvor {

class String;

class TextHistoryListener {
public:
    virtual ~TextHistoryListener() = default;

    // The picked text, with the value that the screen passed when it asked for the history.
    virtual void onHistoryChosen(int32_t value, const String& text) = 0;
};

}  // namespace kelvor
