#pragma once
// Hears how a prompt handed to the prompt player ended.

namespace kelvor {

class PlaybackListener {
public:
    virtual ~PlaybackListener() = default;
    // The prompt played to its end or was stopped by the platform player.
    virtual void onPlaybackEnded() = 0;
    // The platform player could not play the prompt.
    virtual void onPlaybackFailed() = 0;
};

}  // namespace kelvor
