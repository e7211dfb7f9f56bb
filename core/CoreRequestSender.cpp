/*
 * Passes user requests on one at a time: send() parks message and listener in the adapter and
 * hands the adapter to the server request handler. The adapter's proceed() then submits the
 * message to the network manager, while fail() tells the listener. setCore() has to come first,
 * because it supplies the core and registers the task whose run() reports displaced requests.
 */
#include "core/CoreRequestSender.h"

#include "core/NavigatorCoreImpl.h"
#include "core/ServerRequestHandler.h"
#include "core/SessionConfig.h"
#include "foundation/Scheduler.h"
#include "foundation/TextTable.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/NetworkErrorText.h"

namespace kelvor {

CoreRequestSender::CoreRequestSender() : Task("RequestSender") {}

CoreRequestSender::~CoreRequestSender() {
    if (core_ != nullptr) {
        core_->scheduler().removeTask(*this);
    }
}

void CoreRequestSender::setCore(NavigatorCoreImpl& core) {
    if (core_ != nullptr) {
        // Leaves the old core's scheduler first, so the task does not stay registered there.
        core_->scheduler().removeTask(*this);
    }
    core_ = &core;
    core.scheduler().addTask(*this, kTaskPriority);
}

void CoreRequestSender::send(SharedRef<ServerMessage> message, RequestListener* listener) {
    if (core_ == nullptr) {
        return;
    }
    if (adapter_.listener != nullptr || adapter_.message.get() != nullptr) {
        // A request still parked is displaced by the new one; its listener hears of it later from
        // run(), not inside this call.
        replaced_.emplace_back(adapter_.message, adapter_.listener);
        wake();
    }
    adapter_.message = std::move(message);
    adapter_.listener = listener;
    auto* handler =
        dynamic_cast<ServerRequestHandler*>(core_->createHandler(ServerRequestHandler::kHandlerId));
    if (handler == nullptr) {
        adapter_.fail(adapter_.message, kUserCancelled, String(u""));
        return;
    }
    handler->sendFor(adapter_);
}

int32_t CoreRequestSender::run() {
    // The list is taken out before the loop because a listener may call send() again and add to
    // replaced_, which would disturb the iteration.
    auto replaced = std::move(replaced_);
    replaced_.clear();
    for (auto& [message, listener] : replaced) {
        if (listener != nullptr) {
            listener->onRequestFailed(message, kUserCancelled, String(u""));
        }
    }
    return kWaitForWake;
}

void CoreRequestSender::reportError(int32_t code, const String& text, int32_t durationMs) {
    if (core_ == nullptr) {
        return;
    }
    (void)core_->dismissDialog(code == kUserCancelled);
    if (code == kUserCancelled) {
        return;
    }
    String shown =
        networkErrorText(code, text, core_->textTable(), core_->sessionConfig().applicationName());
    if (shown.length() == 0) {
        // A code without a text of its own (a forgotten session) still tells the user something.
        shown = core_->textTable().getText(ServerRequestHandler::kTextGeneralError);
    }
    core_->showMessage(shown, kMessageNote, durationMs);
}

void CoreRequestSender::Adapter::proceed() {
    NavigatorCoreImpl* core = sender_.core_;
    SharedRef<ServerMessage> kept = std::move(message);
    RequestListener* keptListener = listener;
    // The slot is emptied before submit(), so a later send() does not take this request for a
    // displaced one.
    message = SharedRef<ServerMessage>();
    listener = nullptr;
    if (core == nullptr || kept.get() == nullptr || core->networManager() == nullptr) {
        return;
    }
    core->networManager()->submit(kept, keptListener, ServerMessage::kUserPriority);
}

void CoreRequestSender::Adapter::fail(const SharedRef<ServerMessage>& failed, int32_t code,
                                      const String& text) {
    (void)failed;
    // send() passes the adapter's own message as failed, so this move empties that reference too;
    // the listener therefore gets kept.
    SharedRef<ServerMessage> kept = std::move(message);
    RequestListener* keptListener = listener;
    message = SharedRef<ServerMessage>();
    listener = nullptr;
    if (keptListener != nullptr) {
        keptListener->onRequestFailed(kept, code, text);
    }
}

}  // namespace kelvor
