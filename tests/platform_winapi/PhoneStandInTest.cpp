// The stand-in's telephony, radio interface layer and power calls where the phone layer's own
// tests do not reach: records too small for their texts, handles after their session ended,
// answers on their way when a radio client ends, and requirements released twice.
#include <extapi.h>
#include <pm.h>
#include <ril.h>
#include <tapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/winapi/src/DeviceFolder.h"
#include "tests/support/TempDeviceFolder.h"

namespace {

// Opens a telephony session that signals through an event, so no callback is passed. The caller
// owns the session and must end it with lineShutdown. A failure is recorded but does not stop the
// calling test.
HLINEAPP initialize() {
    HLINEAPP app = 0;
    DWORD devices = 0;
    DWORD version = 0x00020000;
    LINEINITIALIZEEXPARAMS params{};
    params.dwTotalSize = sizeof(params);
    params.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    EXPECT_EQ(lineInitializeEx(&app, nullptr, nullptr, u"Test", &devices, &version, &params), 0);
    return app;
}

TEST(PhoneStandInTest, ARecordTooSmallForItsTextsTellsTheSizeItNeeds) {
    kelvor::TempDeviceFolder device;
    const HLINEAPP app = initialize();
    LINEDEVCAPS small{};
    // One byte short of the fixed part is an error, whereas a record that only lacks room for its
    // texts succeeds and reports the size it needs.
    small.dwTotalSize = sizeof(small) - 1;
    EXPECT_EQ(lineGetDevCaps(app, 0, 0x00020000, 0, &small), LINEERR_STRUCTURETOOSMALL);

    // Room for the fixed part only: no text, and the size the name needs.
    small.dwTotalSize = sizeof(small);
    ASSERT_EQ(lineGetDevCaps(app, 0, 0x00020000, 0, &small), 0);
    EXPECT_EQ(small.dwLineNameSize, 0u);
    EXPECT_EQ(small.dwUsedSize, sizeof(small));
    const DWORD needed = small.dwNeededSize;
    // The size of the literal includes its terminator: 13 characters and a zero make 14 units, or
    // 28 bytes.
    EXPECT_EQ(needed, sizeof(LINEDEVCAPS) + sizeof(u"Cellular Line"));

    std::vector<BYTE> whole(needed, 0);
    // dwTotalSize is the first field of the record, so copying the size to the start of the block
    // tells the call how much it may fill.
    std::memcpy(whole.data(), &needed, sizeof needed);
    ASSERT_EQ(lineGetDevCaps(app, 0, 0x00020000, 0, reinterpret_cast<LPLINEDEVCAPS>(whole.data())),
              0);
    LINEDEVCAPS caps;
    std::memcpy(&caps, whole.data(), sizeof caps);
    ASSERT_EQ(caps.dwLineNameSize, sizeof(u"Cellular Line"));
    // The name ends exactly where the needed size does, so nothing follows it in the record.
    ASSERT_EQ(caps.dwLineNameOffset + caps.dwLineNameSize, needed);
    EXPECT_EQ(std::memcmp(whole.data() + caps.dwLineNameOffset, u"Cellular Line",
                          sizeof(u"Cellular Line")),
              0);
    EXPECT_EQ(lineGetDevCaps(app, 1, 0x00020000, 0, &small), LINEERR_BADDEVICEID);
    EXPECT_EQ(lineShutdown(app), 0);
}

TEST(PhoneStandInTest, LinesCloseWithTheirSession) {
    kelvor::TempDeviceFolder device;
    const HLINEAPP app = initialize();
    HLINE line = 0;
    ASSERT_EQ(lineOpen(app, 0, &line, 0x00020000, 0, 0, LINECALLPRIVILEGE_OWNER, 20, nullptr), 0);
    DWORD state = 0;
    EXPECT_EQ(lineGetRegisterStatus(line, &state), 0);
    EXPECT_EQ(state, LINEREGSTATUS_HOME);
    EXPECT_EQ(lineShutdown(app), 0);
    // No lineClose came before this: the shutdown alone made the line handle invalid, and the
    // session handle is likewise good for one shutdown.
    EXPECT_EQ(lineGetRegisterStatus(line, &state), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(lineClose(line), LINEERR_INVALLINEHANDLE);
    EXPECT_EQ(lineShutdown(app), LINEERR_INVALAPPHANDLE);
}

// Atomic because an answer may arrive on another thread than the one that reads the count. Nothing
// resets it, so the check for 0 relies on one test using it.
std::atomic<int> answers{0};

void CALLBACK countAnswer(DWORD, HRESULT, const void*, DWORD, DWORD_PTR) { ++answers; }

TEST(PhoneStandInTest, NoAnswerComesAfterTheRadioClientEnded) {
    kelvor::TempDeviceFolder device;
    // The long delay keeps both requests unanswered when the client ends, so the count is checked
    // with answers still on their way.
    ASSERT_TRUE(device.write("cell.txt", "cell 513 delay 60000"));
    HRIL ril = nullptr;
    ASSERT_EQ(RIL_Initialize(1, &countAnswer, nullptr, RIL_NCLASS_ALL, 0, &ril), S_OK);
    // A positive result is the request's id and an error is negative, so these lines also show
    // that both requests were accepted.
    EXPECT_GT(RIL_GetCellTowerInfo(ril), 0);
    EXPECT_GT(RIL_GetCellTowerInfo(ril), 1);
    EXPECT_EQ(RIL_Deinitialize(ril), S_OK);
    EXPECT_EQ(answers.load(), 0);
    EXPECT_EQ(RIL_GetCellTowerInfo(ril), E_INVALIDARG);
}

// Carries one answer from the radio callback to the waiting test, with came and size guarded by
// the mutex. The size starts at 1 so that the expected 0 can only have come from the callback.
struct SizedAnswer {
    std::mutex mutex;
    std::condition_variable arrived;
    bool came = false;
    DWORD size = 1;
};

// The param is the address given to RIL_Initialize, so the SizedAnswer must outlive the radio
// client.
void CALLBACK keepAnswerSize(DWORD, HRESULT, const void*, DWORD size, DWORD_PTR param) {
    auto* answer = reinterpret_cast<SizedAnswer*>(param);
    std::lock_guard<std::mutex> lock(answer->mutex);
    answer->came = true;
    answer->size = size;
    answer->arrived.notify_all();
}

TEST(PhoneStandInTest, ACellFileMayAskForAnAnswerOfNoBytes) {
    kelvor::TempDeviceFolder device;
    ASSERT_TRUE(device.write("cell.txt", "cell 513 size 0 delay 0"));
    SizedAnswer answer;
    HRIL ril = nullptr;
    ASSERT_EQ(RIL_Initialize(1, &keepAnswerSize, nullptr, RIL_NCLASS_ALL,
                             reinterpret_cast<DWORD_PTR>(&answer), &ril),
              S_OK);
    EXPECT_GT(RIL_GetCellTowerInfo(ril), 0);
    {
        std::unique_lock<std::mutex> lock(answer.mutex);
        // Testing came means that an answer which arrived before the wait is not missed and a
        // spurious wake does not end it. A timeout does not leave the test, so the client still
        // ends before the answer is destroyed.
        EXPECT_TRUE(answer.arrived.wait_for(lock, std::chrono::seconds(30),
                                            [&answer] { return answer.came; }));
        EXPECT_EQ(answer.size, 0u);
    }
    EXPECT_EQ(RIL_Deinitialize(ril), S_OK);
}

TEST(PhoneStandInTest, APowerRequirementIsReleasedOnce) {
    kelvor::TempDeviceFolder device;
    EXPECT_EQ(SetPowerRequirement(nullptr, D0, POWER_NAME, nullptr, 0), nullptr);
    HANDLE held = SetPowerRequirement(const_cast<char16_t*>(u"BKL1:"), D0, POWER_NAME, nullptr, 0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(ReleasePowerRequirement(held), ERROR_SUCCESS);
    EXPECT_EQ(ReleasePowerRequirement(held), ERROR_INVALID_HANDLE);
    // Exactly one require and one release are logged: neither the call without a name nor the
    // second release left a line.
    EXPECT_EQ(kelvor::DeviceFolder::readFile("log/power"), "require BKL1: D0\nrelease BKL1:\n");
}

}  // namespace
