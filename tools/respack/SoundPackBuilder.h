#pragma once
// Builds a sound pack ("res/sound.bin" and "res/sound_size.bin") from readable sources: the
// list of clips with the words each one speaks, and the prompt tables that name those clips.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvor {

// Clips source, lines "<name><TAB><words>": a name of a-z, 0-9 and '_' (it is also the clip's
// file name). The number and letter table is made from the names: num_<n> is the clip of a
// digit, ten or hundred n, numf_<n> its final form when that differs (else the normal one
// serves), letter_<x> the letter x, and num_<n> of any other n a number with a word of its own.
//
// Prompts source, tab-separated lines:
//   voice     <voice of the speech synthesizer>
//   fixed     <index> <clip>                     a fixed prompt clip
//   special   <n> <clip>                         one more number with a word of its own
//   distance  <code 1..7> <clip...>              the words of a phrase's distance code
//   ordinal   <exit 0..15> <clip...>             the words of a roundabout exit count
//   phrase    <kinds> <transitions> <exits> <sides> <distances> <destinations> <clip...>
// The six fields of a phrase line are lists of numbers and ranges ("1,2", "0-7"); the line
// makes a record for every combination, keyed kind | transition << 4 | exit << 8 |
// side << 16 | distance << 24 | destination << 28, whose clips are the line's with $distance
// and $exit standing for the words of that distance code and exit count. A later line that
// makes a key again replaces its clips. Blank lines and lines that begin with '#' are skipped.
class SoundPackBuilder {
public:
    static constexpr int32_t kOk = 0;
    static constexpr int32_t kErrSyntax = -1;       // a malformed line, name or number
    static constexpr int32_t kErrDuplicate = -2;    // a clip named twice
    static constexpr int32_t kErrUnknownClip = -3;  // a table names a clip that is not listed
    static constexpr int32_t kErrLimit = -4;        // more than the pack's fields can hold

    static constexpr int32_t kNumberTableSize = 82;
    static constexpr int32_t kMaxPhraseClips = 7;
    // A phrase value holds 8 bits per clip: its clips must be among the first 256 names.
    static constexpr int32_t kMaxPhraseClipIndex = 255;

    struct Clip {
        std::string name;
        std::string words;
    };

    [[nodiscard]] int32_t addClipsSource(std::string_view source);
    [[nodiscard]] int32_t addPromptsSource(std::string_view source);
    [[nodiscard]] int32_t addClip(const std::string& name, const std::string& words);

    // The pack in the given format version (1: without the special numbers).
    [[nodiscard]] int32_t build(int32_t version, std::vector<uint8_t>& out);
    // "res/sound_size.bin": each clip's name and the size of its file.
    static std::vector<uint8_t> buildSizes(
        const std::vector<std::pair<std::string, int32_t>>& sizes);

    // The clips in the pack's (ascending) order.
    std::vector<Clip> clips() const;
    const std::string& voice() const { return voice_; }
    const std::string& error() const { return error_; }

private:
    int32_t fail(int32_t code, int32_t line, const std::string& message);
    int32_t addPromptLine(int32_t line, const std::vector<std::string>& fields);
    int32_t expandPhrase(int32_t line, const std::vector<std::string>& fields);
    // Index of a clip name in the pack; -1 when it is not listed.
    int32_t indexOf(const std::string& name) const;

    std::map<std::string, std::string> clips_;
    std::string voice_;
    std::map<int32_t, std::string> fixed_;
    std::map<int32_t, std::string> specials_;
    std::map<int32_t, std::vector<std::string>> distances_;
    std::map<int32_t, std::vector<std::string>> ordinals_;
    // Phrase lines kept until build, since $distance and $exit may be defined after them.
    std::vector<std::pair<int32_t, std::vector<std::string>>> phraseLines_;
    std::string error_;
};

}  // namespace kelvor
