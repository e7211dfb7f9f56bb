// What the stand-in server answers to the forms of the server-driven pages (request type 17):
// the "nearby" search lists the named places of the city of the form's kind whose name holds
// the form's text, nearest to the place the user chose (or the form's "location", or the city
// centre) first, as a document of data records for the local page that lists them; "offers"
// answers with the picture of today's offer and no document, so the local page of that name
// shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/codec/CdeckFormBody.h"
#include "net/codec/ContentAnswers.h"
#include "tools/navserver/CityPois.h"
#include "tools/navserver/CityWorld.h"

namespace kelvor {

class CdeckContent {
public:
    static constexpr const char* kNearbyTarget = "nearby";
    // The local page that lists the places found.
    static constexpr const char* kNearbyPage = "nearbyresults";
    // The item id of the records, which the listing page's template names.
    static constexpr const char* kPlaceItem = "place";
    static constexpr int32_t kNearbyPlaces = 5;
    // A world without named places (no category pack) lists houses: the nearest of this many
    // sample addresses.
    static constexpr int32_t kCandidates = 40;
    static constexpr const char* kOffersTarget = "offers";
    // A name of its own: the main page's row keeps its small "offer.png" icon.
    static constexpr const char* kOfferImage = "todays_offer.png";
    static constexpr int32_t kOfferWidth = 80;
    static constexpr int32_t kOfferHeight = 48;

    // One row of the form's list of kinds: the option's id and the category it searches.
    struct Kind {
        const char* id;
        int32_t category;
    };
    // The kinds of the nearby form (resources/cdeck/nearby.xml) by the categories of the
    // category pack (resources/poi/categories.tsv).
    static constexpr Kind kKinds[] = {{"food", 100}, {"shops", 400}, {"fuel", 201}};

    CdeckContent(const CityWorld& world, const CityPois& pois) : world_(world), pois_(pois) {}

    // The reply to a form; false (with a text for the error chunk) for a target it does not
    // serve.
    [[nodiscard]] bool answer(const CdeckFormBody& form, ContentAnswers& out,
                              std::string& error) const;

    // The picture of today's offer as PNG bytes: a voucher with a per cent sign; false when it
    // does not encode.
    [[nodiscard]] static bool offerPicture(std::vector<uint8_t>& png);

private:
    // A place the reply lists.
    struct Listed {
        std::string name;
        std::string description;
        std::string phone;
        CityWorld::Point point;
        int64_t distanceM = 0;
    };

    // Where to search: the place chosen in the form's "around" item, else the form's
    // "location", each when it is a place (a kind other than -1, both coordinates inside the
    // world); the city centre otherwise.
    CityWorld::Point searchCentre(const CdeckFormBody& form) const;
    // The named places of the form's kind (every kind when it names none; nothing for a kind
    // the form does not offer) whose name holds its text, nearest first.
    std::vector<Listed> namedPlaces(const CdeckFormBody& form, CityWorld::Point centre) const;
    // Without named places: the houses whose address holds the form's text, nearest first.
    std::vector<Listed> houses(const CdeckFormBody& form, CityWorld::Point centre) const;
    std::string nearbyDocument(const std::vector<Listed>& places) const;

    const CityWorld& world_;
    const CityPois& pois_;
};

}  // namespace kelvor
