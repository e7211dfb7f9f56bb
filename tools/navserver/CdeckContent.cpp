/*
 * Answers a content form with either an XML document of places near a point or a drawn offer
 * picture, chosen by the form's target. For the document, a centre is read from the form, places
 * are collected, filtered, sorted by distance and cut to a fixed number, and the list is then
 * written out as records. The places come from the named places when the world has some, and
 * otherwise from a sample of its house addresses. Both sources fill the same record type, so the
 * writer does not depend on where a place came from.
 */
#include "tools/navserver/CdeckContent.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <vector>

#include "tools/navserver/MapPicture.h"

namespace kelvor {

namespace {

// Text for an XML element: the five characters that markup reserves are escaped.
std::string xmlText(const std::string& text) {
    // The text is read once and the escapes go to a separate string, so the ampersand of an escape
    // is not escaped again: "A&B" becomes "A&amp;B".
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

// Straight-line distance rounded to the nearest metre, not the way along streets: points 3 and 4
// metres apart on the two axes give 5.
int64_t distanceM(CityWorld::Point a, CityWorld::Point b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return static_cast<int64_t>(std::lround(std::sqrt(dx * dx + dy * dy)));
}

// A text parameter of the form as UTF-8 without the blanks around it; empty when the form has
// none of that name or its value is no text.
std::string formText(const CdeckFormBody& form, const char* name) {
    const CdeckFormBody::Parameter* parameter = form.find(name);
    if (parameter == nullptr || parameter->type != 4) {
        return {};
    }
    const std::unique_ptr<char[]> bytes = parameter->text.toMultiByte();
    std::string text = bytes ? std::string(bytes.get()) : std::string();
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

// Whether a name holds the asked text, letter case ignored; every name holds an empty text.
bool holds(const std::string& name, const std::string& loweredText) {
    // Only the name is lowered here, so the caller must pass text that is already in lower case.
    return loweredText.empty() || CityPois::lowerCase(name).find(loweredText) != std::string::npos;
}

}  // namespace

bool CdeckContent::answer(const CdeckFormBody& form, ContentAnswers& out,
                          std::string& error) const {
    // Clearing the answer first means that nothing from an earlier use of it remains, also when
    // the form is refused.
    out = ContentAnswers();
    if (form.target.equals(kNearbyTarget)) {
        out.contentName = kNearbyPage;
        out.hasDocument = true;
        const CityWorld::Point centre = searchCentre(form);
        // The choice depends on the whole world, not on the search: when named places exist but
        // none match, the list stays empty and no houses are offered instead.
        out.document =
            nearbyDocument(pois_.pois().empty() ? houses(form, centre) : namedPlaces(form, centre));
        return true;
    }
    if (form.target.equals(kOffersTarget)) {
        ContentAnswers::Image image;
        image.name = kOfferImage;
        // The answer is filled only after the picture has encoded, so a failure leaves it empty
        // with just the error set.
        if (!offerPicture(image.bytes)) {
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

bool CdeckContent::offerPicture(std::vector<uint8_t>& png) {
    const MapPicture::Colour red{200, 0, 0};
    MapPicture picture(kOfferWidth, kOfferHeight, {255, 200, 0});
    // With 1 as the near edge and the size less 2 as the far one, the frame's lines run one pixel
    // inside the picture on each side.
    const int64_t right = kOfferWidth - 2;
    const int64_t bottom = kOfferHeight - 2;
    picture.line(1, 1, right, 1, 3, red);
    picture.line(right, 1, right, bottom, 3, red);
    picture.line(right, bottom, 1, bottom, 3, red);
    picture.line(1, bottom, 1, 1, 3, red);
    // The per cent sign: a dot on each side of its stroke.
    const int64_t midX = kOfferWidth / 2;
    const int64_t midY = kOfferHeight / 2;
    // The dots and the ends of the stroke are offset by equal amounts either side of the middle,
    // which keeps the sign centred if the picture's size changes.
    picture.dot(midX - 12, midY - 10, 9, red);
    picture.dot(midX + 12, midY + 10, 9, red);
    picture.line(midX + 14, midY - 16, midX - 14, midY + 16, 4, red);
    return picture.encodePng(png);
}

CityWorld::Point CdeckContent::searchCentre(const CdeckFormBody& form) const {
    // The order matters: a usable "around" wins over "location". A parameter that is absent, of
    // another type, without coordinates or not convertible is passed over, and the next one is
    // tried.
    for (const char* name : {"around", "location"}) {
        const CdeckFormBody::Parameter* where = form.find(name);
        CityWorld::Point point;
        if (where != nullptr && where->type == 5 && where->place.kind != -1 &&
            where->place.latitude != RequestPlace::kUnset &&
            where->place.longitude != RequestPlace::kUnset &&
            CityWorld::toMetres(where->place.latitude, where->place.longitude, point)) {
            return point;
        }
    }
    return world_.centre();
}

std::vector<CdeckContent::Listed> CdeckContent::namedPlaces(const CdeckFormBody& form,
                                                            CityWorld::Point centre) const {
    const std::string kind = formText(form, "category");
    std::vector<int32_t> categories;
    // Without a category the search covers each top-level category, those whose parent is 0.
    if (kind.empty()) {
        for (const CityPois::Category& category : pois_.categories()) {
            if (category.parent == 0) categories.push_back(category.id);
        }
    }
    // A category that is not in the table adds nothing here, so an unknown one gives an empty list
    // rather than every place.
    for (const Kind& known : kKinds) {
        if (kind == known.id) categories.push_back(known.category);
    }
    const std::string text = formText(form, "query");
    std::vector<CityPois::Found> found;
    for (const int32_t category : categories) {
        // Each search covers one category, so the joined results need the sort below before the
        // nearest can be picked.
        const std::vector<CityPois::Found> some = pois_.search(category, text, centre);
        found.insert(found.end(), some.begin(), some.end());
    }
    // Nearest first; the name decides between equal distances, so the answer is the same for
    // the same world and form.
    std::sort(found.begin(), found.end(), [](const CityPois::Found& a, const CityPois::Found& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.poi->name < b.poi->name;
    });
    std::vector<Listed> listed;
    for (const CityPois::Found& hit : found) {
        // The cut comes after the sort; stopping earlier would keep the first category's places
        // instead of the nearest ones.
        if (listed.size() == static_cast<size_t>(kNearbyPlaces)) break;
        listed.push_back({hit.poi->name,
                          hit.poi->name + ", " + hit.poi->street + ", " + hit.poi->town,
                          hit.poi->phone, hit.poi->point, hit.distance});
    }
    return listed;
}

std::vector<CdeckContent::Listed> CdeckContent::houses(const CdeckFormBody& form,
                                                       CityWorld::Point centre) const {
    const std::string text = CityPois::lowerCase(formText(form, "query"));
    std::vector<Listed> listed;
    // The text is matched only against this sample of addresses, so a house outside it is not
    // found even if its name fits.
    for (const CityWorld::Address& address : world_.sampleAddresses(kCandidates)) {
        const std::string name = std::to_string(address.number) + " " +
                                 world_.streets()[static_cast<size_t>(address.street)].name;
        if (holds(name, text)) {
            // Houses have no phone, and the empty text makes the document leave out the phone
            // element.
            listed.push_back({name, name + ", " + world_.cityName(), "", address.place.house,
                              distanceM(address.place.house, centre)});
        }
    }
    // Nearest first; the sample's order decides between equal distances.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Listed& a, const Listed& b) { return a.distanceM < b.distanceM; });
    // The guard lets resize only ever shorten the list; a shorter list would otherwise be padded
    // with blank entries.
    if (listed.size() > static_cast<size_t>(kNearbyPlaces)) {
        listed.resize(static_cast<size_t>(kNearbyPlaces));
    }
    return listed;
}

std::string CdeckContent::nearbyDocument(const std::vector<Listed>& places) const {
    std::string records;
    int32_t count = 0;
    for (const Listed& place : places) {
        int32_t latitude = 0;
        int32_t longitude = 0;
        // A place whose point has no degrees is dropped before it is counted, so the count equals
        // the records written: three places with one dropped give 2.
        if (!CityWorld::toDegrees(place.point, latitude, longitude)) {
            continue;
        }
        ++count;
        records += "<datarecord itemid=\"" + std::string(kPlaceItem) + "\"><location>";
        records += "<name>" + xmlText(place.name) + "</name>";
        records += "<latitude>" + std::to_string(latitude) + "</latitude>";
        records += "<longitude>" + std::to_string(longitude) + "</longitude>";
        records += "<shortdescription>" + xmlText(place.name) + "</shortdescription>";
        records += "<fulldescription>" + xmlText(place.description) + "</fulldescription>";
        // The element is left out altogether, not written empty, when there is no number.
        if (!place.phone.empty()) {
            records += "<phonenumber>" + xmlText(place.phone) + "</phonenumber>";
        }
        records += "<locationfield name=\"name\">" + xmlText(place.name) + "</locationfield>";
        records += "<locationfield name=\"distance\">" + std::to_string(place.distanceM) +
                   " m</locationfield>";
        records += "</location></datarecord>\n";
    }
    // The count stands ahead of the records but is known only after the loop, which is why the
    // records are gathered in a text of their own first.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<content>\n"
           "<screenparameter name=\"count\" type=\"0\">" +
           std::to_string(count) + "</screenparameter>\n" + records + "</content>\n";
}

}  // namespace kelvor
