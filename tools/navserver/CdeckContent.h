// What the stand-in server answers to the forms of the server-driven pages (request type 17):
// the "nearby" search lists named places of the city around the form's "location" (or the
// city centre) as a document of data records for the local page that lists them; "offers"
// answers with a picture and no document, so the local page of that name shows it.
#pragma once

#include <cstdint>
#include <string>

#include "net/codec/CdeckFormBody.h"
#include "net/codec/ContentAnswers.h"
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
    // From the sample addresses of the world the nearest are chosen.
    static constexpr int32_t kCandidates = 40;
    static constexpr const char* kOffersTarget = "offers";
    static constexpr const char* kOfferImage = "offer.png";

    explicit CdeckContent(const CityWorld& world) : world_(world) {}

    // The reply to a form; false (with a text for the error chunk) for a target it does not
    // serve.
    [[nodiscard]] bool answer(const CdeckFormBody& form, ContentAnswers& out,
                              std::string& error) const;

private:
    // The nearby places of the form's "location": a kind other than -1 with both coordinates
    // set inside the world; the city centre otherwise.
    CityWorld::Point searchCentre(const CdeckFormBody& form) const;
    std::string nearbyDocument(CityWorld::Point centre) const;

    const CityWorld& world_;
};

}  // namespace kelvor
