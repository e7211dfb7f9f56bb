// What a KeyRepeatTimer calls back: the screen (or command menu) that started it for a key.
#pragma once

#include <cstdint>

namespace kelvor {

class KeyRepeatListener {
public:
    virtual ~KeyRepeatListener() = default;

    // A held key (or the pseudo-keys -1 up, -2 down, ...) repeats; non-zero continues.
    virtual int32_t keyRepeated(int32_t key, int32_t kind) = 0;
    // A digit (0..9) was held or pressed three times; secondDigit is -48 for none.
    virtual void digitHeld(int32_t digit, int32_t pressCount, int32_t secondDigit) = 0;
    // The select key is held; non-zero continues.
    virtual int32_t selectHeld(int32_t value, int32_t kind) = 0;
    // A plain tick started with KeyRepeatTimer::startTick.
    virtual void timerTick(int32_t value, int32_t kind) = 0;
};

}  // namespace kelvor
