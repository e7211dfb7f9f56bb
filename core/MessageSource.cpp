/*
 * Brackets the subclass's reading hooks with setting and clearing the listener pointer.
 */
#include "core/MessageSource.h"

namespace kelvor {

void MessageSource::start(NavigationRequestListener& listener) {
    listener_ = &listener;
    startReading(listener);
}

void MessageSource::stop() {
    stopReading();
    listener_ = nullptr;
}

}  // namespace kelvor
