// A second process of the device for the tests of what crosses processes. Started as
//   window_helper window <class> <title>   shows a top-level window, says "ready", runs its
//                                          message loop until the window is closed
//   window_helper semaphore <name>         takes the named semaphore, says "held" (or "busy"),
//                                          and waits until it is killed
//   window_helper queue-reader <name>      opens the read end of the message queue, says
//                                          "ready", then "got <bytes> <text>" for each message
//                                          until it is killed
//   window_helper queue-readers <name> <n> opens read ends of the queues <name>0 .. <name>n-1
//                                          (8192-byte messages, no limit on their number) until
//                                          one cannot be made, says "ready <made>", and waits
//                                          until it is killed
#include <msgqueue.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

std::u16string wide(const char* text) {
    std::u16string out;
    for (const char* c = text; *c != 0; ++c) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*c));
    }
    return out;
}

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int runWindow(const char* className, const char* title) {
    const std::u16string name = wide(className);
    const std::u16string caption = wide(title);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.lpszClassName = name.c_str();
    if (RegisterClassW(&windowClass) == 0 ||
        CreateWindowExW(0, name.c_str(), caption.c_str(), WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr,
                        nullptr) == nullptr) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}

int runSemaphore(const char* name) {
    const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, wide(name).c_str());
    const bool held = semaphore != nullptr && WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0;
    std::printf(held ? "held\n" : "busy\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}

int runQueueReader(const char* name) {
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 2, 8192, TRUE};
    const HANDLE queue = CreateMsgQueue(wide(name).c_str(), &options);
    if (queue == nullptr) {
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    static char buffer[16384];
    while (WaitForSingleObject(queue, INFINITE) == WAIT_OBJECT_0) {
        DWORD got = 0;
        DWORD flags = 0;
        if (ReadMsgQueue(queue, buffer, sizeof(buffer), &got, 0, &flags)) {
            std::printf("got %u %.*s\n", static_cast<unsigned>(got), static_cast<int>(got),
                        buffer);
            std::fflush(stdout);
        }
    }
    return 0;
}

int runQueueReaders(const char* name, int count) {
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_ALLOW_BROKEN, 0, 8192, TRUE};
    int made = 0;
    while (made < count &&
           CreateMsgQueue(wide((std::string(name) + std::to_string(made)).c_str()).c_str(),
                          &options) != nullptr) {
        ++made;
    }
    std::printf("ready %d\n", made);
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "window") == 0) {
        return runWindow(argv[2], argv[3]);
    }
    if (argc == 3 && std::strcmp(argv[1], "semaphore") == 0) {
        return runSemaphore(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "queue-reader") == 0) {
        return runQueueReader(argv[2]);
    }
    if (argc == 4 && std::strcmp(argv[1], "queue-readers") == 0) {
        return runQueueReaders(argv[2], std::atoi(argv[3]));
    }
    std::fprintf(stderr,
                 "usage: window_helper window <class> <title> | semaphore <name> | "
                 "queue-reader <name> | queue-readers <name> <n>\n");
    return 2;
}
