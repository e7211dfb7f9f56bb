// Handler 216 over a recording core: which packs it asks for at start-up and in the language
// pack mode, what it shows meanwhile, and what the outcome does to the settings and the screens.
#include "core/ResourceSyncHandler.h"

#include "core/CustomizationDefaults.h"
#include "core/MessageListener.h"
#include "core/Settings.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/SyncRequest.h"
#include "tests/core/CoreDialogFixture.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvor {
namespace {

using testing::textOf;

// Each line is a text id, a tab and the text. The expected calls below contain the filled-in form:
// <app_name> becomes Kelvor Navigator, so text 48 reads "failed Kelvor Navigator", and <language>
// becomes the language's own name.
constexpr const char* kTexts =
    "48\tfailed <app_name>\n"
    "54\tcancelled <app_name>\n"
    "114\tin use\n"
    "115\trestart <app_name>\n"
    "143\tchecking\n"
    "157\tfetching <language>\n";

// Keeps the statuses that reach the listener passed to start(), so a test can also show that none
// arrived.
struct Heard final : MessageListener {
    void onSyncResult(int32_t status) override { states.push_back(status); }
    std::vector<int32_t> states;
};

// Joins the handler to a fake core and a network manager whose queue can be inspected. The tests
// deliver outcomes by calling the handler directly, so no server is needed.
struct Rig {
    Rig() {
        core.manager = &manager;
        EXPECT_TRUE(core.setTexts(kTexts)) << core.error();
        // Both the saved setting and the session say English, so in these tests "en" is the
        // language in use and "fr" is a different one.
        core.userSettings.setText(Settings::kTagUiLanguage, String("en"));
        core.session.setUiLanguage(String("en"));
    }

    // The flag travels as a customization item does, as one byte read from a stream. It has to be
    // applied before start(), whose choice of packs depends on it.
    void setFlag(int32_t item, bool on) {
        const uint8_t value = on ? 1 : 0;
        ByteStream stream(&value, 1);
        ASSERT_TRUE(core.customization.applyCustomizationItem(item, stream)) << item;
    }
    void setLanguageMode(int32_t mode) {
        ByteStream stream(4);
        ASSERT_EQ(stream.writeInt(mode), ByteStream::kOk);
        ASSERT_TRUE(core.customization.applyCustomizationItem(
            CustomizationDefaults::kItemLanguageMode, stream));
    }
    // A pack counts as present once it has a version file; the "1" written here is what a request
    // then sends for it.
    void putVersion(const char* pack) {
        handler.exchange().writeVersion(String(pack), String("1"));
    }
    // The packs and versions of the request waiting in the queue ("images= poi=1").
    std::string asked() const {
        // Any count other than one comes back as text, so a failed comparison shows what was
        // queued, and pendingAt(0) is not reached on an empty queue.
        if (manager.pendingCount() != 1) return "pending " + std::to_string(manager.pendingCount());
        const auto* request =
            dynamic_cast<const SyncRequest*>(manager.pendingAt(0)->message().get());
        if (request == nullptr) return "no sync request";
        std::string out;
        // Names and versions are parallel lists. A pack without a version file shows nothing after
        // the equals sign, as in "poi=".
        for (size_t i = 0; i < request->names().size(); ++i) {
            if (!out.empty()) out += ' ';
            out += textOf(request->names()[i]) + "=" + textOf(request->versions()[i]);
        }
        return out;
    }
    // The added newline makes the match run to the end of a recorded call, so a call with further
    // arguments does not pass; the start is not anchored.
    bool called(const std::string& call) const {
        return core.callText().find(call + "\n") != std::string::npos;
    }

    // Members are built in this order: the manager needs the owner and the handler needs the core,
    // so neither pair may be swapped.
    testing::FakeNetworOwner owner{1000};
    NetworManager manager{owner, String("http://nav.example/srv"), 2, 45000, 900000};
    FakeCore core;
    ResourceSyncHandler handler{core, ResourceSyncHandler::kHandlerId};
    Heard heard;
};

TEST(ResourceSyncHandlerTest, WithoutTheLanguageChoiceOnlyMissingBasicPacksAreFetched) {
    {
        Rig rig;
        rig.setFlag(CustomizationDefaults::kItemLanguageChoice, false);
        // With all four versions present nothing is missing, so the splash screen follows at once
        // and no request is queued.
        for (const char* pack : {"images", "sounds", "countries", "poi"}) rig.putVersion(pack);
        rig.handler.start(String("en"), &rig.heard, false);
        EXPECT_EQ(rig.core.callText(), "showSplashScreen()\n");
        EXPECT_EQ(rig.manager.pendingCount(), 0);
    }
    Rig rig;
    rig.setFlag(CustomizationDefaults::kItemLanguageChoice, false);
    // Sounds and poi get no version and are the only packs asked for.
    rig.putVersion("images");
    rig.putVersion("countries");
    rig.handler.start(String("en"), &rig.heard, false);
    EXPECT_EQ(rig.core.callText(), "showConfirmDefault(listener,\"checking\")\n");
    // The dialog reports to the handler itself, which is how leaving it can cancel the exchange.
    EXPECT_EQ(rig.core.confirmListener, &rig.handler);
    EXPECT_EQ(rig.asked(), "sounds= poi=");
    EXPECT_EQ(rig.manager.pendingAt(0)->effectivePriority(), ServerMessage::kUserPriority);
}

TEST(ResourceSyncHandlerTest, TheLanguagePackModeFetchesAllFourAndMarksThePackUnsynced) {
    Rig rig;
    rig.setFlag(CustomizationDefaults::kItemLanguageChoice, true);
    for (const char* pack : {"images", "sounds", "countries", "poi"}) rig.putVersion(pack);
    rig.handler.start(String("fr"), &rig.heard, false);
    // Unlike the start-up check, this mode also asks for packs that are already present, and sends
    // the versions held.
    EXPECT_EQ(rig.asked(), "images=1 sounds=1 countries=1 poi=1");
    // The mark is 3 from the start of the fetch; a successful outcome turns it into 1, as the
    // outcome table below shows. Saving it at once keeps it even if the program ends during the
    // fetch.
    EXPECT_EQ(rig.core.userSettings.value(Settings::kTagLanguagePack), 3);
    EXPECT_TRUE(rig.core.services.files().contains(String("data/settings"))) << "saved at once";

    // Forced, the version files go first, so that everything comes again.
    rig.handler.start(String("fr"), &rig.heard, true);
    // This also shows that the first request is gone: with both in the queue, asked() would answer
    // "pending 2".
    EXPECT_EQ(rig.asked(), "images= sounds= countries= poi=");
}

TEST(ResourceSyncHandlerTest, TheWaitTextNamesTheLanguageWhenAskedOrByTheLanguageMode) {
    // Without the prompt flag, mode 1 keeps the general text while modes 0 and 2 name the
    // language. With the flag set, mode 1 names it as well.
    const struct {
        bool prompt;
        int32_t mode;
        // The French name is split into two literals because a hex escape would otherwise swallow
        // the "a" that follows it.
        const char* text;
    } cases[] = {
        {false, 1, "checking"},
        {false, 0,
         "fetching Fran\xC3\xA7"
         "ais"},
        {false, 2,
         "fetching Fran\xC3\xA7"
         "ais"},
        {true, 1,
         "fetching Fran\xC3\xA7"
         "ais"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.setFlag(CustomizationDefaults::kItemLanguageChoice, true);
        rig.setLanguageMode(c.mode);
        // Set before start(), since that call already chooses the wait text.
        rig.handler.setPromptFlag(c.prompt);
        rig.handler.start(String("fr"), &rig.heard, false);
        EXPECT_TRUE(rig.called(std::string("showConfirmDefault(listener,\"") + c.text + "\")"))
            << c.prompt << " " << c.mode << "\n"
            << rig.core.callText();
    }
}

TEST(ResourceSyncHandlerTest, TheOutcomeDecidesTheLanguageAndWhatIsShown) {
    // Each row runs start() and then delivers one state: 0 is a failure, 1 a cancel, 3 and 4 a
    // success. In the language mode the pack mark ends at 1 after a success and stays at 3
    // otherwise; outside that mode it is 0. For example, "cancelled, asked" starts "fr" while "en"
    // is in use: the setting ends as "en", the mark stays 3 and screen 216 opens again. A plain
    // failure keeps "fr" and shows text 48, but after a prompt it shows text 54.
    const struct {
        const char* label;
        bool languageMode;
        int32_t state;
        bool prompt;
        int32_t mode;
        const char* language;
        const char* tag34;
        int32_t tag36;
        const char* shown;
    } cases[] = {
        {"start-up check done", false, 3, false, 1, "en", "en", 0, "showSplashScreen()"},
        {"start-up check failed", false, 0, false, 1, "en", "en", 0,
         "showMessage(\"failed Kelvor Navigator\",4,2147483647)"},
        {"language in use fetched", true, 4, false, 1, "en", "en", 1, "showSplashScreen()"},
        {"another language fetched", true, 3, false, 1, "fr", "fr", 1,
         "showMessage(\"restart Kelvor Navigator\",4,2147483647)"},
        {"cancelled, mode 2", true, 1, false, 2, "fr", "en", 3, "openScreen(216,0)"},
        {"cancelled, asked", true, 1, true, 1, "fr", "en", 3, "openScreen(216,0)"},
        {"cancelled, mode 1", true, 1, false, 1, "fr", "fr", 3,
         "showMessage(\"failed Kelvor Navigator\",4,2147483647)"},
        {"failed", true, 0, false, 1, "fr", "fr", 3,
         "showMessage(\"failed Kelvor Navigator\",4,2147483647)"},
        {"failed, asked", true, 0, true, 1, "fr", "fr", 3,
         "showMessage(\"cancelled Kelvor Navigator\",4,2147483647)"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.setFlag(CustomizationDefaults::kItemLanguageChoice, c.languageMode);
        rig.setLanguageMode(c.mode);
        rig.handler.setPromptFlag(c.prompt);
        rig.handler.start(String(c.language), &rig.handler.ownListener(), false);
        // Drops the calls made by start(), so that calls[0] below is the first one caused by the
        // outcome.
        rig.core.calls.clear();
        rig.handler.onSyncResult(c.state);
        EXPECT_EQ(textOf(rig.core.userSettings.text(Settings::kTagUiLanguage)), c.tag34) << c.label;
        EXPECT_EQ(rig.core.userSettings.value(Settings::kTagLanguagePack), c.tag36) << c.label;
        // An assertion that ends the test, because the next lines index the list. The three calls
        // are the audit, the closing of the dialog and what the row shows.
        ASSERT_GE(rig.core.calls.size(), 3u) << c.label;
        EXPECT_EQ(rig.core.calls[0], "saveAudit(1)") << c.label;
        EXPECT_EQ(rig.core.calls[1], "dismissDialog(0)") << c.label;
        EXPECT_TRUE(rig.called(c.shown)) << c.label << "\n" << rig.core.callText();
        // Only a cancel that returns to the language screen lets the same language go again.
        const bool returned = std::string(c.shown).starts_with("openScreen(216");
        // While this flag is true, choosing the language in use fetches nothing; the next test
        // shows what changes once it is false.
        EXPECT_EQ(rig.handler.alwaysFlag(), !returned) << c.label;
    }
}

TEST(ResourceSyncHandlerTest, ChoosingTheLanguageInUseOnlySaysSoUntilACancel) {
    Rig rig;
    rig.setFlag(CustomizationDefaults::kItemLanguageChoice, true);
    rig.setLanguageMode(2);
    rig.handler.setPromptFlag(true);
    // "en" is already in use and nothing has been cancelled yet, so the choice ends in a short
    // message and no fetch.
    rig.handler.onLanguageChosen(String("en"));
    EXPECT_EQ(rig.core.callText(), "showMessage(\"in use\",2,5000)\n");
    EXPECT_EQ(rig.manager.pendingCount(), 0);

    rig.handler.onLanguageChosen(String("fr"));
    // The versions are empty here simply because this rig never wrote a version file.
    EXPECT_EQ(rig.asked(), "images= sounds= countries= poi=");
    rig.handler.onSyncResult(ResourceSync::kStateCancelled);
    ASSERT_FALSE(rig.handler.alwaysFlag());
    // The cancelled state above was handed to the handler directly, not produced by the exchange,
    // so the exchange is stopped separately before the next choice.
    rig.handler.exchange().cancel();
    rig.handler.onLanguageChosen(String("en"));
    // "en" is still the language in use, yet after the cancel it is fetched like any other.
    EXPECT_EQ(rig.asked(), "images= sounds= countries= poi=");
    EXPECT_EQ(textOf(rig.handler.language()), "en");
}

TEST(ResourceSyncHandlerTest, LeavingTheWaitDialogCancelsTheExchange) {
    Rig rig;
    rig.handler.start(String("en"), &rig.heard, false);
    ASSERT_EQ(rig.manager.pendingCount(), 1);
    rig.core.calls.clear();
    rig.handler.onCancel(1);
    EXPECT_EQ(rig.handler.exchange().state(), ResourceSync::kStateCancelled);
    EXPECT_EQ(rig.manager.pendingCount(), 0);
    // Leaving the dialog shows text 54, whereas a cancelled state delivered without a prompt in
    // mode 1 shows text 48.
    EXPECT_EQ(rig.core.callText(),
              "dismissDialog(0)\n"
              "showMessage(\"cancelled Kelvor Navigator\",4,2147483647)\n");
    (void)rig.core.scheduler().runPass();
    // The scheduler pass gives a posted notification its chance to run first, so an empty list
    // means that the listener really is not told of this cancel.
    EXPECT_TRUE(rig.heard.states.empty());
}

// On the real core: an action started while the packs are fetched closes the wait dialog, which
// cancels the fetch, and the action goes without running.
class ResourceSyncHandlerCoreTest : public dialogtest::CoreDialogFixture {};

TEST_F(ResourceSyncHandlerCoreTest, AnActionStartedDuringTheFetchCancelsItAndIsDropped) {
    ResourceSyncHandler handler(*core, ResourceSyncHandler::kHandlerId);
    Heard heard;
    handler.start(String("en"), &heard, false);
    ASSERT_EQ(core->currentScreenId(), NavigatorCoreImpl::kConfirmScreenId);
    ASSERT_EQ(core->networManager()->pendingCount(), 1);
    // Emptied once the wait dialog is up, so that the first entry below comes from the action and
    // not from the setup.
    log.clear();
    core->startAction(std::make_unique<dialogtest::RecordingAction>(log, "a"));
    EXPECT_EQ(handler.exchange().state(), ResourceSync::kStateCancelled);
    EXPECT_EQ(core->networManager()->pendingCount(), 0);
    // The action is not kept back to run after the dialog closes either.
    EXPECT_FALSE(core->hasPendingSuccessor());
    // The action's destruction is the very first entry, so no trace of it running comes before it.
    EXPECT_EQ(log.front(), "~a");
    // The message that stays until dismissed (its text is not in this fixture's pack).
    EXPECT_TRUE(log.back().starts_with("progress ") && log.back().ends_with(" 4 2147483647"))
        << log.back();
}

}  // namespace
}  // namespace kelvor
