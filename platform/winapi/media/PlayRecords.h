#pragma once
// What the media player leaves in the device folder about each play (DeviceFolder.h describes
// the files): a line in "log/played", the samples in the KELVOR_WAV file, a copy of the file in
// "played/" with KELVOR_KEEP_PLAYED. The players of the process share them under one lock.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

struct DecodedClip;

class PlayRecords {
public:
    // One line "time<TAB>file<TAB>bytes<TAB>ms<TAB>volume<TAB>end" (end: "ended", "stopped" or
    // "error"); the time is local, "YYYY-MM-DD HH:MM:SS.mmm".
    static void logPlay(const std::string& file, uint64_t bytes, uint32_t durationMs, int volume,
                        const char* end);
    // Appends the clip's first frames (all of them when frames exceeds the clip) to the
    // KELVOR_WAV file (made with the clip's format when missing or empty); a clip of another
    // format than the file's is left out.
    static void appendWav(const DecodedClip& clip, int64_t frames);
    // Keeps a copy of bytes as "played/NNNN-name" when KELVOR_KEEP_PLAYED is set; NNNN counts
    // the copies from 0001.
    static void keepCopy(const std::string& name, const std::vector<uint8_t>& bytes);
};

}  // namespace kelvor
