// The platform services of the in-process run of the whole program: the real clock and real
// files below a program root (PosixSysServices), the test doubles' drawing with a recording
// back buffer (or drawing services the test hands in, such as the phone layer's over the build's
// image pack), HTTP requests that the harness hands out (real ones over loopback), the prompt
// player the harness makes, and recording text boxes. What the road does not meet answers
// "none".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ConnectionId.h"
#include "foundation/ContactEntry.h"
#include "foundation/StringList.h"
#include "foundation/Vector.h"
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
    // Files are taken below root; the back buffer is width x height. drawing, when not null,
    // takes over every drawing operation (not owned; it outlives the services).
    HarnessServices(const std::string& root, int32_t width, int32_t height,
                    DrawingServices* drawing = nullptr);

    RecordingGraphics& backBuffer() { return *fakeDrawing_.backBuffer; }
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

    // Whether drawing goes to services the test handed in (the recording back buffer is then
    // never drawn on).
    bool drawsElsewhere() const { return drawing_ != &fakeDrawing_; }

    String GetImageResourcePath() override { return drawing()->GetImageResourcePath(); }
    Graphics* GetBackBuffer() override { return drawing()->GetBackBuffer(); }
    void RepaintAll() override {}
    void RepaintRect(int32_t, int32_t, int32_t, int32_t) override {}
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override {
        return drawing()->CreateFont(style, sizeCode);
    }
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override {
        return drawing()->CreateMutableImage(width, height);
    }
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override {
        return drawing()->LoadSplashImage(kind);
    }
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override {
        return drawing()->CreateImageFromBytes(bytes);
    }
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override {
        return drawing()->CreateImageFromPixels(pixels, width, height, hasAlpha);
    }
    std::unique_ptr<Image> LoadImage(int32_t id) override { return drawing()->LoadImage(id); }

    std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener, const String& url,
                                                   ByteStream& response) override;
    std::unique_ptr<Socket> CreateSocket(SocketListener&, int32_t) override { return nullptr; }
    // The phone's network destinations, as its connection manager lists them.
    std::vector<std::pair<ConnectionId, String>> destinations;
    void EnumNetworkDestinations(Vector<ConnectionId>& ids, StringList& names) override {
        for (const auto& [id, name] : destinations) {
            ids.append(id);
            names.append(name);
        }
    }
    std::unique_ptr<SoundPlayer> GetMediaPlayer() override;

    void SendSms(const String& recipient, int32_t port, const String& text,
                 SmsListener& listener) override {
        files_.SendSms(recipient, port, text, listener);
    }
    void StartListenInbox(const String&, InboxListener&) override {}
    // The phone's contact chooser: what it picks (false: the user cancelled); a cancel while
    // unset.
    std::function<bool(ContactEntry&)> chooseContact;
    bool ChooseContact(ContactEntry& contact) override {
        return chooseContact && chooseContact(contact);
    }
    void StartContactRequestListener(NavigationRequestListener&) override {}

    void ExitApplication() override { ++exitCount; }
    bool HasConsole() override { return false; }
    bool OpenUrl(const String&) override { return false; }
    std::unique_ptr<TextBox> CreateTextBox() override;
    void SetKeyInputMode(int32_t) override {
        if (screenShowing) screenShowing();
    }

private:
    DrawingServices* drawing() const { return drawing_; }

    PosixSysServices files_;
    FakeDrawingServices fakeDrawing_;
    // fakeDrawing_ or the test's.
    DrawingServices* drawing_;
};

}  // namespace kelvor
