// The general handler as the core calls it: the one record behind the core's dialogs (the
// message and progress screen, the confirmation dialog, the choice dialog and the status line).
// The core's dialog operations fill it, and the dialog screens show what it holds. The handler
// object that the component registry builds first implements it.
#pragma once

#include <cstdint>

#include "foundation/SharedRef.h"
#include "foundation/StringList.h"

namespace kelvor {

class DialogListener;
class Font;
class Image;
class ProgressCancelListener;
class String;

class CommonScreenHandler {
public:
    virtual ~CommonScreenHandler() = default;

    // The confirmation dialog's listener, text and whether it offers the exit command.
    virtual void setMessage(ProgressCancelListener* listener, const String& text,
                            bool exitCommand) = 0;
    // The choice dialog: its listener, text, whether its lines are centred, the two button
    // texts, whether it plays a sound when shown, and its font (null: the standard one).
    virtual void setChoice(DialogListener* listener, const String& text, bool centred,
                           int32_t firstTextId, int32_t secondTextId, bool sound, Font* font) = 0;
    // The progress screen's text and lines, its mode and the ms it shows each line.
    virtual void setProgress(const String& text, const StringList& lines, int32_t mode,
                             int32_t periodMs) = 0;
    // Replaces the open dialog's text and refreshes the current screen.
    virtual void setText(const String& text) = 0;
    // Replaces the status text and shows it.
    virtual void setStatusText(const String& text) = 0;
    // Asks the yes/no question that ends the program.
    virtual void askExit(const String& question) = 0;
    // The listener of the open confirmation dialog; null when none.
    virtual ProgressCancelListener* messageListener() const = 0;
    // The flag byte that NavigatorCore::createHandlerWithValue stores.
    virtual void setFlag(uint8_t flag) = 0;
    virtual uint8_t flag() const = 0;
    // Places a phone call to the digits of number (screens that offer a call reach the
    // handler as handler -1); a failure or a number without digits shows a note. A handler
    // without phone calls places none.
    virtual void callNumber(const String& number) { (void)number; }

    // The pictures behind the core's image lookups by kind (NavigatorCore::getManeuverImage
    // and the five beside it): out is the image cache's picture, empty outside the tables. A
    // handler without the lookups leaves out empty.
    virtual void getManeuverImage(SharedRef<Image>& out, int32_t kind, bool day) {
        (void)out;
        (void)kind;
        (void)day;
    }
    virtual void getSpecialImage(SharedRef<Image>& out, int32_t id) {
        (void)out;
        (void)id;
    }
    virtual void getSimpleManeuverImage(SharedRef<Image>& out, int32_t kind) {
        (void)out;
        (void)kind;
    }
    virtual void getNextManeuverImage(SharedRef<Image>& out, int32_t kind) {
        (void)out;
        (void)kind;
    }
    virtual void getTrafficImage(SharedRef<Image>& out, int32_t kind) {
        (void)out;
        (void)kind;
    }
    virtual void getGpsStatusImage(SharedRef<Image>& out) { (void)out; }
};

}  // namespace kelvor
