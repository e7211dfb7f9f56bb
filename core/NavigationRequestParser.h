#pragma once
// Splits a navigation request of the Contacts extension, a text of "KEY=value|" fields, into
// the twelve keyed slots that the request listener takes.

#include "foundation/String.h"
#include "platform/NavigationRequestListener.h"

namespace kelvor {

// Fills the slots of the keys found in text; a slot whose key does not occur keeps what the
// caller put there, and a null or empty text changes nothing. A field is a key, one separator
// character (the extension writes "="), the value and "|". Keys match by prefix in slot order,
// so "LATITUDE=..." fills the LAT slot. The separator is skipped whatever it is; a field that
// is exactly its key, or ends right after the separator, gives an empty value. A last field
// that no "|" closes is incomplete and ignored; a key given twice keeps its later value.
void parseNavigationRequest(const String& text, NavigationRequestListener::Fields& fields);

}  // namespace kelvor
