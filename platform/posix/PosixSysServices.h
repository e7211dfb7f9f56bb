// The platform services on a plain POSIX system, for tests and tools that run without the
// phone layer: the clock, local time and files below a program root. What needs a screen, a
// network or a phone is not there (null objects, false answers).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/SysServices.h"

namespace kelvor {

class PosixSysServices final : public SysServices {
public:
    // root: the program's folder, below which every file name is taken.
    explicit PosixSysServices(std::string root);

    const std::string& root() const { return root_; }
    // True once the core asked to end the program.
    bool exitRequested() const { return exitRequested_.load(); }

    // Local date "YYYY-MM-DD" and time "HH:MM:SS".
    void GetDateTimeText(String& date, String& time) override;
    uint32_t GetUptimeMillis() const override;
    void Sleep(int32_t ms) override;
    int32_t GetLocalSecondsOfDay() override;
    void ExitApplication() override;
    bool HasConsole() override;
    bool OpenUrl(const String& url) override;
    String GetImageResourcePath() override;

    Graphics* GetBackBuffer() override;
    void RepaintAll() override;
    void RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override;
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override;
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override;
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override;
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override;
    std::unique_ptr<Image> LoadImage(int32_t id) override;

    std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener, const String& url,
                                                   ByteStream& response) override;
    std::unique_ptr<Socket> CreateSocket(SocketListener& listener, int32_t port) override;
    std::unique_ptr<SoundPlayer> GetMediaPlayer() override;
    std::unique_ptr<TextBox> CreateTextBox() override;

    std::unique_ptr<File> CreateFile() override;
    bool DeleteFile(const String& path) override;
    bool RenameFile(const String& from, const String& to) override;

    // No phone: the listener hears at once that sending failed.
    void SendSms(const String& recipient, int32_t port, const String& text,
                 SmsListener& listener) override;
    void StartListenInbox(const String& marker, InboxListener& listener) override;
    void StartContactRequestListener(NavigationRequestListener& listener) override;

private:
    std::string root_;
    std::chrono::steady_clock::time_point start_;
    std::atomic<bool> exitRequested_{false};
};

}  // namespace kelvor
