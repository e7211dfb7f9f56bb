/*
 * Builds the phrases people read in the server's answers, choosing among four languages. A
 * language code goes through indexOf to a column number, and the same column is then read from
 * whichever table holds the phrase wanted. A street, a letter or a count is joined on where the
 * phrase needs one. The tables are constant and the methods keep no state, so calls can come in
 * any order.
 */
#include "tools/navserver/ServerWords.h"

#include <array>
#include <iterator>

namespace kelvor {

namespace {

// The order here is the column order of every Words row below. A language added here needs a word
// in each row, because a row left short is filled with null pointers.
constexpr const char* kLanguages[] = {"en", "fr", "de", "es"};
using Words = std::array<const char*, std::size(kLanguages)>;

constexpr Words kPlanned[] = {
    {"Fastest route", "Itin\u00e9raire le plus rapide", "Schnellste Route",
     "Ruta m\u00e1s r\u00e1pida"},
    {"Shortest route", "Itin\u00e9raire le plus court", "K\u00fcrzeste Route",
     "Ruta m\u00e1s corta"},
    {"Third route", "Troisi\u00e8me itin\u00e9raire", "Dritte Route", "Tercera ruta"},
};
constexpr Words kJamOn = {"Traffic jam on ", "Bouchon sur ", "Stau auf ", "Atasco en "};
constexpr Words kRoute = {"Route ", "Itin\u00e9raire ", "Route ", "Ruta "};
// Kept short: the offer shows each route's line on a narrow screen.
constexpr Words kNoEvents = {"no traffic events on route", "aucun incident", "keine St\u00f6rung",
                             "ninguna incidencia"};
constexpr Words kOneEvent = {"1 traffic event on route", "1 incident", "1 St\u00f6rung",
                             "1 incidencia"};
constexpr Words kEvents = {" traffic events on route", " incidents", " St\u00f6rungen",
                           " incidencias"};

}  // namespace

size_t ServerWords::indexOf(const std::string& language) {
    for (size_t i = 0; i < std::size(kLanguages); ++i) {
        // rfind from position 0 tests only the start of the code, so "fr-CA" finds "fr" and gives
        // 1. The match is case-sensitive: "FR" falls through to English, as an empty code does.
        if (language.rfind(kLanguages[i], 0) == 0) return i;
    }
    return 0;
}

std::string ServerWords::plannedRoute(const std::string& language, int32_t kind) {
    // A kind outside the table, such as -1 or 7, takes the third route's name, so the row is in
    // range for any kind.
    const size_t row = kind >= 0 && static_cast<size_t>(kind) < std::size(kPlanned)
                           ? static_cast<size_t>(kind)
                           : static_cast<size_t>(kThird);
    return kPlanned[row][indexOf(language)];
}

std::string ServerWords::jamOn(const std::string& language, const std::string& street) {
    return kJamOn[indexOf(language)] + street;
}

std::string ServerWords::routeLetter(const std::string& language, char letter) {
    return kRoute[indexOf(language)] + std::string(1, letter);
}

std::string ServerWords::eventsOnRoute(const std::string& language, int64_t count) {
    const size_t i = indexOf(language);
    if (count <= 0) return kNoEvents[i];
    if (count == 1) return kOneEvent[i];
    // The words of kEvents begin with their own space, so 3 in German gives "3 Störungen".
    return std::to_string(count) + kEvents[i];
}

}  // namespace kelvor
