// Stands in for the program in the tests of the request's sender: laid in a test root as its
// executable, so that the process snapshot names it "KelvorNav.exe" and the shell starts it.
// It waits KELVOR_TEST_READER_DELAY_MS, opens the request queue's read end, says "ready", waits
// up to KELVOR_TEST_READER_WAIT_MS (10000 without it) for one request and appends its text, one
// line, to the file KELVOR_TEST_READER_OUT.
#include <msgqueue.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

DWORD numberOf(const char* name, DWORD fallback) {
    const char* text = std::getenv(name);
    return text == nullptr ? fallback : static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

}  // namespace

int main() {
    const char* out = std::getenv("KELVOR_TEST_READER_OUT");
    if (out == nullptr) {
        return 2;
    }
    Sleep(numberOf("KELVOR_TEST_READER_DELAY_MS", 0));
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, 8192, TRUE};
    const HANDLE queue = CreateMsgQueue(u"Dizavedov_IDU_ZUVIVUZAV", &options);
    if (queue == nullptr) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    static char16_t buffer[8192];
    DWORD got = 0;
    DWORD flags = 0;
    const bool read = WaitForSingleObject(queue, numberOf("KELVOR_TEST_READER_WAIT_MS", 10000)) ==
                          WAIT_OBJECT_0 &&
                      ReadMsgQueue(queue, buffer, sizeof(buffer), &got, 0, &flags);
    CloseMsgQueue(queue);
    if (!read) {
        return 1;
    }
    std::string text;
    for (DWORD i = 0; i < got / 2; ++i) {
        text.push_back(buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?');
    }
    std::ofstream(out, std::ios::app) << text << '\n';
    return 0;
}
