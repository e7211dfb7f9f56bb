#pragma once
// The words the stand-in server puts into its answers for a person to read (the names of the
// routes it offers, the traffic on them), in the phone's language as its session gave it: the
// languages the program shows (English, French, German, Spanish; a regional variant takes its
// language's words), English for any other.

#include <cstdint>
#include <string>

namespace kelvor {

class ServerWords {
public:
    // The kinds of planned routes, in the order the server offers them.
    static constexpr int32_t kFastest = 0;
    static constexpr int32_t kShortest = 1;
    static constexpr int32_t kThird = 2;

    // The name of a planned route of that kind ("Fastest route").
    static std::string plannedRoute(const std::string& language, int32_t kind);
    // A traffic event's text: a jam on the street ("Traffic jam on Mill Lane").
    static std::string jamOn(const std::string& language, const std::string& street);
    // The name of an offered route by its letter ("Route A").
    static std::string routeLetter(const std::string& language, char letter);
    // How many traffic events lie on an offered route ("no traffic events on route").
    static std::string eventsOnRoute(const std::string& language, int64_t count);

private:
    // The index of the language's words: 0 English (and any language without words of its own),
    // 1 French, 2 German, 3 Spanish.
    static size_t indexOf(const std::string& language);
};

}  // namespace kelvor
