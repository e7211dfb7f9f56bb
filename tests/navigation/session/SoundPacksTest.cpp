// Every sound pack the build makes (English in the runtime tree, French, German and Spanish beside
// it) holds a spoken clip for every sound id the program's tables can ask for: the fixed prompts
// of guidance, the notices, the route kinds and the traffic alert, every maneuver phrase key the
// prompt builder makes, and the digits, tens, hundreds and letters; and each fixed prompt names
// the same clip in every language as in English (a pack whose "fastest" says "shortest" would
// otherwise be heard only on a drive).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "guidance/GuidanceEngine.h"
#include "guidance/ManeuverAnalyzer.h"
#include "guidance/PromptClips.h"
#include "guidance/SoundTable.h"
#include "navigation/session/MainLoop.h"
#include "navigation/session/NavHelper.h"
#include "navigation/session/RouteSession.h"
#include "navigation/session/TrafficRoutesController.h"
#include "platform/posix/PosixSysServices.h"

namespace kelvor {
namespace {

// The fixed prompt indexes the program plays.
std::set<int32_t> fixedPrompts() {
    std::set<int32_t> out = {
        // Words around road names and the linking word of a following maneuver.
        PromptClips::kConnector, PromptClips::kNumberWord, PromptClips::kThenWord,
        PromptClips::kDeadEndUTurn, PromptClips::kHighwayWord, PromptClips::kRouteWord,
        PromptClips::kSameRoadConnector, PromptClips::kNorthWord, PromptClips::kSouthWord,
        PromptClips::kWestWord, PromptClips::kEastWord,
        // Warnings before events on the route.
        GuidanceEngine::kSoundEventAhead, GuidanceEngine::kSoundEvent800M,
        GuidanceEngine::kSoundEvent400M, GuidanceEngine::kSoundEventHalfMile,
        GuidanceEngine::kSoundEventQuarterMile,
        // Notices of the drive.
        MainLoop::kSoundPositionLost, MainLoop::kSoundRouteChanged, MainLoop::kSoundRouteUnchanged,
        MainLoop::kSoundRerouted, RouteSession::kSoundRecalculation,
        RouteSession::kSoundAlternatives, NavHelper::kSoundUpdateRequested,
        // The route kinds.
        NavHelper::kSoundModePrompt, NavHelper::kSoundNewRoute, NavHelper::kSoundShortest,
        NavHelper::kSoundAroundTraffic};
    // The traffic alert of every delay band.
    for (int32_t delay = -1; delay <= 70; ++delay) {
        for (const int32_t index : TrafficRoutesController::alertSounds(delay)) out.insert(index);
    }
    return out;
}

// Every phrase key the prompt builder makes from what the maneuver analysis gives.
std::set<int32_t> phraseKeys() {
    std::set<int32_t> out;
    const int32_t kinds[] = {ManeuverAnalyzer::kTurn, ManeuverAnalyzer::kRoundabout,
                             ManeuverAnalyzer::kEveryWayTurns, ManeuverAnalyzer::kFork,
                             ManeuverAnalyzer::kDestination};
    const int32_t promptTypes[] = {1, 2, 3, 4, 6, 7, 8, 10};
    for (const int32_t kind : kinds) {
        std::vector<int32_t> sides;
        if (kind == ManeuverAnalyzer::kRoundabout) {
            for (int32_t exit = 1; exit <= 15; ++exit) sides.push_back(exit);  // the exit count
        } else {
            sides = {ManeuverAnalyzer::kStraight, ManeuverAnalyzer::kLeft, ManeuverAnalyzer::kRight,
                     ManeuverAnalyzer::kUTurn};
        }
        for (int32_t transition = ManeuverAnalyzer::kMinorToMinor;
             transition <= ManeuverAnalyzer::kMajorToMajor; ++transition) {
            for (const int32_t side : sides) {
                for (const int32_t type : promptTypes) {
                    for (const bool thenForm : {false, true}) {
                        if (thenForm && type != PromptClips::kAtManeuver) continue;
                        for (int32_t end = 0; end <= 2; ++end) {
                            out.insert(
                                PromptClips::phraseKey(kind, transition, side, type, thenForm, end));
                        }
                    }
                }
            }
        }
    }
    return out;
}

struct Pack {
    const char* language;
    std::string root;
};

std::string utf8(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? bytes.get() : "";
}

std::string hex(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(value));
    return text;
}

TEST(SoundPacks, EveryPackSpeaksEverySoundTheProgramAsksFor) {
    const Pack packs[] = {{"enus", KELVOR_RUNTIME_ROOT},
                          {"fr", KELVOR_LANGUAGE_PACKS "/fr"},
                          {"de", KELVOR_LANGUAGE_PACKS "/de"},
                          {"es", KELVOR_LANGUAGE_PACKS "/es"}};
    const std::set<int32_t> fixed = fixedPrompts();
    const std::set<int32_t> keys = phraseKeys();
    // The clip file each fixed prompt names in English, the first pack.
    std::map<int32_t, std::string> englishClips;
    for (const Pack& pack : packs) {
        SCOPED_TRACE(pack.language);
        std::ifstream in(pack.root + "/res/sound.bin", std::ios::binary);
        ASSERT_TRUE(in) << "the build lays " << pack.root << "/res/sound.bin";
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        SoundTable table{1, nullptr, 250, 28000};
        ASSERT_EQ(table.loadPack(bytes.data(), static_cast<int32_t>(bytes.size())),
                  SoundTable::kOk);
        PosixSysServices files(pack.root);
        ASSERT_TRUE(table.loadClipSizes(&files));
        table.setLanguage(String(pack.language));
        // A clip is spoken when its file plays longer than a clip's fixed part alone.
        const auto spoken = [&](int32_t clip) {
            return clip >= 0 && clip < table.clipNameCount() && table.durationOf(clip) > 28 + 200;
        };

        std::string missing;
        std::string otherClips;
        for (const int32_t index : fixed) {
            if (!spoken(table.clipAt(index))) missing += " fixed " + std::to_string(index);
            const std::string clip = utf8(table.clipPath(table.clipAt(index)));
            if (englishClips.count(index) == 0) {
                englishClips[index] = clip;
            } else if (clip != englishClips[index]) {
                otherClips += " fixed " + std::to_string(index) + " " + clip + " for " +
                              englishClips[index];
            }
        }
        EXPECT_EQ(otherClips, "");
        IntArray out;
        for (const int32_t key : keys) {
            bool whole = table.phraseClips(key, out) && out.count() > 0;
            for (int32_t i = 0; whole && i < out.count(); ++i) whole = spoken(out[i]);
            if (!whole) missing += " phrase " + hex(key);
        }
        for (const int32_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 60, 70, 80, 90,
                                100, 200, 300, 400, 500, 600, 700, 800, 900}) {
            for (const bool finalForm : {false, true}) {
                if (!spoken(table.clipForNumber(n, finalForm))) {
                    missing += " number " + std::to_string(n) + (finalForm ? "f" : "");
                }
            }
        }
        for (char16_t c = u'A'; c <= u'Z'; ++c) {
            if (!spoken(table.clipForLetter(c))) missing += " letter " + std::string(1, char(c));
        }
        EXPECT_EQ(missing, "");
    }
}

}  // namespace
}  // namespace kelvor
