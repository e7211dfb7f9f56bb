#include "ui/ScreenStack.h"

#include <algorithm>

#include "core/api/NavigatorCore.h"
#include "platform/SysServices.h"
#include "ui/SysCanvas.h"
#include "ui/UiComponent.h"

namespace kelvor {

ScreenStack::ScreenStack(NavigatorCore& owner)
    : owner_(owner), previousId_(NavigatorCore::kNoScreen) {
    records_.reserve(8);
}

ScreenStack::~ScreenStack() = default;

int32_t ScreenStack::currentScreenId() const {
    return current_ != nullptr ? current_->screenId() : NavigatorCore::kNoScreen;
}

int32_t ScreenStack::topScreenId() const {
    return screens_.empty() ? NavigatorCore::kNoScreen : screens_.back()->screenId();
}

UiComponent* ScreenStack::screenAt(int32_t index) const {
    return index >= 0 && index < count() ? screens_[static_cast<size_t>(index)] : nullptr;
}

const ScreenStack::GroupRecord* ScreenStack::recordAt(int32_t index) const {
    return index >= 0 && index < static_cast<int32_t>(records_.size())
               ? records_[static_cast<size_t>(index)].get()
               : nullptr;
}

bool ScreenStack::isCurrent(const UiComponent* screen) const {
    return screen != nullptr && current_ != nullptr && screen->screenId() == current_->screenId();
}

void ScreenStack::forwardToCurrent(int32_t a, int32_t b) {
    if (!locked_ && current_ != nullptr) {
        current_->onForwardedEvent(a, b);
    }
}

void ScreenStack::setCurrent(UiComponent* screen) {
    if (locked_) {
        return;
    }
    // The current screen shown again is a refresh (a background delivery, an answer that came
    // in): keys the user typed for it meanwhile stay queued for it instead of being lost.
    SysCanvas* const refreshed =
        screen != nullptr && screen == current_ ? owner_.getCanvas() : nullptr;
    if (refreshed != nullptr) {
        refreshed->keepQueuedInputFor(screen);
    }
    if (current_ != nullptr && !hiding_) {
        current_->hide();
        hiding_ = true;
    }
    current_ = screen;
    if (screen != nullptr) {
        owner_.sysServices().SetKeyInputMode(screen->keyInputMode());
        screen->show();
        hiding_ = false;
    }
    if (refreshed != nullptr) {
        refreshed->keepQueuedInputFor(nullptr);
    }
}

void ScreenStack::showTop(bool onlyWhenDifferent) {
    if (screens_.empty()) {
        return;
    }
    UiComponent* top = screens_.back();
    if (onlyWhenDifferent && current_ != nullptr && top->screenId() == current_->screenId()) {
        return;
    }
    setCurrent(top);
}

void ScreenStack::showTopIfNeeded() {
    if (locked_ || screens_.empty()) {
        return;
    }
    if (!isCurrent(screens_.back())) {
        setCurrent(screens_.back());
    }
    if (current_ != nullptr) {
        current_->onUpdate();
    }
}

std::unique_ptr<ScreenStack::GroupRecord> ScreenStack::makeRecord(const UiComponent& screen) const {
    const std::span<const int32_t> group = screen.siblingGroup();
    if (!group.empty()) {
        auto record = std::make_unique<GroupRecord>();
        record->ownerId = screen.screenId();
        record->group.assign(group.begin(), group.end());
        return record;
    }
    // A screen without a group of its own joins the group of the screen below it.
    if (!records_.empty() && records_.back() != nullptr) {
        const GroupRecord& below = *records_.back();
        if (std::find(below.group.begin(), below.group.end(), screen.screenId()) !=
            below.group.end()) {
            return std::make_unique<GroupRecord>(below);
        }
    }
    return nullptr;
}

void ScreenStack::push(UiComponent* screen) { push(screen, nullptr); }

void ScreenStack::push(UiComponent* screen, std::unique_ptr<GroupRecord> record) {
    if (screen == nullptr) {
        return;
    }
    if (record == nullptr) {
        record = makeRecord(*screen);
    }
    screens_.push_back(screen);
    screen->refresh();
    records_.push_back(std::move(record));
}

void ScreenStack::insertAt(UiComponent* screen, std::unique_ptr<GroupRecord> record,
                           int32_t index) {
    if (screen == nullptr || index < 0 || index > count()) {
        return;
    }
    if (record == nullptr) {
        record = makeRecord(*screen);
    }
    screens_.insert(screens_.begin() + index, screen);
    records_.insert(records_.begin() + index, std::move(record));
}

void ScreenStack::pushScreen(UiComponent* screen) {
    if (locked_ && screen != nullptr) {
        // Below the modal top; on an empty stack the screen is the only entry. It takes in its
        // data now, as every push makes it do: the top's going only uncovers it, and it must not
        // then show what it held from an earlier opening.
        insertAt(screen, nullptr, std::max(count() - 1, 0));
        screen->refresh();
        return;
    }
    if (switchPending_) {
        switchPending_ = false;
        if (screen != nullptr && screen->enterFromSibling(switchForward_, previousId_)) {
            return;
        }
    }
    if (screen != nullptr && !newIsOwner_) {
        push(screen);
    } else {
        // The group's owner is already on the stack.
        newIsOwner_ = false;
    }
    setCurrent(screen);
}

UiComponent* ScreenStack::popOne() {
    if (screens_.empty()) {
        return nullptr;
    }
    records_.pop_back();
    UiComponent* screen = screens_.back();
    screens_.pop_back();
    if (current_ != nullptr && screen->screenId() == current_->screenId() && !hiding_) {
        screen->hide();
        hiding_ = true;
    }
    screen->onPopped();
    return screen;
}

bool ScreenStack::holds(const UiComponent* screen) const {
    return std::find(screens_.begin(), screens_.end(), screen) != screens_.end();
}

bool ScreenStack::popScreens(int32_t n) {
    if (n > count()) {
        return true;
    }
    UiComponent* keptTop = nullptr;
    std::unique_ptr<GroupRecord> keptRecord;
    if (locked_ && !screens_.empty()) {
        keptTop = screens_.back();
        keptRecord = std::move(records_.back());
        screens_.pop_back();
        records_.pop_back();
    }
    bool found = false;
    for (int32_t i = 0; i < n; ++i) {
        UiComponent* popped = popOne();
        found = popped != nullptr;
        if (popped == nullptr || !popped->isDisposable() || holds(popped) || popped == keptTop) {
            continue;
        }
        if (current_ != nullptr && popped->screenId() == current_->screenId()) {
            current_ = nullptr;
        }
        delete popped;
    }
    if (keptTop != nullptr) {
        screens_.push_back(keptTop);
        records_.push_back(std::move(keptRecord));
    }
    // The caller shows the new top; a locked stack keeps its modal screen current.
    if (n > 0 && !locked_) {
        current_ = nullptr;
    }
    return found;
}

bool ScreenStack::goBack(int32_t n) {
    if (!popScreens(n)) {
        return false;
    }
    if (!screens_.empty()) {
        setCurrent(screens_.back());
    }
    return true;
}

bool ScreenStack::unwindTo(int32_t id, bool show) {
    for (int32_t i = count() - 1; i >= 0; --i) {
        UiComponent* screen = screens_[static_cast<size_t>(i)];
        if (screen->screenId() != id) {
            continue;
        }
        int32_t above = count() - 1 - i;
        if (locked_ && above > 0) {
            // The locked top stays and is not among the pops; the screen itself must not go.
            --above;
        }
        if (above > 0) {
            (void)popScreens(above);
        }
        if (show && !locked_) {
            setCurrent(screen);
        }
        return true;
    }
    return false;
}

void ScreenStack::switchSibling(bool forward) {
    if (screens_.empty() || records_.empty() || records_.back() == nullptr) {
        return;
    }
    const GroupRecord record = *records_.back();
    const int32_t cur = screens_.back()->screenId();
    const auto at = std::find(record.group.begin(), record.group.end(), cur);
    if (at == record.group.end()) {
        return;
    }
    int32_t newId = cur;
    if (forward && at + 1 != record.group.end()) {
        newId = *(at + 1);
    } else if (!forward && at != record.group.begin()) {
        newId = *(at - 1);
    }
    if (newId == cur) {
        return;
    }
    switchPending_ = true;
    switchForward_ = forward;
    previousId_ = cur;
    newIsOwner_ = newId == record.ownerId;
    if (screens_.back()->leaveToSibling(forward, newId, newIsOwner_)) {
        // The switch happens at the next pushScreen.
        return;
    }
    switchPending_ = false;
    if (newIsOwner_) {
        (void)unwindTo(newId, false);
    } else if (cur != record.ownerId) {
        // A sibling replaces a sibling; it is not stacked on it.
        (void)popScreens(1);
    }
    UiComponent* next = owner_.getComponent(newId, 0);
    if (next != nullptr && !next->enterFromSibling(forward, cur)) {
        owner_.openScreen(newId, 0);
    }
    // The owner flag is for the push that openScreen makes; without one it must not stop the
    // next screen from being pushed.
    newIsOwner_ = false;
}

void ScreenStack::clearRecords() {
    // The vector stays parallel to the screens, so later pops and pushes keep their places.
    for (auto& record : records_) {
        record.reset();
    }
}

}  // namespace kelvor
