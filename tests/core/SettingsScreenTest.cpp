// Screen 5 on the real core: the rows the configuration offers, the values they show, what
// choosing each changes, the rows the server's grants lock and its restriction disables,
// restricted mode, and the two commands.
#include "core/SettingsScreen.h"

#include "core/ConnectionChoiceHandler.h"
#include "core/HomeHandler.h"
#include "core/api/AppActions.h"
#include "screens/PreferencesScreen.h"
#include "core/ResourceSyncHandler.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "core/SettingsActionHandler.h"
#include "foundation/CountedArray.h"
#include "foundation/TextTable.h"
#include "guidance/NavSession.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavigationSettings.h"
#include "net/RouteOption.h"
#include "net/RouteParam.h"
#include "tests/core/ItemWriter.h"
#include "tests/core/RealCoreFixture.h"
#include "ui/CdeckItem.h"
#include "ui/Command.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

using realcore::RealCore;
using realcore::text;

// Configuration items the rows depend on.
constexpr int32_t kItemOnline = 2;
constexpr int32_t kItemHelpEntry2 = 3;
// Governs rows 2, 6 and 7 together; the other route rows 3, 4 and 5 stay without it.
constexpr int32_t kItemRouteOptions = 6;
constexpr int32_t kItemLanguageChoice = 12;
constexpr int32_t kItemNonMetric = 26;
constexpr int32_t kItemLanguageList = 31;
constexpr int32_t kItemConnection = 73;
constexpr int32_t kItemTag20 = 82;

// The defaults offer the full set of rows, so a case names just what it switches off. One case
// below fills the fields by position, so their order must not change without it.
struct Config {
    bool routeOptions = true;
    bool languageChoice = true;
    // At most 4, the number of codes that items() has to write.
    int32_t languages = 4;
    bool tag20 = true;
    bool helpEntry2 = true;
    bool online = true;
    bool connection = true;
    // The unit that the units row switches to from metric (0): with 1 the row goes from 0 to 1,
    // with 2 from 0 to 2.
    int32_t nonMetric = 1;
};

// Writes each item as its number followed by its value: one byte for a switch or the unit, and a
// count with that many strings for the language list.
std::vector<uint8_t> items(const Config& c) {
    ItemWriter w;
    // The first pair spells out its type so that the plain braces after it can take the same one.
    for (const auto& [item, on] : {std::pair{kItemRouteOptions, c.routeOptions},
                                   {kItemLanguageChoice, c.languageChoice},
                                   {kItemTag20, c.tag20},
                                   {kItemHelpEntry2, c.helpEntry2},
                                   {kItemOnline, c.online},
                                   {kItemConnection, c.connection}}) {
        w.int32(item).byte(on ? 1 : 0);
    }
    w.int32(kItemNonMetric).byte(c.nonMetric);
    const char* codes[] = {"enuk", "fr", "it", "esmx"};
    w.int32(kItemLanguageList).int32(c.languages);
    for (int32_t i = 0; i < c.languages; ++i) w.str(codes[i]);
    return w.bytes();
}

struct SettingsRig : RealCore {
    // The items go to the base constructor, so the configuration is settled before a test opens
    // the screen.
    explicit SettingsRig(const Config& c = {}) : RealCore(items(c)) {
        // The check boxes' two pictures.
        services.drawing().splashImages = {SettingsScreen::kCheckOffImage,
                                           SettingsScreen::kCheckOnImage};
    }

    // Returns what current() finds after the opening, so the tests check it for null before they
    // use it.
    SettingsScreen* open(bool restricted = false) {
        if (restricted) {
            core->openSettingsActions(true, 0);
        } else {
            core->openSettingsActionsDefault(0);
        }
        return current<SettingsScreen>();
    }
    Settings& settings() { return core->settings(); }
    // A missing row gives a text of its own, so a comparison fails with a readable message instead
    // of following a null pointer.
    std::string label(SettingsScreen& screen, int32_t id) {
        CdeckItem* item = screen.findItemById(id);
        return item != nullptr ? text(String(item->getLabel())) : "(no row)";
    }
    // Expected words come from the core's own table, so a test names a text id and does not depend
    // on the wording.
    std::string textOf(int32_t id) { return text(core->textTable().getText(id)); }
    // Every right to change a row granted.
    void grantAll() {
        // 25 unlocks rows 8 and 9, 26 row 10, and 27 rows 13 to 15. Without them, choosing such a
        // row changes nothing.
        for (const int32_t tag : {25, 26, 27}) settings().setValue(tag, 1);
    }
};

// Follows the chain from the head item, so the result shows the order of the rows as well as their
// presence.
std::vector<int32_t> ids(const SettingsScreen& screen) {
    std::vector<int32_t> out;
    for (CdeckItem* item = screen.headItem(); item != nullptr; item = item->next) {
        out.push_back(item->itemId);
    }
    return out;
}

// Each case drops one condition and lists the rows that are left: offline takes away 8 and 9, the
// missing connection choice 18. Row 17 needs both the language choice and more than one language,
// since a list of one removes it too. Row 12 is in no list.
TEST(SettingsScreenTest, TheConfigurationChoosesTheRowsInIdOrder) {
    const struct {
        const char* name;
        Config config;
        std::vector<int32_t> rows;
    } cases[] = {
        {"everything", {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18}},
        {"no route options", {.routeOptions = false},
         {0, 1, 3, 4, 5, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18}},
        {"one language", {.languages = 1}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18}},
        {"no language choice", {.languageChoice = false},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 18}},
        {"no tag 20", {.tag20 = false}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 15, 16, 17, 18}},
        {"no help entry 2", {.helpEntry2 = false},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 14, 15, 16, 17, 18}},
        {"offline", {.online = false}, {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 13, 14, 15, 16, 17, 18}},
        {"no connection choice", {.connection = false},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17}},
        {"nothing optional",
         {false, false, 2, false, false, false, false, 1},
         {0, 1, 3, 4, 5, 13, 14, 15, 16}},
    };
    // A new rig for each case, because the configuration is passed in when the core is built.
    for (const auto& c : cases) {
        SettingsRig rig(c.config);
        SettingsScreen* screen = rig.open();
        ASSERT_NE(screen, nullptr) << c.name;
        EXPECT_EQ(ids(*screen), c.rows) << c.name;
        EXPECT_EQ(text(screen->title()), "Settings");
    }
}

TEST(SettingsScreenTest, RowsShowTheirValues) {
    SettingsRig rig;
    rig.settings().setValue(3, 2);
    // 17 sets bits 1 and 16 of the route options. Row 4 stands for bit 1 and row 2 for bit 16, so
    // these two are checked below, while row 5 (bit 2) is not.
    rig.settings().setValue(4, 16 | 1);
    rig.settings().setValue(12, 0);
    rig.settings().setValue(32, 0);
    rig.core->sessionConfig().setUiLanguage(String("fr"));
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    // A route choice of 2, which only a settings file can hold, shows the second text.
    EXPECT_EQ(rig.label(*screen, 0), rig.textOf(268));
    EXPECT_EQ(rig.label(*screen, 16), rig.textOf(491));
    EXPECT_EQ(rig.label(*screen, 4), rig.textOf(502));
    // The literal is split because the a of "ais" is a hex digit and would otherwise be read as
    // part of the escape before it. The two bytes are the UTF-8 form of the c with a cedilla.
    EXPECT_EQ(rig.label(*screen, 17), "Fran\xC3\xA7" "ais");
    EXPECT_EQ(text(String(screen->row(0)->caption())), rig.textOf(225));
    // The check boxes: on for the set bits and flags, off for the others.
    SharedRef<Image> on, off;
    rig.core->getImageDefault(on, SettingsScreen::kCheckOnImage);
    rig.core->getImageDefault(off, SettingsScreen::kCheckOffImage);
    ASSERT_NE(on.get(), nullptr);
    ASSERT_NE(off.get(), nullptr);
    // The rows are told apart by which image object they hold, so the check would mean nothing if
    // both ids gave the same one.
    ASSERT_NE(on.get(), off.get());
    for (const auto& [id, checked] : {std::pair{4, true}, {2, true}, {5, false}, {3, false}}) {
        EXPECT_EQ(screen->row(id)->getImage().get(), checked ? on.get() : off.get()) << id;
    }
    // Choosing the row leads from 2 back to 0, so the odd value does not survive the first switch.
    screen->onItemActivated(screen->findItemById(0), 0);
    EXPECT_EQ(rig.settings().value(3), 0);
    EXPECT_EQ(rig.label(*screen, 0), rig.textOf(267));
}

TEST(SettingsScreenTest, UnitsShowTheirTextAndToggleThroughMetric) {
    // A configured unit of 2 shows that the row returns to the configuration's own unit and not
    // simply to 1.
    SettingsRig rig({.nonMetric = 2});
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    for (const auto& [units, textId] : {std::pair{0, 576}, {1, 578}, {2, 613}, {3, 577}}) {
        rig.settings().setValue(6, units);
        // The setting was changed behind the screen's back, so the screen is shown again to bring
        // the label up to date.
        rig.core->showTopScreen();
        EXPECT_EQ(rig.label(*screen, 1), rig.textOf(textId)) << units;
    }
    EXPECT_EQ(rig.textOf(613), "Miles");
    // The loop left the units at 3. The first choice goes to metric, 0, and the second from there
    // to the configured 2; units 1 and 3 are not passed through.
    screen->onItemActivated(screen->findItemById(1), 0);
    EXPECT_EQ(rig.settings().value(6), 0);
    EXPECT_EQ(rig.label(*screen, 1), rig.textOf(576));
    screen->onItemActivated(screen->findItemById(1), 0);
    EXPECT_EQ(rig.settings().value(6), 2);
}

// The table gives the value before and after one choice. Tag 4 holds one bit for each option: row
// 5 turns 1 into 3 by adding bit 2, row 2 turns 1 into 17 by adding bit 16. Tag 33 starts at 7,
// and rows 13, 14 and 15 take out bits 1, 2 and 4. Rows 17 and 18 are absent because they open
// choices of their own.
TEST(SettingsScreenTest, ChoosingARowChangesItsSettingAndMarksTheSettings) {
    const struct {
        int32_t id;
        int32_t tag;
        int32_t before;
        int32_t after;
    } cases[] = {
        {0, 3, 0, 1},    {1, 6, 0, 1},    {2, 4, 1, 17},   {3, 32, 1, 0},   {4, 4, 1, 0},
        {5, 4, 1, 3},    {6, 4, 1, 5},    {7, 4, 1, 9},    {8, 37, 0, 1},   {9, 38, 1, 0},
        {10, 18, 0, 1},  {11, 20, 1, 0},  {13, 33, 7, 6},  {14, 33, 7, 5},  {15, 33, 7, 3},
        {16, 12, 1, 0},
    };
    SettingsRig rig;
    // Must come before the choices, since rows 8 to 10 and 13 to 15 are locked without their
    // grants.
    rig.grantAll();
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    for (const auto& c : cases) {
        rig.settings().setValue(c.tag, c.before);
        // Saving clears the mark that setValue may have left, so a dirty state afterwards can come
        // only from the choice.
        ASSERT_TRUE(rig.settings().save());
        ASSERT_FALSE(rig.settings().isDirty());
        // Chosen with the select key on the focused row.
        screen->focusItemById(c.id, false);
        screen->onSelect(1, 0);
        EXPECT_EQ(rig.settings().value(c.tag), c.after) << c.id;
        EXPECT_TRUE(rig.settings().isDirty()) << c.id;
        EXPECT_EQ(rig.core->currentScreenId(), SettingsScreen::kScreenId) << c.id;
        EXPECT_EQ(screen->focusedItem()->itemId, c.id) << "the focus stays on the row";
    }
}

// Each row's English words against what a drive takes from its setting once the row is
// switched: the screen light while guiding, the route request's choice, options, parameters
// and flags, the units of the guidance texts. The rows whose settings no part reads say so.
TEST(SettingsScreenTest, EachRowsWordsSayWhatTheDriveTakesFromIt) {
    SettingsRig rig;
    rig.grantAll();
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    NavigatorCoreImpl& core = *rig.core;
    // Held by reference and read again after each switch, so the effects below see the changed
    // settings.
    const NavigationSettings& drive = core.navigationSettings();
    // Builds a check for one option id. The inner lambda copies the id, because the outer call has
    // ended by the time the check runs; the core is only referred to and lives as long as the rig.
    const auto option = [&core](int32_t id) {
        return [&core, id] {
            std::vector<RouteOption> options;
            core.addRouteOptions(options);
            // A chosen option goes out with the value 99 (the extra ones also go out plain).
            for (const RouteOption& o : options) {
                if (o.id() == id && o.value() == 99) return std::string("requested");
            }
            return std::string("not requested");
        };
    };
    // For a parameter its presence is enough, whatever its value. The ids do not run in step with
    // the rows: kRowRouteParam2 belongs to 3 and kRowRouteParam4 to 2.
    const auto param = [&core](int32_t id) {
        return [&core, id] {
            std::vector<RouteParam> params;
            core.addRouteParams(params);
            for (const RouteParam& p : params) {
                if (p.id() == id) return std::string("requested");
            }
            return std::string("not requested");
        };
    };
    const auto number = [](int32_t value) { return std::to_string(value); };
    const struct {
        int32_t row;
        const char* words;  // in the row's caption and label
        std::function<std::string()> effect;  // null: no part reads the setting
    } cases[] = {
        {SettingsScreen::kRowScreenLight, "Screen",
         [&] {
             // A drive in guidance: the main loop asks the phone to keep the screen lit, or
             // leaves the light to the phone.
             core.navSession()->mainLoopState = 5;
             // Only the last request counts, as that is the state the phone was left in; no
             // request at all means that the light is the phone's own affair.
             core.mainLoop()->updateBacklight();
             return rig.device.backlightRequests.empty()       ? std::string("phone")
                    : rig.device.backlightRequests.back() ? std::string("lit")
                                                            : std::string("phone");
         }},
        {SettingsScreen::kRowRouteMode, "route", [&] { return number(drive.routePreference()); }},
        {SettingsScreen::kRowUnits, "", [&] { return number(drive.unitSetting()); }},
        {SettingsScreen::kRowRouteOption1, "motorways", option(0)},
        {SettingsScreen::kRowRouteOption2, "toll", option(1)},
        {SettingsScreen::kRowRouteOption4, "ferries", option(2)},
        {SettingsScreen::kRowRouteOption8, "unpaved", option(3)},
        {SettingsScreen::kRowRouteOption16, "tunnels", option(4)},
        {SettingsScreen::kRowRouteParam1, "main roads", param(1)},
        {SettingsScreen::kRowRouteParam2, "known way", param(3)},
        {SettingsScreen::kRowRouteParam4, "city centres", param(2)},
        {SettingsScreen::kRowFlag32, "U-turns", [&] { return number(drive.displayOption()); }},
        {SettingsScreen::kRowFlag18, "traffic jams",
         [&] { return number(drive.reportOptions()[1]); }},
        {SettingsScreen::kRowTraffic38, "traffic", [&] { return number(drive.trafficDetail()); }},
        {SettingsScreen::kRowTraffic37, "no effect", nullptr},
        {SettingsScreen::kRowFlag20, "no effect", nullptr},
    };
    for (const auto& c : cases) {
        CdeckItem* item = screen->findItemById(c.row);
        ASSERT_NE(item, nullptr) << c.row;
        const std::string words = text(String(screen->row(c.row)->caption())) + " " +
                                  rig.label(*screen, c.row);
        EXPECT_NE(words.find(c.words), std::string::npos) << c.row << ": " << words;
        // For a row without an effect, the words "no effect" are all there is to check.
        if (!c.effect) continue;
        // Taken before the switch. The test then asks only that the effect differs, not which way
        // it went, so it does not depend on the starting values.
        const std::string before = c.effect();
        const std::string shown = rig.label(*screen, c.row);
        screen->onItemActivated(item, 0);
        EXPECT_NE(c.effect(), before) << c.row << ": " << words;
        // This row names its effect in words, so the new label must also agree with what the main
        // loop now asks for.
        if (c.row == SettingsScreen::kRowScreenLight) {
            // The words follow the effect: lit while navigating, or the phone's own timing.
            EXPECT_NE(rig.label(*screen, c.row), shown);
            EXPECT_NE(rig.label(*screen, c.row).find(c.effect() == "lit" ? "lit" : "phone"),
                      std::string::npos)
                << rig.label(*screen, c.row);
        }
    }
}

TEST(SettingsScreenTest, TheLanguageAndConnectionRowsOpenTheirChoices) {
    SettingsRig rig;
    rig.services.destinations.emplace_back(ConnectionId(), String("Internet"));
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    (void)rig.settings().save();
    // Starts from a saved state, so the mark checked after row 18 comes from choosing that row.
    ASSERT_FALSE(rig.settings().isDirty());
    screen->onItemActivated(screen->findItemById(18), 0);
    EXPECT_EQ(rig.services.connectionChoiceRequests, 1);
    EXPECT_TRUE(rig.settings().isDirty());

    screen->onItemActivated(screen->findItemById(17), 0);
    EXPECT_EQ(rig.core->currentScreenId(), SettingsActionHandler::kLanguageScreenId);
    // The handler is asked for by its id, and after the row was chosen its prompt flag must be
    // set.
    auto* sync = dynamic_cast<ResourceSyncHandler*>(
        rig.core->createHandler(SettingsActionHandler::kLanguageHandlerId));
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->promptFlag());
}

TEST(SettingsScreenTest, TheConnectionRowNamesTheChosenConnectionElseKeepsItsOwnWords) {
    // The phone lists one destination; the row names it while it is the one chosen, and reads
    // its own words when the chosen one is no longer listed.
    ConnectionId listed;
    // One byte that is not zero sets this id apart from a ConnectionId left as constructed.
    listed.bytes()[0] = 7;
    for (const bool chosenListed : {true, false}) {
        SettingsRig rig;
        rig.services.destinations.emplace_back(listed, String("Office GPRS"));
        // Only the first pass stores the listed id as the chosen one. In the second the settings
        // keep what they had, which matches nothing in the list, so the label falls back to text
        // 227.
        if (chosenListed) rig.settings().setConnection(listed);
        SettingsScreen* screen = rig.open();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(rig.label(*screen, 18), chosenListed ? "Office GPRS" : rig.textOf(227))
            << chosenListed;
    }
}

TEST(SettingsScreenTest, WithoutTheLanguageChoiceTheLanguageActionDoesNothing) {
    SettingsRig rig({.languageChoice = false});
    auto* handler = dynamic_cast<SettingsActionHandler*>(
        rig.core->createHandler(SettingsActionHandler::kHandlerId));
    ASSERT_NE(handler, nullptr);
    ASSERT_NE(rig.open(), nullptr);
    // Called directly, because this configuration offers no row 17 to choose. The action has to
    // check the configuration itself.
    handler->openLanguageChoice(0);
    EXPECT_EQ(rig.core->currentScreenId(), SettingsScreen::kScreenId);
}

// A locked row differs from a disabled one: it still takes the focus and shows its value, but
// choosing it leaves the setting alone.
TEST(SettingsScreenTest, UngrantedRowsAreLockedAndShowTheirValue) {
    SettingsRig rig;
    for (const int32_t tag : {25, 26, 27}) rig.settings().setValue(tag, 0);
    // Bit 1 alone is set, so row 13 has a value to show. A choice that got through would clear it
    // to 0, as 7 became 6 above.
    rig.settings().setValue(33, 1);
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    for (const int32_t id : {8, 9, 10, 13, 14, 15}) {
        CdeckItem* item = screen->findItemById(id);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isLocked()) << id;
        EXPECT_FALSE(item->isDisabled()) << id;
    }
    EXPECT_EQ(rig.label(*screen, 13), rig.textOf(463));
    screen->focusItemById(13, false);
    EXPECT_EQ(screen->focusedItem()->itemId, 13);
    screen->onSelect(1, 0);
    EXPECT_EQ(rig.settings().value(33), 1);
    // Each grant unlocks its own rows.
    const struct {
        int32_t tag;
        std::vector<int32_t> unlocked;
    } grants[] = {{25, {8, 9}}, {26, {10}}, {27, {13, 14, 15}}};
    // The grants add up from pass to pass, so each pass checks only the rows that its own tag
    // unlocks.
    for (const auto& g : grants) {
        rig.settings().setValue(g.tag, 1);
        // The locks are brought up to date when the screen is shown again, not by setValue alone.
        rig.core->showTopScreen();
        for (const int32_t id : g.unlocked) EXPECT_FALSE(screen->findItemById(id)->isLocked()) << id;
    }
}

TEST(SettingsScreenTest, TheServersRestrictionDisablesTheTrafficRows) {
    SettingsRig rig;
    // With the rights granted, the restriction is the only thing that can hold back rows 8 to 10.
    rig.grantAll();
    rig.settings().setServerRestricted(true);
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    for (CdeckItem* item = screen->headItem(); item != nullptr; item = item->next) {
        const bool traffic = item->itemId >= 8 && item->itemId <= 10;
        EXPECT_EQ(item->isDisabled(), traffic) << item->itemId;
    }
    // Lifting the restriction has to enable the rows again on the same screen, once it is shown
    // anew.
    rig.settings().setServerRestricted(false);
    rig.core->showTopScreen();
    for (const int32_t id : {8, 9, 10}) EXPECT_FALSE(screen->findItemById(id)->isDisabled()) << id;
}

TEST(SettingsScreenTest, RestrictedModeLeavesOnlyTheConnectionRowAndEndsWhenLeft) {
    SettingsRig rig;
    rig.grantAll();
    SettingsScreen* screen = rig.open(true);
    ASSERT_NE(screen, nullptr);
    for (CdeckItem* item = screen->headItem(); item != nullptr; item = item->next) {
        // Written as an equality, so that row 18 must be enabled and each other row disabled.
        EXPECT_EQ(item->isDisabled(), item->itemId != 18) << item->itemId;
    }
    ASSERT_NE(screen->focusedItem(), nullptr);
    // The focus must land on the one usable row, although it is far from the first.
    EXPECT_EQ(screen->focusedItem()->itemId, 18);
    EXPECT_FALSE(screen->restoreCommand()->isEnabled());
    EXPECT_FALSE(screen->helpCommand()->isEnabled());
    // A value that restoring the defaults could overwrite; finding it unchanged below shows that
    // the command did nothing.
    rig.settings().setValue(6, 1);
    // Dispatched directly, past the disabled state that the user would meet, so the screen's own
    // handling has to refuse the command.
    screen->dispatchCommand(screen->restoreCommand());
    screen->dispatchCommand(screen->helpCommand());
    EXPECT_EQ(rig.settings().value(6), 1);
    EXPECT_EQ(rig.core->currentScreenId(), SettingsScreen::kScreenId);

    screen->dispatchCommand(rig.core->getCanvas()->command(SysCanvas::kBack));
    EXPECT_NE(rig.core->currentScreenId(), SettingsScreen::kScreenId);
    // The screen object is the same one as before, so restricted mode must have been ended on it;
    // a fresh object cannot have cleared it.
    ASSERT_EQ(rig.open(), screen);
    for (CdeckItem* item = screen->headItem(); item != nullptr; item = item->next) {
        EXPECT_FALSE(item->isDisabled()) << item->itemId;
    }
    EXPECT_TRUE(screen->restoreCommand()->isEnabled());
    EXPECT_EQ(screen->focusedItem()->itemId, 0);
}

TEST(SettingsScreenTest, RestoreDefaultsTakesTheServersUnitsAndHelpOpensScreen7) {
    SettingsRig rig;
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    // The two arrays run in parallel: parameter 14 at index 0 has the value "2" at index 0.
    CountedArray<int16_t> params(1);
    CountedArray<String> values(1);
    params[0] = 14;
    values[0] = String("2");
    rig.core->sessionConfig().setServerParams(std::move(params), std::move(values));
    // Both settings are moved away from the expected results, so that each must really be
    // rewritten: the route choice goes from 1 to 0, and the units from 0 to the server's 2.
    rig.settings().setValue(3, 1);
    rig.settings().setValue(6, 0);
    screen->dispatchCommand(screen->restoreCommand());
    EXPECT_EQ(rig.settings().value(6), 2);
    EXPECT_EQ(rig.settings().value(3), 0);
    EXPECT_EQ(rig.label(*screen, 1), rig.textOf(613));
    EXPECT_EQ(text(screen->restoreCommand()->label()), rig.textOf(393));

    screen->dispatchCommand(screen->helpCommand());
    EXPECT_EQ(rig.core->currentScreenId(), 7);
}

TEST(SettingsScreenTest, TheHiddenSequenceWorksHereAndHidingPutsTheInputPanelAway) {
    SettingsRig rig;
    // Set before the screen is opened, so the device already has its panel when the screen starts.
    rig.device.hasInputPanel = true;
    SettingsScreen* screen = rig.open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->digitCapture());
    // Drops what the opening recorded, so the two entries of mode 0 below come from ending the
    // edit and hiding the screen.
    rig.services.inputPanelModes.clear();
    screen->endItemEdit();
    screen->hide();
    EXPECT_EQ(rig.services.inputPanelModes, (std::vector<int32_t>{0, 0}));
}

TEST(SettingsScreenTest, TheCanvasSettingsCommandAndThePreferencesReachTheScreen) {
    SettingsRig rig;
    SysCanvas* canvas = rig.core->getCanvas();
    ASSERT_NE(canvas, nullptr);
    rig.stack().currentScreen()->dispatchCommand(canvas->command(SysCanvas::kSettings));
    EXPECT_EQ(rig.core->currentScreenId(), SettingsScreen::kScreenId);
    // Leaves the settings screen, so that the second way in cannot pass merely because the first
    // one still shows it.
    rig.core->resetScreens(false, false);

    // The home handler is reached by its id and used through the AppActions interface, hence the
    // cast and the null check.
    auto* actions = dynamic_cast<AppActions*>(rig.core->createHandler(HomeHandler::kHandlerId));
    ASSERT_NE(actions, nullptr);
    actions->openScreen8();
    auto* preferences = rig.current<PreferencesScreen>();
    ASSERT_NE(preferences, nullptr);
    preferences->onItemActivated(preferences->findItemById(PreferencesScreen::kRowSettings), 0);
    EXPECT_EQ(rig.core->currentScreenId(), SettingsScreen::kScreenId);
}

}  // namespace
}  // namespace kelvor
