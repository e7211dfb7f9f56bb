/*
 * Turns phrase keys, numbers and texts into clip ids, and clip ids into paths and playing times,
 * from the tables of one binary pack. loadPack must come first, since the lookups read what it
 * fills, and when it fails the tables are left empty. loadClipSizes then matches a sizes file
 * against the pack's names; a new pack clears the durations, so it has to run again. textClips
 * splits a text into letters and digit runs and hands whole numbers to numberClips, which picks
 * its words through clipForNumber and specialNumberClip.
 */
#include "guidance/SoundTable.h"

#include "foundation/SpanReader.h"
#include "foundation/Utf8.h"
#include "platform/FileServices.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvor {

namespace {

// Fills out with count signed 16-bit values from table (which holds exactly that many).
void readShorts(std::span<const uint8_t> table, ShortArray& out) {
    SpanReader in(table);
    out.resize(static_cast<int32_t>(table.size() / 2));
    int16_t value = 0;
    for (int32_t i = 0; i < out.count() && in.readS16Be(value); ++i) {
        out[i] = value;
    }
}

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Resizes out to count, keeping its first keep entries.
void resizeKeeping(IntArray& out, int32_t count, int32_t keep) {
    IntArray grown(count);
    for (int32_t i = 0; i < keep && i < out.count() && i < count; ++i) {
        grown[i] = out[i];
    }
    out = std::move(grown);
}

}  // namespace

SoundTable::SoundTable(int32_t numbersWhole, Log* logger, int32_t microsPerByte,
                       int32_t fixedMicros)
    : sizesPath_("res/sound_size.bin"),
      numbersWhole_(numbersWhole),
      microsPerByte_(microsPerByte),
      fixedMicros_(fixedMicros),
      logger_(logger) {}

// Leaves the clip prefix, the suffix, the sizes path and the language alone, so these outlast a
// change of pack.
void SoundTable::clearTables() {
    version_ = 0;
    phraseKeys_.clear();
    phraseValues_.clear();
    fixedClips_.clear();
    numberClips_.clear();
    specialKeys_.clear();
    specialClips_.clear();
    nameOffsets_.clear();
    nameLengths_.clear();
    nameChars_.clear();
    durations_.clear();
}

// Reads a big-endian pack: the version, the counts a and b, then c from version 2 on, then d, e
// and f. The tables follow in the order of the reads below, and last come e names, each a 16-bit
// byte length and its bytes. The old tables are gone even when the new pack is refused.
int32_t SoundTable::loadPack(const uint8_t* bytes, int32_t length) {
    clearTables();
    if (bytes == nullptr || length < 0) {
        return kErrMalformed;
    }
    SpanReader in(std::span<const uint8_t>(bytes, static_cast<size_t>(length)));
    uint32_t version = 0;
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint16_t d = 0;
    uint16_t e = 0;
    uint16_t f = 0;
    if (!in.readU32Be(version) || !in.readU16Be(a) || !in.readU16Be(b)) {
        return kErrMalformed;
    }
    // Below version 2 the header has no c, which stays 0, so both special tables are read as 0
    // bytes.
    const bool hasSpecials = static_cast<int32_t>(version) >= 2;
    if ((hasSpecials && !in.readU16Be(c)) || !in.readU16Be(d) || !in.readU16Be(e) ||
        !in.readU16Be(f)) {
        return kErrMalformed;
    }
    const std::optional<std::span<const uint8_t>> fixed = in.read(2 * size_t{a});
    const std::optional<std::span<const uint8_t>> numbers = in.read(2 * size_t{b});
    const std::optional<std::span<const uint8_t>> specialKeys = in.read(2 * size_t{c});
    const std::optional<std::span<const uint8_t>> specialClips = in.read(2 * size_t{c});
    // A phrase takes 12 bytes: a 4-byte key and an 8-byte value.
    const std::optional<std::span<const uint8_t>> phrases = in.read(12 * size_t{d});
    // Every table, and the length of every name, must lie within the bytes before anything is
    // sized from the counts.
    if (!fixed || !numbers || !specialKeys || !specialClips || !phrases ||
        in.remaining() < 2 * size_t{e}) {
        return kErrMalformed;
    }
    readShorts(*fixed, fixedClips_);
    readShorts(*numbers, numberClips_);
    readShorts(*specialKeys, specialKeys_);
    readShorts(*specialClips, specialClips_);
    phraseKeys_.resize(d);
    phraseValues_.resize(d);
    SpanReader phraseReader(*phrases);
    for (int32_t i = 0; i < d; ++i) {
        uint32_t key = 0;
        uint64_t value = 0;
        if (!phraseReader.readU32Be(key) || !phraseReader.readU64Be(value)) {
            clearTables();
            return kErrMalformed;
        }
        phraseKeys_[i] = static_cast<int32_t>(key);
        phraseValues_[i] = static_cast<int64_t>(value);
    }

    nameOffsets_.resize(e);
    nameLengths_.resize(e);
    nameChars_.resize(f);
    // Where the next name starts in nameChars_: names of 4 and 6 units get the offsets 0 and 4,
    // and total ends at 10.
    int32_t total = 0;
    for (int32_t i = 0; i < e; ++i) {
        uint16_t byteLength = 0;
        if (!in.readU16Be(byteLength)) {
            clearTables();
            return kErrMalformed;
        }
        const std::optional<std::span<const uint8_t>> name = in.read(byteLength);
        const int32_t units = name ? decodeName(*name, total) : -1;
        if (units < 0) {
            clearTables();
            return kErrMalformed;
        }
        // decodeName lets total go no higher than f, itself a 16-bit count, so neither cast loses
        // anything.
        nameOffsets_[i] = static_cast<uint16_t>(total);
        nameLengths_[i] = static_cast<uint16_t>(units);
        total += units;
    }
    version_ = static_cast<int32_t>(version);
    return kOk;
}

// Decodes UTF-8 sequences of one to three bytes into nameChars_ from index at and returns the
// number of units written. A byte that breaks the encoding, or the lead of a four-byte sequence,
// ends the name but keeps the units before it. Only running out of room gives -1, which makes
// loadPack refuse the pack.
int32_t SoundTable::decodeName(std::span<const uint8_t> bytes, int32_t at) {
    const auto byteLength = static_cast<int32_t>(bytes.size());
    const int32_t capacity = nameChars_.count();
    int32_t units = 0;
    int32_t i = 0;
    while (i < byteLength) {
        const uint8_t lead = bytes[i];
        int32_t continuations = 0;
        char16_t unit = 0;
        if (lead < 0x80) {
            unit = lead;
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            continuations = 1;
            unit = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            unit = lead & 0x0F;
        } else {
            break;  // cannot begin a sequence: the name ends here
        }
        if (i + continuations >= byteLength && continuations > 0) {
            break;  // the sequence would run past the name
        }
        bool wellFormed = true;
        for (int32_t k = 1; k <= continuations; ++k) {
            const uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80) {
                wellFormed = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 2 * 64 + 2 =
            // 130, then 130 * 64 + 44 = 8364, which is U+20AC.
            unit = static_cast<char16_t>((unit << 6) | (next & 0x3F));
        }
        if (!wellFormed) {
            break;
        }
        // The names together may not pass the F units the header announced.
        if (at + units >= capacity) {
            return -1;
        }
        nameChars_[at + units] = unit;
        ++units;
        i += 1 + continuations;
    }
    return units;
}

// Needs a loaded pack, because sizes are matched to clips by name. False does not mean that
// nothing was loaded: durations set before a broken entry, or beside a negative size, stay in
// place.
bool SoundTable::loadClipSizes(FileServices* files) {
    if (files == nullptr) {
        return false;
    }
    std::vector<uint8_t> bytes;
    bool result = files->readWholeFile(sizesPath_, kMaxSizesFileBytes, bytes) ==
                  FileServices::ReadStatus::kOk;
    bool negativeSize = false;
    if (result) {
        SpanReader in(bytes);
        uint32_t count = 0;
        result = in.readU32Be(count);
        const int32_t names = nameOffsets_.count();
        if (result) {
            durations_.resize(names);
        }
        // Runs once for each name in the pack, so a file with fewer entries ends in a failed read
        // and returns false.
        for (int32_t round = 0; result && round < names; ++round) {
            String name;
            int32_t clipBytes = 0;
            if (!readLengthPrefixedText(in, name) || !in.readS32Be(clipBytes)) {
                // A broken entry stops the reading: the entries after it cannot be found.
                result = false;
                break;
            }
            const int32_t i = indexOfClipName(name);
            if (i < 0 || i >= names) {
                continue;
            }
            if (clipBytes < 0) {
                negativeSize = true;  // no clip has one; the other entries still count
                continue;
            }
            // Worked in 64 bits, since the product can pass 32: 4000 bytes at 125 microseconds
            // each plus a fixed 50000 make 550000 microseconds, stored as 550 ms.
            const int64_t micros = int64_t{clipBytes} * microsPerByte_ + int64_t{fixedMicros_};
            const int64_t ms = micros / 1000;
            durations_[i] = ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
        }
    }
    return result && !negativeSize;
}

// A null prefix is ignored and the earlier one stays; setClipSuffix treats its argument the same
// way.
void SoundTable::setClipPrefix(const String& prefix) {
    if (!prefix.isNull()) {
        clipPrefix_ = String(static_cast<const StringRep&>(prefix));
    }
}

void SoundTable::setClipSuffix(const String& suffix) {
    if (!suffix.isNull()) {
        clipSuffix_ = String(static_cast<const StringRep&>(suffix));
    }
}

// Returns a pointer into nameChars_, where the names lie end to end without terminators, so a
// caller must go by length. The pointer holds only until the tables are next cleared or loaded.
const char16_t* SoundTable::nameAt(int32_t i, int32_t& length) const {
    length = 0;
    if (i < 0 || i >= nameOffsets_.count()) {
        return nullptr;
    }
    length = nameLengths_[i];
    return nameChars_.data() + nameOffsets_[i];
}

String SoundTable::clipPath(int32_t id) const {
    int32_t length = 0;
    const char16_t* name = nameAt(id, length);
    if (name == nullptr) {
        return String();
    }
    // A clip name is a file name inside the clip folder: a separator would let a pack reach
    // other files of the program.
    for (int32_t i = 0; i < length; ++i) {
        if (name[i] == u'/' || name[i] == u'\\') {
            return String();
        }
    }
    const String middle(name, 0, length);
    return String(String(clipPrefix_.isNull() ? String(u"") : clipPrefix_, middle),
                  clipSuffix_.isNull() ? String(u"") : clipSuffix_);
}

int32_t SoundTable::clipAt(int32_t index) const {
    if (index < 0 || index >= fixedClips_.count()) {
        return -1;
    }
    return fixedClips_[index];
}

int32_t SoundTable::durationOf(int32_t id) const { return durations_.get(id); }

// Finds the key by binary search, so the pack must list its phrases by ascending signed key. The
// value holds the clip count in its low four bits and then one byte for each clip: 0xA052 gives n
// = 2 and the clips 5 and 10. When it returns false, out is unchanged.
bool SoundTable::phraseClips(int32_t key, IntArray& out) const {
    int32_t low = 0;
    int32_t high = phraseKeys_.count() - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const int32_t found = phraseKeys_[middle];
        if (found == key) {
            const uint64_t value = static_cast<uint64_t>(phraseValues_[middle]);
            const int32_t n = static_cast<int32_t>(value & 0xF);
            // Seven clips fill the 64 bits; a count above that would read past them.
            if (n > kMaxPhraseClips) {
                return false;
            }
            out.resize(n);
            for (int32_t k = 0; k < n; ++k) {
                out[k] = static_cast<int32_t>((value >> (4 + 8 * k)) & 0xFF);
            }
            return true;
        }
        if (key < found) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return false;
}

// Binary search by UTF-16 unit, then by length, so "turn" comes before "turn2". The pack's names
// must be sorted in just this order; a name out of place may not be found, and loadClipSizes would
// then skip its size.
int32_t SoundTable::indexOfClipName(const String& name) const {
    const char16_t* units = name.chars();
    const int32_t length = name.length();
    int32_t low = 0;
    int32_t high = nameOffsets_.count() - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        int32_t clipLength = 0;
        const char16_t* clip = nameAt(middle, clipLength);
        const int32_t shorter = length < clipLength ? length : clipLength;
        int32_t difference = 0;
        for (int32_t i = 0; i < shorter && difference == 0; ++i) {
            difference = static_cast<int32_t>(units[i]) - static_cast<int32_t>(clip[i]);
        }
        if (difference == 0) {
            difference = length - clipLength;
        }
        if (difference == 0) {
            return middle;
        }
        if (difference < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return -1;
}

// Maps a number to its place in numberClips_: 0 to 9 come first, the tens 10 to 90 at 10 to 18,
// and the hundreds 100 to 900 at 19 to 27. So 40 is at 4 + 9 = 13 and 300 at 3 + 18 = 21. Only the
// leading digit counts, so 45 gives the clip of 40; callers split the number first.
int32_t SoundTable::clipForNumber(int32_t n, bool finalForm) const {
    const int32_t b = numberClips_.count();
    if (b < 1) {
        return -1;
    }
    int32_t index = 0;
    if (n >= 0 && n <= 9) {
        index = n;
    } else if (n >= 10 && n <= 99) {
        index = n / 10 + 9;
    } else if (n >= 100 && n <= 999) {
        index = n / 100 + 18;
    } else {
        return -1;
    }
    if (finalForm) {
        // The letters close the table and the final forms fill the second half of what precedes
        // them. With 82 clips and a kLetterCount of 26 the shift is 28, so a final 40 is at 13 +
        // 28 = 41.
        index += (b - kLetterCount) / 2;
    }
    // In a table too short for this layout, the first clip stands in.
    if (index < 0 || index >= b) {
        index = 0;
    }
    return numberClips_[index];
}

int32_t SoundTable::clipForLetter(char16_t c) const {
    if (c >= u'a' && c <= u'z') {
        c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (c < u'A' || c > u'Z') {
        return -1;
    }
    const int32_t b = numberClips_.count();
    if (b < 1) {
        return -1;
    }
    // Letters are counted back from the table's end, A first, so C is at b - kLetterCount + 2.
    int32_t index = b - kLetterCount + (c - u'A');
    if (index < 0 || index >= b) {
        index = 0;
    }
    return numberClips_[index];
}

// Scans in pack order, so the keys need no sorting and the first of two equal keys wins; -1 tells
// the caller to build the number from parts.
int32_t SoundTable::specialNumberClip(int32_t n) const {
    for (int32_t i = 0; i < specialKeys_.count(); ++i) {
        if (specialKeys_[i] == n) {
            return specialClips_[i];
        }
    }
    return -1;
}

// Reads count digits from start, so "a120" from 1 for 3 goes 1, 12, 120. It gives 0 for a bad
// range or a non-digit, which a caller cannot tell from a real zero.
int32_t SoundTable::parseDigits(const String& text, int32_t start, int32_t count) {
    if (start < 0 || count < 1 || count > kMaxParsedDigits || start > text.length() - count) {
        return 0;
    }
    int32_t value = 0;
    for (int32_t i = start; i < start + count; ++i) {
        const char16_t c = text.charAt(i);
        if (!isDigit(c)) {
            return 0;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// Splits n into hundreds, tens and units, gives each part a slot and then writes the filled slots
// in the language's order. Without special clips, French 177 becomes 100, 60, 10 and 7, while
// German 42 becomes 2 and 40. The last argument of clipForNumber asks for the final form, meant
// for the word that closes the number. Outside 0 to 999 it returns 0 and leaves out alone.
int32_t SoundTable::numberClips(int32_t n, IntArray& out) const {
    if (n < 0 || n > 999) {
        return 0;
    }
    const bool enuk = languageIs("enuk");
    const bool english = enuk || languageIs("enus");
    const bool arabic = languageIs("ar");
    const bool french = languageIs("fr");
    const bool german = languageIs("de");

    // Slots in reading order before the language's reordering: hundreds, a second hundreds
    // word, tens, units and a second units word (French 10 + digit).
    int32_t h = -1;
    int32_t x = -1;
    int32_t t = -1;
    int32_t u = -1;
    int32_t u2 = -1;
    bool hasHundreds = false;
    bool hasTens = false;
    int32_t r = n;
    bool done = false;

    if (r >= 100) {
        // From 100 up, a special clip stands for the entire number, so nothing else is added.
        const int32_t special = specialNumberClip(r);
        if (special >= 0) {
            out.resize(1);
            out[0] = special;
            return 1;
        }
        const int32_t hundreds = (r / 100) * 100;
        r -= hundreds;
        const int32_t digit = hundreds / 100;
        hasHundreds = true;
        if (enuk && r == 0) {
            // Whole hundreds read as three digits.
            h = clipForNumber(digit, false);
            t = clipForNumber(0, false);
            u = clipForNumber(0, true);
            hasTens = true;
            done = true;
        } else if (english && r > 0) {
            h = clipForNumber(digit, false);  // "one twenty"
        } else if (arabic && hundreds > 200) {
            // Arabic 300 to 900 take two words, the digit and then 100; 100 and 200 have a clip of
            // their own and go through the last branch.
            h = clipForNumber(digit, true);
            x = clipForNumber(100, r == 0);
        } else {
            h = clipForNumber(hundreds, r == 0);
        }
        done = done || r == 0;
    }

    bool unitsFollow = !done;
    if (!done && r >= 10) {
        hasTens = true;
        // A special clip covers tens and units together, so no unit follows it. It is not looked
        // up for enuk after hundreds, where the digits are read singly.
        const int32_t special = enuk && hasHundreds ? -1 : specialNumberClip(r);
        if (special >= 0) {
            t = special;
            unitsFollow = false;
        } else {
            int32_t tens = (r / 10) * 10;
            // French counts on from 60 and 80 here: 77 leaves r = 17 and 95 leaves r = 15, while
            // 80 to 89 split as usual.
            if (french && r >= 70 && r <= 79) {
                tens = 60;
            } else if (french && r >= 90 && r <= 99) {
                tens = 80;
            }
            r -= tens;
            if (enuk && hasHundreds) {
                // Three digits read one by one: only the last is in its final form.
                t = clipForNumber(tens / 10, false);
                // A closing zero has to be spoken in this style: 340 is read 3, 4, 0.
                if (r == 0) {
                    u = clipForNumber(0, true);
                }
            } else {
                // The tens close the number when no unit follows, and in Arabic even with a unit,
                // because the unit is spoken first.
                t = clipForNumber(tens, arabic || r == 0);
            }
            unitsFollow = r != 0;
        }
    }

    if (unitsFollow) {
        // German takes the special clip for 1 after tens, as in 21; in 1 and 101 hasTens is false
        // and the plain clip is used.
        const int32_t germanOne = german && hasTens && r == 1 ? specialNumberClip(1) : -1;
        if (germanOne >= 0) {
            u = germanOne;
        } else if (french && r >= 11 && r <= 19) {
            // Seventy-seven is sixty and seventeen: the teen's own word, or ten and the digit.
            const int32_t teen = specialNumberClip(r);
            if (teen >= 0) {
                u = teen;
            } else {
                u = clipForNumber(10, false);
                u2 = clipForNumber(r - 10, true);
            }
        } else {
            // An Arabic unit next to tens is not the last word, so it does not take the final
            // form.
            u = clipForNumber(r, !(arabic && hasTens));
        }
    }

    int32_t slots[5];
    int32_t count = 0;
    slots[count++] = h;
    if (hasHundreds) {
        slots[count++] = x;
    }
    // German and Arabic say the unit before the tens, so 42 is written as 2 and then 40.
    if (german || arabic) {
        slots[count++] = u;
        slots[count++] = u2;
        slots[count++] = t;
    } else {
        slots[count++] = t;
        slots[count++] = u;
        slots[count++] = u2;
    }
    // Slots still at -1 are left out, whether the number has no such part or the pack no clip for
    // it.
    int32_t present = 0;
    for (int32_t i = 0; i < count; ++i) {
        present += slots[i] >= 0 ? 1 : 0;
    }
    out.resize(present);
    int32_t k = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (slots[i] >= 0) {
            out[k++] = slots[i];
        }
    }
    return present;
}

// Returns how many clips it wrote. Characters other than letters and digits are skipped, so out
// can be longer than that, and a caller must go by the returned count rather than by out.count().
int32_t SoundTable::textClips(const String& text, IntArray& out) const {
    const int32_t length = text.length();
    if (text.isNull() || length == 0 || numberClips_.count() < 1) {
        return 0;
    }
    out.resize(length);
    int32_t k = 0;
    int32_t i = 0;
    while (i < length) {
        const char16_t c = text.charAt(i);
        if (isLetter(c)) {
            out[k++] = clipForLetter(c);
            ++i;
            continue;
        }
        if (!isDigit(c)) {
            ++i;
            continue;
        }
        if (numbersWhole_ != 1) {
            // The final form is for a digit that ends the whole text: in "A1B" the 1 is not final.
            out[k++] = clipForNumber(c - u'0', i == length - 1);
            ++i;
            continue;
        }
        int32_t run = 0;
        while (i + run < length && isDigit(text.charAt(i + run))) {
            ++run;
        }
        const int32_t value = parseDigits(text, i, run);
        // Whether the run is spoken as one number. Four or more digits never are, as numberClips
        // stops at 999, and neither are runs in a language not named below or with none set.
        bool whole = false;
        if (language_.isNull()) {
            whole = false;
        } else if ((languageIs("enuk") || languageIs("he")) && run < 3) {
            whole = true;
        } else if ((languageIs("fr") || languageIs("de") || languageIs("es") || languageIs("ar")) &&
                   run < 4) {
            whole = true;
        } else if (language_.startsWith(String("en"))) {
            // Three-digit enuk runs can come here too, since the enuk test above takes only
            // shorter ones; numberClips then reads 120 as 1, 2, 0.
            if (run < 3) {
                whole = true;
            } else if (run == 3) {
                const int32_t rest = value % 100;
                whole = rest == 0 || rest >= 10;  // 105 is spoken digit by digit, 120 whole
            }
        }
        if (whole) {
            IntArray number;
            const int32_t added = numberClips(value, number);
            if (k + added > out.count()) {
                resizeKeeping(out, k + added, k);
            }
            for (int32_t j = 0; j < added; ++j) {
                out[k++] = number[j];
            }
        } else {
            for (int32_t j = 0; j < run; ++j) {
                out[k++] = clipForNumber(text.charAt(i + j) - u'0', i + j == length - 1);
            }
        }
        i += run;
    }
    return k;
}

}  // namespace kelvor
