// The core's audit operations on the real core: the files they save (the byte layout of the
// audit record's own tests), the route audit only once guidance starts, and the stored files
// sent and removed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ComponentFactories.h"
#include "core/NavigatorCoreImpl.h"
#include "foundation/ByteStream.h"
#include "guidance/NavSession.h"
#include "net/AuditData.h"
#include "net/AuditRecord.h"
#include "net/NetRequest.h"
#include "net/NetworManager.h"
#include "tests/support/FakeDeviceServices.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"
#include "tests/support/ui/StubbedProgram.h"

namespace kelvor {
namespace {

using testing::hexOf;

// The entry of id with a decimal or text value, as the record writes it.
std::string entry(int32_t id, const std::string& value) {
    // The id is written as four bytes and the length as two, high byte first, followed by the
    // characters. Only the lowest byte of each varies here, so ids and lengths must stay below
    // 256. For example, entry(104, "2") gives "00 00 00 68 00 01 32".
    char head[32];
    std::snprintf(head, sizeof head, "00 00 00 %02X 00 %02X", id, static_cast<int>(value.size()));
    std::string out = head;
    for (const char c : value) {
        // Room for a space, two digits and the terminator. The cast to unsigned char keeps a byte
        // above 0x7F from being sign-extended into eight digits, which would be cut off here.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned char>(c));
        out += hex;
    }
    return out;
}

// A record opens with its kind and its number of entries, four bytes each, and the entries follow
// in the order given. The tests compare whole strings, so the caller must list the entries in the
// order the core writes them. A session record of eight entries starts "00 00 00 01 00 00 00 08".
std::string record(int32_t kind, const std::vector<std::pair<int32_t, std::string>>& entries) {
    char head[64];
    std::snprintf(head, sizeof head, "00 00 00 %02X 00 00 00 %02X", kind,
                  static_cast<int>(entries.size()));
    std::string out = head;
    for (const auto& [id, value] : entries) {
        out += " " + entry(id, value);
    }
    return out;
}

class CoreAuditTest : public ::testing::Test {
protected:
    // The core is made in the body, once the device and the table it takes are complete. It is
    // also the last member declared, so it is destroyed first, while the services and the device
    // it was given still exist.
    CoreAuditTest() : table(StubbedProgram{.routeSession = false, .everyHandler = true}.table()) {
        core = std::make_unique<NavigatorCoreImpl>(device, table);
        core->init(services, 240, 320);
    }

    std::string fileHex(const char* name) { return hexOf(services.files().bytes(String(name))); }

    FakeSysServices services{1000};
    FakeDeviceServices device;
    ComponentFactories table;
    std::unique_ptr<NavigatorCoreImpl> core;
};

TEST_F(CoreAuditTest, TheSessionAuditFileHoldsTheSessionsValues) {
    // Advancing the clock by 321000 ms makes entry 100 read "321", so that value is in whole
    // seconds.
    services.advance(321000);
    core->auditCount101();
    core->auditCount104();
    core->auditCount104();
    core->auditSetResourceTexts(String("en"), String("v7"));
    core->saveAudit(AuditData::kSaveSession);
    // Entries 101 and 104 follow the one and two calls above, and 106 and 107 are the two texts
    // handed over. Entries 102 and 105 already have a value although the test sets neither: they
    // come from building and initialising the core.
    EXPECT_EQ(fileHex(AuditData::kSessionFile), record(1, {{100, "321"},
                                                           {101, "1"},
                                                           {102, "1"},
                                                           {103, "0"},
                                                           {104, "2"},
                                                           {105, "de"},
                                                           {106, "en"},
                                                           {107, "v7"}}));
    EXPECT_FALSE(services.files().contains(String(AuditData::kRouteFile)));
}

TEST_F(CoreAuditTest, TheRouteAuditWaitsForGuidanceToStart) {
    NavSession& session = *core->navSession();
    // The counter set here comes back as entry 2. The clock value below is what entry 4 is
    // measured from: 95500 ms later it reads "95", so the half second is dropped and not rounded
    // up.
    session.routeCounter = 2;
    session.startClock = services.GetUptimeMillis();
    services.advance(95500);
    core->auditCount3();
    core->auditSetFlag8(true);
    // In both states the fill refuses and the save leaves no file behind, although counts have
    // already been collected. They are not lost: they appear in the file written in state 4.
    for (const int32_t state : {0, 3}) {
        session.mainLoopState = state;
        EXPECT_FALSE(core->fillRouteAudit()) << state;
        core->saveAudit(AuditData::kSaveRoute);
        EXPECT_FALSE(services.files().contains(String(AuditData::kRouteFile))) << state;
    }
    session.mainLoopState = 4;
    core->saveAudit(AuditData::kSaveRoute);
    // Entry 1 is the manager's count of started requests. It is read from the manager and not
    // written as a literal, so the test does not depend on how many requests start-up makes.
    const std::string started = std::to_string(core->networManager()->startedCount());
    EXPECT_EQ(fileHex(AuditData::kRouteFile), record(2, {{1, started},
                                                         {2, "2"},
                                                         {3, "1"},
                                                         {4, "95"},
                                                         {5, "0"},
                                                         {6, "0"},
                                                         {7, "0"},
                                                         {8, "1"},
                                                         {9, "0"},
                                                         {10, "0"},
                                                         {11, "0"},
                                                         {12, "0"},
                                                         {13, "0"}}));
    // A reset clears the counters but not the ability to save: the next file again has all 13
    // entries (0D).
    core->auditReset();
    core->saveAudit(AuditData::kSaveRoute);
    // Eight header bytes take 8 * 2 digits and 7 spaces, hence 23 characters.
    EXPECT_EQ(fileHex(AuditData::kRouteFile).substr(0, 23), "00 00 00 02 00 00 00 0D");
    EXPECT_NE(fileHex(AuditData::kRouteFile).find(entry(3, "0")), std::string::npos);
}

TEST_F(CoreAuditTest, AStoredFileIsSentThenDeleted) {
    const std::string stored = record(1, {{100, "12"},
                                          {101, "0"},
                                          {102, "1"},
                                          {103, "0"},
                                          {104, "0"},
                                          {105, "fr"},
                                          {106, ""},
                                          {107, ""}});
    std::vector<uint8_t> bytes;
    // Each byte takes three characters except the last, which has no space after it. Testing i + 1
    // still takes in that last pair: with "0A 1B", of size 5, the loop reads at 0 and 3 and stops
    // at 6.
    for (size_t i = 0; i + 1 < stored.size(); i += 3) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(stored.substr(i, 2), nullptr, 16)));
    }
    services.files().put(String(AuditData::kSessionFile), bytes);
    NetworManager& manager = *core->networManager();
    // Start-up may already have queued requests, so the test works from this count; the new
    // request then stands at index before.
    const int32_t before = manager.pendingCount();
    core->sendStoredAudit(0);
    core->sendStoredAudit(AuditData::kSaveRoute);  // no route file: nothing
    EXPECT_EQ(manager.pendingCount(), before);
    core->sendStoredAudit(AuditData::kSaveSession);
    ASSERT_EQ(manager.pendingCount(), before + 1);
    const NetRequest& sent = *manager.pendingAt(before);
    EXPECT_EQ(sent.message()->typeId(), AuditRecord::kTypeId);
    EXPECT_EQ(sent.basePriority(), ServerMessage::kBackgroundPriority);
    ByteStream body(256);
    ASSERT_EQ(sent.message()->write(body), ByteStream::kOk);
    // The stored bytes were read into a record and written out again, so equality here shows that
    // nothing is lost on the way, empty texts included.
    EXPECT_EQ(hexOf(body), stored);
    // The file is gone while its request is still pending, so removal does not wait for the
    // request to complete.
    EXPECT_FALSE(services.files().contains(String(AuditData::kSessionFile)));
}

TEST_F(CoreAuditTest, AnUnreadableStoredFileIsDroppedUnsent) {
    // The length is given because the text begins with a zero byte, at which a plain C string
    // would end. Six bytes hold the whole kind but only half of the four-byte entry count, so the
    // record cannot be read.
    services.files().put(String(AuditData::kRouteFile), std::string("\x00\x00\x00\x02\x00\x00", 6));
    NetworManager& manager = *core->networManager();
    const int32_t before = manager.pendingCount();
    core->sendStoredAudit(AuditData::kSaveRoute);
    EXPECT_EQ(manager.pendingCount(), before);
    // The file is removed all the same, so the next attempt does not meet the same broken bytes.
    EXPECT_FALSE(services.files().contains(String(AuditData::kRouteFile)));
}

TEST_F(CoreAuditTest, ASubmittedRecordGoesAsItWasAndTheCoreStartsAFreshOne) {
    core->auditCount3();
    core->auditCount103();
    NetworManager& manager = *core->networManager();
    const int32_t before = manager.pendingCount();
    core->submitAudit();
    ASSERT_EQ(manager.pendingCount(), before + 1);
    // The queued message is looked at as a record, so its counters can be set against those of the
    // record the core holds after submitting.
    const auto* sent = dynamic_cast<const AuditRecord*>(manager.pendingAt(before)->message().get());
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->counter(3), 1);
    EXPECT_EQ(sent->sessionCounter(103), 1);
    EXPECT_EQ(core->auditRecord()->counter(3), 0);
    EXPECT_EQ(core->auditRecord()->sessionCounter(103), 0);
    // Counter 102 stands at 1 in the new record too, so a fresh record is not all zeros; the
    // session test above finds the same value after start-up.
    EXPECT_EQ(core->auditRecord()->sessionCounter(102), 1);
}

}  // namespace
}  // namespace kelvor
