#include "guidance/PromptPlayer.h"

#include "foundation/String.h"
#include "guidance/PlaybackListener.h"
#include "guidance/SegmentClipSource.h"
#include "guidance/SoundTable.h"
#include "platform/File.h"
#include "platform/SysServices.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace kelvor {

PromptPlayer::PromptPlayer(SysServices& services, SoundTable& soundTable,
                           SegmentClipSource* segmentClips)
    : services_(services), soundTable_(soundTable), segmentClips_(segmentClips) {
    soundTable_.setClipPrefix(String("res\\s\\"));
    soundTable_.setClipSuffix(String(".mp3"));
}

PromptPlayer::~PromptPlayer() = default;

bool PromptPlayer::play(std::span<const int32_t> ids) {
    if (playing_) {
        return false;
    }
    if (ids.empty() || muted_) {
        return true;
    }
    playing_ = true;
    if (!playClip(ids)) {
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
    const int64_t grown = capacity_ + ((need - capacity_) / kGrowthStep + 1) * int64_t{kGrowthStep};
    if (grown > INT32_MAX) {
        return false;
    }
    std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[static_cast<size_t>(grown)]());
    if (!bigger) {
        return false;
    }
    if (capacity_ > 0) {
        std::memcpy(bigger.get(), buffer_.get(), static_cast<size_t>(capacity_));
    }
    buffer_ = std::move(bigger);
    capacity_ = static_cast<int32_t>(grown);
    return true;
}

int32_t PromptPlayer::appendClipFile(File& file, int32_t id, int32_t total) {
    const String path = soundTable_.clipPath(id);
    if (path.isNull() || !file.open(path, File::kRead)) {
        return 0;
    }
    int32_t added = 0;
    const int32_t size = file.getSize();
    // A size that cannot be told, or a clip that does not read whole, is left out rather than
    // joined in part or counted past the bytes that are there.
    if (size > 0 && ensureCapacity(int64_t{total} + size)) {
        int32_t got = 0;
        while (got < size) {
            const int32_t n = file.read(buffer_.get() + total + got, size - got);
            if (n <= 0) {
                break;
            }
            got += n;
        }
        added = got == size ? size : 0;
    }
    (void)file.close();
    return added;
}

std::span<const uint8_t> PromptPlayer::assemble(std::span<const int32_t> ids) {
    std::unique_ptr<File> file = services_.CreateFile();
    int32_t total = 0;
    for (const int32_t id : ids) {
        if ((static_cast<uint32_t>(id) >> 24) == 0) {
            if (file) {
                total += appendClipFile(*file, id, total);
            }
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
