/*
 * Runs the core's messages, questions, deferred actions, address book states, position texts and
 * content loading against the recording handlers. A test calls the core, plays the user through
 * the kept listeners, and compares the log with the lines it expects, along with the current
 * screen or the core's own state. The suite aliases name one fixture type, and each test gets a
 * fresh core. Tests that loop over cases share one core, so each loop must undo what a case leaves
 * behind: an open message, a locked stack, an old fix or old log lines.
 */
#include "tests/core/CoreDialogFixture.h"

#include "core/api/RequestSender.h"

namespace kelvor::dialogtest {
namespace {

using CoreDialogTest = CoreDialogFixture;
using RunConfirmedTest = CoreDialogFixture;
using StartActionTest = CoreDialogFixture;
// Requesters that tell themselves by their request code.
class CodeRequester : public PlaceRequester {
public:
    // The code is what reaches the log when the address book opens, so the requester with code 7
    // shows up as "book 7".
    explicit CodeRequester(int32_t code) : code_(code) {}
    int32_t requestCode() override { return code_; }

private:
    int32_t code_;
};

class AddressBookStateTest : public CoreDialogFixture {
protected:
    // Three different codes, so a log line tells which requester was handed on, also after a
    // deferred opening.
    CodeRequester requester2{2};
    CodeRequester requester4{4};
    CodeRequester requester7{7};
};
using PositionStateTest = CoreDialogFixture;
using ContentLoadTest = CoreDialogFixture;

TEST_F(CoreDialogTest, MessagesProgressAndDialogsOverTheirScreens) {
    // Each case starts from the menu alone, screen 100. A count of 2 therefore means one dialog
    // over the menu, and a count of 1 means the dialog has gone.
    struct Case {
        const char* name;
        std::function<void(TestCore&)> steps;
        int32_t current;    // the current screen afterwards
        int32_t count;      // screens on the stack afterwards
        bool locked;        // the stack afterwards
        const char* first;  // the first log entry; null when nothing is logged
    };
    const Case cases[] = {
        {"a message shows screen 2 and locks the stack",
         [](TestCore& c) { c.showMessage(String("hello"), 3, 5000); }, 2, 2, true,
         "progress [hello] 3 5000"},
        {"two messages in a row show only the first",
         [](TestCore& c) {
             // The second call comes while screen 2 is up and is dropped, not queued: the log
             // keeps one line, and no second message appears.
             c.showMessage(String("one"), 3, 5000);
             c.showMessageWithTitle(String("t"), String("two"), 0, 7000);
         },
         2, 2, true, "progress [one] 3 5000"},
        {"dismissProgress unlocks and goes back",
         [](TestCore& c) {
             c.showMessage(String("one"), 3, 5000);
             // The result tells whether a screen was taken off: true here, and false in the next
             // case, where screen 2 is not showing.
             EXPECT_TRUE(c.dismissProgress(true));
         },
         100, 1, false, "progress [one] 3 5000"},
        {"dismissProgress pops nothing without screen 2",
         [](TestCore& c) { EXPECT_FALSE(c.dismissProgress(true)); }, 100, 1, false, nullptr},
        {"dismissDialog pops nothing without screen 3",
         [](TestCore& c) {
             c.showMessage(String("one"), 3, 5000);
             // This call looks for screen 3. A message stands on screen 2, so nothing is popped
             // and the stack stays locked.
             EXPECT_FALSE(c.dismissDialog(true));
         },
         2, 2, true, "progress [one] 3 5000"},
        {"a confirmation shows screen 3 and dismissDialog pops it",
         [](TestCore& c) {
             // A null listener is accepted, and the last argument arrives at the handler as the
             // exit flag, hence " exit" in the log.
             c.showConfirm(nullptr, String("sure?"), 1);
             EXPECT_EQ(c.currentScreenId(), 3);
             EXPECT_TRUE(c.dismissDialog(true));
         },
         100, 1, false, "confirm sure? exit"},
        {"a choice shows screen 4 over the general handler",
         [](TestCore& c) {
             // Unlike a message, a question leaves the stack unlocked.
             c.showChoice(String("which?"), &c.choiceListener(), 1, 372, 373, 1, nullptr);
         },
         4, 2, false, "choice which? 1 372 373 1 standard"},
        {"progress while screen 2 shows is dropped",
         [](TestCore& c) {
             StringList first(1);
             first.append(String("a"));
             // The period passes through unchanged and is logged in decimal, 2147483647. The
             // second call below finds screen 2 showing and is dropped, as with two messages.
             c.showProgress(String("T"), first, 4, 0x7fffffff);
             c.showProgressDefault(first, 0, 7000);
         },
         2, 2, true, "progress T[a] 4 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.steps(*core);
        EXPECT_EQ(core->currentScreenId(), c.current);
        EXPECT_EQ(stack().count(), c.count);
        EXPECT_EQ(stack().isLocked(), c.locked);
        if (c.first == nullptr) {
            EXPECT_TRUE(log.empty());
        } else {
            // Fatal, because front() on an empty log would be undefined.
            ASSERT_FALSE(log.empty());
            EXPECT_EQ(log.front(), c.first);
            EXPECT_EQ(log.size(), 1u);
        }
        // Back to the menu alone for the next case.
        stack().setLocked(false);
        // The lock has to go before the reset: a message on a locked stack stays in front of it,
        // as a later test shows, and would spoil the next case.
        core->resetScreens(false, false);
        log.clear();
    }
}

TEST_F(CoreDialogTest, TextsOfTheOpenDialogGoToTheGeneralHandler) {
    core->setDialogText(String("new"));
    core->setStatusText(String("busy"));
    // Clearing is passed on as an empty text, so the line is "status " with nothing after the
    // space.
    core->clearStatusText();
    EXPECT_EQ(log, (Log{"text new", "status busy", "status "}));
}

TEST_F(CoreDialogTest, ImagesByKindAreLookedUpByTheGeneralHandler) {
    SharedRef<Image> out;
    core->getManeuverImage(out, 24, true);
    core->getSpecialImage(out, 80);
    core->getSimpleManeuverImage(out, 3);
    core->getNextManeuverImage(out, 4);
    core->getTrafficImage(out, 2);
    core->getGpsStatusImage(out);
    EXPECT_EQ(log, (Log{"maneuverImage 24 1", "specialImage 80", "simpleImage 3", "nextImage 4",
                        "trafficImage 2", "gpsImage"}));
}

TEST_F(CoreDialogTest, AServerErrorWithoutATextOfItsOwnShowsTheGeneralError) {
    ASSERT_NE(core->requestSender(), nullptr);
    core->requestSender()->reportError(-61, String(u""), 5000);
    // Fatal, because back() is read next. The last line is compared and not the whole log, so
    // other lines may come before the message.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "progress [T28] 3 5000");
}

TEST_F(CoreDialogTest, AMessageStaysInFrontOfAResetAndGoesAtShutdown) {
    core->showMessage(String("stays"), 4, 0x7fffffff);
    core->resetScreens(false, false);
    EXPECT_EQ(core->currentScreenId(), 2);
    EXPECT_EQ(stack().count(), 2);
    // Index 0 is the bottom of the stack: the reset leaves the menu there and the message above
    // it.
    EXPECT_EQ(stack().screenAt(0)->screenId(), 100);
    // The core goes down with the stack still locked under the message.
    core.reset();
}

// Mode x route active x answer: what runs, what the route question did and where the screens
// stand.
TEST_F(RunConfirmedTest, TheRouteQuestionGuardsScreenChanges) {
    struct Case {
        const char* name;
        int32_t mode;
        int32_t guidance;   // the session's guidance word
        int32_t routePlan;  // the session's route-plan word
        int answer;         // 1 accept, 0 decline, -1 none asked
        Log expected;
        int32_t current;
    };
    // The mode picks the session word that calls for the question: guidance in mode 2, the route
    // plan in modes 0 and 1. If that word is 0 the screen opens at once, even with the other word
    // at 1. Mode 3 opens nothing and asks nothing.
    const Case cases[] = {
        {"guidance, accepted",
         2,
         1,
         0,
         1,
         {"choice T65 1 372 373 1 standard", "audit 2", "stopGuidance 1 1"},
         101},
        {"guidance, declined", 2, 1, 0, 0, {"choice T65 1 372 373 1 standard"}, 100},
        {"guidance without a route", 2, 0, 1, -1, {}, 101},
        {"planning, accepted", 0, 0, 1, 1, {"choice T65 1 372 373 1 standard", "resetPlan 1"}, 101},
        {"planning mode 1, declined", 1, 0, 1, 0, {"choice T65 1 372 373 1 standard"}, 100},
        {"planning without a plan", 0, 1, 0, -1, {}, 101},
        {"mode 3 does nothing", 3, 1, 1, -1, {}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core->setRoutePlanningMode(c.mode);
        // The words are set by hand, so no route is really running; the core decides from them
        // alone whether to ask.
        session().guidanceActive = c.guidance;
        session().routePlanActive = c.routePlan;
        core->showScreenConfirmed(101);
        if (c.answer == 1) {
            // Fatal, because the listener used next is set by the question itself and would be
            // null or left over from an earlier case.
            ASSERT_EQ(core->currentScreenId(), 4);
            common->choice->onAnswer(0, 0);
        } else if (c.answer == 0) {
            ASSERT_EQ(core->currentScreenId(), 4);
            common->choice->onClose();
        }
        // With guidance, the audit must be logged before the stop, and neither may appear when the
        // answer is no.
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(core->currentScreenId(), c.current);
        // Checked in every case, so neither a declined nor an unasked question may leave a state
        // or an action behind for the next one.
        EXPECT_EQ(core->confirmState(), 0);
        EXPECT_FALSE(core->hasPendingAction());
        if (c.answer == 1) {
            // The recorders only log their calls, so it is the core that clears both words.
            // Without that, the next guarded step would ask about a route that has ended.
            EXPECT_EQ(session().guidanceActive, 0);
            EXPECT_EQ(session().routePlanActive, 0);
        }
        core->resetScreens(false, false);
        log.clear();
    }
}

TEST_F(RunConfirmedTest, ActionsAreFreedInEveryOutcome) {
    // Mode 3 frees the action without running it.
    core->setRoutePlanningMode(3);
    // The action is handed over for good: the core frees it at once, and the caller has nothing
    // left to clean up.
    core->runConfirmed(std::make_unique<RecordingAction>(log, "a"));
    EXPECT_EQ(log, (Log{"~a"}));
    // A second question while the first is open: the newer action replaces the older.
    log.clear();
    core->setRoutePlanningMode(2);
    session().guidanceActive = 1;
    core->runConfirmed(std::make_unique<RecordingAction>(log, "b"));
    core->runConfirmed(std::make_unique<RecordingAction>(log, "c"));
    // The older action is freed before the second question is shown, and it does not run.
    EXPECT_EQ(log,
              (Log{"choice T65 1 372 373 1 standard", "~b", "choice T65 1 372 373 1 standard"}));
    log.clear();
    // Both values of the answer are passed on to the action, so they read "run c 5 6". The route
    // is ended first, and the action is freed after its run.
    common->choice->onAnswer(5, 6);
    EXPECT_EQ(log, (Log{"audit 2", "stopGuidance 1 1", "run c 5 6", "ran c", "~c"}));
    // An accepted action that asks again: it runs to its end, and the new action waits.
    log.clear();
    session().guidanceActive = 1;
    // Accepting the first question clears the guidance word, so the action sets it again;
    // otherwise the second request would run at once without a question.
    auto askAgain = [this] {
        session().guidanceActive = 1;
        core->runConfirmed(std::make_unique<RecordingAction>(log, "e"));
    };
    core->runConfirmed(std::make_unique<RecordingAction>(log, "d", askAgain));
    log.clear();
    common->choice->onAnswer(0, 0);
    // The new question appears between "run d" and "ran d", and "~d" comes last. The core must
    // take the running action out of its waiting place before the run, or storing e there would
    // free d while it is still running.
    EXPECT_EQ(log, (Log{"audit 2", "stopGuidance 1 1", "run d 0 0",
                        "choice T65 1 372 373 1 standard", "ran d", "~d"}));
    // The new question survives the end of the old one: the core must not clear the waiting action
    // or the state after the run, or e would be lost.
    EXPECT_TRUE(core->hasPendingAction());
    EXPECT_EQ(core->confirmState(), 1);
    common->choice->onClose();
    // An answer without a question does nothing.
    log.clear();
    // The kept listener still leads to the core, so this reaches it with nothing waiting.
    common->choice->onAnswer(0, 0);
    common->choice->onClose();
    EXPECT_TRUE(log.empty());
}

TEST_F(RunConfirmedTest, GoHomeAndRoutePlanningGoThroughTheQuestion) {
    core->setRoutePlanningMode(2);
    session().guidanceActive = 1;
    // The mode asked for is 0, but the question is decided by the mode in force, 2, with guidance
    // running. The 9 is passed on to confirmStart after the answer.
    core->beginRoutePlanningConfirmed(0, 9);
    ASSERT_EQ(core->currentScreenId(), 4);
    log.clear();
    common->choice->onAnswer(0, 0);
    // The route ends, then planning begins in mode 0 (no destination yet).
    EXPECT_EQ(log,
              (Log{"audit 2", "stopGuidance 1 1", "confirmStart 0 9", "progress [T83] 3 5000"}));
    EXPECT_EQ(core->routePlanningMode(), 0);

    // The message above still holds the stack locked, so it is taken down before another screen is
    // opened.
    core->dismissProgress(false);
    core->openScreen(101, 0);
    // The accepted answer has cleared both route words, so no question comes up and the menu shows
    // directly.
    core->goHomeConfirmed(0);
    EXPECT_EQ(core->currentScreenId(), 100);
}

TEST_F(StartActionTest, WaitsForTheOpenDialogToBeLeft) {
    // A dialog whose listener does not release at once: the action waits.
    struct Holder : ProgressCancelListener {
        void onCancel(int32_t value) override { told.push_back(value); }
        std::vector<int32_t> told;
    } holder;
    // This listener only notes the cancel and does not release the core, so the action has to wait
    // for releaseHelper.
    core->showConfirmDefault(&holder, String("wait"));
    log.clear();
    core->startAction(std::make_unique<RecordingAction>(log, "a"));
    EXPECT_TRUE(log.empty());
    // Starting an action tells the open dialog's listener to cancel, with value 1, as the dialog's
    // own cancel does.
    EXPECT_EQ(holder.told, (std::vector<int32_t>{1}));
    // A second one replaces the first, which goes without running.
    core->startAction(std::make_unique<RecordingAction>(log, "b"));
    EXPECT_EQ(log, (Log{"~a"}));
    log.clear();
    // The values given to the release become the arguments of the action's run.
    core->releaseHelper(3, 4);
    EXPECT_EQ(log, (Log{"run b 3 4", "ran b", "~b"}));
    EXPECT_FALSE(core->hasPendingSuccessor());
    log.clear();
    // The successor was taken out when it ran, so a second release finds nothing and does not run
    // it again.
    core->releaseHelper(0, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(StartActionTest, TheCoresWaitDialogReleasesTheSuccessorAsItCloses) {
    // The core's own listener releases the successor as soon as it is cancelled. The action
    // therefore runs inside startAction, with no call to releaseHelper.
    core->showConfirmDefault(&core->waitListener(), String("wait"));
    log.clear();
    core->startAction(std::make_unique<RecordingAction>(log, "a"));
    EXPECT_EQ(log, (Log{"run a 0 0", "ran a", "~a"}));
    EXPECT_EQ(core->currentScreenId(), 100);
}

TEST_F(StartActionTest, ASuccessorThatStartsAnotherActionRunsToItsEnd) {
    // With a null listener there is nobody to tell, and the action still waits for a release.
    core->showConfirmDefault(nullptr, String("wait"));
    auto second = [this] {
        core->showConfirmDefault(nullptr, String("again"));
        core->startAction(std::make_unique<RecordingAction>(log, "b"));
    };
    core->startAction(std::make_unique<RecordingAction>(log, "a", second));
    log.clear();
    core->releaseHelper(0, 0);
    // a runs to its end while b waits in its place; b runs on the next release.
    EXPECT_EQ(log, (Log{"run a 0 0", "confirm again", "ran a", "~a"}));
    log.clear();
    core->releaseHelper(0, 0);
    EXPECT_EQ(log, (Log{"run b 0 0", "ran b", "~b"}));
}

TEST_F(StartActionTest, DroppingTheSuccessorFreesItWithoutARun) {
    core->showConfirmDefault(nullptr, String("wait"));
    core->startAction(std::make_unique<RecordingAction>(log, "a"));
    log.clear();
    // Differs from a release in that the action is freed without a "run" line.
    core->dropPendingSuccessor();
    EXPECT_EQ(log, (Log{"~a"}));
}

TEST_F(AddressBookStateTest, StateOneDefersTheOpeningUntilTheStateChanges) {
    // State 1 means the opening has to wait: the core shows text 151 on screen 3, keeps the
    // requester and moves to state 2. The next state change takes the dialog down and opens the
    // book for that same requester.
    core->setDialogState(1);
    core->openAddressBook(&requester7);
    EXPECT_EQ(log, (Log{"confirm T151"}));
    EXPECT_EQ(core->getDialogState(), 2);
    EXPECT_EQ(core->currentScreenId(), 3);
    log.clear();
    core->setDialogState(0);
    EXPECT_EQ(log, (Log{"book 7"}));
    // The dialog went without showing the menu: the address book shows its own screen.
    EXPECT_EQ(core->previousScreenId(), 100);
    // The recorder opens no screen, so the menu alone is left once the dialog has gone.
    EXPECT_EQ(stack().count(), 1);
    EXPECT_EQ(core->getDialogState(), 0);
}

TEST_F(AddressBookStateTest, LeavingTheWaitDialogReturnsToStateOne) {
    core->setDialogState(1);
    core->openAddressBook(&requester7);
    log.clear();
    // Plays the user leaving the wait dialog. The kept requester is dropped and state 2 goes back
    // to 1, so a later opening would wait again.
    common->messageListener()->onCancel(1);
    EXPECT_EQ(core->getDialogState(), 1);
    EXPECT_EQ(core->currentScreenId(), 100);
    EXPECT_TRUE(log.empty());
    // Without a deferred opening, a state change only stores the state.
    core->setDialogState(0);
    EXPECT_TRUE(log.empty());
}

TEST_F(AddressBookStateTest, StateThreeOpensWithANoteAndOthersOpenAtOnce) {
    core->setDialogState(3);
    core->openAddressBook(&requester2);
    // State 3 does not hold the opening back: the note comes first, and the book opens in the same
    // call.
    EXPECT_EQ(log, (Log{"progress [T47] 3 5000", "book 2"}));
    log.clear();
    core->setDialogState(0);
    core->openAddressBook(&requester4);
    EXPECT_EQ(log, (Log{"book 4"}));
}

TEST_F(AddressBookStateTest, ADeferredOpeningIntoStateOneAsksAgainWithItsValue) {
    core->setDialogState(1);
    core->openAddressBook(&requester7);
    // Any new state retries the kept opening. State 1 defers it once more, which is why the state
    // reads 2 and not 1, and the requester must survive the round to give "book 7" below.
    core->setDialogState(1);
    EXPECT_EQ(core->getDialogState(), 2);
    log.clear();
    core->setDialogState(0);
    EXPECT_EQ(log, (Log{"book 7"}));
}

TEST_F(PositionStateTest, TextByFlagsFixAndSource) {
    struct Case {
        const char* name;
        bool alwaysSet;
        bool sessionFlag;
        bool fix;
        uint32_t ageMs;
        bool available;
        const char* expected;
    };
    // The session flag decides first and gives T252. With it clear, a clear alwaysSet flag gives
    // T255 even with a fresh fix. After that the fix counts up to an age of 15000 ms; at 15001 ms
    // it is old, and T258 is shown while the source is available.
    const Case cases[] = {
        {"both flags clear", false, false, true, 0, true, "T255"},
        {"session flag set", true, true, true, 0, true, "T252"},
        {"session flag without the other", false, true, false, 0, false, "T252"},
        {"a fresh fix", true, false, true, 15000, false, "T257"},
        {"an old fix, source available", true, false, true, 15001, true, "T258"},
        {"no fix, no source state", true, false, false, 0, false, "T259"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core->settings().setAlwaysSetFlag(c.alwaysSet);
        core->settings().setSessionFlag(c.sessionFlag);
        source().available = c.available;
        // A fix from the case before would otherwise still be there in the cases that have none.
        session().lastFix.reset();
        if (c.fix) {
            giveFix();
        }
        // Comes after the fix is stamped, so the fix is exactly this old when the text is asked
        // for.
        services.advance(c.ageMs);
        String out;
        core->positionStateText(out);
        EXPECT_EQ(str(out), c.expected);
    }
}

TEST_F(PositionStateTest, AMissingTextGivesTheFallback) {
    // This pack ends at 258. A new core with no fix would show text 259, which is not in it, so
    // the core falls back to text 256.
    services.files().put(String("res/text_yy.bin"), pack(258));
    core->setLanguage(String("yy"));
    String out;
    core->positionStateText(out);
    EXPECT_EQ(str(out), "T256");
}

TEST_F(PositionStateTest, LineByKindOfPlace) {
    auto unknown = place("x");
    unknown->kind = -1;
    auto named = place("y");
    named->title = String("Home");
    String out;
    core->positionStateLine(out, *unknown, true);
    EXPECT_EQ(str(out), "T263");
    // The start location gets its name and the position state in brackets. The flag chooses what
    // separates them: a space when true, a line break when false.
    core->positionStateLine(out, *session().startLocation, true);
    EXPECT_EQ(str(out), "T526 (T259)");
    core->positionStateLine(out, *session().startLocation, false);
    EXPECT_EQ(str(out), "T526\n(T259)");
    core->positionStateLine(out, *named, true);
    EXPECT_EQ(str(out), "Home");
    // An address found by a search has no name: it is described by its address.
    named->title = String("");
    core->positionStateLine(out, *named, true);
    EXPECT_EQ(str(out), "y");
    // The other text field still holds "y", so an empty result shows that the description is taken
    // from text7.
    named->text7 = String("");
    core->positionStateLine(out, *named, true);
    EXPECT_EQ(str(out), "");
    // The platform whose right-to-left texts mirror the bracket gets the closing one.
    core->sessionConfig().setVoiceLanguage(String("he"));
    device.platformName = String("Samsung_770");
    core->positionStateLine(out, *session().startLocation, true);
    EXPECT_EQ(str(out), "T526 )T259)");
}

TEST_F(PositionStateTest, StatusNoteByFlagsAndSource) {
    struct Case {
        bool sessionFlag;
        bool available;
        bool deviceCheck;
        const char* expected;
    };
    // With the session flag set or the source absent the note is T78. Otherwise the device check
    // chooses between T80 and T79.
    const Case cases[] = {
        {false, true, false, "progress [T79] 3 5000"},
        {false, true, true, "progress [T80] 3 5000"},
        {false, false, true, "progress [T78] 3 5000"},
        {true, true, false, "progress [T78] 3 5000"},
    };
    for (const Case& c : cases) {
        core->settings().setSessionFlag(c.sessionFlag);
        source().available = c.available;
        device.deviceCheck = c.deviceCheck;
        log.clear();
        // No fix: asking with the status flag shows the note.
        EXPECT_FALSE(core->getCurrentFix(15, true, 1));
        // The whole log is compared, so each call must show exactly one note. The note is taken
        // down after each case because a message asked for while screen 2 shows would be dropped,
        // leaving the next case an empty log.
        EXPECT_EQ(log, (Log{c.expected}));
        (void)core->dismissProgress(false);
    }
}

TEST_F(ContentLoadTest, OpeningByContentState) {
    PlaceRequester itemObject;
    auto* item = &itemObject;
    struct Case {
        int32_t state;
        Log expected;
        bool handler;
        bool waits;
    };
    // States 3 and 4 set the page and open the item at once. State 5 shows text 55 with the
    // application's name filled in and returns no handler. State 2 sets the page, shows the wait
    // dialog and keeps the item for later.
    const Case cases[] = {
        {3, {"page p r", "item"}, true, false},
        {4, {"page p r", "item"}, true, false},
        {5, {"progress [no Kelvor Navigator] 0 7000"}, false, false},
        {2, {"page p r", "confirm T160"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        core->resetScreens(false, false);
        stack().setLocked(false);
        log.clear();
        core->setContentState(c.state);
        HandlerBase* handler = core->openCdeckContent(item, String("p"), String("r"));
        EXPECT_EQ(handler != nullptr, c.handler);
        // A handler also comes back while the item is still waiting, so a non-null result does not
        // mean that the content is open.
        if (handler != nullptr) {
            EXPECT_EQ(handler->handlerId(), 1000);
        }
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(core->pendingContentItem() == item, c.waits);
    }
}

TEST_F(ContentLoadTest, AWaitingItemOpensOnceTheLoadSucceeds) {
    PlaceRequester itemObject;
    auto* item = &itemObject;
    core->setContentState(2);
    (void)core->openCdeckContent(item, String("p"), String("r"));
    log.clear();
    // A failed load closes the wait dialog, reports and keeps the item.
    core->onContentResult(5);
    EXPECT_EQ(log, (Log{"progress [no Kelvor Navigator] 0 7000"}));
    // Kept on purpose, so that a later successful load can still open it, as the next result does.
    EXPECT_EQ(core->pendingContentItem(), item);
    EXPECT_EQ(core->contentState(), 5);
    (void)core->dismissProgress(true);
    log.clear();
    core->onContentResult(4);
    // The page was set when the content was first asked for, so only the item is opened here and
    // no "page" line appears.
    EXPECT_EQ(log, (Log{"item"}));
    EXPECT_EQ(core->pendingContentItem(), nullptr);
    EXPECT_EQ(core->currentScreenId(), 100);
    // Nothing waits any more.
    log.clear();
    core->onContentResult(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(ContentLoadTest, LeavingTheWaitDialogDropsTheItem) {
    PlaceRequester item;
    core->setContentState(2);
    (void)core->openCdeckContent(&item, String("p"), String("r"));
    // Plays the user leaving the wait dialog. The item must be forgotten here, or the load's later
    // result would open content the user has given up on.
    common->messageListener()->onCancel(1);
    EXPECT_EQ(core->pendingContentItem(), nullptr);
    EXPECT_EQ(core->currentScreenId(), 100);
    log.clear();
    core->onContentResult(3);
    EXPECT_TRUE(log.empty());
}

TEST_F(ContentLoadTest, MainPageSlots) {
    // Both calls lead to the same page, "main", with an empty reference. A null item is passed on
    // to the handler and not dropped, hence "item none".
    core->openCdeckMain(nullptr);
    core->openCdeckPage(nullptr);
    EXPECT_EQ(log, (Log{"page main ", "item none", "page main ", "item none"}));
}

}  // namespace
}  // namespace kelvor::dialogtest
