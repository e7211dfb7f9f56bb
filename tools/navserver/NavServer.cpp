#include "tools/navserver/NavServer.h"

#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"
#include "foundation/String.h"
#include "net/codec/AddressSearchAnswer.h"
#include "net/codec/AddressSearchQuery.h"
#include "net/codec/CdeckFormBody.h"
#include "net/codec/ContentAnswers.h"
#include "net/codec/MapRequestBody.h"
#include "net/codec/PlaceFormWriter.h"
#include "net/codec/PlannedRouteBody.h"
#include "net/codec/PoiSearchQuery.h"
#include "net/codec/RequestHeader.h"
#include "net/codec/ResponseBuilder.h"
#include "net/codec/RouteAnswers.h"
#include "net/codec/RoutePlanAnswers.h"
#include "net/codec/RouteRequestBody.h"
#include "net/codec/RouteUpdateAnswers.h"
#include "net/codec/RouteUpdateBody.h"
#include "net/codec/StoredDataAnswer.h"
#include "net/codec/StoredDataQuery.h"
#include "platform/Image.h"
#include "tools/navserver/AddressSearch.h"
#include "tools/navserver/CdeckContent.h"
#include "tools/navserver/CityMapView.h"
#include "tools/navserver/CityPois.h"
#include "tools/navserver/CityRoute.h"
#include "tools/navserver/CityWorld.h"
#include "tools/navserver/MapPicture.h"
#include "tools/navserver/PackStore.h"
#include "tools/navserver/ServerWords.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace kelvor {

namespace {

// The metres a route drives along its pieces.
int64_t lengthOf(const std::vector<CityWorld::Piece>& pieces) {
    int64_t metres = 0;
    for (const CityWorld::Piece& piece : pieces) {
        metres += std::abs(int64_t{piece.toAlong} - piece.fromAlong);
    }
    return metres;
}

// Message types the server reads, and the answer types it sends.
enum MessageType : int32_t {
    kAddressSearch = 2,
    kPoiSearch = 3,
    kRouteRequest = 4,
    kRouteRequestAlternate = 9,
    kSessionRequest = 8,
    kMapRequest = 6,
    kPointRequest = 10,
    kSyncRequest = 11,
    kCdeckForm = CdeckFormBody::kTypeId,
    kDeviceIdentity = 19,
    kRouteUpdate = 14,
    kPlannedRoute = 21,
    kKeepAlive = 22,
    kAudit = 23,
    kStoredDataFetch = 15,
    kStoredDataChange = 16,
};
enum AnswerType : int32_t {
    kAddressAnswer = AddressSearchAnswer::kAnswerType,
    kPoiAnswer = 7,
    kRouteFirstPart = 5,
    kRouteSecondPart = 6,
    kSessionReply = 11,
    kPointAnswer = 14,
    kSyncVerify = 15,
    kSyncEntry = 16,
    kRouteSession = 18,
    kDevicePosition = 29,
    kRoutePatchHeader = 27,
    kRouteUpdateEnd = 32,
    kTrafficOffer = 33,
    kChangeRoute = 34,
    kKeepAliveAnswer = 35,
    kRoutePoints = 36,
    kContentReply = ContentAnswers::kAnswerType,
    kPlannedRoutes = RoutePlanAnswers::kAlternativesAnswer,
};

// The session reply's flag that grants the client the traffic service.
constexpr int32_t kSessionFlagTraffic = 2;
// The status of a resource entry that reports an error in place of a file.
constexpr int32_t kEntryError = -1;
// Seconds between the client's route updates.
constexpr int32_t kRouteUpdateSeconds = 300;
// How long an offer of alternatives holds (s), the kind of its traffic events, and the
// highest route id (ids run 1..254 and round again).
constexpr int32_t kOfferSeconds = 300;
constexpr int32_t kTrafficEventKind = CityRoute::kTrafficEventKind;
// A phone's language code is short; a longer text is kept only this far.
constexpr size_t kMaxLanguageCode = 8;
// The maneuver kinds a planned route's steps carry, by which the client picks their pictures.
constexpr int32_t kStepTurnLeft = 1;
constexpr int32_t kStepTurnRight = 2;
constexpr int32_t kStepArrival = 23;
constexpr int32_t kMaxRouteId = 254;
// The first client id handed out.
constexpr int32_t kFirstClientId = 1000;
// The location kind of a place with a street and house number.
constexpr int32_t kHouseKind = 1;
constexpr int32_t kUnset = INT32_MIN;
// Map views: the span of a view that asks for none (tenths of a metre), the largest span the
// server draws, how many views a session keeps for stored-view requests, and the highest
// view id (ids run 0..32767 and round again).
constexpr int32_t kDefaultSpan = 5000;
constexpr int32_t kMaxSpan = 10000000;
constexpr size_t kStoredViews = 64;
constexpr int32_t kMaxViewId = 32767;
constexpr int32_t kNoViewId = 0xffff;
// The last byte of a map request that names no step count.
constexpr int32_t kUnsetByte = 0xff;
constexpr int32_t kZoomLevels = 13;
constexpr int32_t kZoomBaseSpan = 200;
constexpr int32_t kZoomFactor = 10;
// The server parameters every session reply carries (ids no client reading depends on), and
// how long the position for a device identity holds (s).
constexpr std::pair<int32_t, const char*> kServerParams[] = {{30, "navserver"}, {31, "1"}};
constexpr int32_t kDevicePositionSeconds = 120;

using Bytes = std::vector<uint8_t>;

struct Chunk {
    int32_t status = 0;
    Bytes payload;
};

// What a message produced: answers, or one error chunk in their place.
struct Outcome {
    std::vector<Chunk> answers;
    bool failed = false;
    int32_t code = 0;
    std::string text;
    // Appended to the request's log line (" end=LAT,LON kind=K origin=LAT,LON" for a route
    // request).
    std::string note;

    static Outcome error(int32_t code, std::string text) {
        Outcome outcome;
        outcome.failed = true;
        outcome.code = code;
        outcome.text = std::move(text);
        return outcome;
    }
};

// The session id as the log shows it: a byte that would break the line or its fields (a
// control byte, a space) becomes '?', so each request stays one line.
std::string printable(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) c = '?';
    }
    return out;
}

std::string utf8Of(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

// A length as the client's guidance and route screens write it, rounded as they round it:
// "2.2 km" for 2168 m, "990 m" below 990 m, whole kilometres from 100 km.
std::string distanceText(int64_t metres) {
    if (metres >= 100000) return std::to_string(metres / 1000) + " km";
    if (metres >= 990) {
        const int64_t tenths = (metres + 50) / 100;
        return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " km";
    }
    return std::to_string((std::max<int64_t>(metres, 0) + 5) / 10 * 10) + " m";
}

// A payload written with the project's stream; the write statuses are ORed.
class Payload {
public:
    Payload& byte(int32_t v) {
        status_ |= stream_.writeByte(v);
        return *this;
    }
    Payload& shortValue(int32_t v) {
        status_ |= stream_.writeShort(v);
        return *this;
    }
    Payload& intValue(int32_t v) {
        status_ |= stream_.writeInt(v);
        return *this;
    }
    Payload& text(const std::string& v) {
        status_ |= stream_.writeString(String(v.c_str()));
        return *this;
    }
    Payload& raw(const Bytes& v) {
        status_ |= stream_.write(v.data(), static_cast<int32_t>(v.size()));
        return *this;
    }
    bool ok() const { return status_ == ByteStream::kOk; }
    Chunk chunk(int32_t status) const { return {status, ResponseBuilder::unreadBytes(stream_)}; }
    ByteStream& stream() { return stream_; }
    void take(int32_t status) { status_ |= status; }

private:
    ByteStream stream_{2048};
    int32_t status_ = ByteStream::kOk;
};

// A place of the world as the address search's answers give it: region, city, street, house
// number and the street's postcode.
void writePlace(Payload& out, const CityWorld& world, const CityWorld::Place& place) {
    const CityWorld::Edge& edge = world.edges()[static_cast<size_t>(place.edge)];
    const CityWorld::Street& road = world.streets()[static_cast<size_t>(edge.street)];
    const std::string& street = road.name;
    const std::string number =
        place.houseNumber > 0 ? std::to_string(place.houseNumber) : std::string();
    int32_t latitude = kUnset;
    int32_t longitude = kUnset;
    if (!CityWorld::toDegrees(place.point, latitude, longitude)) {
        latitude = longitude = kUnset;
    }
    out.byte(kHouseKind)
        .text(world.regionCode())
        .text(world.cityName())
        .text(street)
        .text(number)
        .text("")
        .text(road.postcode);
    out.text((number.empty() ? street : number + " " + street) + ", " + world.cityName());
    out.intValue(latitude).intValue(longitude);
    for (int32_t i = 0; i < 4; ++i) out.intValue(kUnset);
    out.byte(2);
}

}  // namespace

struct NavServer::Impl {
    explicit Impl(ServerOptions o)
        : options(std::move(o)),
          world(options.worldSeed, options.worldRegion),
          packs(options.resFolder, options.newerPack) {
        if (!options.resFolder.empty()) {
            (void)pois.loadPack(options.resFolder + "/poi.bin");
        }
    }

    // A route a drive may ask for by id: from where, the edges whose traffic it goes around
    // and whether it is the shortest way rather than the fastest. A planned route also keeps
    // its roads and where its steps are, for the views of its steps.
    struct Offered {
        CityWorld::Place origin;
        std::vector<int32_t> jammed;
        bool shortest = false;
        std::vector<CityWorld::Piece> pieces;
        std::vector<CityWorld::Point> steps;
    };
    // A session's drive, as traffic needs it: the end points of its last route, the route, the
    // routes it was offered by id, the jams that traffic changes brought during the drive and
    // how many route updates it sent; and where its last update said the device was.
    struct Drive {
        CityWorld::Place origin;
        CityWorld::Place destination;
        std::vector<CityWorld::Piece> pieces;
        std::optional<CityWorld::Place> at;
        std::map<int32_t, Offered> offered;
        std::vector<int32_t> changes;
        // The ids of the alternatives of the last offer, whose pictures a plain map asks for.
        std::vector<int32_t> offer;
        int32_t updates = 0;
        int32_t nextId = 1;
    };

    // A session's map views: the record ids and view ids handed out, its last view (what a
    // request for the current view moves from) and the views kept for stored-view requests.
    struct MapView {
        int32_t latitude = 0;
        int32_t longitude = 0;
        int32_t spanX = 0;
        int32_t spanY = 0;
        std::optional<CityWorld::Place> place;  // the place the view was asked around
    };
    struct MapViews {
        int32_t nextRecord = 1;
        int32_t nextViewId = 0;
        std::optional<MapView> last;
        std::map<int32_t, MapView> stored;
        std::deque<int32_t> storedOrder;
    };

    Outcome handleMessage(int32_t type, ByteStream& in, const std::string& sid);
    // Type 6: a map view (answer 9) and the places in it (answer 7), or the pictures of the
    // offered alternatives for a plain request while an offer holds.
    Outcome mapView(ByteStream& in, const std::string& sid);
    Outcome alternativePictures(const MapRequestBody& request, const Drive& drive);
    // Type 6 kind 2 naming a planned route in its zoom byte: one answer 9 per step asked for.
    Outcome stepViews(const MapRequestBody& request, const Offered& route, int32_t firstRecord);
    // Type 21: the routes between two places (answer 31), each kept by its route id.
    Outcome plannedRoute(ByteStream& in, const std::string& sid);
    Outcome session(ByteStream& in);
    // Types 15 and 16: the fetch of a client's stores' changes (answer 24) and a change of its
    // address book (answer 25).
    Outcome storedFetch(ByteStream& in, const std::string& sid);
    Outcome storedChange(ByteStream& in, const std::string& sid);

    // A client's address book and inbox, kept by its registration identity, so that they
    // outlive its sessions. Every change of the book takes the next counter value; a fetch
    // brings what changed after the value the client sends.
    struct BookEntry {
        StoredDataQuery::Entry entry;
        int32_t changedAt = 0;
    };
    struct ClientStore {
        std::vector<BookEntry> entries;
        int32_t counter = 0;
        int64_t nextId = 1;
        std::vector<std::pair<int32_t, int64_t>> deleted;  // counter value, id
        int32_t inboxSequence = 0;
        std::vector<BookEntry> inbox;  // changedAt is the location's sequence value
        int32_t fetches = 0;
    };
    // With the mutex held: the store of the session's client, null for an unknown session.
    ClientStore* storeOf(const std::string& sid);
    // With the mutex held: what the command line asks for at this fetch of the client.
    void applySyncFlags(ClientStore& store);
    Outcome sync(ByteStream& in);
    Outcome point(ByteStream& in);
    Outcome addressSearch(ByteStream& in);
    Outcome poiSearch(ByteStream& in);
    Outcome cdeckForm(ByteStream& in);
    Outcome devicePosition() const;
    Outcome route(ByteStream& in, const std::string& sid);
    Outcome routeUpdate(ByteStream& in, const std::string& sid);
    // The answers of a route: its parameters, then its records.
    // The route's answers; jams (where the drive meets traffic) become its event entries.
    // Their texts are in language, the phone's.
    Outcome routeAnswers(const std::vector<CityWorld::Piece>& pieces,
                         const std::vector<CityWorld::Event>& jams, const std::string& language);
    // With the mutex held: an offer of two alternatives from `from` to the drive's destination,
    // the fastest one through the traffic on its way and one around it; false when no traffic
    // lies on the fastest way or nothing goes around it.
    bool offerAlternatives(Drive& drive, const CityWorld::Place& from,
                           RouteAnswers::TrafficOffer& offer, const std::string& language);
    // With the mutex held: the language of the session's phone; empty when it gave none.
    std::string languageOf(const std::string& sid) const;
    // With the mutex held: the edges with traffic, the city's and the drive's changes.
    std::vector<int32_t> jams(const Drive& drive) const;
    // With the mutex held: where those jams lie (a change's in the middle of its edge); none
    // without traffic switched on.
    std::vector<CityWorld::Event> jamPoints(const Drive& drive) const;
    // With the mutex held: where a route update says the drive is (its route position: the
    // piece's segment id and the metres into it), the drive's start when it says nothing known.
    CityWorld::Place positionOf(const Drive& drive, const RouteUpdateBody& update) const;
    // With the mutex held: a new route id of the drive (1..254) from `from` going around jammed.
    int32_t remember(Drive& drive, const CityWorld::Place& from, std::vector<int32_t> jammed);
    // The world's place of a request's place: kOk, kErrNoAddress (no such street or house, or
    // no place given) or kErrOutsideWorld (a position too far from every road).
    int32_t resolve(const RequestPlace& request, CityWorld::Place& out) const;
    // The error answer for a route's end that resolve refused: `end` is "Start" or
    // "Destination".
    static Outcome unresolved(int32_t code, const char* end, const std::string& note);
    void serve(const httplib::Request& request, httplib::Response& response);
    // Holds the request for options.holdMs (until the server stops) before any answer.
    void hold();
    void sendBytes(httplib::Response& response, Bytes bytes, bool applyCuts);
    void log(const std::string& line);
    // With the mutex held: the present time of the sessions' clock.
    int64_t nowMs() const;
    // With the mutex held: forgets the sessions unused for longer than options.sessionIdleMs.
    void expireSessions(int64_t now);
    // With the mutex held: keeps a route's turns, forgetting the oldest route's beyond
    // options.routeTurnsKept.
    void keepTurns(std::vector<NavServer::Turn> routeTurns, int64_t lengthM);
    // With the mutex held: a new session id, kept as used now; the session unused the
    // longest goes when options.maxSessions are kept already.
    std::string newSession(int64_t now);

    ServerOptions options;
    CityWorld world;
    PackStore packs;
    // The points of interest, from the category pack of the resource folder (none without it).
    CityPois pois{world};
    httplib::Server server;
    std::thread thread;
    // Set once listening has ended (or failed to begin).
    std::atomic<bool> listenEnded{false};
    int32_t port = -1;

    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::string, int64_t> sessions;  // session id -> when it was last used
    int32_t nextClientId = kFirstClientId;
    int32_t nextSession = 1;
    // Set once the server forgot a session for --forget-session-once.
    bool forgotSession = false;
    std::deque<std::string> lines;
    std::deque<int32_t> keepAliveStates;  // the last options.logLines keep-alives' states
    std::deque<std::vector<NavServer::Turn>> turns;  // the last options.routeTurnsKept routes
    std::map<std::string, Drive> drives;             // session id -> its drive
    std::map<std::string, MapViews> maps;            // session id -> its map views
    std::map<std::string, int64_t> identities;       // session id -> its client's identity
    std::map<std::string, std::string> languages;    // session id -> its phone's language
    std::map<int64_t, ClientStore> stores;           // identity -> its address book and inbox
    int32_t nextIdentity = 1;
    // Whether a session's reply carried the notice of the options.
    bool noticeSent = false;
};

namespace {

// The header of a view's picture: its centre, its reference longitude and its spans, north up;
// the zoom pair the client asked for, and the server's time of day.
void describeView(RouteAnswers::Package& package, const CityMapView::Spec& spec, int32_t zoomPair) {
    package.header[0] = spec.latitude;
    package.header[1] = spec.longitude;
    package.header[2] = spec.reference;
    package.header[3] = spec.spanX;
    package.header[4] = spec.spanY;
    package.header[5] = 0;  // north up
    package.value16 = zoomPair;
    package.serverTime = static_cast<int32_t>(std::time(nullptr) % 86400);
}

// A change of street that bends by more than this (degrees) is a turn.
constexpr double kTurnDegrees = 30.0;

// The turns of a route: where it leaves one street for another at an angle.
std::vector<NavServer::Turn> turnsOf(const CityWorld& world,
                                     const std::vector<CityWorld::Piece>& pieces) {
    std::vector<NavServer::Turn> turns;
    int64_t total = 0;
    for (const CityWorld::Piece& piece : pieces) {
        total += std::abs(piece.toAlong - piece.fromAlong);
    }
    int64_t driven = 0;
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        driven += std::abs(pieces[i].toAlong - pieces[i].fromAlong);
        const int32_t from = world.edges()[static_cast<size_t>(pieces[i].edge)].street;
        const int32_t to = world.edges()[static_cast<size_t>(pieces[i + 1].edge)].street;
        if (from == to) {
            continue;
        }
        const std::vector<CityWorld::Point> in = world.pieceShape(pieces[i]);
        const std::vector<CityWorld::Point> out = world.pieceShape(pieces[i + 1]);
        if (in.size() < 2 || out.size() < 2) {
            continue;
        }
        const double ax = in.back().x - in[in.size() - 2].x;
        const double ay = in.back().y - in[in.size() - 2].y;
        const double bx = out[1].x - out[0].x;
        const double by = out[1].y - out[0].y;
        const double angle =
            std::atan2(ax * by - ay * bx, ax * bx + ay * by) * 180.0 / 3.14159265358979323846;
        if (std::abs(angle) < kTurnDegrees) {
            continue;
        }
        NavServer::Turn turn;
        turn.street = world.streets()[static_cast<size_t>(to)].name;
        turn.side = angle > 0 ? -1 : 1;  // counter-clockwise (north up) is a left turn
        turn.x = in.back().x;
        turn.y = in.back().y;
        turn.remainingM = static_cast<int32_t>(total - driven);
        turns.push_back(turn);
    }
    return turns;
}

}  // namespace

int64_t NavServer::Impl::nowMs() const {
    if (options.clockMs) return options.clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void NavServer::Impl::keepTurns(std::vector<NavServer::Turn> routeTurns, int64_t lengthM) {
    if (!options.logFile.empty()) {
        // The log file also gives the route's length and names each of its turns, for a run in
        // another process to check what it announced against.
        std::ofstream file(options.logFile, std::ios::app);
        file << "route length=" << lengthM << " turns=" << routeTurns.size() << '\n';
        for (const NavServer::Turn& turn : routeTurns) {
            file << "turn street=\"" << turn.street << "\" side=" << turn.side << " x=" << turn.x
                 << " y=" << turn.y << " remaining=" << turn.remainingM << '\n';
        }
    }
    turns.push_back(std::move(routeTurns));
    while (turns.size() > options.routeTurnsKept) turns.pop_front();
}

void NavServer::Impl::expireSessions(int64_t now) {
    std::erase_if(sessions, [&](const auto& session) {
        return now - session.second > options.sessionIdleMs;
    });
    std::erase_if(drives, [&](const auto& drive) { return !sessions.contains(drive.first); });
    std::erase_if(maps, [&](const auto& views) { return !sessions.contains(views.first); });
    std::erase_if(identities, [&](const auto& id) { return !sessions.contains(id.first); });
    std::erase_if(languages, [&](const auto& entry) { return !sessions.contains(entry.first); });
}

std::string NavServer::Impl::newSession(int64_t now) {
    expireSessions(now);
    while (!sessions.empty() && sessions.size() >= options.maxSessions) {
        auto oldest = sessions.begin();
        for (auto it = sessions.begin(); it != sessions.end(); ++it) {
            if (it->second < oldest->second) oldest = it;
        }
        sessions.erase(oldest);
    }
    char text[32];
    std::snprintf(text, sizeof text, "s%u-%04d", options.worldSeed, nextSession++);
    sessions[text] = now;
    return text;
}

Outcome NavServer::Impl::handleMessage(int32_t type, ByteStream& in, const std::string& sid) {
    switch (type) {
        case kSessionRequest:
            return session(in);
        case kSyncRequest:
            return sync(in);
        case kKeepAlive: {
            int8_t state = 0;
            if (in.readByte(state) == 0) {
                std::lock_guard<std::mutex> lock(mutex);
                keepAliveStates.push_back(state);
                while (keepAliveStates.size() > options.logLines) {
                    keepAliveStates.pop_front();
                }
            }
            Outcome outcome;
            outcome.answers.push_back(
                Payload().byte(options.keepAliveMinutes).chunk(kKeepAliveAnswer));
            return outcome;
        }
        case kAudit:
            return Outcome();
        case kPointRequest:
            return point(in);
        case kAddressSearch:
            return addressSearch(in);
        case kPoiSearch:
            return poiSearch(in);
        case kCdeckForm:
            return cdeckForm(in);
        case kDeviceIdentity:
            return devicePosition();
        case kRouteRequest:
        case kRouteRequestAlternate:
            return route(in, sid);
        case kRouteUpdate:
            return routeUpdate(in, sid);
        case kPlannedRoute:
            return plannedRoute(in, sid);
        case kMapRequest:
            return mapView(in, sid);
        case kStoredDataFetch:
            return storedFetch(in, sid);
        case kStoredDataChange:
            return storedChange(in, sid);
        default:
            return Outcome::error(kErrBadRequest, "Unknown request type " + std::to_string(type));
    }
}

Outcome NavServer::Impl::session(ByteStream& in) {
    // Of the session request's fields the server needs only the registration identity: a
    // client that has one keeps it, so that its address book and inbox stay its own.
    int32_t high = -1;
    int32_t low = -1;
    if (in.readInt(high) != ByteStream::kOk || in.readInt(low) != ByteStream::kOk) {
        high = low = -1;
    }
    // And the phone's language, in which the server words the names it gives (empty when
    // the request does not hold one).
    String project, interfaceLanguage;
    if (in.readString(project) != ByteStream::kOk ||
        in.readString(interfaceLanguage) != ByteStream::kOk) {
        interfaceLanguage = String("");
    }
    std::string id;
    bool notice = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        id = newSession(nowMs());
        notice = !options.sessionNotice.empty() && !noticeSent;
        noticeSent = noticeSent || notice;
        if (high == -1 && low == -1) {
            high = 0;
            low = nextIdentity++;
        }
        identities[id] =
            static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) |
                                 static_cast<uint32_t>(low));
        languages[id] = utf8Of(interfaceLanguage).substr(0, kMaxLanguageCode);
    }
    Payload reply;
    reply.byte(1);  // action: go on with the user's request
    reply.text(id);
    reply.intValue(high).intValue(low);  // registration identity
    // A server with traffic grants its clients the traffic service: the client's traffic
    // setting follows this flag at every session.
    reply.intValue(options.traffic ? kSessionFlagTraffic : 0);  // flags
    reply.text("t" + id);                                       // transaction id
    // Status: dispatch at once, or show the notice with one button (1) or two (2) first.
    const std::vector<std::string>& texts = options.sessionNotice;
    reply.byte(!notice ? -1 : texts.size() > 3 ? 2 : 1);
    for (size_t i = 0; i < 5; ++i) reply.text(notice && i < texts.size() ? texts[i] : "");
    reply.byte(0);   // second action
    reply.text("");  // URL
    reply.byte(0);
    reply.text("").text("").text("");  // texts 6 to 8
    reply.byte(0);                     // pairs
    reply.byte(0).text("").text("");   // session byte and texts
    reply.byte(0);                     // item groups
    reply.shortValue(static_cast<int32_t>(std::size(kServerParams)));
    for (const auto& [id, value] : kServerParams) reply.shortValue(id).text(value);
    Outcome outcome;
    outcome.answers.push_back(reply.chunk(kSessionReply));
    return outcome;
}

Outcome NavServer::Impl::sync(ByteStream& in) {
    int8_t mode = 0;
    String project, language, version, device;
    int32_t constant = 0;
    uint16_t count = 0;
    int32_t status = in.readByte(mode);
    for (String* text : {&project, &language, &version, &device}) {
        if (status == ByteStream::kOk) status = in.readString(*text);
    }
    if (status == ByteStream::kOk) status = in.readInt(constant);
    if (status == ByteStream::kOk) status = in.readShort(count);
    if (status != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable resource request");
    }
    struct Asked {
        std::string name;
        PackStore::Pack pack;
    };
    std::vector<Asked> changed;
    // Each entry takes at least its two length fields, so the count cannot outrun the bytes.
    for (uint16_t i = 0; i < count; ++i) {
        String name, stored;
        status = in.readString(name);
        if (status == ByteStream::kOk) status = in.readString(stored);
        uint16_t unused = 0;
        if (status == ByteStream::kOk && mode == 2) status = in.readShort(unused);
        if (status != ByteStream::kOk) {
            return Outcome::error(kErrBadRequest, "Unreadable resource request");
        }
        std::optional<PackStore::Pack> pack = packs.find(utf8Of(name), utf8Of(language));
        if (pack && pack->version != utf8Of(stored)) {
            changed.push_back({utf8Of(name), std::move(*pack)});
        }
    }
    Outcome outcome;
    Payload verify;
    verify.shortValue(static_cast<int32_t>(changed.size()));
    for (const Asked& asked : changed)
        verify.text(asked.name).text(asked.pack.version).shortValue(0);
    verify.shortValue(0);  // no packs with errors
    outcome.answers.push_back(verify.chunk(kSyncVerify));
    for (const Asked& asked : changed) {
        if (asked.name == options.errorPack) {
            // The pack stays listed as changed, but its files do not come.
            Payload entry;
            entry.text(asked.name).text(asked.pack.files.front()->name).byte(kEntryError);
            entry.intValue(kErrNotServed).text("Pack not available");
            outcome.answers.push_back(entry.chunk(kSyncEntry));
            continue;
        }
        for (const auto& file : asked.pack.files) {
            Payload entry;
            entry.text(asked.name).text(file->name).byte(1).text(asked.pack.version);
            entry.intValue(static_cast<int32_t>(file->bytes.size())).raw(file->bytes);
            if (!entry.ok()) {
                return Outcome::error(kErrBadRequest, "Resource too large");
            }
            outcome.answers.push_back(entry.chunk(kSyncEntry));
        }
    }
    return outcome;
}

Outcome NavServer::Impl::devicePosition() const {
    // Where the world starts, valid for a while: the identity's texts do not matter here.
    Payload answer;
    answer.intValue(CityWorld::kOriginLatitude).intValue(CityWorld::kOriginLongitude);
    answer.intValue(0).intValue(kDevicePositionSeconds);
    Outcome outcome;
    outcome.answers.push_back(answer.chunk(kDevicePosition));
    return outcome;
}

Outcome NavServer::Impl::point(ByteStream& in) {
    int32_t latitude = 0;
    int32_t longitude = 0;
    if (in.readInt(latitude) != ByteStream::kOk || in.readInt(longitude) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable point request");
    }
    if (latitude == kUnset || longitude == kUnset) {
        return Outcome::error(kErrBadRequest, "A point request without a point");
    }
    CityWorld::Point metres;
    CityWorld::Place place;
    if (!CityWorld::toMetres(latitude, longitude, metres) ||
        world.findNearest(metres, place) != CityWorld::kOk) {
        return Outcome::error(kErrOutsideWorld, "The point lies outside the world");
    }
    Payload answer;
    writePlace(answer, world, place);
    Outcome outcome;
    outcome.answers.push_back(answer.chunk(kPointAnswer));
    return outcome;
}

Outcome NavServer::Impl::cdeckForm(ByteStream& in) {
    CdeckFormBody form;
    if (form.read(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable form");
    }
    ContentAnswers answer;
    std::string error;
    if (!CdeckContent(world, pois).answer(form, answer, error)) {
        return Outcome::error(kErrNoContent, error);
    }
    Payload payload;
    payload.take(answer.write(payload.stream()));
    if (!payload.ok()) {
        return Outcome::error(kErrAnswerTooLarge, "Content reply too large");
    }
    Outcome outcome;
    outcome.answers.push_back(payload.chunk(kContentReply));
    outcome.note = " target=" + printable(utf8Of(form.target)) +
                   " parameters=" + std::to_string(form.parameters.size()) +
                   " form=" + std::to_string(form.formByte);
    return outcome;
}

Outcome NavServer::Impl::addressSearch(ByteStream& in) {
    AddressSearchQuery query;
    if (query.read(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable address search");
    }
    const std::vector<PlaceFormWriter::Place> found = AddressSearch(world).find(query);
    // The window asked for: from the first index, at most last - first + 1 places.
    const int64_t first = std::max(0, query.firstResult);
    const int64_t wanted = std::max<int64_t>(0, int64_t{query.lastResult} - first + 1);
    const auto total = static_cast<int64_t>(found.size());
    AddressSearchAnswer answer;
    answer.totalMatches = static_cast<int32_t>(total);
    answer.firstIndex = static_cast<int32_t>(first);
    Payload payload;
    for (int64_t i = first; i < total && i - first < wanted; ++i) {
        ByteStream place(256);
        payload.take(PlaceFormWriter::writePlace(place, found[static_cast<size_t>(i)]));
        answer.places.push_back(ResponseBuilder::unreadBytes(place));
    }
    payload.take(answer.write(payload.stream()));
    Outcome outcome;
    if (!payload.ok()) {
        outcome = Outcome::error(kErrAnswerTooLarge, "Address search answer too large");
    } else {
        outcome.answers.push_back(payload.chunk(kAddressAnswer));
    }
    // The log keeps each text in quotes, with the bytes that would break the line shown as '?'.
    const auto quoted = [](const String& text) {
        std::string out = utf8Of(text);
        for (char& c : out) {
            if (static_cast<unsigned char>(c) < ' ' || c == '"' || c == 0x7f) c = '?';
        }
        return "\"" + out + "\"";
    };
    outcome.note =
        " first=" + std::to_string(query.firstResult) +
        " last=" + std::to_string(query.lastResult) + " data=" + quoted(query.dataSet) +
        " region=" + quoted(query.regionCode) + " country=" + quoted(query.countryText) +
        " state=" + quoted(query.stateText) + " city=" + quoted(query.city) +
        " street=" + quoted(query.street) + " number=" + quoted(query.houseNumber) +
        " second=" + quoted(query.secondStreet) + " postcode=" + quoted(query.postalCode) +
        " reserved=" + std::to_string(query.reservedA) + "," + std::to_string(query.reservedB) +
        " free=" + std::to_string(query.freeText) + " matches=" + std::to_string(total) +
        " results=" + std::to_string(answer.places.size());
    return outcome;
}

Outcome NavServer::Impl::poiSearch(ByteStream& in) {
    PoiSearchQuery query;
    if (query.read(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable point-of-interest search");
    }
    // Without a centre (or with the placeholder of none) the search runs round the city centre.
    CityWorld::Point centre = world.centre();
    const RequestPlace& place = query.centre;
    CityWorld::Point asked;
    if (query.hasCentre && place.kind != -1 && place.latitude != RequestPlace::kUnset &&
        place.longitude != RequestPlace::kUnset &&
        CityWorld::toMetres(place.latitude, place.longitude, asked)) {
        centre = asked;
    }
    const std::vector<CityPois::Found> found =
        pois.search(query.categoryId, utf8Of(query.name), centre);
    const int64_t total = static_cast<int64_t>(found.size());
    const int64_t first = std::max(0, query.firstIndex);
    const int64_t window =
        std::clamp<int64_t>(int64_t{query.lastIndex} - first + 1, 0, CityPois::kPageSize);
    const int64_t wanted = options.poiPageSize > 0 ? options.poiPageSize : window;
    const int64_t count = std::max<int64_t>(0, std::min(wanted, total - first));
    Payload payload;
    payload.intValue(static_cast<int32_t>(total))
        .intValue(static_cast<int32_t>(first))
        .intValue(static_cast<int32_t>(count));
    for (int64_t i = first; i < first + count; ++i) {
        const CityPois::Found& hit = found[static_cast<size_t>(i)];
        // The roles of a result's texts, as the client's search reads them: street (2), town
        // (3), name (4), the address line that follows the name in its display text (5), phone
        // (7); the place's own description text stays empty, for the server knows nothing
        // about a place beyond its name and address. The chain's logo number for a chain's
        // place, else the category id; the distance in metres.
        PlaceFormWriter::Stored stored;
        stored.texts = {hit.poi->street, hit.poi->town,
                        hit.poi->name,   hit.poi->street + ", " + hit.poi->town,
                        hit.poi->phone,  ""};
        stored.place.kind = 1;
        stored.place.texts[0] = world.regionCode();
        stored.place.texts[1] = world.cityName();
        stored.place.texts[2] = hit.poi->street;
        stored.place.texts[5] = hit.poi->town;
        (void)CityWorld::toDegrees(hit.poi->point, stored.place.latitude, stored.place.longitude);
        stored.storedValue = hit.distance;
        stored.iconId = hit.poi->brand != 0 ? hit.poi->brand : hit.poi->category;
        payload.take(PlaceFormWriter::writeStoredForm(payload.stream(), stored));
    }
    Outcome outcome;
    if (!payload.ok()) {
        outcome = Outcome::error(kErrAnswerTooLarge, "Point-of-interest answer too large");
    } else {
        outcome.answers.push_back(payload.chunk(kPoiAnswer));
    }
    outcome.note = " first=" + std::to_string(query.firstIndex) +
                   " last=" + std::to_string(query.lastIndex) +
                   " category=" + std::to_string(query.categoryId) + " name=\"" +
                   printable(utf8Of(query.name)) + "\" centre=" + std::to_string(centre.x) + "," +
                   std::to_string(centre.y) + " matches=" + std::to_string(total) +
                   " results=" + std::to_string(count);
    return outcome;
}

int32_t NavServer::Impl::resolve(const RequestPlace& request, CityWorld::Place& out) const {
    const std::string street = utf8Of(request.texts[2]);
    if (!street.empty()) {
        const int32_t number = AddressSearch::leadingNumber(utf8Of(request.texts[3]));
        if (world.findAddress(street, number > 0 ? number : 1, out) == CityWorld::kOk) {
            return CityWorld::kOk;
        }
        // A place as the server lists it (a point of interest) names its house in the street
        // line, "78 Castle Road", and leaves the number empty.
        const int32_t inLine = AddressSearch::leadingNumber(street);
        const size_t space = street.find(' ');
        if (number <= 0 && inLine > 0 && space != std::string::npos &&
            world.findAddress(street.substr(space + 1), inLine, out) == CityWorld::kOk) {
            return CityWorld::kOk;
        }
        return kErrNoAddress;
    }
    if (request.latitude == kUnset || request.longitude == kUnset) {
        return kErrNoAddress;
    }
    // Every position of the world lies near one of its roads: one that does not is elsewhere
    // on the earth (a receiver's fix far from the town, say).
    CityWorld::Point metres;
    if (!CityWorld::toMetres(request.latitude, request.longitude, metres) ||
        world.findNearest(metres, out) != CityWorld::kOk) {
        return kErrOutsideWorld;
    }
    return CityWorld::kOk;
}

Outcome NavServer::Impl::unresolved(int32_t code, const char* end, const std::string& note) {
    Outcome outcome = Outcome::error(
        code, std::string(end) + (code == kErrOutsideWorld ? " outside the world" : " not found"));
    outcome.note = note;
    return outcome;
}

Outcome NavServer::Impl::route(ByteStream& in, const std::string& sid) {
    RouteRequestBody request;
    if (request.read(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable route request");
    }
    if (request.byRouteId()) {
        std::vector<CityWorld::Piece> pieces;
        std::vector<CityWorld::Event> jammed;
        std::string language;
        {
            std::lock_guard<std::mutex> lock(mutex);
            language = languageOf(sid);
            const auto drive = drives.find(sid);
            const Offered* offered = nullptr;
            if (drive != drives.end()) {
                const auto found = drive->second.offered.find(request.routeId);
                if (found != drive->second.offered.end()) offered = &found->second;
            }
            if (offered == nullptr ||
                world.findRoute(offered->origin, drive->second.destination, pieces, offered->jammed,
                                offered->shortest) != CityWorld::kOk) {
                Outcome outcome = Outcome::error(kErrRouteGone, "Unknown route id");
                outcome.note = " route=" + std::to_string(request.routeId);
                return outcome;
            }
            drive->second.origin = offered->origin;
            drive->second.pieces = pieces;
            drive->second.offer.clear();  // an alternative was chosen: the offer is over
            keepTurns(turnsOf(world, pieces), lengthOf(pieces));
            jammed = jamPoints(drive->second);
        }
        Outcome outcome = routeAnswers(pieces, jammed, language);
        outcome.note = " route=" + std::to_string(request.routeId);
        return outcome;
    }
    const RequestPlace& from = request.origin;
    const RequestPlace& to = request.destination;
    const std::string note = " kind=" + std::to_string(request.kind) +
                             " origin=" + std::to_string(from.latitude) + "," +
                             std::to_string(from.longitude);
    CityWorld::Place origin, destination;
    if (const int32_t code = resolve(from, origin); code != CityWorld::kOk) {
        return unresolved(code, "Start", note);
    }
    if (const int32_t code = resolve(to, destination); code != CityWorld::kOk) {
        return unresolved(code, "Destination", note);
    }
    std::vector<CityWorld::Piece> pieces;
    if (world.findRoute(origin, destination, pieces) != CityWorld::kOk) {
        return Outcome::error(kErrNoRoute, "No route found");
    }
    // Where the route ends, before the request's own fields, so that the log shows how near
    // the destination asked for it comes.
    int32_t endLatitude = kUnset;
    int32_t endLongitude = kUnset;
    (void)CityWorld::toDegrees(destination.point, endLatitude, endLongitude);
    const std::string noted =
        " end=" + std::to_string(endLatitude) + "," + std::to_string(endLongitude) + note;
    RouteAnswers::TrafficOffer offer;
    bool offering = false;
    std::vector<CityWorld::Event> jammed;
    std::string language;
    {
        std::lock_guard<std::mutex> lock(mutex);
        language = languageOf(sid);
        Drive& drive = drives[sid];
        drive.origin = origin;
        drive.destination = destination;
        drive.pieces = pieces;
        drive.updates = 0;
        drive.at.reset();
        drive.offer.clear();
        drive.changes.clear();
        // A drive that wants traffic is offered the alternatives in place of a route.
        offering = options.traffic && request.trafficMode != 0 && request.kind == 0 &&
                   offerAlternatives(drive, origin, offer, language);
        if (!offering) {
            keepTurns(turnsOf(world, pieces), lengthOf(pieces));
            jammed = jamPoints(drive);
        }
    }
    if (!offering) {
        Outcome outcome = routeAnswers(pieces, jammed, language);
        outcome.note = noted;
        return outcome;
    }
    Outcome outcome;
    outcome.note = noted + " traffic";
    Payload parameters;
    RouteUpdateAnswers::Parameters values;
    values.routeIds = {1};
    values.updateSeconds = kRouteUpdateSeconds;
    parameters.take(RouteUpdateAnswers::writeParameters(parameters.stream(), values));
    outcome.answers.push_back(parameters.chunk(kRouteSession));
    Payload alternatives;
    alternatives.take(RouteAnswers::writeTrafficOffer(alternatives.stream(), offer));
    outcome.answers.push_back(alternatives.chunk(kTrafficOffer));
    return outcome;
}

Outcome NavServer::Impl::routeAnswers(const std::vector<CityWorld::Piece>& pieces,
                                      const std::vector<CityWorld::Event>& jams,
                                      const std::string& language) {
    CityRoute::Records records;
    // The route's traffic is as the server knows it now: its second of the day, as the other
    // answers that carry a time give it.
    const auto now = static_cast<int32_t>(std::time(nullptr) % 86400);
    if (CityRoute::encode(world, pieces, records, jams, now, language) != CityRoute::kOk) {
        return Outcome::error(kErrRouteTooLong, "Route too long to encode");
    }
    Outcome outcome;
    Payload parameters;
    RouteUpdateAnswers::Parameters values;
    values.routeIds = {1};  // one route
    values.updateSeconds = kRouteUpdateSeconds;
    parameters.take(RouteUpdateAnswers::writeParameters(parameters.stream(), values));
    outcome.answers.push_back(parameters.chunk(kRouteSession));
    outcome.answers.push_back({kRouteFirstPart, records.header});
    for (Bytes& block : records.blocks)
        outcome.answers.push_back({kRouteSecondPart, std::move(block)});
    if (!records.pointTable.empty()) outcome.answers.push_back({kRoutePoints, records.pointTable});
    return outcome;
}

namespace {

// The routes a route planning request is offered, in order: the kind (ServerWords names it in
// the phone's language) and the bit it sets in the alternative's second byte (the route's kind).
struct PlannedKind {
    int32_t kind;
    int32_t bit;
};
constexpr PlannedKind kPlannedKinds[ServerOptions::kMaxPlannedRoutes] = {
    {ServerWords::kFastest, 1}, {ServerWords::kShortest, 2}, {ServerWords::kThird, 4}};

// "3.2 km, 7 min".
std::string lengthAndTime(int64_t metres, int64_t seconds) {
    return distanceText(metres) + ", " + std::to_string((seconds + 59) / 60) + " min";
}

}  // namespace

Outcome NavServer::Impl::plannedRoute(ByteStream& in, const std::string& sid) {
    PlannedRouteBody request;
    if (request.read(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable route planning request");
    }
    const std::string note = " mode=" + std::to_string(request.mode);
    CityWorld::Place origin, destination;
    if (const int32_t code = resolve(request.origin, origin); code != CityWorld::kOk) {
        return unresolved(code, "Start", note);
    }
    if (const int32_t code = resolve(request.destination, destination); code != CityWorld::kOk) {
        return unresolved(code, "Destination", note);
    }
    // The fastest way, the shortest, and one that takes the fastest one's roads only where it
    // must (they cost it kJamFactor times as much).
    struct Planned {
        const PlannedKind* kind;
        std::vector<CityWorld::Piece> pieces;
        std::vector<int32_t> jammed;
        bool shortest = false;
    };
    std::vector<Planned> planned;
    std::vector<CityWorld::Piece> fastest;
    if (world.findRoute(origin, destination, fastest) != CityWorld::kOk) {
        Outcome outcome = Outcome::error(kErrNoRoute, "No route found");
        outcome.note = note;
        return outcome;
    }
    planned.push_back({&kPlannedKinds[0], fastest, {}, false});
    if (options.plannedRoutes >= 2) {
        Planned shortest{&kPlannedKinds[1], {}, {}, true};
        if (world.findRoute(origin, destination, shortest.pieces, {}, true) == CityWorld::kOk) {
            planned.push_back(std::move(shortest));
        }
    }
    if (options.plannedRoutes >= 3) {
        Planned third{&kPlannedKinds[2], {}, {}, false};
        for (const CityWorld::Piece& piece : fastest) third.jammed.push_back(piece.edge);
        if (world.findRoute(origin, destination, third.pieces, third.jammed) == CityWorld::kOk) {
            planned.push_back(std::move(third));
        }
    }

    RoutePlanAnswers::Plan plan;
    std::string ids;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string language = languageOf(sid);
        Drive& drive = drives[sid];
        drive.origin = origin;
        drive.destination = destination;
        drive.pieces = fastest;
        drive.updates = 0;
        drive.at.reset();
        drive.offer.clear();
        drive.changes.clear();
        for (Planned& route : planned) {
            const std::vector<NavServer::Turn> routeTurns = turnsOf(world, route.pieces);
            const int32_t id = remember(drive, origin, route.jammed);
            Offered& offered = drive.offered[id];
            offered.shortest = route.shortest;
            offered.pieces = route.pieces;

            RoutePlanAnswers::Alternative alternative;
            alternative.id = id;
            alternative.secondByte = route.kind->bit;
            const std::string name = ServerWords::plannedRoute(language, route.kind->kind);
            alternative.name = name;
            alternative.sessionBytes = {static_cast<uint8_t>(id)};
            int64_t metres = 0;
            int64_t ms = 0;
            for (const CityWorld::Piece& piece : route.pieces) {
                const int64_t length = std::abs(piece.toAlong - piece.fromAlong);
                metres += length;
                ms += world.travelMs(world.edges()[static_cast<size_t>(piece.edge)].street, length);
            }
            alternative.distance = static_cast<int32_t>(metres);
            alternative.time = static_cast<int32_t>(ms / 1000);
            alternative.description = name + ": " + lengthAndTime(metres, ms / 1000);
            if (!routeTurns.empty()) alternative.description += ", via " + routeTurns[0].street;
            // A step for each turn, with its details; then the arrival, without.
            for (const NavServer::Turn& turn : routeTurns) {
                RoutePlanAnswers::Step step;
                // The step's maneuver: no branded picture of a place stands for a turn.
                step.id = turn.side > 0 ? kStepTurnRight : kStepTurnLeft;
                step.name = turn.street;
                step.flag = false;
                step.value = static_cast<int32_t>(alternative.steps.size());
                (void)CityWorld::toDegrees({turn.x, turn.y}, step.latitude, step.longitude);
                alternative.steps.push_back(step);
                offered.steps.push_back({turn.x, turn.y});
            }
            RoutePlanAnswers::Step arrival;
            arrival.id = kStepArrival;
            const CityWorld::Edge& last = world.edges()[static_cast<size_t>(destination.edge)];
            arrival.name = world.streets()[static_cast<size_t>(last.street)].name;
            arrival.value = -1;
            (void)CityWorld::toDegrees(destination.point, arrival.latitude, arrival.longitude);
            alternative.steps.push_back(arrival);
            offered.steps.push_back(destination.point);
            plan.alternatives.push_back(std::move(alternative));
            keepTurns(routeTurns, metres);
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        }
    }
    Payload answer;
    answer.take(RoutePlanAnswers::write(answer.stream(), plan));
    if (!answer.ok()) return Outcome::error(kErrAnswerTooLarge, "Route plan too large");
    Outcome outcome;
    outcome.answers.push_back(answer.chunk(kPlannedRoutes));
    outcome.note = note + " routes=" + ids;
    return outcome;
}

Outcome NavServer::Impl::stepViews(const MapRequestBody& request, const Offered& route,
                                   int32_t firstRecord) {
    int32_t nextRecord = firstRecord;
    Outcome outcome;
    const int32_t first = request.viewId;
    const int32_t end =
        std::min<int32_t>(first + request.last, static_cast<int32_t>(route.steps.size()));
    for (int32_t k = first; k < end; ++k) {
        CityMapView::Spec spec;
        if (!CityWorld::toDegrees(route.steps[static_cast<size_t>(k)], spec.latitude,
                                  spec.longitude)) {
            continue;
        }
        spec.reference = CityWorld::kOriginLongitude;
        spec.spanX = request.spanX > 0 ? std::min(request.spanX, kMaxSpan) : kDefaultSpan;
        spec.spanY = request.spanY > 0 ? std::min(request.spanY, kMaxSpan) : kDefaultSpan;
        spec.width = request.width;
        spec.height = request.height;
        RouteAnswers::Package package;
        if (!CityMapView(spec).draw(world, route.pieces, {route.steps[static_cast<size_t>(k)]},
                                    package.bytes)) {
            return Outcome::error(kErrBadRequest, "No view");
        }
        describeView(package, spec, request.zoomPair);
        const int32_t record = nextRecord;
        nextRecord = nextRecord % INT32_MAX + 1;
        Payload view;
        view.take(RouteAnswers::writeRoute(view.stream(), record, request.zoom, k, package));
        if (!view.ok()) return Outcome::error(kErrAnswerTooLarge, "View too large");
        outcome.answers.push_back(view.chunk(RouteAnswers::kRouteAnswer));
    }
    outcome.note = " kind=2 route=" + std::to_string(request.zoom) +
                   " steps=" + std::to_string(first) + ".." +
                   std::to_string(first + request.last - 1) +
                   " views=" + std::to_string(outcome.answers.size());
    return outcome;
}

int32_t NavServer::Impl::remember(Drive& drive, const CityWorld::Place& from,
                                  std::vector<int32_t> jammed) {
    const int32_t id = drive.nextId;
    drive.nextId = drive.nextId % kMaxRouteId + 1;
    Offered offered;
    offered.origin = from;
    offered.jammed = std::move(jammed);
    drive.offered[id] = std::move(offered);
    return id;
}

std::vector<int32_t> NavServer::Impl::jams(const Drive& drive) const {
    std::vector<int32_t> out = drive.changes;
    for (const CityWorld::Event& event : world.traffic()) out.push_back(event.edge);
    return out;
}

std::vector<CityWorld::Event> NavServer::Impl::jamPoints(const Drive& drive) const {
    if (!options.traffic) return {};
    std::vector<CityWorld::Event> out = world.traffic();
    for (const int32_t edge : drive.changes) {
        out.push_back({edge, world.edges()[static_cast<size_t>(edge)].length / 2});
    }
    return out;
}

CityWorld::Place NavServer::Impl::positionOf(const Drive& drive,
                                             const RouteUpdateBody& update) const {
    // The route's pieces are its segments 1..n; a negative id is the same segment driven
    // against its shape.
    const int32_t segment = std::abs(update.positionA);
    if (segment < 1 || static_cast<size_t>(segment) > drive.pieces.size()) return drive.origin;
    const CityWorld::Piece& piece = drive.pieces[static_cast<size_t>(segment - 1)];
    const int32_t length = std::abs(piece.toAlong - piece.fromAlong);
    const int32_t into = std::clamp(update.positionB, 0, length);
    CityWorld::Place place;
    place.edge = piece.edge;
    place.along = piece.reverse ? piece.fromAlong - into : piece.fromAlong + into;
    place.point = world.pointAlong(piece.edge, place.along);
    place.house = place.point;
    return place;
}

std::string NavServer::Impl::languageOf(const std::string& sid) const {
    const auto found = languages.find(sid);
    return found != languages.end() ? found->second : std::string();
}

bool NavServer::Impl::offerAlternatives(Drive& drive, const CityWorld::Place& from,
                                        RouteAnswers::TrafficOffer& offer,
                                        const std::string& language) {
    std::vector<CityWorld::Piece> fastest;
    if (world.findRoute(from, drive.destination, fastest) != CityWorld::kOk) return false;
    const std::vector<int32_t> jammed = jams(drive);
    std::vector<int32_t> onWay;
    for (const CityWorld::Piece& piece : fastest) {
        if (std::find(jammed.begin(), jammed.end(), piece.edge) != jammed.end() &&
            std::find(onWay.begin(), onWay.end(), piece.edge) == onWay.end()) {
            onWay.push_back(piece.edge);
        }
    }
    std::vector<CityWorld::Piece> around;
    if (onWay.empty() ||
        world.findRoute(from, drive.destination, around, jammed) != CityWorld::kOk) {
        return false;
    }
    const auto edgesOf = [](const std::vector<CityWorld::Piece>& pieces) {
        std::vector<int32_t> edges;
        for (const CityWorld::Piece& piece : pieces) edges.push_back(piece.edge);
        return edges;
    };
    if (edgesOf(around) == edgesOf(fastest)) return false;  // no way around the traffic
    const auto measure = [&](const std::vector<CityWorld::Piece>& pieces, int64_t& metres) {
        int64_t ms = 0;
        metres = 0;
        for (const CityWorld::Piece& piece : pieces) {
            const int64_t length = std::abs(piece.toAlong - piece.fromAlong);
            const int32_t street = world.edges()[static_cast<size_t>(piece.edge)].street;
            metres += length;
            const bool jam = std::find(jammed.begin(), jammed.end(), piece.edge) != jammed.end();
            ms += world.travelMs(street, length) * (jam ? CityWorld::kJamFactor : 1);
        }
        return ms;
    };
    int64_t fastMetres = 0;
    int64_t aroundMetres = 0;
    const int64_t fastMs = measure(fastest, fastMetres);
    const int64_t aroundMs = measure(around, aroundMetres);
    // A route's length as guidance shows it, and its whole time, jams and all.
    const auto summary = [&](char letter, int64_t metres, int64_t ms, size_t events) {
        return ServerWords::routeLetter(language, letter) + ": " + distanceText(metres) + ", " +
               std::to_string((ms + 59999) / 60000) + " min, " +
               ServerWords::eventsOnRoute(language, static_cast<int64_t>(events));
    };
    // The alternatives part at the first piece where they differ.
    size_t parting = 0;
    while (parting < fastest.size() && parting < around.size() &&
           fastest[parting].edge == around[parting].edge) {
        ++parting;
    }
    offer.validitySeconds = kOfferSeconds;
    offer.setId = static_cast<int32_t>(parting);
    // What the traffic alert speaks: the minutes the jams add to the route through them, the
    // sum of the delays its event entries carry (one jam's delay, where guidance and the
    // traffic list show the same figure).
    offer.delay = CityRoute::delayMinutes(world, fastest, jamPoints(drive));
    // The server's second of the day, for the client's clock offset.
    offer.replyTime = static_cast<int32_t>(std::time(nullptr) % 86400);
    RouteAnswers::Alternative first;
    first.index = 0;
    first.id = remember(drive, from, {});
    first.choice = 0;
    // The jams as the route through them lists them in its event entries, so that the summary
    // counts the events that guidance and the traffic list go on to show.
    const std::vector<CityWorld::Event> jamsNow = jamPoints(drive);
    for (const CityWorld::Piece& piece : fastest) {
        for (const CityWorld::Event& jam : jamsNow) {
            if (!CityRoute::jamOnPiece(jam, piece)) continue;
            const size_t street =
                static_cast<size_t>(world.edges()[static_cast<size_t>(piece.edge)].street);
            first.events.push_back(
                {kTrafficEventKind, ServerWords::jamOn(language, world.streets()[street].name)});
        }
    }
    first.summary = summary('A', fastMetres, fastMs, first.events.size());
    RouteAnswers::Alternative second;
    second.index = 1;
    second.id = remember(drive, from, jammed);
    second.summary = summary('B', aroundMetres, aroundMs, 0);
    second.choice = 3;
    offer.alternatives = {first, second};
    drive.offer = {first.id, second.id};
    return true;
}

Outcome NavServer::Impl::routeUpdate(ByteStream& in, const std::string& sid) {
    RouteUpdateBody request;
    if (request.read(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable route update");
    }
    Outcome outcome;
    outcome.note =
        " at=" + std::to_string(request.positionA) + "," + std::to_string(request.positionB);
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = drives.find(sid);
        if (found != drives.end() && !found->second.pieces.empty()) {
            Drive& drive = found->second;
            const CityWorld::Place here = positionOf(drive, request);
            // The view of the current position (a map request of kind 3) is drawn around it.
            drive.at = here;
        }
    }
    if (options.traffic) {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = drives.find(sid);
        if (found != drives.end() && !found->second.pieces.empty()) {
            Drive& drive = found->second;
            ++drive.updates;
            RouteAnswers::TrafficOffer offer;
            const CityWorld::Place here = *drive.at;
            const size_t at = static_cast<size_t>(std::max(1, std::abs(request.positionA)) - 1);
            if (drive.updates == options.trafficChangeAt && at + 3 <= drive.pieces.size()) {
                // Traffic halfway along what is left of the route: the way around it from
                // here is best now (a drive that did not want traffic heeds only the change).
                drive.changes.push_back(drive.pieces[at + (drive.pieces.size() - at) / 2].edge);
                Payload change;
                change.take(RouteUpdateAnswers::writeChangeRoute(
                    change.stream(), remember(drive, here, drive.changes),
                    RouteUpdateAnswers::kReasonTraffic));
                outcome.answers.push_back(change.chunk(kChangeRoute));
                outcome.note += " traffic=change";
            } else if (drive.updates == options.trafficOfferAt &&
                       offerAlternatives(drive, here, offer, languageOf(sid))) {
                Payload alternatives;
                alternatives.take(RouteAnswers::writeTrafficOffer(alternatives.stream(), offer));
                outcome.answers.push_back(alternatives.chunk(kTrafficOffer));
                outcome.note += " traffic=offer";
            }
        }
    }
    if (outcome.answers.empty()) {
        // No traffic change: a patch that changes nothing. With traffic on it says that the
        // route's traffic is current (its point table, empty here: the jams travel as the
        // route's event entries), which the guidance screen waits for before it shows the
        // event ahead.
        RouteUpdateAnswers::PatchHeader patch;
        patch.points = options.traffic;
        Payload header;
        header.take(RouteUpdateAnswers::writePatchHeader(header.stream(), patch));
        outcome.answers.push_back(header.chunk(kRoutePatchHeader));
    }
    Payload end;
    end.take(RouteUpdateAnswers::writeUpdateEnd(end.stream()));
    outcome.answers.push_back(end.chunk(kRouteUpdateEnd));
    return outcome;
}

void NavServer::Impl::log(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
    while (lines.size() > options.logLines) lines.pop_front();
    if (!options.logFile.empty()) {
        std::ofstream(options.logFile, std::ios::app) << line << '\n';
    }
}

void NavServer::Impl::sendBytes(httplib::Response& response, Bytes bytes, bool applyCuts) {
    const int32_t cut =
        !applyCuts ? -1 : (options.stallAfter >= 0 ? options.stallAfter : options.closeAfter);
    if (cut < 0 || static_cast<size_t>(cut) >= bytes.size()) {
        response.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(),
                             "application/octet-stream");
        return;
    }
    // The whole length is announced; only the first bytes go out, then the connection falls
    // silent (until the stall ends or the server stops) or is closed.
    auto shared = std::make_shared<Bytes>(std::move(bytes));
    const bool stall = options.stallAfter >= 0;
    const int32_t stallMs = options.stallMs;
    response.set_content_provider(
        shared->size(), "application/octet-stream",
        [this, shared, cut, stall, stallMs](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset < static_cast<size_t>(cut)) {
                return sink.write(reinterpret_cast<const char*>(shared->data()) + offset,
                                  static_cast<size_t>(cut) - offset);
            }
            if (stall) {
                std::unique_lock<std::mutex> lock(mutex);
                stopped.wait_for(lock, std::chrono::milliseconds(stallMs),
                                 [this] { return stopping; });
            }
            return false;
        });
}

void NavServer::Impl::hold() {
    if (options.holdMs > 0) {
        // Nothing goes out while the handler waits: not even the status line.
        std::unique_lock<std::mutex> lock(mutex);
        stopped.wait_for(lock, std::chrono::milliseconds(options.holdMs),
                         [this] { return stopping; });
    }
}

void NavServer::Impl::serve(const httplib::Request& request, httplib::Response& response) {
    const Bytes body(request.body.begin(), request.body.end());
    const std::string sid =
        request.has_param("sid") ? request.get_param_value("sid") : std::string();
    const std::string loggedSid = printable(sid);

    if (request.path.rfind(kFetchPath, 0) == 0) {
        if (options.faultType == 0) hold();
        // A plain fetch: the message alone, answered by one string whose length counts its
        // text only.
        Payload text;
        text.text("Fetched " + request.path + " with " + std::to_string(body.size()) + " bytes");
        const Chunk chunk = text.chunk(0);
        log("fetch path=" + request.path + " bytes=" + std::to_string(body.size()) +
            " answers=text");
        sendBytes(response, chunk.payload, options.faultType == 0);
        return;
    }

    RequestHeader header;
    ByteStream in(body.data(), static_cast<int32_t>(body.size()));
    if (header.read(in) != ByteStream::kOk || !header.isValid()) {
        log("type=? sid=" + loggedSid + " bytes=" + std::to_string(body.size()) +
            " answers=http400");
        response.status = 400;
        return;
    }
    const bool faulted = options.faultType == 0 || options.faultType == header.typeId;
    if (faulted) hold();
    std::string line = "type=" + std::to_string(header.typeId) + " sid=" + loggedSid +
                       " bytes=" + std::to_string(body.size()) + " answers=";
    if (faulted && options.httpStatus != 0) {
        log(line + "http" + std::to_string(options.httpStatus));
        response.status = options.httpStatus;
        return;
    }

    int32_t clientId = header.clientId;
    bool known = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (clientId < 0) clientId = nextClientId++;
        const int64_t now = nowMs();
        expireSessions(now);
        const auto session = sessions.find(sid);
        known = session != sessions.end();
        if (known) session->second = now;
        if (known && faulted && options.forgetSessionOnce && !forgotSession &&
            header.typeId != kSessionRequest) {
            // Forgotten for real: the client must renew, and the renewed session is known.
            forgotSession = true;
            sessions.erase(session);
            known = false;
        }
    }
    Outcome outcome;
    if (faulted && options.errorChunk) {
        outcome = Outcome::error(options.errorCode, options.errorText);
    } else if (header.typeId != kSessionRequest &&
               ((faulted && options.forceUnknownSession) ||
                (!known && !(header.typeId == kSyncRequest && sid == kNoSession)))) {
        // A session request is answered whatever id it carries: the client renews a lost
        // session with the id it still holds.
        outcome = Outcome::error(kErrUnknownSession, "");
    } else {
        outcome = handleMessage(header.typeId, in, sid);
    }

    ResponseBuilder builder(clientId);
    const bool gzip = faulted && options.gzip;
    auto add = [&](int32_t status, const Bytes& payload) {
        if (gzip) {
            builder.compressedChunk(status, payload);
        } else {
            builder.plainChunk(status, payload);
        }
    };
    for (const Chunk& chunk : outcome.answers) {
        add(chunk.status, chunk.payload);
        line += std::to_string(chunk.status) + ",";
    }
    if (outcome.failed) {
        Payload error;
        error.byte(outcome.code).text(outcome.text);
        add(ResponseBuilder::kStatusServerError, error.chunk(0).payload);
        line += "error" + std::to_string(outcome.code);
    } else {
        add(ResponseBuilder::kStatusEnd, {});
        line += "end";
    }
    if (gzip) line += " gzip";
    log(line + outcome.note);
    sendBytes(response, builder.bytes(), faulted);
}

namespace {

// The places of the server's answers are the client's own location classes; they need a
// context for nothing but their context value.
class ServerPlaces : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
};

// The places of the sync requests are read with the client's own classes; they need nothing
// of a context.
class SyncPlaces final : public RichLocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& out, int32_t, int32_t) override { out.reset(); }
    void getCdeckImage(SharedRef<Image>& out, const String&) override { out.reset(); }
};

// A place of the command line as an entry: a stored place with the name as its title and the
// phone number as its phone text.
StoredDataQuery::Entry syncEntry(const ServerOptions::SyncPlace& place) {
    SyncPlaces context;
    StoredLocation stored(context);
    stored.storedKind = 1;
    stored.storedText4 = String(place.name.c_str());
    stored.storedText7 = String(place.phone.c_str());
    stored.latitude = place.latitude;
    stored.longitude = place.longitude;
    ByteStream form(256);
    StoredDataQuery::Entry entry;
    entry.name = String(place.name.c_str());
    entry.description = String(u"");
    entry.phone = String(place.phone.c_str());
    entry.kind = Location::kKindStored;
    entry.flag = true;
    if (stored.writeTo(form, false, false) == ByteStream::kOk) {
        entry.placeForm = ResponseBuilder::unreadBytes(form);
    }
    return entry;
}

}  // namespace

NavServer::Impl::ClientStore* NavServer::Impl::storeOf(const std::string& sid) {
    const auto identity = identities.find(sid);
    return identity == identities.end() ? nullptr : &stores[identity->second];
}

void NavServer::Impl::applySyncFlags(ClientStore& store) {
    ++store.fetches;
    if (store.fetches == 1) {
        for (const ServerOptions::SyncPlace& place : options.bookPlaces) {
            BookEntry added{syncEntry(place), ++store.counter};
            added.entry.id = store.nextId++;
            store.entries.push_back(std::move(added));
        }
        for (const ServerOptions::SyncPlace& place : options.inboxPlaces) {
            store.inbox.push_back({syncEntry(place), ++store.inboxSequence});
        }
    } else if (store.fetches == 2 && options.bookDropFirst && !store.entries.empty()) {
        store.deleted.emplace_back(++store.counter, store.entries.front().entry.id);
        store.entries.erase(store.entries.begin());
    }
}

Outcome NavServer::Impl::storedFetch(ByteStream& in, const std::string& sid) {
    StoredDataQuery query;
    if (query.readFetch(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable fetch request");
    }
    std::vector<StoredDataAnswer::Store> answer;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ClientStore* store = storeOf(sid);
        if (store == nullptr) return Outcome::error(kErrBadRequest, "No client for the session");
        applySyncFlags(*store);
        for (const auto& [kind, since] : query.states) {
            StoredDataAnswer::Store part;
            part.kind = kind;
            if (kind == StoredDataQuery::kAddressBook) {
                part.value = store->counter;
                for (const auto& [at, id] : store->deleted) {
                    if (at > since) part.ids.push_back(id);
                }
                for (const BookEntry& e : store->entries) {
                    if (e.changedAt > since) part.records.push_back(e.entry);
                }
            } else if (kind == StoredDataQuery::kInbox) {
                part.value = store->inboxSequence;
                for (const BookEntry& e : store->inbox) {
                    if (e.changedAt > since) part.records.push_back(e.entry);
                }
            }
            answer.push_back(std::move(part));
        }
    }
    Payload reply;
    reply.take(StoredDataAnswer::writeSyncData(reply.stream(), answer));
    Outcome outcome;
    outcome.answers.push_back(reply.chunk(StoredDataAnswer::kSyncData));
    return outcome;
}

Outcome NavServer::Impl::storedChange(ByteStream& in, const std::string& sid) {
    SyncPlaces places;
    StoredDataQuery query;
    if (query.readChange(in, places) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable change request");
    }
    std::vector<int64_t> added;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ClientStore* store = storeOf(sid);
        if (store == nullptr) return Outcome::error(kErrBadRequest, "No client for the session");
        // An id the server does not know changes nothing; the change is still acknowledged.
        for (const int64_t id : query.deletions) {
            const auto before = store->entries.size();
            std::erase_if(store->entries, [&](const BookEntry& e) { return e.entry.id == id; });
            if (store->entries.size() != before) store->deleted.emplace_back(++store->counter, id);
        }
        for (StoredDataQuery::Entry& entry : query.additions) {
            entry.id = store->nextId++;
            added.push_back(entry.id);
            store->entries.push_back({std::move(entry), ++store->counter});
        }
        for (StoredDataQuery::Entry& entry : query.updates) {
            for (BookEntry& e : store->entries) {
                if (e.entry.id == entry.id) e = {std::move(entry), ++store->counter};
            }
        }
    }
    Payload reply;
    if (!added.empty()) reply.take(StoredDataAnswer::writeAddedIds(reply.stream(), added));
    Outcome outcome;
    outcome.answers.push_back(reply.chunk(StoredDataAnswer::kChangeDone));
    return outcome;
}

namespace {

// A place of the world in the stored form that answer 7 lists: a house (kind 1) with its
// street and number, or a point of a road without a number.
std::unique_ptr<StoredLocation> storedPlace(LocationContext& context, const CityWorld& world,
                                            const CityWorld::Place& place) {
    auto out = std::make_unique<StoredLocation>(context);
    const CityWorld::Edge& edge = world.edges()[static_cast<size_t>(place.edge)];
    const std::string& street = world.streets()[static_cast<size_t>(edge.street)].name;
    const std::string number =
        place.houseNumber > 0 ? std::to_string(place.houseNumber) : std::string();
    const std::string line =
        (number.empty() ? street : number + " " + street) + ", " + world.cityName();
    out->storedKind = kHouseKind;
    out->text2 = String(world.cityName().c_str());
    out->text3 = String(street.c_str());
    out->text4 = String(number.c_str());
    out->text7 = String(line.c_str());
    out->storedText4 = String(line.c_str());
    int32_t latitude = kUnset;
    int32_t longitude = kUnset;
    if (CityWorld::toDegrees(place.point, latitude, longitude)) {
        out->latitude = latitude;
        out->longitude = longitude;
    }
    return out;
}

// The span a zoom index of the request asks for (ten times the level's), 0 for none.
int32_t zoomSpan(int32_t zoom) {
    if (zoom < 0 || zoom >= kZoomLevels) return 0;
    return (kZoomBaseSpan << zoom) * kZoomFactor;
}

}  // namespace

Outcome NavServer::Impl::alternativePictures(const MapRequestBody& request, const Drive& drive) {
    Outcome outcome;
    for (const int32_t id : drive.offer) {
        const auto offered = drive.offered.find(id);
        std::vector<CityWorld::Piece> pieces;
        if (offered == drive.offered.end() ||
            world.findRoute(offered->second.origin, drive.destination, pieces,
                            offered->second.jammed) != CityWorld::kOk) {
            continue;
        }
        // The view holds the whole route with a tenth to spare on each side.
        int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
        for (const CityWorld::Piece& piece : pieces) {
            for (const CityWorld::Point& point : world.pieceShape(piece)) {
                minX = std::min(minX, point.x);
                minY = std::min(minY, point.y);
                maxX = std::max(maxX, point.x);
                maxY = std::max(maxY, point.y);
            }
        }
        if (minX > maxX) continue;
        CityMapView::Spec spec;
        if (!CityWorld::toDegrees({(minX + maxX) / 2, (minY + maxY) / 2}, spec.latitude,
                                  spec.longitude)) {
            continue;
        }
        spec.reference = CityWorld::kOriginLongitude;
        const int32_t extent = std::max(std::max(maxX - minX, maxY - minY), 100);
        spec.spanX = spec.spanY = std::min(kMaxSpan, extent * 12);
        spec.width = request.width;
        spec.height = request.height;
        RouteAnswers::Package package;
        if (!CityMapView(spec).draw(world, pieces, {}, package.bytes)) {
            return Outcome::error(kErrBadRequest, "Bad picture size");
        }
        describeView(package, spec, request.zoomPair);
        Payload picture;
        picture.take(RouteAnswers::writePicture(picture.stream(), id, package));
        outcome.answers.push_back(picture.chunk(RouteAnswers::kRouteAnswer));
    }
    outcome.note = " kind=4 pictures=" + std::to_string(outcome.answers.size());
    return outcome;
}

Outcome NavServer::Impl::mapView(ByteStream& in, const std::string& sid) {
    enum Kind : int32_t { kAround = 1, kStored = 2, kCurrent = 3, kPlain = 4 };
    MapRequestBody request;
    if (request.read(in) != ByteStream::kOk) {
        return Outcome::error(kErrBadRequest, "Unreadable map request");
    }
    if (request.width < 1 || request.height < 1 || request.width > MapPicture::kMaxSide ||
        request.height > MapPicture::kMaxSide) {
        return Outcome::error(kErrBadRequest, "Bad view size");
    }
    std::vector<CityWorld::Piece> route;
    std::vector<CityWorld::Place> places;
    MapView view;
    int32_t recordId = 0;
    int32_t viewId = kNoViewId;
    {
        std::unique_lock<std::mutex> lock(mutex);
        MapViews& views = maps[sid];
        const auto found = drives.find(sid);
        const Drive* drive = found != drives.end() ? &found->second : nullptr;
        if (request.kind == kPlain && drive != nullptr && !drive->offer.empty()) {
            const Drive copy = *drive;
            lock.unlock();  // drawing takes a while
            return alternativePictures(request, copy);
        }
        bool spansGiven = false;
        switch (request.kind) {
            case kAround:
                if (request.place.latitude == kUnset || request.place.longitude == kUnset) {
                    return Outcome::error(kErrBadRequest, "A map view needs a centre");
                }
                view.latitude = request.place.latitude;
                view.longitude = request.place.longitude;
                if (CityWorld::Place place; resolve(request.place, place) == CityWorld::kOk) {
                    view.place = place;
                }
                break;
            case kStored: {
                // A planned route's steps: its id in the zoom byte, the first step in the view
                // id and how many in the last byte.
                if (request.last != kUnsetByte && drive != nullptr) {
                    const auto planned = drive->offered.find(request.zoom);
                    if (planned != drive->offered.end() && !planned->second.steps.empty()) {
                        const Offered copy = planned->second;
                        // Records are numbered before drawing, so that two requests at once
                        // get records of their own.
                        const int32_t record = views.nextRecord;
                        for (int32_t i = 0; i < request.last; ++i) {
                            views.nextRecord = views.nextRecord % INT32_MAX + 1;
                        }
                        lock.unlock();  // drawing takes a while
                        return stepViews(request, copy, record);
                    }
                }
                const auto stored = views.stored.find(request.viewId);
                if (stored == views.stored.end()) {
                    Outcome outcome = Outcome::error(kErrNotServed, "Unknown view");
                    outcome.note = " kind=2 view=" + std::to_string(request.viewId);
                    return outcome;
                }
                view = stored->second;
                viewId = request.viewId;
                spansGiven = true;
                break;
            }
            case kCurrent:
                // Where the device is: the place its last route update named on the route it
                // drives, else that route's start; without a drive, the last view shown.
                if (drive != nullptr && !drive->pieces.empty()) {
                    const CityWorld::Place& here = drive->at ? *drive->at : drive->origin;
                    if (!CityWorld::toDegrees(here.point, view.latitude, view.longitude)) {
                        return Outcome::error(kErrBadRequest, "No view of the position");
                    }
                } else if (views.last) {
                    view = *views.last;
                } else {
                    return Outcome::error(kErrNotServed, "No current view");
                }
                break;
            default:
                if (drive != nullptr && !drive->pieces.empty()) {
                    // A plain map shows the route being driven.
                    const CityWorld::Point a = drive->origin.point;
                    const CityWorld::Point b = drive->destination.point;
                    if (!CityWorld::toDegrees({(a.x + b.x) / 2, (a.y + b.y) / 2}, view.latitude,
                                              view.longitude)) {
                        return Outcome::error(kErrBadRequest, "No view of the route");
                    }
                    const int32_t extent = std::max(std::abs(a.x - b.x), std::abs(a.y - b.y));
                    view.spanX = view.spanY = std::min(kMaxSpan, std::max(extent, 100) * 12);
                    spansGiven = true;
                } else if (views.last) {
                    view = *views.last;
                } else if (!CityWorld::toDegrees({0, 0}, view.latitude, view.longitude)) {
                    return Outcome::error(kErrBadRequest, "No view");
                }
                break;
        }
        // The request's own spans, else those of its zoom index, else the kept ones, else the
        // spans of the last view (a moved view keeps its scale), else the default.
        if (request.kind != kStored && request.spanX > 0 && request.spanY > 0) {
            view.spanX = request.spanX;
            view.spanY = request.spanY;
        } else if (zoomSpan(request.zoom) > 0) {
            view.spanX = view.spanY = zoomSpan(request.zoom);
        } else if (!spansGiven && views.last) {
            view.spanX = views.last->spanX;
            view.spanY = views.last->spanY;
        } else if (!spansGiven) {
            view.spanX = view.spanY = kDefaultSpan;
        }
        view.spanX = std::clamp(view.spanX, 1, kMaxSpan);
        view.spanY = std::clamp(view.spanY, 1, kMaxSpan);
        if (drive != nullptr && !drive->pieces.empty()) {
            route = drive->pieces;
            places = {drive->origin, drive->destination};
        }
        if (view.place) places.insert(places.begin(), *view.place);
        recordId = views.nextRecord;
        views.nextRecord = views.nextRecord % INT32_MAX + 1;
        if (request.kind == kAround || request.kind == kCurrent) {
            viewId = views.nextViewId;
            views.nextViewId = (views.nextViewId + 1) % (kMaxViewId + 1);
            if (views.stored.erase(viewId) != 0) {
                std::erase(views.storedOrder, viewId);
            }
            while (views.storedOrder.size() >= kStoredViews) {
                views.stored.erase(views.storedOrder.front());
                views.storedOrder.pop_front();
            }
            views.stored[viewId] = view;
            views.storedOrder.push_back(viewId);
        }
        views.last = view;
    }
    CityMapView::Spec spec;
    spec.latitude = view.latitude;
    spec.longitude = view.longitude;
    spec.reference = CityWorld::kOriginLongitude;
    spec.spanX = view.spanX;
    spec.spanY = view.spanY;
    spec.width = request.width;
    spec.height = request.height;
    const CityMapView map(spec);
    ServerPlaces context;
    std::vector<std::unique_ptr<StoredLocation>> inView;
    std::vector<CityWorld::Point> marks;
    for (const CityWorld::Place& place : places) {
        if (map.contains(place.point)) {
            inView.push_back(storedPlace(context, world, place));
            marks.push_back(place.point);
        }
    }
    RouteAnswers::Package package;
    if (!map.draw(world, route, marks, package.bytes)) {
        return Outcome::error(kErrBadRequest, "No view");
    }
    describeView(package, spec, request.zoomPair);
    Outcome outcome;
    Payload answer;
    answer.take(RouteAnswers::writeRoute(answer.stream(), recordId, request.zoom, viewId, package));
    outcome.answers.push_back(answer.chunk(RouteAnswers::kRouteAnswer));
    std::vector<const Location*> listed;
    for (const auto& place : inView) listed.push_back(place.get());
    Payload objects;
    objects.take(RouteAnswers::writeLocations(objects.stream(), recordId, 0, 0, listed));
    outcome.answers.push_back(objects.chunk(RouteAnswers::kLocationsAnswer));
    if (!answer.ok() || !objects.ok()) {
        return Outcome::error(kErrAnswerTooLarge, "View too large");
    }
    outcome.note = " kind=" + std::to_string(request.kind) +
                   " centre=" + std::to_string(spec.latitude) + "," +
                   std::to_string(spec.longitude) + " spans=" + std::to_string(spec.spanX) + "," +
                   std::to_string(spec.spanY) + " record=" + std::to_string(recordId) +
                   " view=" + std::to_string(viewId == kNoViewId ? -1 : viewId) +
                   " places=" + std::to_string(inView.size());
    return outcome;
}

NavServer::NavServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    // One request per connection: a stopped server then has no idle connection to wait for.
    impl_->server.set_keep_alive_max_count(1);
    // A port another server holds is refused: the library's default also shares the port
    // (SO_REUSEPORT), and two servers on one port would take the client's requests in turn,
    // each with its own sessions and address books. A restart may still take a port that an
    // ended server's connections wait on.
    impl_->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        (void)setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    impl_->server.set_payload_max_length(kMaxBodyBytes);
    impl_->server.Post("/.*", [this](const httplib::Request& request, httplib::Response& response) {
        impl_->serve(request, response);
    });
}

NavServer::~NavServer() { stop(); }

int32_t NavServer::start() {
    if (impl_->thread.joinable()) return impl_->port;
    if (impl_->options.port == 0) {
        impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    } else {
        impl_->port =
            impl_->server.bind_to_port("127.0.0.1", impl_->options.port) ? impl_->options.port : -1;
    }
    if (impl_->port <= 0) {
        impl_->port = -1;
        return -1;
    }
    impl_->listenEnded = false;
    impl_->thread = std::thread([this] {
        (void)impl_->server.listen_after_bind();
        impl_->listenEnded = true;
    });
    // A stop before the listener runs would find nothing to stop and leave it waiting for a
    // connection for ever: start returns once it runs.
    while (!impl_->server.is_running() && !impl_->listenEnded) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return impl_->port;
}

int32_t NavServer::run() { return bind() > 0 ? serve() : -1; }

int32_t NavServer::bind() {
    if (impl_->options.port == 0) {
        impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    } else {
        impl_->port =
            impl_->server.bind_to_port("127.0.0.1", impl_->options.port) ? impl_->options.port : -1;
    }
    if (impl_->port <= 0) impl_->port = -1;
    return impl_->port;
}

int32_t NavServer::serve() { return impl_->server.listen_after_bind() ? 0 : -1; }

void NavServer::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->stopped.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int32_t NavServer::port() const { return impl_->port; }

std::vector<std::vector<NavServer::Turn>> NavServer::routeTurns() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return {impl_->turns.begin(), impl_->turns.end()};
}

std::vector<std::string> NavServer::requestLog() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return std::vector<std::string>(impl_->lines.begin(), impl_->lines.end());
}

std::vector<int32_t> NavServer::keepAliveStates() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return std::vector<int32_t>(impl_->keepAliveStates.begin(), impl_->keepAliveStates.end());
}

}  // namespace kelvor
