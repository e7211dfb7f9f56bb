// The whole platform services object for tests that need more than one role: the clock, the
// files and the drawing are a FakeClock, a FakeFileServices and a FakeDrawingServices; besides
// them fake HTTP requests that record
// what was sent and let the test script the answer, fake images and fonts, scripted image
// loads, and records of the messages, URLs and listeners handed to the platform, recording text
// boxes, the key input and keyboard modes asked for, and the access points provisioned. Everything
// else answers "none". A test that needs one role takes that role's fake instead.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "foundation/ConnectionId.h"
#include "foundation/ContactEntry.h"
#include "foundation/String.h"
#include "foundation/StringList.h"
#include "platform/SysServices.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeDrawingServices.h"
#include "tests/support/FakeFileServices.h"
#include "tests/support/FakeHttpExchange.h"
#include "tests/support/RecordingTextBox.h"

namespace kelvor {

class FakeSysServices final : public SysServices {
    // First, so that the references to their scripted answers below bind to made objects.
    FakeClock clock_;
    FakeFileServices files_;
    FakeDrawingServices drawing_;

public:
    explicit FakeSysServices(uint32_t startMs = 0) : clock_(startMs) {}

    // The clock (also the scheduler's, through Clock).
    FakeClock& clock() { return clock_; }
    uint32_t GetUptimeMillis() const override { return clock_.GetUptimeMillis(); }
    void setUptime(uint32_t ms) { clock_.set(ms); }
    // Wraps like the real 32-bit clock.
    void advance(uint32_t ms) { clock_.advance(ms); }
    // Advances the clock instead of waiting; sleptMs adds up what was asked.
    void Sleep(int32_t ms) override {
        sleptMs += ms;
        clock_.advance(static_cast<uint32_t>(ms));
    }
    int64_t sleptMs = 0;

    FakeFileServices& fileServices() { return files_; }
    FakeDrawingServices& drawing() { return drawing_; }
    MemoryFileSystem& files() { return files_.files(); }

    // Scripted answers; the first three are the clock's, the last two the files'.
    String& dateText = clock_.dateText;
    String& timeText = clock_.timeText;
    int32_t& secondsOfDay = clock_.secondsOfDay;
    bool& createFileFails = files_.createFileFails;
    std::function<std::unique_ptr<File>()>& fileFactory = files_.fileFactory;
    // When set, CreateHttpRequest hands out what it makes (for example a real request over
    // libcurl) instead of a recorded fake.
    std::function<std::unique_ptr<HttpRequest>(HttpListener&, const String&, ByteStream&)>
        httpFactory;
    bool hasConsole = false;
    bool openUrlAnswer = true;
    bool httpUnavailable = false;
    // Whether the configured network destination is usable.
    bool destinationValid = true;
    // How often the user was asked to choose the network connection.
    int32_t connectionChoiceRequests = 0;
    // The device's network destinations that EnumNetworkDestinations lists (appended to its
    // lists), and how often it was asked.
    std::vector<std::pair<ConnectionId, String>> destinations;
    int32_t destinationEnumerations = 0;
    // Whether ProvisionAccessPoint succeeds; it leaves the destination it is handed as it is.
    bool provisionSucceeds = false;
    // The drawing's answers and records (see FakeDrawingServices).
    bool& imagesDecode = drawing_.imagesDecode;
    int32_t& decodedWidth = drawing_.decodedWidth;
    int32_t& decodedHeight = drawing_.decodedHeight;
    std::set<int32_t>& splashImages = drawing_.splashImages;
    std::set<int32_t>& logoImages = drawing_.logoImages;
    std::vector<FakeDrawingServices::FontRequest>& fontRequests = drawing_.fontRequests;
    std::vector<int32_t>& splashLoads = drawing_.splashLoads;
    std::vector<int32_t>& logoLoads = drawing_.logoLoads;
    int32_t& imagesMade = drawing_.imagesMade;
    // Answers every send of a fake request at once (for example FakeHttpExchange::respond).
    std::function<void(FakeHttpExchange&)> httpResponder;
    std::function<std::unique_ptr<SoundPlayer>()> mediaPlayerFactory;
    // What GetInputPanelHeight answers.
    int32_t inputPanelHeight = -1;
    // The contact chooser's scripted picks, taken one per call in order: ChooseContact copies
    // the next contact into the caller's entry, a null one (or none left) is a cancel;
    // ChooseContactPhoneNumber answers the next number, empty when none are left.
    std::deque<std::shared_ptr<const ContactEntry>> contactPicks;
    std::deque<String> phoneNumberPicks;

    // Records.
    struct SentSms {
        String recipient;
        int32_t port;
        String text;
        SmsListener* listener;
    };
    int32_t exitCount = 0;
    // How often each contact chooser was shown.
    int32_t contactChoosers = 0;
    int32_t phoneNumberChoosers = 0;
    int32_t networkSessionsClosed = 0;
    std::vector<String> openedUrls;
    // Every path DeleteFile was asked for, in order, whether or not it existed.
    std::vector<String> deletedFiles;
    std::vector<std::shared_ptr<FakeHttpExchange>> httpRequests;
    std::vector<SentSms> sentSms;
    String inboxMarker;
    InboxListener* inboxListener = nullptr;
    // The phone's inbox of marked messages (sender, text): starting to listen and
    // deliverInbox hand them all to the listener, and remove those it answers true for.
    std::vector<std::pair<String, String>> smsInbox;
    int32_t inboxListens = 0;
    void deliverInbox();
    NavigationRequestListener* requestListener = nullptr;
    // Every mode handed to SetKeyInputMode and to ShowInputPanel, in order.
    std::vector<int32_t> keyInputModes;
    // Every destination handed to ProvisionAccessPoint, in order.
    std::vector<ConnectionId> provisioned;
    std::vector<int32_t> inputPanelModes;
    // What each text box that CreateTextBox made was told, in the order they were made.
    std::vector<std::shared_ptr<RecordingTextBox::State>> textBoxes;

    // The last request made; null before the first.
    FakeHttpExchange* lastRequest() const;

    void GetDateTimeText(String& date, String& time) override {
        clock_.GetDateTimeText(date, time);
    }
    int32_t GetLocalSecondsOfDay() override { return clock_.GetLocalSecondsOfDay(); }
    void ExitApplication() override { ++exitCount; }
    bool HasConsole() override { return hasConsole; }
    bool OpenUrl(const String& url) override;
    String GetImageResourcePath() override { return drawingRole().GetImageResourcePath(); }

    // Drawing services that take over every drawing operation (a back buffer, fonts and images
    // of the phone layer, say); the fake drawing when null. Not owned.
    DrawingServices* drawingOverride = nullptr;
    DrawingServices& drawingRole() {
        return drawingOverride != nullptr ? *drawingOverride : drawing_;
    }

    // The back buffer GetBackBuffer answers (see FakeDrawingServices::setBackBuffer).
    void setBackBuffer(int32_t width, int32_t height) { drawing_.setBackBuffer(width, height); }
    std::unique_ptr<RecordingGraphics>& backBuffer = drawing_.backBuffer;

    Graphics* GetBackBuffer() override { return drawingRole().GetBackBuffer(); }
    void RepaintAll() override { drawingRole().RepaintAll(); }
    void RepaintRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        drawingRole().RepaintRect(left, top, right, bottom);
    }
    void ShowInputPanel(int32_t mode) override { inputPanelModes.push_back(mode); }
    int32_t GetInputPanelHeight() override { return inputPanelHeight; }
    std::unique_ptr<Font> CreateFont(int32_t style, int32_t sizeCode) override;
    std::unique_ptr<Image> CreateMutableImage(int32_t width, int32_t height) override;
    std::unique_ptr<Image> LoadSplashImage(int32_t kind) override;
    std::unique_ptr<Image> CreateImageFromBytes(std::span<const uint8_t> bytes) override;
    std::unique_ptr<Image> CreateImageFromPixels(std::span<const uint32_t> pixels, int32_t width,
                                                 int32_t height, bool hasAlpha) override;
    std::unique_ptr<Image> LoadImage(int32_t id) override;

    std::unique_ptr<HttpRequest> CreateHttpRequest(HttpListener& listener, const String& url,
                                                   ByteStream& response) override;
    std::unique_ptr<Socket> CreateSocket(SocketListener&, int32_t) override;
    bool IsConfiguredDestinationValid() override { return destinationValid; }
    void RequestConnectionChoice() override { ++connectionChoiceRequests; }
    void EnumNetworkDestinations(Vector<ConnectionId>& ids, StringList& names) override {
        ++destinationEnumerations;
        for (const auto& [id, name] : destinations) {
            ids.append(id);
            names.append(name);
        }
    }
    void CloseNetworkSession() override { ++networkSessionsClosed; }
    bool ProvisionAccessPoint(ConnectionId& destination) override {
        provisioned.push_back(destination);
        return provisionSucceeds;
    }
    std::unique_ptr<SoundPlayer> GetMediaPlayer() override;
    std::unique_ptr<TextBox> CreateTextBox() override;

    std::unique_ptr<File> CreateFile() override { return files_.CreateFile(); }
    bool DeleteFile(const String& path) override {
        deletedFiles.push_back(path);
        return files_.DeleteFile(path);
    }
    bool RenameFile(const String& from, const String& to) override {
        return files_.RenameFile(from, to);
    }

    void SendSms(const String& recipient, int32_t port, const String& text,
                 SmsListener& listener) override;
    void StartListenInbox(const String& marker, InboxListener& listener) override;
    void SetKeyInputMode(int32_t mode) override { keyInputModes.push_back(mode); }
    bool ChooseContact(ContactEntry& contact) override;
    String ChooseContactPhoneNumber() override;
    void StartContactRequestListener(NavigationRequestListener& listener) override {
        requestListener = &listener;
    }
};

}  // namespace kelvor
