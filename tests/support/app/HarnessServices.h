// The platform services of the in-process run of the whole program: the real clock and real
// files below a program root (PosixSysServices), the test doubles' drawing with a recording
// back buffer, HTTP requests that the harness hands out (real ones over loopback), the prompt
// player the harness makes, and recording text boxes. What the road does not meet answers
// "none".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Font.h"
#include "platform/HttpRequest.h"
#include "platform/Image.h"
#include "platform/Socket.h"
#include "platform/SoundPlayer.h"
#include "platform/SysServices.h"
#include "platform/TextBox.h"
#include "platform/posix/PosixSysServices.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/RecordingTextBox.h"

namespace kelvor {

class HarnessServices final : public SysServices {
public:
    // Files are taken below root; the back buffer is width x height.
    HarnessServices(const std::string& root, int32_t width, int32_t height);

    RecordingGraphics& backBuffer() { return *drawing_.backBuffer; }
    // What CreateHttpRequest and GetMediaPlayer hand out; none while unset.
    std::function<std::unique_ptr<HttpRequest>(HttpListener&, const String&, ByteStream&)>
        httpFactory;
    std::function<std::unique_ptr<SoundPlayer>()> mediaPlayerFactory;
    // How often the core asked to end the program.
    int32_t exitCount = 0;
    // What each text box made was told, in the order they were made.
    std::vector<std::shared_ptr<RecordingTextBox::State>> textBoxes;
    // Called as a screen is being made current: the screen stack sets the key input mode of
    // each screen it shows, right before showing it.
    std::function<void()> screenShowing;

    void GetDateTimeText(String& date, String& time) override {
        files_.GetDateTimeText(date, time);
    }
    uint32_t GetUptimeMillis() const override { return files_.GetUptimeMillis(); }
    int32_t GetLocalSecondsOfDay() override { return files_.GetLocalSecondsOfDay(); }
    void Sleep(int32_t ms) override { files_.Sleep(ms); }

    std::unique_ptr<File> CreateFile() override { return files_.CreateFile(); }
    bool DeleteFile(const String& path) override { return files_.DeleteFile(path); }
    bool RenameFile(const String& from, const String& to) override {
        return files_.RenameFile(from, to);
    }

    String GetImageResourcePath() override { return drawing_.GetImageResourcePath(); }
    Graphics* GetBackBuffer() override { return drawing_.GetBackBuffer(); }
    void RepaintAll() override {}
    void RepaintRect(int32_t, int32_t, int32_t, int32_t) override {}
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override {
        return drawing_.CreateFont(style, sizeCode);
    }
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override {
        return drawing_.CreateMutableImage(width, height);
    }
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override {
        return drawing_.LoadSplashImage(kind);
    }
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override {
        return drawing_.CreateImageFromBytes(bytes);
    }
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override {
        return drawing_.CreateImageFromPixels(pixels, width, height, hasAlpha);
    }
    std::unique_ptr<Image> LoadImage(int32_t id) override { return drawing_.LoadImage(id); }

    std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener, const String& url,
                                                   ByteStream& response) override;
    std::unique_ptr<Socket> CreateSocket(SocketListener&, int32_t) override { return nullptr; }
    std::unique_ptr<SoundPlayer> GetMediaPlayer() override;

    void SendSms(const String& recipient, int32_t port, const String& text,
                 SmsListener& listener) override {
        files_.SendSms(recipient, port, text, listener);
    }
    void StartListenInbox(const String&, InboxListener&) override {}
    void StartContactRequestListener(NavigationRequestListener&) override {}

    void ExitApplication() override { ++exitCount; }
    bool HasConsole() override { return false; }
    bool OpenUrl(const String&) override { return false; }
    std::unique_ptr<TextBox> CreateTextBox() override;
    void SetKeyInputMode(int32_t) override {
        if (screenShowing) screenShowing();
    }

private:
    PosixSysServices files_;
    FakeDrawingServices drawing_;
};

}  // namespace kelvor
