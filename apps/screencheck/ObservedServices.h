// The phone layer's services as the core of a walked run sees them: every operation goes to
// the phone layer's own, but the back buffer is observed (ObservedGraphics), so that the
// screen probe can check each whole frame as the screen check does.
#pragma once

#include <memory>

#include "apps/screencheck/ObservedGraphics.h"
#include "foundation/ByteStream.h"
#include "platform/File.h"
#include "platform/Font.h"
#include "platform/HttpRequest.h"
#include "platform/Image.h"
#include "platform/Socket.h"
#include "platform/SoundPlayer.h"
#include "platform/SysServices.h"
#include "platform/TextBox.h"

namespace kelvor {

// Passes each call on to another SysServices and hands its result back unchanged, with one
// exception: the back buffer comes back wrapped in an ObservedGraphics when it is a WinGraphics.
// The wrapper is made on demand, kept while the target keeps returning the same buffer, and
// replaced when that pointer changes. The painting code and the probe therefore work on the same
// wrapper: one draws through GetBackBuffer, the other reads through observed(), which calls
// GetBackBuffer first to be up to date. Listeners go straight to the target, so their callbacks do
// not pass through here.
class ObservedServices final : public SysServices {
public:
    // Only stores the reference: nothing is asked of the target yet, so it may still be without a
    // back buffer. The target is not owned and must outlive this object.
    explicit ObservedServices(SysServices& target) : target_(target) {}

    // The observed back buffer; null before the phone layer has one.
    ObservedGraphics* observed();

    void GetDateTimeText(String& date, String& time) override {
        target_.GetDateTimeText(date, time);
    }
    uint32_t GetUptimeMillis() const override { return target_.GetUptimeMillis(); }
    int32_t GetLocalSecondsOfDay() override { return target_.GetLocalSecondsOfDay(); }
    std::unique_ptr<File> CreateFile() override { return target_.CreateFile(); }
    bool DeleteFile(const String& path) override { return target_.DeleteFile(path); }
    bool RenameFile(const String& from, const String& to) override {
        return target_.RenameFile(from, to);
    }
    String GetImageResourcePath() override { return target_.GetImageResourcePath(); }
    // Compares the target's current buffer with wrapped_ and builds a new wrapper only when they
    // differ, which destroys the old one. A pointer from an earlier call, or from observed(), must
    // therefore not be kept across a change of buffer. A buffer that is not a WinGraphics is
    // returned bare, and observed() is then null.
    Graphics* GetBackBuffer() override;
    // The target does the repainting. Drawing is observed only where the painter takes its buffer
    // from this object, not from the target directly.
    void RepaintAll() override { target_.RepaintAll(); }
    void RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        target_.RepaintRect(left, top, right, bottom);
    }
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override {
        return target_.CreateFont(style, sizeCode);
    }
    // Images come from the target as they are: what is drawn into one is not observed here, only
    // what reaches the back buffer.
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override {
        return target_.CreateMutableImage(width, height);
    }
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override {
        return target_.LoadSplashImage(kind);
    }
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override {
        return target_.CreateImageFromBytes(bytes);
    }
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override {
        return target_.CreateImageFromPixels(pixels, width, height, hasAlpha);
    }
    std::unique_ptr<Image> LoadImage(int32_t id) override { return target_.LoadImage(id); }
    // The target gets the caller's own listener and response stream, so both must meet the
    // target's lifetime rules, as if it had been called directly.
    std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener, const String& url,
                                                   ByteStream& response) override {
        return target_.CreateHttpRequest(listener, url, response);
    }
    void CloseNetworkSession() override { target_.CloseNetworkSession(); }
    std::unique_ptr<Socket> CreateSocket(SocketListener& listener, int32_t port) override {
        return target_.CreateSocket(listener, port);
    }
    bool IsConfiguredDestinationValid() override { return target_.IsConfiguredDestinationValid(); }
    void EnumNetworkDestinations(Vector<ConnectionId>& ids, StringList& names) override {
        target_.EnumNetworkDestinations(ids, names);
    }
    bool ProvisionAccessPoint(ConnectionId& destination) override {
        return target_.ProvisionAccessPoint(destination);
    }
    void RequestConnectionChoice() override { target_.RequestConnectionChoice(); }
    String GetSelectedDestinationName() override { return target_.GetSelectedDestinationName(); }
    std::unique_ptr<ByteStream> Gunzip(const ByteStream& input, int32_t length) override {
        return target_.Gunzip(input, length);
    }
    std::unique_ptr<SoundPlayer> GetMediaPlayer() override { return target_.GetMediaPlayer(); }
    void SendSms(const String& recipient, int32_t port, const String& text,
                 SmsListener& listener) override {
        target_.SendSms(recipient, port, text, listener);
    }
    void StartListenInbox(const String& marker, InboxListener& listener) override {
        target_.StartListenInbox(marker, listener);
    }
    bool ChooseContact(ContactEntry& contact) override { return target_.ChooseContact(contact); }
    String ChooseContactPhoneNumber() override { return target_.ChooseContactPhoneNumber(); }
    void StartContactRequestListener(NavigationRequestListener& listener) override {
        target_.StartContactRequestListener(listener);
    }
    void ExitApplication() override { target_.ExitApplication(); }
    bool HasConsole() override { return target_.HasConsole(); }
    bool OpenUrl(const String& url) override { return target_.OpenUrl(url); }
    void ShowInputPanel(int32_t mode) override { target_.ShowInputPanel(mode); }
    int32_t GetInputPanelHeight() override { return target_.GetInputPanelHeight(); }
    void RefreshInputPanelLayout() override { target_.RefreshInputPanelLayout(); }
    void SetInputPanelDocked(bool docked) override { target_.SetInputPanelDocked(docked); }
    std::unique_ptr<TextBox> CreateTextBox() override { return target_.CreateTextBox(); }
    void SetKeyInputMode(int32_t mode) override { target_.SetKeyInputMode(mode); }
    void Sleep(int32_t ms) override { target_.Sleep(ms); }

private:
    // Not owned; used by every forwarded call.
    SysServices& target_;
    // The target's buffer that observed_ was made for. It is only compared here, never drawn
    // through. Starting as null, it matches a target without a buffer, so nothing is built until a
    // real one appears.
    Graphics* wrapped_ = nullptr;
    // Null while the target has no buffer or has one that is not a WinGraphics. Replaced together
    // with wrapped_, so the two always belong to the same buffer.
    std::unique_ptr<ObservedGraphics> observed_;
};

}  // namespace kelvor
