// The back stack of screens: it shows the top screen, goes back by popping, switches in place
// between the members of a group of sibling screens, and can be locked so that a modal screen
// stays in front while new screens go beneath it. The core owns the one stack; screens reach it
// through the core. The id NavigatorCore::kNoScreen (-99999) stands for no screen in every
// answer.
//
// Other names the core's callers use for the same operations:
// | The callers                        | Here                                            |
// |------------------------------------|-------------------------------------------------|
// | showScreen (screen)                | pushScreen: pushes and shows; while locked the  |
// |                                    |   screen goes below the top, is refreshed as    |
// |                                    |   every push refreshes it, and is not shown     |
// | popAndShowTop (n)                  | goBack (n)                                      |
// | popToScreenId (id, show)           | unwindTo (id, show)                             |
// | showTop ()                         | showTopIfNeeded                                 |
// | onPushed (list screens)            | refresh, which every push runs on the screen    |
// | switchSiblingScreen (forward)      | switchSibling (forward)                         |
//
// Ownership: the stack never owns a screen while it holds it. A popped screen that says it is
// disposable is deleted, but only once no entry of the stack (nor the top kept during a locked
// pop) still holds it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvor {

class NavigatorCore;
class UiComponent;

class ScreenStack {
public:
    // A member of a group: the group's owner and the ids of its screens, copied, so that the
    // record outlives the screen that declared the group.
    struct GroupRecord {
        int32_t ownerId = 0;
        std::vector<int32_t> group;
    };

    explicit ScreenStack(NavigatorCore& owner);
    ~ScreenStack();

    ScreenStack(const ScreenStack&) = delete;
    ScreenStack& operator=(const ScreenStack&) = delete;

    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }
    int32_t currentScreenId() const;
    int32_t topScreenId() const;
    bool isEmpty() const { return screens_.empty(); }
    int32_t count() const { return static_cast<int32_t>(screens_.size()); }
    // The screen at index (0 is the bottom); null outside.
    UiComponent* screenAt(int32_t index) const;
    // The group record at index; null for none or outside.
    const GroupRecord* recordAt(int32_t index) const;
    UiComponent* currentScreen() const { return current_; }
    // Both exist and have the same id.
    bool isCurrent(const UiComponent* screen) const;
    // Unless locked, the current screen's onForwardedEvent.
    void forwardToCurrent(int32_t a, int32_t b);
    // Nothing while locked; hides the current screen (once) and shows the new one.
    void setCurrent(UiComponent* screen);
    // Makes the top current; with onlyWhenDifferent nothing when the top has the current id.
    void showTop(bool onlyWhenDifferent);
    // Unless locked and when not empty: the top becomes current when it is not, then the
    // current screen's onUpdate.
    void showTopIfNeeded();
    // Appends the screen, runs its refresh and appends the record (made when none is given).
    void push(UiComponent* screen);
    void push(UiComponent* screen, std::unique_ptr<GroupRecord> record);
    // Inserts the screen and its record (made when none is given) at index 0..count; other
    // indexes are ignored.
    void insertAt(UiComponent* screen, std::unique_ptr<GroupRecord> record, int32_t index);
    // The core's way to open a screen: pushed and shown, or, while locked, refreshed beneath the
    // top and shown when the top goes.
    void pushScreen(UiComponent* screen);
    // Pops n screens; more than the stack holds does nothing and reports success. Otherwise
    // whether the last pop found a screen.
    bool popScreens(int32_t n);
    // popScreens (n); on success with screens left the top becomes current.
    bool goBack(int32_t n);
    // Pops the screens above the topmost one with id; with show (and not locked) it becomes
    // current. False when no screen has the id.
    bool unwindTo(int32_t id, bool show);
    // The left and right keys of the screens: the next (forward) or previous member of the
    // top screen's group replaces it.
    void switchSibling(bool forward);
    void clearRecords();

private:
    std::unique_ptr<GroupRecord> makeRecord(const UiComponent& screen) const;
    // Takes the top screen and its record off; hides the screen when it is current.
    UiComponent* popOne();
    bool holds(const UiComponent* screen) const;

    NavigatorCore& owner_;
    UiComponent* current_ = nullptr;
    // Set once the previous screen was hidden during a change, so it is not hidden twice.
    bool hiding_ = true;
    std::vector<UiComponent*> screens_;
    // Parallel to screens_: one entry per screen, null for a screen outside any group.
    std::vector<std::unique_ptr<GroupRecord>> records_;
    bool locked_ = false;
    bool switchPending_ = false;
    bool switchForward_ = true;
    int32_t previousId_;
    bool newIsOwner_ = false;
};

}  // namespace kelvor
