#pragma once
// What the guidance engine takes from the main loop that owns it: the texts of the current
// language, the sound pack, the pool parameter and whether route events are warned of.

#include <cstdint>

namespace kelvor {

class SoundTable;
class TextSource;

class GuidanceContext {
public:
    virtual ~GuidanceContext() = default;
    virtual const TextSource& texts() const = 0;
    virtual const SoundTable& soundTable() const = 0;
    // The id that the segment pool treats as no segment.
    virtual int32_t poolParameter() const = 0;
    virtual bool eventWarningsEnabled() const = 0;
};

}  // namespace kelvor
