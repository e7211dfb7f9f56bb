// The developer settings screen (110) and the home handler's actions behind it, on the real
// core without painting: the rows and their cycling, back and confirm, the traffic row, the
// reading interval, the deletions and the bitmap fonts' coverage.
#include "core/DeveloperSettingsScreen.h"
#include "core/SessionConfig.h"
#include "core/Settings.h"
#include "tests/core/HomeFixture.h"
#include "ui/ListItem.h"
#include "ui/SysCanvas.h"
#include "ui/TextBoxItem.h"
#include "ui/text/AlphaBudget.h"
#include "ui/text/BitmapFont.h"
#include "ui/text/BitmapFontFile.h"

#include <algorithm>

namespace kelvor::hometest {
namespace {

using Screen = DeveloperSettingsScreen;

// A source whose reading interval the test reads and sets.
class IntervalSource : public dialogtest::StubSource {
public:
    int32_t spareQuery(int32_t) override { return interval; }
    // Keeps every call in order, so a test can look at the latest value the screen handed over.
    void spareSetter(int32_t a, int32_t b) override { set.push_back({a, b}); }

    int32_t interval = 0;
    std::vector<std::pair<int32_t, int32_t>> set;
};

// Drives the screen through its rows and commands and compares what it shows with what the
// settings hold. The two differ between an edit and the confirm, and most tests here are about
// that gap.
class DeveloperSettingsTest : public HomeFixture {
protected:
    // Called anew for each step instead of being kept in a variable. Within one core it gives the
    // same screen with its edits, which the tests rely on when they select a row in one call and
    // read it in the next.
    Screen& screen() {
        auto* made = dynamic_cast<Screen*>(core->createComponent(Screen::kScreenId, &home()));
        EXPECT_NE(made, nullptr);
        return *made;
    }
    std::string shown(int32_t code) {
        // A row that is not on the screen gives "(none)" instead of a failure, so that a test can
        // expect its absence.
        CdeckItem* item = screen().findItemById(code);
        if (item == nullptr) {
            return "(none)";
        }
        // A text box is read through its text, so this has to be tried before falling back to the
        // label.
        if (auto* entry = dynamic_cast<TextBoxItem*>(item)) {
            return str(entry->getText());
        }
        return str(String(item->getLabel()));
    }
    void confirm() { screen().onCommand(core->getCanvas()->command(SysCanvas::kOk)); }
    // The back command as the soft key or the menu chooses it.
    void back() { screen().dispatchCommand(core->getCanvas()->command(SysCanvas::kBack)); }
    Settings& settings() { return core->settings(); }
};

TEST_F(DeveloperSettingsTest, RowsShowTheSettingsAndSelectingCyclesThem) {
    // One selection on a new screen: the stored value gives the text before, and the row gives the
    // text after.
    struct Case {
        int32_t code;
        int32_t tag;  // -1: none
        int32_t value;
        const char* before;
        const char* after;
    };
    // The debug level goes to FATAL from 4, 0 and 9 alike, so the selection does not step on from
    // the stored level. The log output does step: 1 (Console) goes to Http, and 3 (File), the
    // last, wraps round to None.
    const Case cases[] = {
        {Screen::kRowDebugLevel, Settings::kTagLogLevel, 4, "INFO", "FATAL"},
        {Screen::kRowDebugLevel, Settings::kTagLogLevel, 0, "GPS", "FATAL"},
        {Screen::kRowDebugLevel, Settings::kTagLogLevel, 9, "EXTREME_DEBUG", "FATAL"},
        {Screen::kRowLogOutput, Settings::kTagLogOutput, 3, "File", "None"},
        {Screen::kRowLogOutput, Settings::kTagLogOutput, 1, "Console", "Http"},
        {Screen::kRowLogGps, Settings::kTagLogGps, 0, "NO", "YES"},
        {Screen::kRowTestDrive, Settings::kTagTestDrive, 1, "ON", "OFF"},
        {Screen::kRowCountry, -1, 0, "Country list", "Israel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        build({});
        // The country row has no setting behind it, so there is nothing to store first.
        if (c.tag >= 0) {
            settings().setValue(c.tag, c.value);
        }
        EXPECT_EQ(shown(c.code), c.before);
        screen().selectRow(c.code);
        EXPECT_EQ(shown(c.code), c.after);
    }
    EXPECT_EQ(str(screen().title()), "Developer");
}

TEST_F(DeveloperSettingsTest, BackAppliesNothingAndTheRowsShowTheSettingsAgain) {
    // The back command and the phone's back key (acting on its release).
    for (const bool key : {false, true}) {
        SCOPED_TRACE(key ? "back key" : "back command");
        build({});
        settings().setText(Settings::kTagServerUrl, String("http://one"));
        settings().setValue(Settings::kTagTestDrive, 1);
        // Brings the rows in line with the settings just stored, so that the edits below start
        // from known values.
        screen().onShow();
        screen().selectRow(Screen::kRowLogGps);
        screen().selectRow(Screen::kRowDebugLevel);
        screen().selectRow(Screen::kRowServerMode);
        screen().selectRow(Screen::kRowTestDrive);
        // Stands for the user typing another server address.
        screen().findItemById(Screen::kRowServer)->setLabel(String("http://two"));
        const int32_t serverMode = settings().value(Settings::kTagServerMode);
        // Drops what the setup logged, so that the log below holds only what going back causes.
        log.clear();
        if (key) {
            // The press alone must do nothing. Only the release, onKey(1, ...), leaves the screen.
            screen().onKey(0, SysCanvas::kKeyBack);
            EXPECT_TRUE(log.empty());
            screen().onKey(1, SysCanvas::kKeyBack);
        } else {
            back();
        }
        EXPECT_EQ(log, (Log{"goBack 1"}));
        EXPECT_EQ(str(settings().text(Settings::kTagServerUrl)), "http://one");
        EXPECT_FALSE(settings().flag(Settings::kTagLogGps));
        EXPECT_EQ(settings().value(Settings::kTagServerMode), serverMode);
        EXPECT_TRUE(settings().flag(Settings::kTagTestDrive));
        EXPECT_FALSE(session().sourceChanged);
        // The same screen is read again after going back, so this shows that the typed address was
        // thrown away and not merely left unsaved.
        EXPECT_EQ(shown(Screen::kRowServer), "http://one");
        EXPECT_EQ(shown(Screen::kRowLogGps), "NO");
    }
}

TEST_F(DeveloperSettingsTest, WhatAnotherScreenStoredShowsOnReturnAndConfirmKeepsIt) {
    // The installer's test drive; the user changes the log switch, then a GPS is chosen from
    // the screen's menu, which stores the test drive off.
    settings().setValue(Settings::kTagTestDrive, 1);
    settings().setText(Settings::kTagUserName, String("user"));
    screen().onShow();
    EXPECT_EQ(shown(Screen::kRowTestDrive), "ON");
    screen().selectRow(Screen::kRowLogGps);
    // A changed label counts as the user's edit just as a selected row does, so it too must
    // survive the next onShow.
    screen().findItemById(Screen::kRowUserName)->setLabel(String("dev"));
    // Written straight to the settings, past the screen, as another screen would do it. The user
    // touched neither of these two rows.
    settings().setValue(Settings::kTagTestDrive, 0);
    settings().setValue(Settings::kTagLogOutput, 2);
    // Back on the screen: what was stored shows, and the user's changes stay.
    screen().onShow();
    EXPECT_EQ(shown(Screen::kRowTestDrive), "OFF");
    EXPECT_EQ(shown(Screen::kRowLogOutput), "Http");
    EXPECT_EQ(shown(Screen::kRowLogGps), "YES");
    EXPECT_EQ(shown(Screen::kRowUserName), "dev");
    // Stored again while the screen shows: confirm writes back only what the user changed.
    settings().setValue(Settings::kTagLogOutput, 3);
    // The log output row was last filled with 2 and the setting is now 3. Writing back all rows
    // would put the 2 back, so confirm has to know which rows the user changed.
    confirm();
    EXPECT_FALSE(settings().flag(Settings::kTagTestDrive));
    // The test drive was switched off elsewhere and not on this screen, so confirm does not ask
    // for another position source.
    EXPECT_FALSE(session().sourceChanged);
    EXPECT_EQ(settings().value(Settings::kTagLogOutput), 3);
    EXPECT_TRUE(settings().flag(Settings::kTagLogGps));
    EXPECT_EQ(str(settings().text(Settings::kTagUserName)), "dev");
}

TEST_F(DeveloperSettingsTest, ConfirmKeepsTheQueueForTheSameServerAndStoresTheRest) {
    settings().setText(Settings::kTagServerUrl, String("http://one"));
    // Marks the present queue. A new one would start again at kInitialClientId, so finding 5 after
    // the confirm means that the queue was kept.
    net().setClientId(5);
    screen().findItemById(Screen::kRowUserName)->setLabel(String("dev"));
    screen().selectRow(Screen::kRowLogGps);
    screen().selectRow(Screen::kRowDebugLevel);
    screen().selectRow(Screen::kRowLogOutput);
    screen().selectRow(Screen::kRowTestDrive);
    screen().selectRow(Screen::kRowCountry);
    screen().selectRow(Screen::kRowServerMode);
    // Read after the row was selected but before the confirm. Selecting changes only the row, so
    // this is still the old mode, and the confirm must turn it round.
    const bool serverMode = settings().flag(Settings::kTagServerMode);
    confirm();
    EXPECT_EQ(net().clientId(), 5);
    EXPECT_EQ(str(settings().text(Settings::kTagUserName)), "dev");
    EXPECT_TRUE(settings().flag(Settings::kTagLogGps));
    // One selection led to FATAL, which is stored as 1.
    EXPECT_EQ(settings().value(Settings::kTagLogLevel), 1);
    EXPECT_EQ(settings().value(Settings::kTagLogOutput), 1);
    EXPECT_TRUE(settings().flag(Settings::kTagTestDrive));
    // The main loop takes the test drive in place of the GPS on its next turn.
    EXPECT_TRUE(session().sourceChanged);
    EXPECT_EQ(settings().flag(Settings::kTagServerMode), !serverMode);
    EXPECT_TRUE(session().serverRestart);
    EXPECT_TRUE(core->sessionConfig().countryListFlag());
    // The logger is set up with the new values before the screen is left.
    EXPECT_EQ(log, (Log{"configureLogger", "goBack 1"}));
    // Saved at once.
    EXPECT_FALSE(settings().isDirty());
    EXPECT_TRUE(services.files().contains(String("data/settings")));
}

TEST_F(DeveloperSettingsTest, AnotherServerGetsANewQueueAndTheKeepAliveGoesOn) {
    settings().setText(Settings::kTagServerUrl, String("http://one"));
    net().setClientId(5);
    net().setSessionId(String("s1"));
    // A keep-alive in flight goes with the old queue, which tells nobody.
    guide();
    // The next keep-alive is due after 30000 ms, well within the 60000 ms given as the limit.
    ASSERT_EQ(msToNextKeepAlive(60000), 30000u);
    // While the request is under way the timer is not armed. With the old queue gone no answer can
    // arm it again, so the change of server has to do so itself, or the keep-alives would end
    // here.
    ASSERT_FALSE(home().keepAliveTimer()->isArmed());
    screen().findItemById(Screen::kRowServer)->setLabel(String("http://two"));
    confirm();
    EXPECT_EQ(str(net().serverBaseUrl()), "http://two");
    // The client number and the session id start afresh, since those of the old server mean
    // nothing to the new one.
    EXPECT_EQ(net().clientId(), NetworManager::kInitialClientId);
    EXPECT_EQ(str(net().sessionId()), "FF");
    EXPECT_EQ(str(settings().text(Settings::kTagServerUrl)), "http://two");
    // The test drive was left as it was: the position source stays.
    EXPECT_FALSE(session().sourceChanged);
    net().setEnabled(0);
    // Again 30000 ms, now counted from the confirm: the keep-alive was started anew for the new
    // queue.
    EXPECT_EQ(msToNextKeepAlive(60000), 30000u);
}

TEST_F(DeveloperSettingsTest, TheTrafficRowNeedsItsItem) {
    for (const int32_t item : {0, 1}) {
        SCOPED_TRACE(item);
        build({{Screen::kItemTraffic, item}});
        // Stored as on in both rounds, whether or not the row exists to show it.
        settings().setValue(Settings::kTagDisableTraffic, 1);
        EXPECT_EQ(shown(Screen::kRowDisableTraffic), item == 1 ? "YES" : "(none)");
        // Gives the confirm a change to store, so that it does not pass merely for want of work.
        screen().selectRow(Screen::kRowTestDrive);
        confirm();
        // Without its row the setting must be left alone. Reading a missing row as "NO" would
        // switch it off.
        EXPECT_TRUE(settings().flag(Settings::kTagDisableTraffic));
    }
}

TEST_F(DeveloperSettingsTest, TheIntervalComesFromTheSourceAndGoesBackToIt) {
    // Without a position source the interval is 0.
    EXPECT_EQ(home().positionSourceInterval(), 0);
    build({});
    auto source = std::make_unique<IntervalSource>();
    source->interval = 1500;
    // The session owns the source from the next line on. The reference stays good because no
    // confirm below changes the test drive, so the source is not replaced.
    IntervalSource& kept = *source;
    session().positionSource = std::move(source);
    EXPECT_EQ(shown(Screen::kRowInterval), "1500");
    // Text that is not a number, and no text at all, both become 0.
    const std::pair<const char*, int32_t> typed[] = {{"250", 250}, {"abc", 0}, {"", 0}};
    for (const auto& [text, value] : typed) {
        screen().findItemById(Screen::kRowInterval)->setLabel(String(text));
        confirm();
        // Stops the test here if no call came, as back() on an empty vector is undefined.
        ASSERT_FALSE(kept.set.empty());
        EXPECT_EQ(kept.set.back(), std::make_pair(value, 0)) << text;
    }
}

TEST_F(DeveloperSettingsTest, DeletingTheUserDataRemovesItsFilesInOrder) {
    services.files().put(String("data/AddressBook"), std::string("x"));
    services.files().put(String("data/rmsid"), std::string("x"));
    services.files().put(String("data/text_history_3"), std::string("x"));
    services.files().put(String("data/keep"), std::string("x"));
    settings().setText(Settings::kTagUserName, String("dev"));
    // Only deletions made by the command may count below.
    services.deletedFiles.clear();
    screen().onCommand(screen().deleteDataCommand());
    std::vector<std::string> deleted;
    for (const String& path : services.deletedFiles) {
        deleted.push_back(str(path));
    }
    // The fake notes each attempt, whether or not the file exists: data/qNavLocations was never
    // stored and is listed all the same. All six text histories, 0 to 5, are tried although only
    // number 3 is there.
    EXPECT_EQ(deleted, (std::vector<std::string>{
                           "data/AddressBook", "data/qNavLocations", "data/rmsid", "data/settings",
                           "data/recent_locations", "data/text_history_0", "data/text_history_1",
                           "data/text_history_2", "data/text_history_3", "data/text_history_4",
                           "data/text_history_5"}));
    EXPECT_FALSE(services.files().contains(String("data/AddressBook")));
    EXPECT_FALSE(services.files().contains(String("data/text_history_3")));
    // The files are deleted by name, so another file in the same folder stays.
    EXPECT_TRUE(services.files().contains(String("data/keep")));
    EXPECT_EQ(device.dataResets, 1);
    // What is in memory stays, to be written back by a later save.
    EXPECT_EQ(str(settings().text(Settings::kTagUserName)), "dev");

    // Empties the list so that the second command is judged alone: it removes the registration
    // file and nothing else.
    services.deletedFiles.clear();
    screen().onCommand(screen().deleteRegistrationCommand());
    ASSERT_EQ(services.deletedFiles.size(), 1u);
    EXPECT_EQ(str(services.deletedFiles[0]), "data/rmsid");
}

// Builds small bitmap fonts in the fake file store, loads them into the session and compares the
// message that the coverage check shows.
class FontCoverageTest : public HomeFixture {
protected:
    // The fonts go with the core, before the budget they count in.
    ~FontCoverageTest() override { core.reset(); }

    // Font i of the session: a bitmap font with a glyph for each of chars, read from path.
    void giveFont(int32_t i, std::u16string chars, const std::string& path) {
        // Brings the characters into code order, since each becomes a range of its own below. As
        // given, the letters stand before the digits, which have the lower codes.
        std::sort(chars.begin(), chars.end());
        BitmapFontFile file;
        file.lineHeight = 10;
        file.ascent = 8;
        file.spaceWidth = 3;
        for (const char16_t c : chars) {
            BitmapFontFile::Range range;
            range.first = c;
            range.last = c;
            range.picture = "res/fonts/plane";
            range.planeWidth = 1;
            range.planeHeight = 1;
            // A range covers one character, so its index has one entry, and that points to the
            // only glyph.
            range.index = {0};
            range.glyphs.push_back(BitmapFontFile::Glyph{0, 0, 1, 1, 0, 1, 2});
            file.ranges.push_back(range);
        }
        ByteStream out(256);
        // The font goes through its file form and back instead of being filled in directly, so the
        // check sees a font loaded as the program loads it.
        ASSERT_EQ(file.write(out), BitmapFontFile::kOk);
        services.files().put(
            String(path.c_str()),
            std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available()));
        auto font = std::make_unique<BitmapFont>(services, services, budget);
        ASSERT_EQ(font->load(String(path.c_str())), BitmapFont::kOk);
        // The session takes the font over together with its path. The report names the font by the
        // last part of that path, such as "font2.fnt".
        core->sessionConfig().setFont(i, std::move(font), String(path.c_str()));
    }
    // Every font has the letters and digits but what lacks[i] names.
    void giveFonts(const std::u16string (&lacks)[SessionConfig::kFontCount]) {
        // Without this mode the check would stop at the message that no bitmap font is in use.
        core->sessionConfig().setFontMode(SessionConfig::kFontModeBitmap);
        for (int32_t i = 0; i < SessionConfig::kFontCount; ++i) {
            std::u16string chars;
            for (const char16_t c : std::u16string(u"ABCTZ0123456789")) {
                // Keeps the characters that lacks[i] does not name: with u"CZ" the font gets A, B,
                // T and the ten digits.
                if (lacks[i].find(c) == std::u16string::npos) {
                    chars.push_back(c);
                }
            }
            giveFont(i, chars, "res/fonts/font" + std::to_string(i) + ".fnt");
        }
    }
    // Runs the check and returns its one message. The log is cleared first, and since a wrong
    // count does not end the function, an empty log is caught before its first entry is read.
    std::string report() {
        log.clear();
        home().checkBitmapFontCoverage();
        EXPECT_EQ(log.size(), 1u);
        return log.empty() ? std::string() : log[0];
    }

    // Belongs to this class, so it is destroyed before the members of the base class. The core
    // there still owns fonts that use it, hence the reset in the destructor.
    AlphaBudget budget;
};

TEST_F(FontCoverageTest, WithoutBitmapFontsTheCheckSaysSo) {
    EXPECT_EQ(report(),
              "message UnSupported Chars|You are not working with Bitmap Font !!|0 2147483647");
}

TEST_F(FontCoverageTest, EachFontListsTheCharactersItLacksOnce) {
    // Text 1 uses Z and C, each twice; blanks are never checked. The last font also draws the
    // digits, which no text holds.
    build({}, std::string(kTexts) + "1\tAZ C\tZC\n");
    // Font 2 lacks C and Z and font 7 lacks the digit 5; the others are complete. The report gives
    // "Z, C", the order in which the text first uses them, and leaves out complete fonts.
    giveFonts({u"", u"", u"CZ", u"", u"", u"", u"", u"5"});
    EXPECT_EQ(report(),
              "message UnSupported Chars|Unsupported chars:\nfont2.fnt:Z, C\nfont7.fnt:5\n|0 "
              "2147483647");
}

TEST_F(FontCoverageTest, FontsThatHaveEveryCharacterPass) {
    build({}, std::string(kTexts) + "1\tAB C\n565\t12\n");
    // Nothing is lacking, so this passes only while the checked texts keep to the characters that
    // giveFonts offers. A text with another letter would be reported for every font.
    giveFonts({u"", u"", u"", u"", u"", u"", u"", u""});
    EXPECT_EQ(report(),
              "message UnSupported Chars|Unsupported chars:\nAll chars are supported|0 2147483647");
}

}  // namespace
}  // namespace kelvor::hometest
