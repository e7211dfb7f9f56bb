#pragma once
// A prompt player for tests of what plays prompts: it logs each prompt's sound ids and stays
// busy for the prompt's play time on the test's clock (the sound pack's clip times; a recorded
// road name lasts roadNameMs), as the media player would.

#include <cstdint>
#include <span>
#include <vector>

#include "guidance/PromptPlayer.h"
#include "guidance/SoundTable.h"
#include "platform/TimeServices.h"

namespace kelvor::test {

class RecordingPromptPlayer final : public PromptPlayer {
public:
    RecordingPromptPlayer(const TimeServices& clock, FileServices& files, SoundTable& sounds)
        : PromptPlayer(files, sounds, nullptr), clock_(clock), sounds_(sounds) {}

    bool isIdle() const override { return PromptPlayer::isIdle() || finished(); }
    [[nodiscard]] bool play(std::span<const int32_t> ids) override {
        if (!PromptPlayer::isIdle() && finished()) {
            onPlaybackDone();
        }
        return PromptPlayer::play(ids);
    }

    int32_t roadNameMs = 800;
    std::vector<std::vector<int32_t>> prompts;
    // The clock when each prompt started.
    std::vector<uint32_t> startedAt;

protected:
    bool playClip(std::span<const int32_t> ids) override {
        prompts.emplace_back(ids.begin(), ids.end());
        started_ = clock_.GetUptimeMillis();
        startedAt.push_back(started_);
        length_ = 0;
        for (int32_t id : ids) {
            length_ += (static_cast<uint32_t>(id) >> 24) == 1 ? roadNameMs : sounds_.durationOf(id);
        }
        return true;
    }
    void stopClip() override {}

private:
    bool finished() const {
        return clock_.GetUptimeMillis() - started_ >= static_cast<uint32_t>(length_);
    }

    const TimeServices& clock_;
    const SoundTable& sounds_;
    uint32_t started_ = 0;
    int32_t length_ = 0;
};

}  // namespace kelvor::test
