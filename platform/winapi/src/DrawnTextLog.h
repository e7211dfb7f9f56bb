#pragma once
// What was drawn as text: every ExtTextOutW adds its text, the surface it drew on, its position,
// the rectangle its glyphs inked (surface coordinates; empty when all was clipped away) and the
// cell the whole text takes, clipped or not (so that a text cut by a clip or by the surface's
// edge shows as a cell reaching past it), its colour and, while asked for, the colours its glyphs
// were drawn over, so that tests and scripted runs can check what a person would read. Kept in memory (the newest
// kMaxEntries) and, when KELVOR_TEXT_LOG is set, written line by line to "log/texts" in the device
// folder (the cell stays in memory):
//
//   <sequence> <surface> <x>,<y> <left>,<top>,<right>,<bottom> <text>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kelvor {

struct DrawnText {
    uint64_t sequence = 0;
    std::string text;
    std::string surface;
    POINT position{};
    RECT ink{};
    RECT cell{};
    // The text's colour, and the colours under the pixels its glyphs cover for the most part
    // (before they were drawn), each with how many such pixels it lay under, in the order met
    // (empty while DrawnTextLog does not note them).
    COLORREF colour = 0;
    struct Under {
        COLORREF colour;
        uint32_t pixels;
    };
    std::vector<Under> under;
};

class DrawnTextLog {
public:
    // Gives the entry the next sequence number (the first is 1).
    static void append(DrawnText entry);
    // The sequence number of the newest entry, 0 before the first.
    static uint64_t newest();
    // The entries after the sequence number that are still kept, oldest first.
    static std::vector<DrawnText> since(uint64_t after);
    // Waits until an entry after the sequence number has a text that contains the needle
    // (UTF-8); false when none came within the time.
    [[nodiscard]] static bool waitFor(const std::string& needle, uint64_t after,
                                      uint32_t timeoutMs);

    // Whether the colours under each text's glyphs are noted: reading the pixel under every
    // glyph pixel costs a drawn frame much (a guidance frame a seventh more), so only a check
    // that reads them turns it on. Off at the start.
    static void noteColoursUnder(bool on);
    static bool notesColoursUnder();

    static constexpr size_t kMaxEntries = 10000;
};

}  // namespace kelvor
