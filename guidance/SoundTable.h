#pragma once
// The language's sound pack: clip names, the fixed prompt, number, letter, special-number and
// phrase tables that turn prompts into clip name indexes, each clip's play time, and the
// spoken forms of numbers and letters.

#include <cstdint>
#include <span>

#include "foundation/CountedArray.h"
#include "foundation/String.h"

namespace kelvor {

class FileServices;
class Log;

// "res/sound.bin", all integers big-endian: version (32-bit); A fixed prompt clips, B number
// and letter clips, C special numbers (only from version 2 on), D phrase records, E clip names
// and F UTF-16 units of all names (16-bit unsigned each); then A, B, C and C signed 16-bit
// clip indexes (fixed, number, special keys, special clips), D records of a 32-bit key and a
// 64-bit value, and E names of a 16-bit byte length and UTF-8. Names stand in ascending order
// of their UTF-16 units and phrase keys in ascending order, since both are binary-searched.
//
// A phrase value holds its clip count n (at most 7) in bits 0-3 and clip k in bits 4 + 8k up.
//
// The number and letter table: 0..9 the digits, 10..18 the tens, 19..27 the hundreds; at
// (B - 26) / 2 the final forms of those 28 (the word as said at the end of a reading); the
// last 26 the letters A..Z. A clip index of -1 anywhere means the pack lacks that clip.
class SoundTable {
public:
    static constexpr int32_t kOk = 0;
    // A section, name or phrase that runs past the bytes, or names longer than F: the pack is
    // refused whole and every table stays empty.
    static constexpr int32_t kErrMalformed = -1;

    // The largest "res/sound_size.bin" that is read: far more than an entry for every name
    // a pack can hold.
    static constexpr int32_t kMaxSizesFileBytes = 4 * 1024 * 1024;

    static constexpr int32_t kMaxPhraseClips = 7;
    static constexpr int32_t kLetterCount = 26;

    // An empty table. numbersWhole 1 reads a run of digits in a text as a number; the clip
    // timing is the platform's (microseconds per clip byte and per clip). The logger is kept
    // for the owner; these operations do not use it.
    SoundTable(int32_t numbersWhole, Log* logger, int32_t microsPerByte, int32_t fixedMicros);

    SoundTable(const SoundTable&) = delete;
    SoundTable& operator=(const SoundTable&) = delete;

    // Reads the bytes of "res/sound.bin" in place of the tables held so far.
    [[nodiscard]] int32_t loadPack(const uint8_t* bytes, int32_t length);
    // Reads "res/sound_size.bin" (a count, then per entry a clip name and its size in bytes)
    // into the clips' play times; clips without a valid entry last 0 ms. False when the file
    // cannot be read whole or an entry cannot be read (the readable entries still count).
    bool loadClipSizes(FileServices* files);

    // A null string keeps the old value.
    void setClipPrefix(const String& prefix);
    void setClipSuffix(const String& suffix);
    // Prefix + name of clip id + suffix; a null string when id is not a clip name index or
    // the name holds a folder separator.
    String clipPath(int32_t id) const;
    // Fixed prompt clip index; -1 outside the table.
    int32_t clipAt(int32_t index) const;
    // Play time of clip id in ms; 0 when unknown.
    int32_t durationOf(int32_t id) const;
    // Replaces out with the clips of the phrase under key; out untouched and false when the
    // key is absent or its record holds more clips than a value can carry.
    bool phraseClips(int32_t key, IntArray& out) const;
    // Index of the clip of that name; -1 when there is none.
    int32_t indexOfClipName(const String& name) const;

    // Clip of a digit, a ten or a hundred (normal or final form); -1 for any other n and when
    // the number table is empty.
    int32_t clipForNumber(int32_t n, bool finalForm) const;
    // Clip of a letter A..Z (either case); -1 for any other character.
    int32_t clipForLetter(char16_t c) const;
    // Clip of a number that has a word of its own; -1 when it has none.
    int32_t specialNumberClip(int32_t n) const;
    // Value of count decimal digits of text from start; 0 when the range leaves the text, holds
    // a character other than a digit, or has more digits than a 32-bit value always holds.
    static int32_t parseDigits(const String& text, int32_t start, int32_t count);
    static constexpr int32_t kMaxParsedDigits = 9;
    // Clips of a whole number 0..999 spoken by the rules of the language into out (resized to
    // them); their number. Clips the pack lacks are left out; other n give 0, out untouched.
    int32_t numberClips(int32_t n, IntArray& out) const;
    // Clips of a text: letters spelled, digits one by one or runs of digits read as numbers by
    // the language's rules, other characters skipped. Only the first (answered) count entries
    // of out are meaningful; 0 and out untouched for a null or empty text or no number table.
    int32_t textClips(const String& text, IntArray& out) const;

    // The interface language code ("enuk", "enus", "fr", ...) that the number rules follow.
    void setLanguage(const String& language) { language_ = language; }
    const String& language() const { return language_; }

    int32_t version() const { return version_; }
    int32_t clipNameCount() const { return nameOffsets_.count(); }
    int32_t numberClipCount() const { return numberClips_.count(); }
    int32_t phraseCount() const { return phraseKeys_.count(); }
    const String& clipPrefix() const { return clipPrefix_; }
    const String& clipSuffix() const { return clipSuffix_; }
    Log* logger() const { return logger_; }

private:
    void clearTables();
    // Units of name i (count in length); nullptr outside the names.
    const char16_t* nameAt(int32_t i, int32_t& length) const;
    // Decodes one name's bytes into the name characters from unit offset at; the units
    // decoded, or -1 when they do not fit the F units.
    int32_t decodeName(std::span<const uint8_t> bytes, int32_t at);
    bool languageIs(const char* code) const { return language_.equals(code); }

    String sizesPath_;
    int32_t version_ = 0;
    IntArray phraseKeys_;
    LongArray phraseValues_;
    ShortArray fixedClips_;
    ShortArray numberClips_;
    ShortArray specialKeys_;
    ShortArray specialClips_;
    CountedArray<uint16_t> nameOffsets_;
    CountedArray<uint16_t> nameLengths_;
    CountedArray<char16_t> nameChars_;
    String clipPrefix_;
    String clipSuffix_;
    int32_t numbersWhole_;
    IntArray durations_;
    int32_t microsPerByte_;
    int32_t fixedMicros_;
    String language_;
    Log* logger_;
};

}  // namespace kelvor
