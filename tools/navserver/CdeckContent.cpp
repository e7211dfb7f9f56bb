#include "tools/navserver/CdeckContent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/navserver/MapPicture.h"

namespace kelvor {

namespace {

// Text for an XML element: the five characters that markup reserves are escaped.
std::string xmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

int64_t housePointDistanceM(CityWorld::Point a, CityWorld::Point b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return static_cast<int64_t>(std::lround(std::sqrt(dx * dx + dy * dy)));
}

}  // namespace

bool CdeckContent::answer(const CdeckFormBody& form, ContentAnswers& out,
                          std::string& error) const {
    out = ContentAnswers();
    if (form.target.equals(kNearbyTarget)) {
        out.contentName = kNearbyPage;
        out.hasDocument = true;
        out.document = nearbyDocument(searchCentre(form));
        return true;
    }
    if (form.target.equals(kOffersTarget)) {
        MapPicture picture(16, 16, {255, 200, 0});
        picture.dot(8, 8, 8, {200, 0, 0});
        ContentAnswers::Image image;
        image.name = kOfferImage;
        if (!picture.encodePng(image.bytes)) {
            error = "The offer's picture does not encode";
            return false;
        }
        out.contentName = kOffersTarget;
        out.images.push_back(std::move(image));
        return true;
    }
    error = "No content for this form";
    return false;
}

CityWorld::Point CdeckContent::searchCentre(const CdeckFormBody& form) const {
    const CdeckFormBody::Parameter* location = form.find("location");
    CityWorld::Point point;
    if (location != nullptr && location->type == 5 && location->place.kind != -1 &&
        location->place.latitude != RequestPlace::kUnset &&
        location->place.longitude != RequestPlace::kUnset &&
        CityWorld::toMetres(location->place.latitude, location->place.longitude, point)) {
        return point;
    }
    return world_.centre();
}

std::string CdeckContent::nearbyDocument(CityWorld::Point centre) const {
    std::vector<CityWorld::Address> places = world_.sampleAddresses(kCandidates);
    // Nearest first; the street and number decide between equal distances, so the answer is
    // the same for the same world and centre.
    std::stable_sort(places.begin(), places.end(), [&](const auto& a, const auto& b) {
        return housePointDistanceM(a.place.house, centre) <
               housePointDistanceM(b.place.house, centre);
    });
    if (places.size() > static_cast<size_t>(kNearbyPlaces)) {
        places.resize(static_cast<size_t>(kNearbyPlaces));
    }
    std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<content>\n";
    document += "<screenparameter name=\"count\" type=\"0\">" + std::to_string(places.size()) +
                "</screenparameter>\n";
    for (const CityWorld::Address& address : places) {
        const std::string name = std::to_string(address.number) + " " +
                                 world_.streets()[static_cast<size_t>(address.street)].name;
        int32_t latitude = 0;
        int32_t longitude = 0;
        if (!CityWorld::toDegrees(address.place.house, latitude, longitude)) {
            continue;
        }
        const std::string distance =
            std::to_string(housePointDistanceM(address.place.house, centre)) + " m";
        document += "<datarecord itemid=\"" + std::string(kPlaceItem) + "\"><location>";
        document += "<name>" + xmlText(name) + "</name>";
        document += "<latitude>" + std::to_string(latitude) + "</latitude>";
        document += "<longitude>" + std::to_string(longitude) + "</longitude>";
        document += "<shortdescription>" + xmlText(name) + "</shortdescription>";
        document +=
            "<fulldescription>" + xmlText(name + ", " + world_.cityName()) + "</fulldescription>";
        document += "<locationfield name=\"name\">" + xmlText(name) + "</locationfield>";
        document += "<locationfield name=\"distance\">" + distance + "</locationfield>";
        document += "</location></datarecord>\n";
    }
    document += "</content>\n";
    return document;
}

}  // namespace kelvor
