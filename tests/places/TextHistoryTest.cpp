/*
 * Checks the text history's lists, one for each kind from 0 to 5, against an in-memory file
 * system. init loads them, store puts a text at the front of one and marks it as changed, and save
 * writes the changed ones. A list holds at most 15 texts, and storing a text again, whatever its
 * case, replaces the old entry. show sets the kind, value and listener that a later pick relies
 * on, and opens the history's screen through the core.
 */
#include "places/TextHistory.h"

#include "core/api/TextHistoryListener.h"
#include "foundation/String.h"
#include "tests/support/FaultyFile.h"
#include "tests/support/LocationFakes.h"
#include "tests/support/ui/FakeCore.h"
#include "ui/UiComponent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvor {
namespace {

// A null result is shown as "<null>", since a std::string must not be built from a null pointer.
std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string("<null>");
}

// The texts of kind, front first, joined by "|".
std::string texts(const TextHistory& history, int32_t kind) {
    std::string out;
    for (int32_t i = 0; i < history.textCount(kind); ++i) {
        out += (i > 0 ? "|" : "") + utf8(history.textAt(kind, i));
    }
    return out;
}

// The file of a list: version, count and the texts.
std::vector<uint8_t> historyFile(int32_t version, int32_t count,
                                 const std::vector<const char*>& list) {
    // The count is written as given and not taken from the list, so a case can claim more texts
    // than it holds: count 2 with "abc" alone makes a file cut short.
    Bytes bytes;
    bytes.int32(version).int32(count);
    for (const char* text : list) {
        bytes.text(text);
    }
    return bytes.bytes();
}

class RecordingListener : public TextHistoryListener {
public:
    void onHistoryChosen(int32_t value, const String& text) override {
        picks.push_back(std::to_string(value) + " " + utf8(text));
    }
    std::vector<std::string> picks;
};

class TextHistoryTest : public testing::Test {
protected:
    TextHistoryTest() { EXPECT_TRUE(core.setTexts("182\tHistory\n")); }

    MemoryFileSystem& files() { return core.services.files(); }
    void removeFiles() {
        for (int32_t kind = 0; kind < TextHistory::kKinds; ++kind) {
            (void)files().remove(TextHistory::filePath(kind));
        }
    }

    FakeCore core;
};

TEST_F(TextHistoryTest, Store) {
    const std::string longText(70000, 'x');
    // 65535 is the largest length that two bytes can hold. Both strings are named variables
    // because the cases keep only pointers to their characters.
    const std::string cutText(65535, 'x');
    std::vector<std::string> fifteen;
    for (int32_t i = 0; i < 15; ++i) {
        fifteen.push_back("st " + std::to_string(i));
    }
    struct Case {
        const char* name;
        std::vector<std::string> before;  // stored in this order, so the last is the front
        int32_t kind;
        const char* text;
        const char* expected;  // kind 1's list after
        bool changed;
    };
    // Two letters are refused, three are enough. In the capitals case the list is alpha st, beta
    // st, main street, gamma st; storing MAIN STREET removes the third entry and puts the new
    // spelling first. With st 14 to st 0 stored the list is full, so a new text pushes out st 0,
    // the oldest.
    const Case cases[] = {
        {"two letters", {}, 1, "ab", "", false},
        {"blanks around", {}, 1, "  abc  ", "abc", true},
        {"kind -1", {"abc"}, -1, "xyz st", "abc", false},
        {"kind 6", {"abc"}, 6, "xyz st", "abc", false},
        {"kind 99", {"abc"}, 99, "xyz st", "abc", false},
        {"null text", {"abc"}, 1, nullptr, "abc", false},
        {"same text in capitals as the third entry",
         {"gamma st", "main street", "beta st", "alpha st"},
         1,
         "MAIN STREET",
         "MAIN STREET|alpha st|beta st|gamma st",
         true},
        {"16th distinct text", fifteen, 1, "new st",
         "new st|st 14|st 13|st 12|st 11|st 10|st 9|st 8|st 7|st 6|st 5|st 4|st 3|st 2|st 1", true},
        {"longer than a stored text", {}, 1, longText.c_str(), cutText.c_str(),
         true},
        {"the front entry in another case",
         {"x st", "main street"},
         1,
         "Main Street",
         "Main Street|x st",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file system, so init would load the last case's lists if their files
        // stayed.
        removeFiles();
        TextHistory history(core, TextHistory::kHandlerId);
        history.init();
        for (const std::string& text : c.before) {
            history.store(1, String(text.c_str()));
        }
        // Saving first puts the list in sync, so being out of sync afterwards can only come from
        // the store under test.
        ASSERT_EQ(history.save(), TextHistory::kOk);

        history.store(c.kind, String(c.text));
        EXPECT_EQ(texts(history, 1), c.expected);
        EXPECT_EQ(history.isInSync(1), !c.changed);
        // A kind out of range must not land in another list either.
        for (int32_t kind = 0; kind < TextHistory::kKinds; ++kind) {
            if (kind != 1) {
                EXPECT_EQ(history.textCount(kind), 0) << "kind " << kind;
                EXPECT_TRUE(history.isInSync(kind)) << "kind " << kind;
            }
        }
    }
}

TEST_F(TextHistoryTest, LoadsEachFileAtInit) {
    std::vector<const char*> twenty;
    const char* names[] = {"t00", "t01", "t02", "t03", "t04", "t05", "t06", "t07", "t08", "t09",
                           "t10", "t11", "t12", "t13", "t14", "t15", "t16", "t17", "t18", "t19"};
    twenty.assign(std::begin(names), std::end(names));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* expected;
        bool kept;  // the file is still there afterwards (else deleted)
    };
    // Of twenty texts the first fifteen are loaded and the file stays. One bad part drops the
    // whole list: with count 2 and only "abc" present, "abc" is lost to the list too. A file with
    // no bytes counts as unreadable, unlike a missing one.
    const Case cases[] = {
        {"two texts", historyFile(100, 2, {"abc", "def"}), "abc|def", true},
        {"count 20", historyFile(100, 20, twenty),
         "t00|t01|t02|t03|t04|t05|t06|t07|t08|t09|t10|t11|t12|t13|t14", true},
        {"version 99", historyFile(99, 1, {"abc"}), "", false},
        {"cut inside the texts", historyFile(100, 2, {"abc"}), "", false},
        {"count -1", historyFile(100, -1, {}), "", false},
        {"empty", {}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        removeFiles();
        files().put(TextHistory::filePath(3), c.bytes);
        TextHistory history(core, TextHistory::kHandlerId);
        history.init();
        EXPECT_EQ(texts(history, 3), c.expected);
        EXPECT_EQ(files().contains(TextHistory::filePath(3)), c.kept);
        // A file that does not read is kept aside whole before the list starts afresh.
        const String aside(TextHistory::filePath(3), ".bad");
        EXPECT_EQ(files().bytes(aside), c.kept ? std::vector<uint8_t>() : c.bytes);
        // removeFiles does not cover the .bad file, so it is removed here before the next case.
        files().remove(aside);
        // After a bad file the list is empty yet in sync, and init writes no new file for it,
        // unlike for a kind that had none.
        EXPECT_TRUE(history.isInSync(3));
        // The other kinds had no file: each is written empty.
        EXPECT_EQ(files().bytes(TextHistory::filePath(0)), historyFile(100, 0, {}));
        EXPECT_EQ(files().bytes(TextHistory::filePath(5)), historyFile(100, 0, {}));
    }
}

TEST_F(TextHistoryTest, SaveWritesOnlyTheKindsThatChanged) {
    TextHistory history(core, TextHistory::kHandlerId);
    // init runs before the file of kind 0 is replaced, as it would otherwise try to load that text
    // as a list.
    history.init();
    // A file that save must leave alone: its kind did not change.
    files().put(TextHistory::filePath(0), std::string("untouched"));
    history.store(1, String("abc"));
    history.store(1, String("Main St"));
    EXPECT_EQ(history.save(), TextHistory::kOk);
    EXPECT_EQ(files().bytes(TextHistory::filePath(1)), historyFile(100, 2, {"Main St", "abc"}));
    EXPECT_EQ(files().text(TextHistory::filePath(0)), "untouched");
    EXPECT_TRUE(history.isInSync(1));
}

TEST_F(TextHistoryTest, AWriteCutShortKeepsThePreviousFile) {
    TextHistory history(core, TextHistory::kHandlerId);
    history.init();
    history.store(2, String("abc"));
    ASSERT_EQ(history.save(), TextHistory::kOk);
    const std::vector<uint8_t> before = files().bytes(TextHistory::filePath(2));

    history.store(2, String("def"));
    // The factory is swapped only after a good save, so that there is a previous file to keep.
    core.services.fileFactory = [this] {
        return std::make_unique<FaultyFile>(files(), FaultyFile::Fault::kHalfWrite);
    };
    EXPECT_EQ(history.save(), TextHistory::kErrWrite);
    EXPECT_EQ(files().bytes(TextHistory::filePath(2)), before);
    // The list stays marked as changed after the failure, which lets the next save write both
    // texts without another store.
    EXPECT_FALSE(history.isInSync(2));

    core.services.fileFactory = nullptr;
    EXPECT_EQ(history.save(), TextHistory::kOk);
    EXPECT_EQ(files().bytes(TextHistory::filePath(2)), historyFile(100, 2, {"def", "abc"}));
}

TEST_F(TextHistoryTest, ShowOpensScreen900ForTheHandler) {
    UiComponent screen(core, TextHistory::kScreenId);
    core.components[TextHistory::kScreenId] = &screen;
    TextHistory history(core, TextHistory::kHandlerId);
    history.init();
    history.store(2, String("abc"));
    RecordingListener listener;

    // 6 is one past the last kind: nothing is asked of the core and no list becomes current.
    history.show(6, 7, String("x"), &listener);
    EXPECT_EQ(core.callText(), "");
    EXPECT_EQ(history.currentList(), nullptr);

    history.show(2, 7, String("x"), &listener);
    history.show(2, 8, String("x"), &listener);
    // Built once, for this handler; shown each time.
    EXPECT_EQ(core.callText(),
              "createComponent(900,handler900)\nshowScreen(900)\nshowScreen(900)\n");
    ASSERT_NE(history.currentList(), nullptr);
    EXPECT_EQ(history.currentList()->size(), 1);
    EXPECT_EQ(utf8(history.title()), "History");
    EXPECT_EQ(history.currentKind(), 2);
    EXPECT_EQ(history.currentValue(), 8);
}

TEST_F(TextHistoryTest, PickHandsTheTextToTheListener) {
    TextHistory history(core, TextHistory::kHandlerId);
    RecordingListener first;
    // show works here without init. The pick passes on the value given to show, 7, with the chosen
    // text, which the listener records as "7 Oxford".
    history.show(0, 7, String(), &first);
    history.pick(String("Oxford"));
    EXPECT_EQ(first.picks, std::vector<std::string>{"7 Oxford"});

    // Without a listener a pick goes nowhere, not to the one before.
    history.show(0, 9, String(), nullptr);
    history.pick(String("Leeds"));
    EXPECT_EQ(first.picks.size(), 1U);
}

}  // namespace
}  // namespace kelvor
