// Plays spoken prompts: a list of sound ids joined into one clip. The core's prompt player
// implements it, and the platform's media player derives from that.
#pragma once

#include <cstdint>
#include <span>

namespace kelvor {

// | Operation | The core                          | Here                                      |
// |-----------|-----------------------------------|-------------------------------------------|
// | play      | (counted array of ids, count)     | a span of the ids to play: the count can  |
// |           |                                   | not exceed the array                      |
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // True when nothing is playing.
    virtual bool isIdle() const = 0;
    // Muting while a prompt plays stops it.
    virtual void setMuted(bool muted) = 0;
    // Starts playing the prompt made of ids. False only while another prompt plays (busy:
    // the caller may try again later); muted or with no ids it plays nothing and answers true.
    [[nodiscard]] virtual bool play(std::span<const int32_t> ids) = 0;
    virtual bool isMuted() const = 0;
};

}  // namespace kelvor
