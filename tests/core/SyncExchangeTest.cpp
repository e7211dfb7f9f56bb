// One resource synchronisation exchange fed with scripted answers: what it writes under res/,
// which version files appear, and the state its listener hears once the request ended.
#include "core/ResourceSync.h"

#include "core/MessageListener.h"
#include "foundation/ByteStream.h"
#include "foundation/Scheduler.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "net/SyncRequest.h"
#include "tests/support/NetFakes.h"
#include "tests/support/QueueFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kelvor {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::hexOf;
using testing::textOf;

// Keeps each status in the order it arrives, so comparing the list with a one-element vector
// proves both the value and that it was reported just once.
struct Heard final : MessageListener {
    void onSyncResult(int32_t status) override { states.push_back(status); }
    std::vector<int32_t> states;
};

// An answer is kept as plain bytes rather than as a stream, because reading a stream uses it up
// while the bytes can be wrapped afresh for each delivery.
struct Answer {
    int32_t kind;
    Bytes bytes;
};

// Copies what is still unread. The copy is needed because the builders below fill a local stream
// that is gone once they return.
Bytes bytesOf(ByteStream& stream) {
    return Bytes(stream.readPointer(), stream.readPointer() + stream.available());
}

// Answer 15: the changed packs with their new versions, and m packs with errors.
Answer verify(const std::vector<std::pair<std::string, std::string>>& changed, int32_t m = 0) {
    ByteStream out(128);
    // The status of each write is OR-ed into s, so the one check at the end catches a failure in
    // any of them.
    int32_t s = out.writeShort(static_cast<int32_t>(changed.size()));
    for (const auto& [name, version] : changed) {
        s |= out.writeString(String(name.c_str())) | out.writeString(String(version.c_str())) |
             out.writeShort(0);
    }
    s |= out.writeShort(m);
    // An error entry does not by itself fail the exchange: the case with m = 1 still ends in state
    // 4 and gets both version files.
    for (int32_t i = 0; i < m; ++i) {
        s |= out.writeString(String("poi")) | out.writeInt(-30) | out.writeString(String("no"));
    }
    EXPECT_EQ(s, 0);
    return {ResourceSync::kAnswerVerify, bytesOf(out)};
}

// Answer 16 with a file's bytes; length overrides the length field when not -2.
Answer fileEntry(const std::string& file, const std::string& content, int32_t length = -2) {
    // The marker for "use the real length" is -2 because -1 is itself a bad length under test.
    // With content "AB" the field says 2 by default; passing 3 claims one byte more than the
    // answer holds.
    ByteStream out(128);
    int32_t s = out.writeString(String("images")) | out.writeString(String(file.c_str())) |
                out.writeByte(ResourceSync::kEntryFile) | out.writeString(String("9")) |
                out.writeInt(length == -2 ? static_cast<int32_t>(content.size()) : length) |
                out.write(content.data(), static_cast<int32_t>(content.size()));
    EXPECT_EQ(s, 0);
    return {ResourceSync::kAnswerEntry, bytesOf(out)};
}

// Answer 16 without content: a delete (2) or an error entry (-1, with its code and text).
Answer bareEntry(const std::string& file, int32_t status) {
    // A delete stops after the status byte; only an error entry goes on with a code and a text.
    ByteStream out(64);
    int32_t s = out.writeString(String("images")) | out.writeString(String(file.c_str())) |
                out.writeByte(status);
    if (status == ResourceSync::kEntryError) {
        s |= out.writeInt(-30) | out.writeString(String("not served"));
    }
    EXPECT_EQ(s, 0);
    return {ResourceSync::kAnswerEntry, bytesOf(out)};
}

// The core's request queue is a real one that nobody runs: each test plays the server's part
// through the exchange's listener operations.
struct Rig {
    // The manager has to be in place before a call, since an exchange without one fails. The
    // stored old.bin lets a case show whether a file survived or was deleted.
    Rig() {
        core.manager = &manager;
        core.services.files().put(String("res/old.bin"), std::string("old"));
    }

    // The user flag decides the priority of the queued request, and "fr" is the language expected
    // in the request's body.
    void call(const std::vector<std::string>& packs, bool user = true) {
        std::vector<String> names;
        for (const std::string& pack : packs) names.emplace_back(pack.c_str());
        sync.callSync(names, &heard, user, String("fr"));
    }
    // Passes the current message, so the answer counts as part of the running exchange. An answer
    // to an earlier one has to be delivered by hand with that exchange's own message.
    void answer(const Answer& a) {
        ByteStream in(a.bytes.data(), static_cast<int32_t>(a.bytes.size()));
        sync.onAnswer(sync.currentMessage(), a.kind, in, static_cast<int32_t>(a.bytes.size()));
    }
    // Ends the request either way, then runs one scheduler pass so that a report queued for the
    // listener is delivered before the test looks.
    void end(bool failed) {
        const SharedRef<ServerMessage> message = sync.currentMessage();
        if (failed) {
            sync.onRequestFailed(message, -1, String("down"));
        } else {
            sync.onRequestDone(message);
        }
        (void)core.scheduler().runPass();
    }
    bool has(const char* path) { return core.services.files().contains(String(path)); }

    // The order of these members matters: the manager is built on the owner and the exchange on
    // the core. Destruction runs in reverse, so the exchange goes while the core and the manager,
    // from which it withdraws its request, still exist.
    testing::FakeNetworOwner owner{1000};
    NetworManager manager{owner, String("http://nav.example/srv"), 2, 45000, 900000};
    FakeCore core;
    ResourceSync sync{core};
    Heard heard;
};

TEST(SyncExchangeTest, ScriptedAnswers) {
    struct Case {
        const char* label;
        std::vector<Answer> answers;
        bool requestFails;
        int32_t state;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // Files are written as their entries arrive, but version files only after a good end: when the
    // request fails, image_a.bin stays and images.ver is missing. A name is judged by its form,
    // not by where it leads, so "../res/old.bin" is refused although it would come back to a file
    // under res/. One bad pack name also keeps the good pack "images" from getting its version.
    const Case cases[] = {
        {"nothing changed", {verify({})}, false, 3, {"res/old.bin"}, {"res/images.ver"}},
        {"changes, then the request fails",
         {verify({{"images", "2"}}), fileEntry("image_a.bin", "AB")},
         true,
         0,
         {"res/image_a.bin"},
         {"res/images.ver"}},
        {"changes, the files and the end",
         {verify({{"images", "2"}, {"poi", "5"}}, 1), fileEntry("image_a.bin", "AB"),
          fileEntry("s/x.mp3", "mp3")},
         false,
         4,
         {"res/image_a.bin", "res/s/x.mp3", "res/images.ver", "res/poi.ver"},
         {}},
        {"status 2 deletes", {bareEntry("old.bin", 2)}, false, 3, {}, {"res/old.bin"}},
        {"another answer kind", {{17, {}}}, false, 0, {"res/old.bin"}, {}},
        {"an error entry",
         {verify({{"images", "2"}}), bareEntry("image_a.bin", -1)},
         false,
         0,
         {},
         {"res/images.ver", "res/image_a.bin"}},
        {"a name up and out",
         {fileEntry("../data/settings", "x")},
         false,
         0,
         {},
         {"data/settings"}},
        {"a name up inside", {fileEntry("s/../../x", "x")}, false, 0, {}, {"x"}},
        {"an absolute name", {fileEntry("/etc/x", "x")}, false, 0, {}, {"res/etc/x", "etc/x"}},
        {"a backslash root", {fileEntry("\\x", "x")}, false, 0, {}, {"res/x", "x"}},
        {"a drive", {fileEntry("C:x", "x")}, false, 0, {}, {"res/C:x"}},
        {"a deleted name out", {bareEntry("../res/old.bin", 2)}, false, 0, {"res/old.bin"}, {}},
        {"a pack name out",
         {verify({{"../data/settings", "2"}, {"images", "2"}})},
         false,
         0,
         {},
         {"data/settings.ver", "res/images.ver"}},
        {"length -1", {fileEntry("a.bin", "AB", -1)}, false, 0, {}, {"res/a.bin"}},
        {"length beyond the answer", {fileEntry("a.bin", "AB", 3)}, false, 0, {}, {"res/a.bin"}},
        {"a cut answer", {{16, {0x00, 0x05, 'a'}}}, false, 0, {}, {}},
        {"a cut verify", {{15, {0x00, 0x01, 0x00}}}, false, 0, {}, {}},
    };
    // A new rig for each case keeps files and heard states from leaking into the next one.
    for (const Case& c : cases) {
        Rig rig;
        rig.call({"images", "poi"});
        for (const Answer& a : c.answers) rig.answer(a);
        rig.end(c.requestFails);
        // Exactly one state may be heard. In most cases with state 0 the request itself ends well,
        // so the failure comes from the answer's content.
        EXPECT_EQ(rig.heard.states, std::vector<int32_t>{c.state}) << c.label;
        for (const char* path : c.present) EXPECT_TRUE(rig.has(path)) << c.label << " " << path;
        for (const char* path : c.absent) EXPECT_FALSE(rig.has(path)) << c.label << " " << path;
    }
}

TEST(SyncExchangeTest, VersionsComeFromTheVerifyAnswerAndFilesFromTheirEntries) {
    Rig rig;
    rig.call({"images"});
    // The file entry built below carries "9", so reading back "2.7" shows which answer the version
    // was taken from.
    rig.answer(verify({{"images", "2.7"}}));
    rig.answer(fileEntry("image_a.bin", "ABC"));
    EXPECT_FALSE(rig.has("res/images.ver")) << "written only at the end";
    rig.end(false);
    EXPECT_EQ(textOf(rig.sync.readVersion(String("images"))), "2.7");
    EXPECT_EQ(rig.core.services.files().text(String("res/image_a.bin")), "ABC");
}

TEST(SyncExchangeTest, TheRequestCarriesTheStoredVersionsAndTheDevice) {
    Rig rig;
    // Stored before the call so that the request finds it; "images" is left without one to show
    // the empty case.
    rig.sync.writeVersion(String("poi"), String("7"));
    rig.core.device.skinName = String("");
    rig.call({"images", "poi"}, true);
    ASSERT_EQ(rig.manager.pendingCount(), 1);
    EXPECT_EQ(rig.manager.pendingAt(0)->effectivePriority(), ServerMessage::kUserPriority);
    const auto* request = dynamic_cast<const SyncRequest*>(rig.sync.currentMessage().get());
    ASSERT_NE(request, nullptr);
    // In the expected bytes a string is a two-byte length and its characters: "7" is 00 01 37, and
    // the missing version of "images" is just 00 00.
    ByteStream body(64);
    ASSERT_EQ(request->write(body), ByteStream::kOk);
    // Mode 2, project "base", language, version, the platform name for the empty skin name,
    // the capability word, two packs: images without a version, poi at "7".
    EXPECT_EQ(hexOf(body),
              "02 00 04 62 61 73 65 00 02 66 72 00 07 34 2E 35 37 30 34 32 00 08 50 6F 63 6B 65 "
              "74 50 43 00 80 00 00 00 02 00 06 69 6D 61 67 65 73 00 00 00 00 00 03 70 6F 69 00 "
              "01 37 00 00");

    // In the background, with the skin name, replacing the first exchange's request.
    rig.core.device.skinName = String("touch");
    // The count stays at 1 because the new call withdraws the request still waiting from the
    // first.
    rig.call({"images"}, false);
    ASSERT_EQ(rig.manager.pendingCount(), 1);
    EXPECT_EQ(rig.manager.pendingAt(0)->effectivePriority(), ServerMessage::kBackgroundPriority);
    const auto* second = dynamic_cast<const SyncRequest*>(rig.sync.currentMessage().get());
    ASSERT_NE(second, nullptr);
    ByteStream again(64);
    ASSERT_EQ(second->write(again), ByteStream::kOk);
    // Looks only for the skin name, length 5 and then "touch", as the full layout was compared
    // above.
    EXPECT_NE(hexOf(again).find("00 05 74 6F 75 63 68"), std::string::npos) << hexOf(again);
}

TEST(SyncExchangeTest, AnswersOfAnEarlierExchangeAreIgnored) {
    Rig rig;
    rig.call({"images"});
    // Held here because the next call replaces the current message.
    const SharedRef<ServerMessage> first = rig.sync.currentMessage();
    rig.call({"poi"});
    const Answer stale = fileEntry("image_a.bin", "AB");
    ByteStream in(stale.bytes.data(), static_cast<int32_t>(stale.bytes.size()));
    // Neither the answer nor the end of the first request may touch the second exchange: no file,
    // no report, and its state stays as sent.
    rig.sync.onAnswer(first, stale.kind, in, static_cast<int32_t>(stale.bytes.size()));
    rig.sync.onRequestDone(first);
    (void)rig.core.scheduler().runPass();
    EXPECT_FALSE(rig.has("res/image_a.bin"));
    EXPECT_TRUE(rig.heard.states.empty());
    EXPECT_EQ(rig.sync.state(), ResourceSync::kStateSent);
}

TEST(SyncExchangeTest, CancelWithdrawsTheRequestAndTellsNobody) {
    Rig rig;
    rig.call({"images"});
    ASSERT_EQ(rig.manager.pendingCount(), 1);
    rig.sync.cancel();
    EXPECT_EQ(rig.sync.state(), ResourceSync::kStateCancelled);
    // The pass gives a queued report the chance to arrive, so the empty list really means that
    // nobody was told.
    EXPECT_EQ(rig.manager.pendingCount(), 0);
    (void)rig.core.scheduler().runPass();
    EXPECT_TRUE(rig.heard.states.empty());
}

TEST(SyncExchangeTest, WithoutARequestQueueTheExchangeFails) {
    Rig rig;
    // Even with no queue to take the request, the listener still hears of the failure.
    rig.core.manager = nullptr;
    rig.call({"images"});
    (void)rig.core.scheduler().runPass();
    EXPECT_EQ(rig.heard.states, std::vector<int32_t>{ResourceSync::kStateFailed});
}

TEST(SyncExchangeTest, AGoneExchangeLeavesNoRequestBehind) {
    testing::FakeNetworOwner owner{1000};
    NetworManager manager{owner, String("http://nav.example/srv"), 2, 45000, 900000};
    FakeCore core;
    core.manager = &manager;
    {
        // The inner block destroys the exchange while manager and core live on, which the shared
        // rig cannot do. The request must leave the queue with it, or the queue would later report
        // to an object that is gone.
        ResourceSync sync(core);
        sync.callSync({String("images")}, nullptr, true, String("fr"));
        ASSERT_EQ(manager.pendingCount(), 1);
    }
    EXPECT_EQ(manager.pendingCount(), 0);
}

}  // namespace
}  // namespace kelvor
