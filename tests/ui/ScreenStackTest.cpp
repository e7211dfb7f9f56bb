/*
 * Runs a ScreenStack against stub screens that write the calls they receive into one shared log,
 * so a test can compare both what the stack holds and the exact order in which screens are
 * refreshed, hidden, told and shown. A typical test pushes screens, empties the log with take() to
 * drop the set-up calls, acts, and then reads the log and ids(). A fake core stands behind the
 * stack; for sibling switches it is extended to build screens and push them back onto the stack.
 */
#include "ui/ScreenStack.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/support/ui/FakeCore.h"
#include "ui/UiComponent.h"

namespace kelvor {
namespace {

// A screen that logs what the stack does to it, without a canvas behind it.
class StubScreen : public UiComponent {
public:
    // The log is held by reference and the destructor still writes to it, so it has to outlive the
    // screen. A disposable stub must come from new, because the stack deletes it.
    StubScreen(NavigatorCore& core, int32_t id, std::vector<std::string>& log,
               std::vector<int32_t> group = {}, bool disposable = false)
        : UiComponent(core, id), log_(log), group_(std::move(group)), disposable_(disposable) {}
    // Makes a deletion by the stack visible in the log. Stubs that are local variables log it too,
    // but only after the test's last check.
    ~StubScreen() override { add("deleted"); }

    void show() override { add("show"); }
    void hide() override { add("hide"); }
    void onPopped() override { add("onPopped"); }
    void refresh() override { add("refresh"); }
    void onUpdate() override { add("onUpdate"); }
    std::span<const int32_t> siblingGroup() const override { return group_; }
    bool isDisposable() const override { return disposable_; }
    // Flags print as 1 or 0, so enter(1,10) reads as entered going forward from screen 10. With
    // false returned, the stack still makes its usual show calls.
    bool enterFromSibling(bool forward, int32_t previousId) override {
        add("enter(" + std::to_string(forward) + "," + std::to_string(previousId) + ")");
        return false;
    }
    bool leaveToSibling(bool forward, int32_t newId, bool newIsFirst) override {
        add("leave(" + std::to_string(forward) + "," + std::to_string(newId) + "," +
            std::to_string(newIsFirst) + ")");
        return false;
    }

private:
    void add(const std::string& what) { log_.push_back(std::to_string(screenId()) + "." + what); }
    std::vector<std::string>& log_;
    std::vector<int32_t> group_;
    bool disposable_;
};

// Puts a space after every entry, so expected strings end in one. Emptying the log means the next
// call returns only what happened since.
std::string take(std::vector<std::string>& log) {
    std::string out;
    for (const std::string& line : log) {
        out += line + " ";
    }
    log.clear();
    return out;
}

// Lists from index 0, the bottom, to the top: "1 10 11 " has 11 on top.
std::string ids(const ScreenStack& stack) {
    std::string out;
    for (int32_t i = 0; i < stack.count(); ++i) {
        out += std::to_string(stack.screenAt(i)->screenId()) + " ";
    }
    return out;
}

// Members are destroyed in reverse order, so the stack goes before the core it was built from.
// Stubs declared after the fixture die before it, while the log still exists.
struct StackFixture {
    FakeCore core;
    std::vector<std::string> log;
    ScreenStack stack{core};
};

TEST(ScreenStackTest, PushShowsAndGoBackShowsTheScreenBelow) {
    StackFixture f;
    StubScreen a(f.core, 1, f.log), b(f.core, 2, f.log);
    a.setKeyInputMode(3);
    f.stack.pushScreen(&a);
    f.stack.pushScreen(&b);
    // The new screen is refreshed before the old one is hidden and is shown last of all.
    EXPECT_EQ(take(f.log), "1.refresh 1.show 2.refresh 1.hide 2.show ");
    // One mode arrives per pushed screen: 3 as set on a, then 1 for b, which sets none.
    EXPECT_EQ(f.core.services.keyInputModes, (std::vector<int32_t>{3, 1}));
    EXPECT_EQ(f.stack.currentScreenId(), 2);

    EXPECT_TRUE(f.stack.goBack(1));
    // Not disposable: hidden and told, never deleted.
    EXPECT_EQ(take(f.log), "2.hide 2.onPopped 1.show ");
    EXPECT_EQ(f.stack.currentScreenId(), 1);
    EXPECT_EQ(ids(f.stack), "1 ");

    // Popping more than the stack holds does nothing and reports success.
    EXPECT_TRUE(f.stack.popScreens(5));
    EXPECT_EQ(ids(f.stack), "1 ");
}

TEST(ScreenStackTest, NoCurrentScreenAnswersMinus99999) {
    StackFixture f;
    EXPECT_EQ(f.stack.currentScreenId(), -99999);
    EXPECT_EQ(f.stack.topScreenId(), -99999);
    StubScreen a(f.core, 1, f.log);
    // push() alone stacks the screen without making it current, so the answer stays -99999
    // although the stack holds one.
    f.stack.push(&a);
    EXPECT_EQ(f.stack.currentScreenId(), -99999);
    EXPECT_TRUE(f.stack.popScreens(1));
    EXPECT_EQ(f.stack.currentScreenId(), -99999);
}

TEST(ScreenStackTest, LockedStackKeepsItsModalTopShownAndCurrent) {
    StackFixture f;
    StubScreen a(f.core, 1, f.log, {}, false), b(f.core, 2, f.log), c(f.core, 3, f.log, {3, 4});
    f.stack.pushScreen(&a);
    f.stack.pushScreen(&b);
    f.stack.pushScreen(&c);
    f.stack.setLocked(true);
    take(f.log);

    // While locked, a pop takes the screen beneath the top. Screen 2 was already hidden when 3
    // came over it, so it gets onPopped but no second hide.
    EXPECT_TRUE(f.stack.popScreens(1));
    EXPECT_EQ(ids(f.stack), "1 3 ");
    // The record of screen 3 has moved down with it, from index 2 to 1.
    ASSERT_NE(f.stack.recordAt(1), nullptr);
    EXPECT_EQ(f.stack.recordAt(1)->ownerId, 3);
    EXPECT_EQ(take(f.log), "2.onPopped ");
    // The modal screen stays current, so the core can still dismiss it as current.
    EXPECT_EQ(f.stack.currentScreenId(), 3);

    // New screens go beneath the top, refreshed as every push refreshes them but unshown;
    // showing does nothing while locked.
    StubScreen d(f.core, 5, f.log);
    f.stack.pushScreen(&d);
    EXPECT_EQ(ids(f.stack), "1 5 3 ");
    EXPECT_EQ(take(f.log), "5.refresh ");
    f.stack.showTopIfNeeded();
    // Takes out 5 from between 1 and the locked top. It was never shown, so no hide is logged.
    EXPECT_TRUE(f.stack.unwindTo(1, true));
    EXPECT_EQ(take(f.log), "5.onPopped ");
    EXPECT_EQ(f.stack.currentScreenId(), 3);

    f.stack.setLocked(false);
    EXPECT_TRUE(f.stack.goBack(1));
    EXPECT_EQ(take(f.log), "3.hide 3.onPopped 1.show ");
}

TEST(ScreenStackTest, LockedPushOnAnEmptyStackKeepsTheScreen) {
    StackFixture f;
    f.stack.setLocked(true);
    // There is no top to go beneath, so the screen has to take the first place itself.
    StubScreen a(f.core, 1, f.log);
    f.stack.pushScreen(&a);
    EXPECT_EQ(ids(f.stack), "1 ");
}

TEST(ScreenStackTest, SiblingGroupSwitchesInPlace) {
    // Screen 10 owns the group 10, 11, 12; the core builds the siblings by id and opens them
    // through pushScreen, as the real core does.
    struct GroupCore : FakeCore {
        // Set after construction, since the stack itself is built from this core.
        ScreenStack* stack = nullptr;
        std::map<int32_t, UiComponent*> screens;
        // Null for an unknown id; the count check keeps operator[] from adding an empty entry to
        // the map.
        UiComponent* getComponent(int32_t id, int32_t value) override {
            FakeCore::getComponent(id, value);
            return screens.count(id) != 0 ? screens[id] : nullptr;
        }
        // This push runs while switchSibling() is still at work, so a sibling to be replaced has
        // to be off the stack by then.
        void openScreen(int32_t id, int32_t value) override {
            FakeCore::openScreen(id, value);
            stack->pushScreen(screens[id]);
        }
    };
    // From 10 to the right, the owner stays and 11 goes above it. From 11 to the right, 11 is
    // popped before 12 opens, giving 1 10 12. From 11 to the left, 10 is already stacked, so it is
    // entered and shown without a refresh. At either end of the group nothing is called, not even
    // leave.
    const struct {
        const char* name;
        std::vector<int32_t> path;  // screens pushed from the owner on
        bool forward;
        const char* stackAfter;
        const char* log;
    } cases[] = {
        {"right on 12", {10, 11, 12}, true, "1 10 11 12 ", ""},
        {"left on 10", {10}, false, "1 10 ", ""},
        {"right from 10 stacks 11",
         {10},
         true,
         "1 10 11 ",
         "10.leave(1,11,0) 11.enter(1,10) 11.refresh 10.hide 11.show "},
        {"right from 11 replaces it",
         {10, 11},
         true,
         "1 10 12 ",
         "11.leave(1,12,0) 11.hide 11.onPopped 12.enter(1,11) 12.refresh 12.show "},
        {"left from 11 unwinds to the owner",
         {10, 11},
         false,
         "1 10 ",
         "11.leave(0,10,1) 11.hide 11.onPopped 10.enter(0,11) 10.show "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GroupCore core;
        std::vector<std::string> log;
        ScreenStack stack(core);
        core.stack = &stack;
        // Only the owner declares the group; its siblings return an empty one, so a switch from 11
        // depends on the record the stack keeps.
        StubScreen base(core, 1, log), owner(core, 10, log, {10, 11, 12}), s11(core, 11, log),
            s12(core, 12, log);
        core.screens = {{10, &owner}, {11, &s11}, {12, &s12}};
        stack.pushScreen(&base);
        for (int32_t id : c.path) {
            stack.pushScreen(core.screens[id]);
        }
        // Without a record on top, the two cases at the ends of the group would pass for the wrong
        // reason.
        ASSERT_NE(stack.recordAt(stack.count() - 1), nullptr);
        take(log);
        stack.switchSibling(c.forward);
        EXPECT_EQ(ids(stack), c.stackAfter);
        EXPECT_EQ(take(log), c.log);
    }
}

TEST(ScreenStackTest, SwitchToAnOwnerTheCoreCannotBuildLeavesLaterPushesAlone) {
    StackFixture f;
    StubScreen base(f.core, 1, f.log), owner(f.core, 10, f.log, {10, 11}), s11(f.core, 11, f.log),
        next(f.core, 12, f.log);
    f.stack.pushScreen(&base);
    f.stack.pushScreen(&owner);
    f.stack.pushScreen(&s11);
    // FakeCore builds no screen for id 10.
    f.stack.switchSibling(false);
    EXPECT_EQ(ids(f.stack), "1 10 ");
    // Anything left over from the unfinished switch would show up in this push, which has to stack
    // 12 above 10 as usual.
    f.stack.pushScreen(&next);
    EXPECT_EQ(ids(f.stack), "1 10 12 ");
    EXPECT_EQ(f.stack.currentScreenId(), 12);
}

TEST(ScreenStackTest, ScreenPushedTwiceIsDeletedOnlyWhenTheStackNoLongerHoldsIt) {
    StackFixture f;
    StubScreen base(f.core, 1, f.log);
    auto* twice = new StubScreen(f.core, 2, f.log, {}, true);
    f.stack.pushScreen(&base);
    f.stack.pushScreen(twice);
    f.stack.pushScreen(twice);
    take(f.log);

    // One entry for the screen remains at index 1, so it is told but not deleted. popScreens()
    // shows nothing by itself.
    EXPECT_TRUE(f.stack.popScreens(1));
    EXPECT_EQ(take(f.log), "2.hide 2.onPopped ");
    EXPECT_EQ(f.stack.screenAt(1), twice);

    EXPECT_TRUE(f.stack.popScreens(1));
    EXPECT_EQ(take(f.log), "2.onPopped 2.deleted ");
    EXPECT_EQ(ids(f.stack), "1 ");
}

TEST(ScreenStackTest, GroupRecordsOutliveTheOwnerThatDeclaredTheGroup) {
    StackFixture f;
    StubScreen base(f.core, 1, f.log);
    auto* owner = new StubScreen(f.core, 10, f.log, {10, 11}, true);
    StubScreen sibling(f.core, 11, f.log);
    f.stack.pushScreen(&base);
    f.stack.pushScreen(owner);
    f.stack.pushScreen(&sibling);
    // The owner is taken out below its sibling and deleted.
    f.stack.setLocked(true);
    EXPECT_TRUE(f.stack.popScreens(1));
    EXPECT_NE(take(f.log).find("10.deleted"), std::string::npos);
    f.stack.setLocked(false);
    // The group has to be a copy: the span from siblingGroup() pointed into the owner, which is
    // gone.
    ASSERT_NE(f.stack.recordAt(1), nullptr);
    EXPECT_EQ(f.stack.recordAt(1)->ownerId, 10);
    EXPECT_EQ(f.stack.recordAt(1)->group, (std::vector<int32_t>{10, 11}));
    // The sibling's record still leads left to the owner's id.
    f.stack.switchSibling(false);
    // Screen 10 is neither on the stack nor built by the core, so 11 is asked to leave but is not
    // hidden or popped.
    EXPECT_EQ(take(f.log), "11.leave(0,10,1) ");
}

TEST(ScreenStackTest, ClearedRecordsKeepTheirPlaces) {
    StackFixture f;
    StubScreen a(f.core, 1, f.log, {1, 2}), b(f.core, 2, f.log), c(f.core, 3, f.log, {3, 4});
    f.stack.pushScreen(&a);
    f.stack.pushScreen(&b);
    f.stack.clearRecords();
    EXPECT_EQ(f.stack.recordAt(0), nullptr);
    EXPECT_EQ(f.stack.recordAt(1), nullptr);
    // A later screen's record stays beside it.
    f.stack.pushScreen(&c);
    // If clearing had shortened the list, this record would sit at index 0 instead of beside its
    // screen at 2.
    ASSERT_NE(f.stack.recordAt(2), nullptr);
    EXPECT_EQ(f.stack.recordAt(2)->ownerId, 3);
    // Popping exactly as many screens as the stack holds empties it, unlike popScreens(5) on a
    // single screen, which does nothing.
    EXPECT_TRUE(f.stack.goBack(3));
    EXPECT_TRUE(f.stack.isEmpty());
}

}  // namespace
}  // namespace kelvor
