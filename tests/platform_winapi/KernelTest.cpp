/*
 * Checks the kernel calls for threads, events, critical sections, time and semaphores by their
 * return values and last error codes. Most tests use waits of zero or a few milliseconds to read
 * an object's state: WAIT_OBJECT_0 means it was signalled, WAIT_TIMEOUT that it was not. A
 * successful wait also changes automatic-reset events and semaphores, so the order of the waits is
 * part of each check. Handles are closed at the end because a named object lives as long as one of
 * its handles, and a leftover would change what the next creation under that name finds.
 */
#include <windows.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace kelvor {
namespace {

// Hands the parameter's low 32 bits back as the exit code, for tests that need a thread but no
// work from it.
DWORD WINAPI returnParameter(LPVOID parameter) {
    return static_cast<DWORD>(reinterpret_cast<uintptr_t>(parameter));
}

// The exit code tells why the wait ended: 7 when the event was set, 8 when the wait failed.
DWORD WINAPI waitForEvent(LPVOID event) {
    return WaitForSingleObject(static_cast<HANDLE>(event), INFINITE) == WAIT_OBJECT_0 ? 7 : 8;
}

TEST(KernelTest, ThreadRunsAndHandsBackItsExitCode) {
    const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, 0, waitForEvent, event, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    // The thread is still blocked on the unset event, so this wait has to run out and the exit
    // code reads STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    ASSERT_TRUE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 7u);
    // An ended thread stays signalled.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_TRUE(CloseHandle(event));
}

TEST(KernelTest, ThreadCreationRefusesFlagsAndMissingRoutine) {
    // Refusing the flag, rather than ignoring it, keeps a caller from getting a running thread
    // where it asked for a suspended one.
    EXPECT_EQ(CreateThread(nullptr, 0, returnParameter, nullptr, CREATE_SUSPENDED, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelTest, EventsResetAsCreated) {
    // The expected results of two zero waits in a row; the second shows whether the first one
    // consumed the signal.
    struct Case {
        BOOL manualReset;
        BOOL initial;
        DWORD first;
        DWORD second;
    };
    const Case cases[] = {
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // the first wait takes it
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},  // stays set
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        const HANDLE event = CreateEventW(nullptr, c.manualReset, c.initial, nullptr);
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first) << c.manualReset << c.initial;
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second) << c.manualReset << c.initial;
        // Must succeed whether or not the event is still set; in two of the three cases it is
        // already clear by now.
        EXPECT_TRUE(ResetEvent(event));
        EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(event));
    }
}

TEST(KernelTest, WaitTimesOutAfterItsTime) {
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    // Only a lower bound is checked, since a busy machine may wake the thread much later.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    EXPECT_TRUE(CloseHandle(event));
}

TEST(KernelTest, NamedEventIsOneObjectWhileAHandleLives) {
    const HANDLE first = CreateEventW(nullptr, FALSE, FALSE, u"KernelTestEvent");
    // The last error is the only sign of whether a named event was created or opened, so a fresh
    // creation has to set it to ERROR_SUCCESS too. It must be read before the next call changes
    // it.
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    const HANDLE second = CreateEventW(nullptr, TRUE, TRUE, u"KernelTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Two different handles to one object: each is closed on its own.
    ASSERT_NE(first, second);
    // The second creation's flags were ignored: not set, automatic reset.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    // Set through the first handle and taken through the second. The event resets automatically,
    // so the first then finds it clear.
    ASSERT_TRUE(SetEvent(first));
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));

    // Both handles are closed, so the name is free again and this time the flags apply: manual
    // reset, initially set.
    const HANDLE fresh = CreateEventW(nullptr, TRUE, TRUE, u"KernelTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(fresh));
}

TEST(KernelTest, ClosedHandleIsRefusedEverywhere) {
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(event));
    // The test creates nothing after the close, so the old value cannot have come to stand for a
    // new object of its own.
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
    EXPECT_FALSE(CloseHandle(nullptr));
}

TEST(KernelTest, EventCallsRefuseAThread) {
    const HANDLE thread = CreateThread(nullptr, 0, returnParameter, nullptr, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    // The handle is valid but of the wrong kind, which is reported like a bad handle. The wait
    // below shows that the thread object still works after the refusal.
    EXPECT_FALSE(SetEvent(thread));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(thread));
}

// Passed to tryEnter on another thread. It lives on the test's stack, so the test must wait for
// that thread before it returns.
struct SectionProbe {
    CRITICAL_SECTION* section;
    std::atomic<bool> entered{false};
};

// Tries instead of entering, so the thread ends even while the section is held and the test cannot
// deadlock. It never sets entered back to false, so a probe expected to fail must come before one
// that succeeds.
DWORD WINAPI tryEnter(LPVOID parameter) {
    auto* probe = static_cast<SectionProbe*>(parameter);
    if (TryEnterCriticalSection(probe->section)) {
        probe->entered = true;
        LeaveCriticalSection(probe->section);
    }
    return 0;
}

TEST(KernelTest, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));  // the owner enters again

    // The section is probed at each depth: entered twice and entered once must both keep the other
    // thread out, and only after the second leave may it enter.
    SectionProbe probe{&section};
    HANDLE thread = CreateThread(nullptr, 0, tryEnter, &probe, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(probe.entered);
    CloseHandle(thread);

    // Still held after one leave: it was entered twice.
    LeaveCriticalSection(&section);
    thread = CreateThread(nullptr, 0, tryEnter, &probe, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(probe.entered);
    CloseHandle(thread);

    LeaveCriticalSection(&section);
    thread = CreateThread(nullptr, 0, tryEnter, &probe, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.entered);
    CloseHandle(thread);
    // Allowed only now that no thread owns the section: both leaves are done and the last probe
    // has ended.
    DeleteCriticalSection(&section);
}

TEST(KernelTest, SleepAndTickCountAgree) {
    // If this reads 0xFFFFFFF0 and the later count is 0x10, the unsigned difference is still 0x20,
    // or 32 ms.
    const DWORD before = GetTickCount();
    Sleep(25);
    // Unsigned difference: the count wraps.
    EXPECT_GE(GetTickCount() - before, 25u);
}

TEST(KernelTest, SemaphoreCountsAndRefusesReleasesPastItsMaximum) {
    TempDeviceFolder device;
    const LPCWSTR names[] = {nullptr, u"KernelTestSemaphore"};
    for (const LPCWSTR name : names) {
        SCOPED_TRACE(name == nullptr ? "unnamed" : "named");
        // Starts with 1 of at most 2. The first wait takes it to 0 and the second times out.
        // Releasing 2 reports the previous 0 and fills it. One more would make 3 and is refused
        // without changing the count, so exactly two further waits succeed.
        const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, name);
        ASSERT_NE(semaphore, nullptr);
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
        // No count can be negative, so reading 0 afterwards proves that the call wrote the value.
        LONG previous = -1;
        EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
        EXPECT_EQ(previous, 0);
        EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
        EXPECT_EQ(WaitForSingleObject(semaphore, 20), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(semaphore));
    }
    // An initial count above the maximum is refused at creation.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 2, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(ReleaseSemaphore(nullptr, 1, nullptr));
}

TEST(KernelTest, NamedSemaphoreIsOneObjectWhileAHandleLives) {
    TempDeviceFolder device;
    const HANDLE first = CreateSemaphoreW(nullptr, 1, 1, u"KVNavLock");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Takes the only count, so that the wait through the second handle shows whether both share
    // it. Had the second creation applied its own initial count of 1, that wait would succeed.
    ASSERT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    // The counts of an opened semaphore are its own, not the opener's.
    const HANDLE second = CreateSemaphoreW(nullptr, 1, 1, u"KVNavLock");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseSemaphore(first, 1, nullptr));
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
    // With every handle closed the semaphore is gone: the next one starts with its counts.
    const HANDLE again = CreateSemaphoreW(nullptr, 1, 1, u"KVNavLock");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(again, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(again));
}

}  // namespace
}  // namespace kelvor
