// The platform's media player, which plays the spoken prompts.
#pragma once

#include <memory>

namespace kelvor {

class SoundPlayer;

class MediaServices {
public:
    virtual ~MediaServices() = default;

    // The run's media player, made on first use; the caller, who asks once, owns it. The
    // platform's player derives from the core's prompt player, so the core may take it as one.
    virtual std::unique_ptr<SoundPlayer> GetMediaPlayer() = 0;
};

}  // namespace kelvor
