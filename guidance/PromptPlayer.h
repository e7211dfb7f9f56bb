#pragma once
// Plays a prompt (a list of sound ids) by joining the clip files of the sound pack and the
// route's recorded road names into one buffer that the platform's media player, a subclass,
// plays. It keeps the playing state so that prompts never overlap.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/SoundPlayer.h"

namespace kelvor {

class FileServices;
class PlaybackListener;
class SegmentClipSource;
class SoundTable;

// | Operation | The core                              | Here                                   |
// |-----------|---------------------------------------|----------------------------------------|
// | made with | the core (its services, sound table   | the services' files role, the table    |
// |           | and segment clips)                    | and SegmentClipSource for road names   |
// | play,     | (counted array of ids, count)         | a span of the ids                      |
// | playClip  |                                       |                                        |
// | assemble  | (ids, count, out bytes, out length)   | (ids) → the joined bytes, valid until  |
// |           |                                       | the next assembly                      |
class PromptPlayer : public SoundPlayer {
public:
    // The buffer grows in whole steps of this many bytes and never shrinks.
    static constexpr int32_t kGrowthStep = 10240;

    // The largest clip file that is joined: a spoken word or phrase is a few KB.
    static constexpr int32_t kMaxClipBytes = 4 * 1024 * 1024;

    // Points the sound table's clip paths at the pack's clip files ("res\s\" + name + ".mp3").
    // The files and the table must outlive the player; segmentClips may be null (no road
    // names are joined then).
    PromptPlayer(FileServices& files, SoundTable& soundTable, SegmentClipSource* segmentClips);
    ~PromptPlayer() override;

    PromptPlayer(const PromptPlayer&) = delete;
    PromptPlayer& operator=(const PromptPlayer&) = delete;

    bool isIdle() const override { return !playing_; }
    void setMuted(bool muted) override;
    // False only while a prompt plays. Ids below 0 are left out, and a prompt without any
    // other plays nothing. A prompt that the platform cannot start is reported through
    // onPlaybackFailed and answers true, leaving the player idle for the next one.
    [[nodiscard]] bool play(std::span<const int32_t> ids) override;
    bool isMuted() const override { return muted_; }
    virtual void stop();
    // Not owned; null for none.
    virtual void setListener(PlaybackListener* listener) { listener_ = listener; }

    // Joins the clips of ids as they are (headers included): a clip of the pack for a top byte
    // of 0, a road name otherwise. A clip that cannot be read whole adds nothing; the others
    // are still joined.
    std::span<const uint8_t> assemble(std::span<const int32_t> ids);

    // Called by the platform player when the prompt ended or failed.
    virtual void onPlaybackDone();
    virtual void onPlaybackFailed();

    int32_t capacity() const { return capacity_; }

protected:
    // The platform starts playing the prompt (usually through assemble); true when it started.
    [[nodiscard]] virtual bool playClip(std::span<const int32_t> ids) = 0;
    // The platform stops what it plays.
    virtual void stopClip() = 0;

private:
    // Room for need bytes; false (buffer unchanged) when that much cannot be had.
    bool ensureCapacity(int64_t need);
    // Reads the clip file of id into the buffer at total; the bytes added.
    int32_t appendClipFile(int32_t id, int32_t total);

    // The ids of the prompt being started that name a clip.
    std::vector<int32_t> playable_;
    std::unique_ptr<uint8_t[]> buffer_;
    int32_t capacity_ = 0;
    bool muted_ = false;
    PlaybackListener* listener_ = nullptr;
    FileServices& files_;
    std::vector<uint8_t> clipBytes_;  // one clip file at a time, its room kept
    SoundTable& soundTable_;
    SegmentClipSource* segmentClips_;
    bool playing_ = false;
};

}  // namespace kelvor
