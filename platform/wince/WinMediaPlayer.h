// The platform side of the spoken prompts: the prompt's joined clips are written to a
// temporary file in the program's folder and played by the media player control, which runs
// invisibly. The control, its controls and settings, the event sink and its connection are
// shared by every player of the process: made with the first and torn down with the last.
#pragma once

#include <objbase.h>
#include <wmp.h>

#include <cstdint>
#include <span>
#include <string>

#include "guidance/PromptPlayer.h"

namespace kelvor {

class Log;
class WinApplication;

class WinMediaPlayer final : public PromptPlayer {
public:
    // What the log receives when the shared objects cannot all be made.
    static constexpr const char* kSetupFailedText = "Media player failed to initialize!";
    // The log's text before the file name when the control reports an error.
    static constexpr const char* kErrorText = "Media player onError(), file: ";
    // The highest n tried for a free "temp<n>.mp3".
    static constexpr int32_t kMaxTempFiles = 1000;
    static constexpr int32_t kInitialVolume = 90;

    // The application wakes the scheduler; the log is the core's. Both outlive the player, as
    // do the files, the sound table and the road-name clips (which may be null).
    WinMediaPlayer(WinApplication& application, Log& log, FileServices& files,
                   SoundTable& soundTable, SegmentClipSource* segmentClips);
    // Stops and removes the file; the last player tears the shared objects down. Destroy a
    // player outside the global lock, as the control waits for the events it is sending.
    ~WinMediaPlayer() override;

    // Stores v clamped to 0..100 and sets the control's volume to it.
    void setVolume(int32_t v);

    // 0 idle, 1 file written, 2 playing, 3 ended.
    int32_t state() const { return state_; }
    int32_t volume() const { return volume_; }
    const std::u16string& clipPath() const { return clipPath_; }

    // The control's events, as the shared sink takes them: the dispatch id and its arguments.
    // Other ids of the control are accepted and ignored; DISP_E_MEMBERNOTFOUND for an id the
    // control never sends, E_POINTER without an argument block, DISP_E_NONAMEDARGS with named
    // arguments, DISP_E_BADPARAMCOUNT or DISP_E_TYPEMISMATCH for a play state that is missing or
    // not a number.
    static HRESULT dispatchEvent(DISPID id, const DISPPARAMS* parameters);

protected:
    // Stops the last clip, writes the prompt to the first free "temp<n>.mp3" and plays it.
    [[nodiscard]] bool playClip(std::span<const int32_t> ids) override;
    // Stops and closes the control and deletes the file; the player is idle after it.
    void stopClip() override;

private:
    class EventSink;
    // The shared sink, which holds the player that played last.
    static EventSink* sharedSink;

    // The shared objects of the process, made by the first player.
    static void setUp(Log& log);
    // Deletes every "temp<n>.mp3" up to kMaxTempFiles: the program runs once per phone, so
    // any such file is left by a run that ended without its stopClip (killed, crashed, the
    // battery gone). Kept, they would take the names one by one until no prompt could play.
    static void removeLeftoverClips();
    // The full path of "temp<n>.mp3" in the program's folder.
    static std::u16string tempPath(int32_t n);
    static void tearDown();

    std::u16string clipPath_;
    int32_t state_ = 0;
    WinApplication& application_;
    int32_t volume_ = kInitialVolume;
    Log& log_;
    bool fileWritten_ = false;
};

}  // namespace kelvor
