/*
 * Builds the tables of a sound pack from two text sources: the clips with their words, and the
 * prompts that say which clips to play. The add methods check lines and store them by name or
 * number; phrase lines are kept unexpanded. build then turns names into clip indices, expands the
 * phrases into packed keys and values, and writes the tables with their counts in front. A clip's
 * index is its place in the name order of clips_, so the clips must be complete before build.
 * Failures leave a message in error_ and come back as a status.
 */
#include "tools/respack/SoundPackBuilder.h"

#include <charconv>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kelvor {

namespace {

// Keeps empty fields, so that field counts can be checked: "a", two tabs and "b" give three
// fields. Even an empty line gives one empty field, so callers may read fields[0] unchecked.
std::vector<std::string> splitTabs(std::string_view line) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t tab = line.find('\t', start);
        fields.emplace_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// Runs of spaces, also at either end, separate words without making empty ones, so a blank text
// gives an empty list.
std::vector<std::string> splitSpaces(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        size_t end = i;
        while (end < text.size() && text[end] != ' ') ++end;
        if (end > i) words.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// Reads the whole text as decimal, or as hexadecimal after 0x: "0x1F" gives 31. An empty text,
// trailing characters and a value past 32 bits fail. value can change even on failure: "12a"
// leaves 12 in it.
bool parseNumber(std::string_view text, int32_t& value) {
    if (text.empty()) {
        return false;
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// "1,3-5" → {1, 3, 4, 5}, each within [low, high].
bool parseList(const std::string& text, int32_t low, int32_t high, std::vector<int32_t>& out) {
    out.clear();
    size_t start = 0;
    // The <= lets an empty part after a last comma be seen and refused: for "1," start becomes 2,
    // equal to the size, and parseNumber fails on the empty text. After a part without a comma,
    // start is one past the size, which ends the loop.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string part = text.substr(start, comma - start);
        const size_t dash = part.find('-');
        int32_t first = 0;
        int32_t last = 0;
        if (dash == std::string::npos) {
            if (!parseNumber(part, first)) return false;
            last = first;
        } else if (!parseNumber(part.substr(0, dash), first) ||
                   !parseNumber(part.substr(dash + 1), last)) {
            return false;
        }
        // With first <= last, checking one end against low and the other against high covers the
        // values between, and it bounds how many the loop below can push.
        if (first < low || last > high || first > last) return false;
        for (int32_t v = first; v <= last; ++v) out.push_back(v);
        start = comma + 1;
    }
    return !out.empty();
}

// The allowed characters take one byte each, which lets unitsOf count bytes, and at most 64 of
// them keep a name's length well within put16.
bool validName(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
            return false;
        }
    }
    return true;
}

// Number-table slot (0..27) of a digit, ten or hundred; -1 for any other value.
int32_t numberSlot(int32_t n) {
    // Digits take slots 0 to 9, tens 10 to 18 and hundreds 19 to 27: 20 gives 2 + 9 = 11 and 300
    // gives 3 + 18 = 21, while 42 has no slot.
    if (n >= 0 && n <= 9) return n;
    if (n >= 10 && n <= 90 && n % 10 == 0) return n / 10 + 9;
    if (n >= 100 && n <= 900 && n % 100 == 0) return n / 100 + 18;
    return -1;
}

// Big-endian, keeping the low 16 bits: -1 goes out as FF FF, which marks an entry without a clip
// in the fixed and number tables.
void put16(std::vector<uint8_t>& out, int32_t v) {
    out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, static_cast<int32_t>(v >> 16));
    put16(out, static_cast<int32_t>(v & 0xFFFF));
}

// Hands each line of source that is neither empty nor a "#" comment to take, with its 1-based
// number and without a trailing "\r"; stops at the first status take returns other than kOk.
template <typename Take>
int32_t forEachLine(std::string_view source, Take take) {
    int32_t lineNumber = 0;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string_view line = source.substr(start, end - start);
        start = end + 1;
        // Counted before the skips, so the numbers in messages match the source with its comments
        // and blank lines.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (const int32_t status = take(lineNumber, line); status != SoundPackBuilder::kOk) {
            return status;
        }
    }
    return SoundPackBuilder::kOk;
}

// UTF-16 units of well-formed 1- to 3-byte UTF-8 (names are ASCII, so this is the length).
int32_t unitsOf(const std::string& name) { return static_cast<int32_t>(name.size()); }

}  // namespace

int32_t SoundPackBuilder::fail(int32_t code, int32_t line, const std::string& message) {
    error_ = line > 0 ? "line " + std::to_string(line) + ": " + message : message;
    return code;
}

// A second clip of the same name is an error rather than a replacement; the first one stays, as
// emplace does not overwrite.
int32_t SoundPackBuilder::addClip(const std::string& name, const std::string& words) {
    if (!validName(name)) {
        return fail(kErrSyntax, 0, "bad clip name \"" + name + "\"");
    }
    if (words.empty()) {
        return fail(kErrSyntax, 0, "clip " + name + " has no words");
    }
    if (!clips_.emplace(name, words).second) {
        return fail(kErrDuplicate, 0, "clip " + name + " listed twice");
    }
    return kOk;
}

int32_t SoundPackBuilder::addClipsSource(std::string_view source) {
    return forEachLine(source, [this](int32_t lineNumber, std::string_view line) {
        const std::vector<std::string> fields = splitTabs(line);
        if (fields.size() != 2) {
            return fail(kErrSyntax, lineNumber, "expected <name><TAB><words>");
        }
        const int32_t status = addClip(fields[0], fields[1]);
        if (status != kOk) {
            // addClip has no line to name, so its message is wrapped again with one. fail builds
            // the new text before assigning it, so passing error_ itself works.
            return fail(status, lineNumber, error_);
        }
        return kOk;
    });
}

int32_t SoundPackBuilder::addPromptsSource(std::string_view source) {
    return forEachLine(source, [this](int32_t lineNumber, std::string_view line) {
        return addPromptLine(lineNumber, splitTabs(line));
    });
}

// Sorts a line by its first field. A repeated number replaces the earlier entry, unlike a repeated
// clip. Clip names are stored without a look at clips_, so prompts may be added before clips.
int32_t SoundPackBuilder::addPromptLine(int32_t line, const std::vector<std::string>& fields) {
    const std::string& kind = fields[0];
    if (kind == "voice" && fields.size() == 2 && !fields[1].empty()) {
        voice_ = fields[1];
        return kOk;
    }
    if (kind == "phrase") {
        if (fields.size() != 8) {
            return fail(kErrSyntax, line, "a phrase has six key fields and its clips");
        }
        // Kept with its line number for build, since a phrase may use clips, distances or exits
        // that are added later.
        phraseLines_.emplace_back(line, fields);
        return kOk;
    }
    int32_t number = 0;
    if (fields.size() != 3 || !parseNumber(fields[1], number)) {
        return fail(kErrSyntax, line, "expected <kind><TAB><number><TAB><clips>");
    }
    const std::vector<std::string> clips = splitSpaces(fields[2]);
    if (clips.empty()) {
        return fail(kErrSyntax, line, "no clips");
    }
    if (kind == "fixed" && number >= 0 && number <= 0xFFFF && clips.size() == 1) {
        fixed_[number] = clips[0];
    } else if (kind == "special" && number >= INT16_MIN && number <= INT16_MAX &&
               clips.size() == 1) {
        specials_[number] = clips[0];
    } else if (kind == "distance" && number >= 1 && number <= 7) {
        distances_[number] = clips;
    } else if (kind == "ordinal" && number >= 0 && number <= 15) {
        ordinals_[number] = clips;
    } else {
        return fail(kErrSyntax, line, "unknown line \"" + kind + "\" or a value out of range");
    }
    return kOk;
}

std::vector<SoundPackBuilder::Clip> SoundPackBuilder::clips() const {
    std::vector<Clip> all;
    for (const auto& [name, words] : clips_) {
        all.push_back({name, words});
    }
    return all;
}

// Position in the sorted map, found by walking to it. Adding a clip can shift the indices of
// others, so an index holds only while clips_ stays unchanged.
int32_t SoundPackBuilder::indexOf(const std::string& name) const {
    const auto found = clips_.find(name);
    return found == clips_.end() ? -1 : static_cast<int32_t>(std::distance(clips_.begin(), found));
}

int32_t SoundPackBuilder::build(int32_t version, std::vector<uint8_t>& out) {
    out.clear();
    // At most 65535 clips means a highest index of 65534, so FF FF in a table cannot be mistaken
    // for a clip.
    if (clips_.size() > 0xFFFF) {
        return fail(kErrLimit, 0, "too many clips");
    }
    int32_t units = 0;
    for (const auto& [name, words] : clips_) units += unitsOf(name);
    if (units > 0xFFFF) {
        return fail(kErrLimit, 0, "clip names too long together");
    }

    // Fixed prompt clips: the highest index sizes the table; gaps have no clip.
    std::vector<int32_t> fixed(fixed_.empty() ? 0 : static_cast<size_t>(fixed_.rbegin()->first) + 1,
                               -1);
    // With indices 2 and 5 listed, the table has six entries, and 0, 1, 3 and 4 stay -1.
    for (const auto& [index, name] : fixed_) {
        fixed[static_cast<size_t>(index)] = indexOf(name);
        if (fixed[static_cast<size_t>(index)] < 0) {
            return fail(kErrUnknownClip, 0,
                        "fixed clip " + std::to_string(index) + " names " + name);
        }
    }

    // Number and letter table and special numbers, from the clip names.
    std::vector<int32_t> numbers(kNumberTableSize, -1);
    bool anyNumber = false;
    std::map<int32_t, int32_t> specials;
    // The table holds plain forms from slot 0, final forms from finalOffset and the letters a to z
    // in its last 26 places. numf_20 lands at finalOffset + 11, and letter_c in the third of the
    // last 26.
    const int32_t finalOffset = (kNumberTableSize - 26) / 2;
    for (const auto& [name, words] : clips_) {
        int32_t n = 0;
        const int32_t index = indexOf(name);
        if (name.rfind("letter_", 0) == 0 && name.size() == 8 && name[7] >= 'a' && name[7] <= 'z') {
            numbers[static_cast<size_t>(kNumberTableSize - 26 + (name[7] - 'a'))] = index;
            anyNumber = true;
        } else if (name.rfind("numf_", 0) == 0 && parseNumber(name.substr(5), n) &&
                   numberSlot(n) >= 0) {
            numbers[static_cast<size_t>(finalOffset + numberSlot(n))] = index;
            anyNumber = true;
        } else if (name.rfind("num_", 0) == 0 && parseNumber(name.substr(4), n)) {
            // num_20 goes to slot 11, while num_42 has no slot and becomes a special number.
            if (numberSlot(n) >= 0) {
                numbers[static_cast<size_t>(numberSlot(n))] = index;
                anyNumber = true;
            } else if (n <= INT16_MAX) {
                specials[n] = index;
            }
        }
    }
    // A number without a final form of its own borrows the plain one; with neither, the entry
    // stays -1. This has to wait until the loop above has seen all clips.
    for (int32_t slot = 0; slot < finalOffset; ++slot) {
        int32_t& finalForm = numbers[static_cast<size_t>(finalOffset + slot)];
        if (finalForm < 0) finalForm = numbers[static_cast<size_t>(slot)];
    }
    // Without any number or letter clip the table is left out, and its count is written as 0.
    if (!anyNumber) numbers.clear();
    // Runs after the clip names, so a special listed in the prompts replaces one derived from a
    // num_ name.
    for (const auto& [n, name] : specials_) {
        specials[n] = indexOf(name);
        if (specials[n] < 0) {
            return fail(kErrUnknownClip, 0,
                        "special number " + std::to_string(n) + " names " + name);
        }
    }
    // Dropped after the lookups, so a special that names an unknown clip fails below version 2 as
    // well.
    if (version < 2) specials.clear();

    // Phrase records from the phrase lines, later lines replacing earlier keys.
    std::map<int32_t, uint64_t> phrases;
    for (const auto& [line, fields] : phraseLines_) {
        std::vector<int32_t> lists[6];
        // The highest values that fit the key built below: 15 takes four bits, 7 takes three. A
        // larger limit would need the shifts changed, or fields would run into each other.
        const int32_t highs[6] = {15, 7, 15, 7, 7, 7};
        for (int32_t f = 0; f < 6; ++f) {
            if (!parseList(fields[static_cast<size_t>(f) + 1], 0, highs[f], lists[f])) {
                return fail(kErrSyntax, line,
                            "bad key field \"" + fields[static_cast<size_t>(f) + 1] + "\"");
            }
        }
        const std::vector<std::string> clipTemplate = splitSpaces(fields[7]);
        // A phrase line stands for all combinations of its lists: two kinds and three distances,
        // with one value in the other fields, make six keys. The clips are worked out anew for
        // each, as $distance and $exit depend on the combination.
        for (int32_t kind : lists[0])
            for (int32_t transition : lists[1])
                for (int32_t exit : lists[2])
                    for (int32_t side : lists[3])
                        for (int32_t distance : lists[4])
                            for (int32_t destination : lists[5]) {
                                // Example: kind 2, transition 1, exit 3, side 0, distance 4 and
                                // destination 1 give 0x14000312.
                                const uint32_t key = static_cast<uint32_t>(kind) |
                                                     static_cast<uint32_t>(transition) << 4 |
                                                     static_cast<uint32_t>(exit) << 8 |
                                                     static_cast<uint32_t>(side) << 16 |
                                                     static_cast<uint32_t>(distance) << 24 |
                                                     static_cast<uint32_t>(destination) << 28;
                                std::vector<std::string> names;
                                for (const std::string& token : clipTemplate) {
                                    if (token == "$distance") {
                                        const auto found = distances_.find(distance);
                                        // Distance 0 has no words and adds nothing, whereas 1 to 7
                                        // must have a distance line. A phrase made of $distance
                                        // alone therefore ends up empty for distance 0 and fails
                                        // below.
                                        if (distance > 0 && found == distances_.end()) {
                                            return fail(kErrUnknownClip, line,
                                                        "no words for distance " +
                                                            std::to_string(distance));
                                        }
                                        if (found != distances_.end())
                                            names.insert(names.end(), found->second.begin(),
                                                         found->second.end());
                                    } else if (token == "$exit") {
                                        const auto found = ordinals_.find(exit);
                                        // Unlike distance 0, exit 0 needs its own ordinal line
                                        // when the phrase uses $exit.
                                        if (found == ordinals_.end()) {
                                            return fail(
                                                kErrUnknownClip, line,
                                                "no words for exit " + std::to_string(exit));
                                        }
                                        names.insert(names.end(), found->second.begin(),
                                                     found->second.end());
                                    } else {
                                        names.push_back(token);
                                    }
                                }
                                if (names.empty() || names.size() > kMaxPhraseClips) {
                                    return fail(kErrLimit, line, "a phrase holds 1 to 7 clips");
                                }
                                // The low four bits hold the clip count, and clip k takes the
                                // eight bits from 4 + 8 * k. Clips 5 and 9 give 2 + 0x50 + 0x9000
                                // = 0x9052; seven clips fill 60 of the 64 bits.
                                uint64_t value = names.size();
                                for (size_t k = 0; k < names.size(); ++k) {
                                    const int32_t index = indexOf(names[k]);
                                    if (index < 0) {
                                        return fail(kErrUnknownClip, line,
                                                    "unknown clip " + names[k]);
                                    }
                                    // A larger index would not fit its eight bits and would spill
                                    // into the next clip's.
                                    if (index > kMaxPhraseClipIndex) {
                                        return fail(
                                            kErrLimit, line,
                                            "clip " + names[k] + " sorts past the first 256 names");
                                    }
                                    value |= static_cast<uint64_t>(index) << (4 + 8 * k);
                                }
                                // destination is at most 7, so bit 31 stays clear and the signed
                                // map key sorts the records in the same order as the unsigned key
                                // written out.
                                phrases[static_cast<int32_t>(key)] = value;
                            }
    }
    // The counts are written in 16 bits. A fixed clip at index 65535 passes addPromptLine but
    // would make a table of 65536 entries, which is refused here.
    if (fixed.size() > 0xFFFF || specials.size() > 0xFFFF || phrases.size() > 0xFFFF) {
        return fail(kErrLimit, 0, "a table holds more than 65535 entries");
    }

    // Writing starts after the last check, so a failed build leaves out empty. The counts come
    // first, in the order of the tables that follow, then the total length of the names; the count
    // of specials is present from version 2 on.
    put32(out, static_cast<uint32_t>(version));
    put16(out, static_cast<int32_t>(fixed.size()));
    put16(out, static_cast<int32_t>(numbers.size()));
    if (version >= 2) put16(out, static_cast<int32_t>(specials.size()));
    put16(out, static_cast<int32_t>(phrases.size()));
    put16(out, static_cast<int32_t>(clips_.size()));
    put16(out, units);
    for (int32_t v : fixed) put16(out, v);
    for (int32_t v : numbers) put16(out, v);
    // Two columns rather than pairs: all numbers in ascending signed order, then their clip
    // indices in the same order. Below version 2 both loops write nothing.
    for (const auto& [n, index] : specials) put16(out, n);
    for (const auto& [n, index] : specials) put16(out, index);
    for (const auto& [key, value] : phrases) {
        put32(out, static_cast<uint32_t>(key));
        put32(out, static_cast<uint32_t>(value >> 32));
        put32(out, static_cast<uint32_t>(value));
    }
    // Names go out in the map's order, which is the order indexOf counts in, so the nth name
    // belongs to index n, counted from 0.
    for (const auto& [name, words] : clips_) {
        put16(out, static_cast<int32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    return kOk;
}

// Lists names with sizes in the order given, independent of the builder's clips: a 32-bit count,
// then for each entry a 16-bit name length, the name's bytes and a 32-bit size. An empty list
// gives four zero bytes.
std::vector<uint8_t> SoundPackBuilder::buildSizes(
    const std::vector<std::pair<std::string, int32_t>>& sizes) {
    std::vector<uint8_t> out;
    put32(out, static_cast<uint32_t>(sizes.size()));
    for (const auto& [name, size] : sizes) {
        put16(out, static_cast<int32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        put32(out, static_cast<uint32_t>(size));
    }
    return out;
}

}  // namespace kelvor
