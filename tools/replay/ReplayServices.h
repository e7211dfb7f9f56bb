#pragma once
// Platform services for a replayed drive: a clock that the replay steps fix by fix and a time
// of day that it sets; no screen, files, network or phone (null objects and false answers).

#include <cstdint>

#include "platform/SysServices.h"

namespace kelvor {

class ReplayServices final : public SysServices {
public:
    explicit ReplayServices(uint32_t startMs = 0) : now_(startMs) {}

    void setUptime(uint32_t ms) { now_ = ms; }
    // Wraps like the real 32-bit clock.
    void advance(uint32_t ms) { now_ += ms; }
    void setSecondsOfDay(int32_t seconds) { secondsOfDay_ = seconds; }

    void GetDateTimeText(String& date, String& time) override;
    uint32_t GetUptimeMillis() const override { return now_; }
    int32_t GetLocalSecondsOfDay() override { return secondsOfDay_; }
    void ExitApplication() override {}
    bool HasConsole() override { return false; }
    bool OpenUrl(const String&) override { return false; }
    String GetImageResourcePath() override { return String("res/i/"); }

    Graphics* GetBackBuffer() override { return nullptr; }
    void RepaintAll() override {}
    void RepaintRect(int32_t, int32_t, int32_t, int32_t) override {}
    std::unique_ptr<Font> CreateFont(int32_t, int32_t) override;
    std::unique_ptr<Image> CreateMutableImage(int32_t, int32_t) override;
    std::unique_ptr<Image> LoadSplashImage(int32_t) override;
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t>) override;
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t>, int32_t, int32_t,
                                                 bool) override;
    std::unique_ptr<Image> LoadImage(int32_t) override;

    std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener&, const String&,
                                                   ByteStream&) override;
    std::unique_ptr<Socket> CreateSocket(SocketListener&, int32_t) override;
    std::unique_ptr<SoundPlayer> GetMediaPlayer() override;
    std::unique_ptr<TextBox> CreateTextBox() override;

    std::unique_ptr<File> CreateFile() override;
    bool DeleteFile(const String&) override { return false; }
    bool RenameFile(const String&, const String&) override { return false; }

    void SendSms(const String&, int32_t, const String&, SmsListener&) override {}
    void StartListenInbox(const String&, InboxListener&) override {}
    void StartContactRequestListener(NavigationRequestListener&) override {}

private:
    uint32_t now_;
    int32_t secondsOfDay_ = 0;
};

}  // namespace kelvor
