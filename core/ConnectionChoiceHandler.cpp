/*
 * Reads the device's network destinations into two parallel lists, ids and names, and turns a
 * picked row back into the id at that index. show() lists afresh, while connectionName() relies on
 * the earlier listing once there is one. Both a choice and a plain reconnect end at the network
 * manager.
 */
#include "core/ConnectionChoiceHandler.h"

#include "core/Settings.h"
#include "core/api/NavigatorCore.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "platform/SysServices.h"

namespace kelvor {

ConnectionChoiceHandler::ConnectionChoiceHandler(NavigatorCore& core, int32_t id)
    : HandlerBase(core, id) {}

ConnectionChoiceHandler::~ConnectionChoiceHandler() = default;

void ConnectionChoiceHandler::fill() {
    ids_.clear();
    names_.clear();
    owner().sysServices().EnumNetworkDestinations(ids_, names_);
    filled_ = true;
}

bool ConnectionChoiceHandler::show() {
    fill();
    UiComponent* screen = owner().createComponent(kScreenId, this);
    if (screen == nullptr) {
        return false;
    }
    owner().showScreen(screen);
    return true;
}

void ConnectionChoiceHandler::getNames(StringList& out) const {
    out.clear();
    for (int32_t i = 0; i < names_.size(); ++i) {
        out.append(names_.get(i));
    }
}

void ConnectionChoiceHandler::selectConnection(int32_t index) {
    (void)owner().goBack(1);
    // With three ids, rows 0 to 2 are stored; -1 or 3 skips the settings and still reaches
    // reconnect().
    if (index >= 0 && index < ids_.size()) {
        Settings& settings = owner().settings();
        settings.setConnection(ids_[index]);
        settings.markDirty();
        owner().showTopScreen();
    }
    reconnect();
}

String ConnectionChoiceHandler::connectionName(const ConnectionId& id) {
    // filled_ stays set even if the listing came back empty, so after the first time only show()
    // lists again.
    if (!filled_) {
        fill();
    }
    // Only pairs count: an id without a name (or the reverse) names nothing.
    for (int32_t i = 0; i < ids_.size() && i < names_.size(); ++i) {
        if (ids_.get(i) == id) {
            return names_.get(i);
        }
    }
    return String(u"");
}

void ConnectionChoiceHandler::reconnect() {
    if (NetworManager* manager = owner().networManager()) {
        manager->setEnabled(NetworManager::kStateRunning);
    }
}

}  // namespace kelvor
