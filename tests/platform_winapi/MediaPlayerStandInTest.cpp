/*
 * Drives the media player control through COM as a client would and checks what it reports. The
 * fixture registers the control's library in the device folder's registry file, creates the player
 * and connects a recording sink to its event connection point; these steps depend on each other in
 * that order. A test then sets an address, plays or stops, and waits for the events, which arrive
 * on a thread of the control and are handed over under the sink's mutex. The play log, the copies
 * of played clips and the WAV file are read back and compared with those events.
 */
#include <objbase.h>
#include <windows.h>
#include <wmp.h>
#include <wmpids.h>

#include "tests/support/TempDeviceFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvor {
namespace {

const std::string kClip = std::string(KELVOR_RUNTIME_ROOT) + "/res/s/conn_then.mp3";

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Records the events it is told: the id, the play state (or -1 without one) and the thread.
class RecordingSink final : public IDispatch {
public:
    struct Event {
        DISPID id;
        LONG state;
        std::thread::id thread;
    };

    // Refuses every interface but these two, the event interface IID_IWMPEvents included, so an
    // event can reach the sink only through Invoke. As COM requires, the result is set to null on
    // refusal and counted on success.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *ppvObject = static_cast<IDispatch*>(this);
        return S_OK;
    }
    // Lives on the test's stack: counts only to check that the control lets it go. Atomic: the
    // control releases it on its own thread.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    // Type information and names are not offered: the control has to call Invoke with the numeric
    // ids it already knows.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    // Called on the control's thread while the test reads on its own, hence the lock. A state is
    // taken only from a single VT_I4 argument; an event with none, such as the error event, is
    // recorded as -1.
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters,
                                     VARIANT*, EXCEPINFO*, UINT*) override {
        std::lock_guard<std::mutex> guard(mutex_);
        const LONG state =
            parameters != nullptr && parameters->cArgs == 1 && parameters->rgvarg[0].vt == VT_I4
                ? parameters->rgvarg[0].lVal
                : -1;
        events_.push_back(Event{id, state, std::this_thread::get_id()});
        changed_.notify_all();
        return S_OK;
    }

    // The events once there are count of them; what there is after 20 s otherwise.
    std::vector<Event> waitFor(size_t count) {
        // The condition is checked before waiting, so waitFor(0) returns at once with what has
        // arrived. After a timeout the list is shorter than asked for, so callers check its size.
        // A copy is returned because the control may add events as soon as the lock is released.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.size() >= count; });
        return events_;
    }

    // Starts with the test's own reference. TearDown expects exactly 1 again, which catches both a
    // reference the control kept and one it released too often.
    std::atomic<ULONG> references{1};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

class MediaPlayerStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CoCreateInstance finds the library through this entry, so it must be written first.
        ASSERT_TRUE(device_.write(
            "registry.txt",
            "[HKEY_CLASSES_ROOT\\CLSID\\{6BF52A52-394A-11D3-B153-00C04F79FAA6}\\InprocServer32]\n"
            "\"\"=\"" KELVOR_MEDIA_PLAYER "\"\n"));
        // SUCCEEDED also accepts S_FALSE, which means that COM was already initialised on this
        // thread and still needs its matching CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        void* object = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_WindowsMediaPlayer, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IWMPPlayer, &object),
                  S_OK);
        player_ = static_cast<IWMPPlayer*>(object);
        ASSERT_EQ(player_->get_controls(&controls_), S_OK);
        ASSERT_EQ(player_->get_settings(&settings_), S_OK);
        void* container = nullptr;
        ASSERT_EQ(player_->QueryInterface(IID_IConnectionPointContainer, &container), S_OK);
        points_ = static_cast<IConnectionPointContainer*>(container);
        ASSERT_EQ(points_->FindConnectionPoint(IID_IWMPEvents, &point_), S_OK);
        ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
    }

    // Takes down in reverse: first the connection, so that the control lets go of the sink, then
    // the interfaces with the player last, and then COM itself. The null checks are for a SetUp
    // that stopped halfway at a failed ASSERT.
    void TearDown() override {
        if (point_ != nullptr) {
            EXPECT_EQ(point_->Unadvise(cookie_), S_OK);
            point_->Release();
        }
        for (IUnknown* object :
             {static_cast<IUnknown*>(points_), static_cast<IUnknown*>(settings_),
              static_cast<IUnknown*>(controls_), static_cast<IUnknown*>(player_)}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        CoUninitialize();
        EXPECT_EQ(sink_.references, 1u);
    }

    // Widens byte by byte, which is right for ASCII paths only. The caller owns the BSTR and frees
    // it after the call.
    void open(const std::string& path) {
        const std::u16string url(path.begin(), path.end());
        BSTR text = SysAllocString(url.c_str());
        ASSERT_EQ(player_->put_URL(text), S_OK);
        SysFreeString(text);
    }

    // The fields of the play log's last line.
    std::vector<std::string> lastPlayed() const {
        std::istringstream log(readFile(device_.path() + "/log/played"));
        std::string line;
        std::string last;
        while (std::getline(log, line)) {
            last = line;
        }
        std::vector<std::string> fields;
        std::istringstream split(last);
        while (std::getline(split, line, '\t')) {
            fields.push_back(line);
        }
        return fields;
    }

    TempDeviceFolder device_;
    RecordingSink sink_;
    IWMPPlayer* player_ = nullptr;
    IWMPControls* controls_ = nullptr;
    IWMPSettings* settings_ = nullptr;
    IConnectionPointContainer* points_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

TEST_F(MediaPlayerStandInTest, PlayingSendsPlayingThenEndedFromTheControlsThread) {
    setenv("KELVOR_KEEP_PLAYED", "1", 1);
    open(kClip);
    // A volume above the range is accepted but limited: 150 reads back as 100, and the log shows
    // 100 too.
    ASSERT_EQ(settings_->put_volume(150), S_OK);
    LONG volume = 0;
    ASSERT_EQ(settings_->get_volume(&volume), S_OK);
    EXPECT_EQ(volume, 100);
    ASSERT_EQ(controls_->play(), S_OK);
    // Waits for the end of the play before the variable is unset, so that it is set for the whole
    // play.
    const std::vector<RecordingSink::Event> events = sink_.waitFor(2);
    unsetenv("KELVOR_KEEP_PLAYED");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].id, DISPID_WMPCOREEVENT_PLAYSTATECHANGE);
    EXPECT_EQ(events[0].state, wmppsPlaying);
    EXPECT_EQ(events[1].id, DISPID_WMPCOREEVENT_PLAYSTATECHANGE);
    EXPECT_EQ(events[1].state, wmppsMediaEnded);
    // Proves that the events do not come from inside the call to play() on the test's thread.
    EXPECT_NE(events[0].thread, std::this_thread::get_id());
    WMPPlayState state = wmppsUndefined;
    ASSERT_EQ(player_->get_playState(&state), S_OK);
    EXPECT_EQ(state, wmppsMediaEnded);

    const std::vector<std::string> fields = lastPlayed();
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[1], kClip);
    EXPECT_EQ(fields[2], std::to_string(readFile(kClip).size()));
    EXPECT_GT(std::stoi(fields[3]), 0);
    EXPECT_EQ(fields[4], "100");
    EXPECT_EQ(fields[5], "ended");
    // The copy is named after a running number and the clip, and must match the clip byte for
    // byte.
    EXPECT_EQ(readFile(device_.path() + "/played/0001-conn_then.mp3"), readFile(kClip));
}

TEST_F(MediaPlayerStandInTest, StopSendsStoppedAndNoEnd) {
    open(kClip);
    ASSERT_EQ(controls_->play(), S_OK);
    ASSERT_EQ(controls_->stop(), S_OK);
    std::vector<RecordingSink::Event> events = sink_.waitFor(2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].state, wmppsPlaying);
    EXPECT_EQ(events[1].state, wmppsStopped);
    const std::vector<std::string> fields = lastPlayed();
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[5], "stopped");
    // Past the clip's whole duration nothing more comes.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    // Asks for no events, so it does not wait but returns all that came, the two known ones if no
    // end followed the stop.
    EXPECT_EQ(sink_.waitFor(0).size(), 2u);
}

TEST_F(MediaPlayerStandInTest, TheLogAndTheWavHoldWhatWasHeardOfAStoppedPlay) {
    const std::string wav = device_.path() + "/prompts.wav";
    setenv("KELVOR_WAV", wav.c_str(), 1);
    open(kClip);
    ASSERT_EQ(controls_->play(), S_OK);
    // The first play runs to its end and gives the reference: the whole duration and the number of
    // sample bytes.
    ASSERT_EQ(sink_.waitFor(2).size(), 2u);
    const int wholeMs = std::stoi(lastPlayed().at(3));
    // 44 bytes is the size of a plain PCM WAV header, so what remains is sound.
    const size_t wholeBytes = readFile(wav).size() - 44;
    // Makes sure that the stop after about 200 ms falls well before the clip's end.
    ASSERT_GT(wholeMs, 400);

    ASSERT_EQ(controls_->play(), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(controls_->stop(), S_OK);
    // The sink keeps the events of both plays, so the second one's pair makes four.
    ASSERT_EQ(sink_.waitFor(4).size(), 4u);
    unsetenv("KELVOR_WAV");
    const std::vector<std::string> fields = lastPlayed();
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[5], "stopped");
    const int heardMs = std::stoi(fields[3]);
    // A little below the 200 ms slept, to allow for the start of the play and for rounding.
    EXPECT_GE(heardMs, 190);
    EXPECT_LT(heardMs, wholeMs);
    // The second play added its heard part only, in proportion to the time heard.
    const size_t addedBytes = readFile(wav).size() - 44 - wholeBytes;
    EXPECT_LT(addedBytes, wholeBytes);
    EXPECT_NEAR(static_cast<double>(addedBytes) / wholeBytes,
                static_cast<double>(heardMs) / wholeMs, 0.01);
}

TEST_F(MediaPlayerStandInTest, AFileThatDoesNotDecodeSendsTheErrorEvent) {
    ASSERT_TRUE(device_.write("bad.mp3", std::string(3000, 'x')));
    open(device_.path() + "/bad.mp3");
    ASSERT_EQ(controls_->play(), S_OK);
    // The error is the first event, so no playing state was announced before decoding failed.
    const std::vector<RecordingSink::Event> events = sink_.waitFor(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, DISPID_WMPCOREEVENT_ERROR);
    EXPECT_EQ(events[0].state, -1);
    EXPECT_EQ(lastPlayed().at(5), "error");
}

TEST_F(MediaPlayerStandInTest, TheLogNamesAClipOutsideTheBasicPlaneInUtf8) {
    // The surrogate pair D83C DFB5 is U+1F3B5, in UTF-8 the four bytes F0 9F 8E B5 expected below.
    // Converting each half on its own would give two invalid sequences. The string is passed
    // directly because open() widens single bytes. No such file exists, so the play ends as an
    // error but is still logged.
    BSTR url = SysAllocString(u"/nowhere/\xD83C\xDFB5.mp3");
    ASSERT_EQ(player_->put_URL(url), S_OK);
    SysFreeString(url);
    ASSERT_EQ(controls_->play(), S_OK);
    ASSERT_EQ(sink_.waitFor(1).size(), 1u);
    const std::vector<std::string> fields = lastPlayed();
    ASSERT_GE(fields.size(), 6u);
    EXPECT_EQ(fields[1], "/nowhere/\xF0\x9F\x8E\xB5.mp3");
    EXPECT_EQ(fields[5], "error");
}

TEST_F(MediaPlayerStandInTest, ConnectionsAndModesRefuseWhatTheyDoNotKnow) {
    IConnectionPoint* other = nullptr;
    // An unknown interface must also leave the result null, so that the caller does not release a
    // stray pointer.
    EXPECT_EQ(points_->FindConnectionPoint(IID_IDispatch, &other), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(points_->FindConnectionPoint(DIID__WMPOCXEvents, &other), S_OK);
    DWORD cookie = 0;
    EXPECT_EQ(other->Advise(other, &cookie), CONNECT_E_CANNOTCONNECT);  // no IDispatch
    // Far from the cookie handed out in SetUp, so it belongs to no connection.
    EXPECT_EQ(other->Unadvise(cookie_ + 100), CONNECT_E_NOCONNECTION);
    other->Release();

    BSTR loop = SysAllocString(u"loop");
    BSTR shuffle = SysAllocString(u"shuffle");
    // Turning loop off is accepted, and turning shuffle on is refused instead of being silently
    // ignored.
    EXPECT_EQ(settings_->setMode(loop, VARIANT_FALSE), S_OK);
    VARIANT_BOOL looping = VARIANT_TRUE;
    EXPECT_EQ(settings_->getMode(loop, &looping), S_OK);
    EXPECT_EQ(looping, VARIANT_FALSE);
    EXPECT_EQ(settings_->setMode(shuffle, VARIANT_TRUE), E_INVALIDARG);
    SysFreeString(loop);
    SysFreeString(shuffle);
    BSTR invisible = SysAllocString(u"invisible");
    EXPECT_EQ(player_->put_uiMode(invisible), S_OK);
    SysFreeString(invisible);
    EXPECT_EQ(controls_->play(), E_UNEXPECTED);  // no address yet
}

}  // namespace
}  // namespace kelvor
