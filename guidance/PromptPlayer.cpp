/*
 * Takes a list of sound ids through one playing state: play filters the ids and hands them to the
 * platform's playClip, which can call assemble to get the joined bytes. onPlaybackDone,
 * onPlaybackFailed or stop brings the player back to idle. The joined bytes lie in buffer_, which
 * the next assembly overwrites or replaces.
 */
#include "guidance/PromptPlayer.h"

#include "foundation/String.h"
#include "guidance/PlaybackListener.h"
#include "guidance/SegmentClipSource.h"
#include "guidance/SoundTable.h"
#include "platform/FileServices.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace kelvor {

PromptPlayer::PromptPlayer(FileServices& files, SoundTable& soundTable,
                           SegmentClipSource* segmentClips)
    : files_(files), soundTable_(soundTable), segmentClips_(segmentClips) {
    soundTable_.setClipPrefix(String("res\\s\\"));
    soundTable_.setClipSuffix(String(".mp3"));
}

PromptPlayer::~PromptPlayer() = default;

bool PromptPlayer::play(std::span<const int32_t> ids) {
    if (playing_) {
        return false;
    }
    // An id below 0 names no clip (a sound the pack does not hold): it is left out, and a
    // prompt with nothing left is not played.
    playable_.clear();
    for (const int32_t id : ids) {
        if (id >= 0) {
            playable_.push_back(id);
        }
    }
    // A muted prompt counts as handled: the answer is true, and neither the platform nor the
    // listener is called.
    if (playable_.empty() || muted_) {
        return true;
    }
    // Set before the start, so that a platform which reports the end from within playClip leaves
    // the player idle.
    playing_ = true;
    if (!playClip(playable_)) {
        onPlaybackFailed();
    }
    return true;
}

void PromptPlayer::stop() {
    stopClip();
    playing_ = false;
}

void PromptPlayer::setMuted(bool muted) {
    muted_ = muted;
    if (muted) {
        stop();
    }
}

void PromptPlayer::onPlaybackDone() {
    // The listener is told while the player still counts as playing, so a play call made directly
    // from the callback answers false.
    if (listener_ != nullptr) {
        listener_->onPlaybackEnded();
    }
    playing_ = false;
}

void PromptPlayer::onPlaybackFailed() {
    if (listener_ != nullptr) {
        listener_->onPlaybackFailed();
    }
    playing_ = false;
}

bool PromptPlayer::ensureCapacity(int64_t need) {
    if (need <= capacity_) {
        return true;
    }
    // From capacity 0, a need of 5000 gives 10240 and a need of exactly 10240 gives 20480. The sum
    // is 64-bit, so the limit check sees the true size.
    const int64_t grown = capacity_ + ((need - capacity_) / kGrowthStep + 1) * int64_t{kGrowthStep};
    if (grown > INT32_MAX) {
        return false;
    }
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[static_cast<size_t>(grown)]());
    if (!bigger) {
        return false;
    }
    if (capacity_ > 0) {
        // The clips joined so far must survive the move; the used length is not known here, so the
        // whole old capacity is copied.
        std::memcpy(bigger.get(), buffer_.get(), static_cast<size_t>(capacity_));
    }
    buffer_ = std::move(bigger);
    capacity_ = static_cast<int32_t>(grown);
    return true;
}

int32_t PromptPlayer::appendClipFile(int32_t id, int32_t total) {
    const String path = soundTable_.clipPath(id);
    // A size that cannot be told, or a clip that does not read whole, is left out rather than
    // joined in part or counted past the bytes that are there.
    if (path.isNull() ||
        files_.readWholeFile(path, kMaxClipBytes, clipBytes_) != FileServices::ReadStatus::kOk) {
        return 0;
    }
    const auto size = static_cast<int32_t>(clipBytes_.size());
    if (size == 0 || !ensureCapacity(int64_t{total} + size)) {
        return 0;
    }
    // The buffer's address is taken after ensureCapacity, which may have replaced the buffer.
    std::memcpy(buffer_.get() + total, clipBytes_.data(), clipBytes_.size());
    return size;
}

std::span<const uint8_t> PromptPlayer::assemble(std::span<const int32_t> ids) {
    int32_t total = 0;
    for (const int32_t id : ids) {
        // The unsigned shift leaves the top byte alone: 0x01002345 gives 1 and goes to the road
        // recordings, while ids below 0x01000000 are pack clips.
        if ((static_cast<uint32_t>(id) >> 24) == 0) {
            total += appendClipFile(id, total);
            continue;
        }
        if (segmentClips_ == nullptr) {
            continue;
        }
        const std::span<const uint8_t> clip = segmentClips_->getSegmentClip(id);
        if (clip.empty() || clip.size() > static_cast<size_t>(INT32_MAX) ||
            !ensureCapacity(int64_t{total} + static_cast<int64_t>(clip.size()))) {
            continue;
        }
        std::memcpy(buffer_.get() + total, clip.data(), clip.size());
        total += static_cast<int32_t>(clip.size());
    }
    if (total == 0) {
        return {};
    }
    return {buffer_.get(), static_cast<size_t>(total)};
}

}  // namespace kelvor
