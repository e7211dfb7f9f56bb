// Hands arbitrary bytes to the place searches as the server's answers to their pending requests,
// as the request queue does: the first byte picks the address search's places (answer 4) or a
// page of points of interest (answer 7). What reads holds no more places than the bytes carry
// (a page at most twenty, each of a category the search knows); an address answer that is
// refused leaves no places, a page that is refused leaves the page before it as it was, and
// neither answer writes a file.
#include "core/api/PlaceRequester.h"
#include "core/api/RequestSender.h"
#include "foundation/ByteStream.h"
#include "foundation/GpsFix.h"
#include "foundation/Location.h"
#include "foundation/Scheduler.h"
#include "foundation/StoredLocation.h"
#include "guidance/NavSession.h"
#include "guidance/NavSessionSettings.h"
#include "net/NetworManager.h"
#include "net/NetworOwner.h"
#include "net/codec/PlaceFormWriter.h"
#include "places/AddressRecord.h"
#include "places/AddressSearchHandler.h"
#include "places/PoiCategories.h"
#include "places/PoiSearch.h"
#include "places/PoiSearchRequest.h"
#include "tests/fuzz/FuzzNetDoubles.h"
#include "tests/support/FakeSysServices.h"
#include "tests/support/NetFakes.h"
#include "tests/support/ui/FakeCore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kelvor;
using fuzz::QueueOwner;
using fuzz::Sender;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class NoStoredSettings final : public NavSessionSettings {
public:
    bool alternativeRoutesEnabled() const override { return false; }
    GpsFix lastKnownPosition() const override { return GpsFix(); }
};

class ResultSet final : public PlaceRequester {
public:
    int32_t requestCode() override { return 0; }
    int32_t answerMode() override { return 0; }
    int32_t deliverPlace(SharedRef<Location>) override { return 0; }
    void takeValues(int32_t, int32_t) override {}
};

// What the searches run in: the core's double with a request queue, a sender and a session.
struct Rig {
    Rig() {
        core.manager = &manager;
        core.sender = &sender;
        core.navigation = &session;
    }

    std::map<std::string, std::vector<uint8_t>> files() {
        std::map<std::string, std::vector<uint8_t>> all;
        for (const std::string& name : core.services.files().names()) {
            all[name] = core.services.files().bytes(String(name.c_str()));
        }
        return all;
    }

    QueueOwner owner;
    NetworManager manager{owner, String("http://nav.example/srv"), 2, 45000, 900000};
    FakeCore core;
    Sender sender;
    NoStoredSettings settings;
    NavSession session{core.services, core.richLocationContext(), settings};
};

void answerAddressSearch(const uint8_t* data, int32_t size) {
    Rig rig;
    rig.core.placeData.addCountry("Europe", "United Kingdom", "eu_gb", "GB--");
    AddressSearchHandler handler(rig.core, AddressSearchHandler::kHandlerId);
    handler.init();
    handler.chooseDefaultCountry(false, false);
    handler.searchFromEntry(String("Kelby"), String("Mill Lane"), String("7"), String(), String());
    const SharedRef<ServerMessage> request = handler.pendingRequest();
    check(!request.isEmpty());
    const auto files = rig.files();
    ByteStream in(data, size);
    handler.onAnswer(request, AddressRecord::kAnswerType, in, size);
    check(handler.pendingRequest().isEmpty());
    check(rig.files() == files);
    const int32_t count = handler.resultCount();
    // Two counts and the total go before the places.
    check(count == 0 || static_cast<int64_t>(count) * AddressSearchHandler::kMinResultBytes <=
                            static_cast<int64_t>(size) - 12);
    for (int32_t i = 0; i < count; ++i) {
        check(!handler.resultAt(i).isEmpty());
    }
}

// The category tree: Food (10) with Cafe (11) and Bakery (12), and Fuel (20).
std::vector<uint8_t> categoryPack() {
    ByteStream out(128);
    auto node = [&out](int32_t id, const char* name, int32_t children) {
        check(out.writeShort(id >> 16) == ByteStream::kOk);
        check(out.writeShort(id & 0xffff) == ByteStream::kOk);
        check(out.writeString(String(name)) == ByteStream::kOk);
        check(out.writeString(String("")) == ByteStream::kOk);
        check(out.writeShort(children) == ByteStream::kOk);
    };
    check(out.writeShort(1) == ByteStream::kOk);
    node(0, "", 2);
    node(10, "Food", 2);
    node(11, "Cafe", 0);
    node(12, "Bakery", 0);
    node(20, "Fuel", 0);
    check(out.writeShort(0) == ByteStream::kOk);
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

// A page of one place of category 11 as the server writes it, read before the fuzzed one.
std::vector<uint8_t> firstPage() {
    ByteStream out(256);
    check(out.writeInt(1) == ByteStream::kOk && out.writeInt(0) == ByteStream::kOk &&
          out.writeInt(1) == ByteStream::kOk);
    PlaceFormWriter::Stored stored;
    stored.texts = {"High Street", "Kelby", "Corner Cafe", "", "0123", ""};
    stored.place.kind = 3;
    stored.place.texts[0] = "GB--";
    stored.place.latitude = 51500000;
    stored.place.longitude = -100000;
    stored.iconId = 11;
    check(PlaceFormWriter::writeStoredForm(out, stored) == ByteStream::kOk);
    return std::vector<uint8_t>(out.readPointer(), out.readPointer() + out.available());
}

void answerPoiPage(const uint8_t* data, int32_t size) {
    Rig rig;
    PoiCategories tree(rig.core.services, rig.core.services);
    const std::vector<uint8_t> pack = categoryPack();
    ByteStream packStream(pack.data(), static_cast<int32_t>(pack.size()));
    check(tree.parse(packStream, static_cast<int32_t>(pack.size())));
    PoiSearch search(rig.core, PoiSearch::kHandlerId, &tree, nullptr);
    rig.core.handlers[PoiSearch::kHandlerId] = &search;
    search.init();
    ResultSet results;
    search.beginSearch(&results, 0);
    auto centre = std::make_unique<StoredLocation>(rig.core.richLocationContext());
    centre->kind = 3;
    (void)search.onCentreChosen(SharedRef<Location>(std::move(centre)));
    search.openCategoryRoot();
    search.chooseCategoryAt(0);
    search.chooseCategoryAt(1);  // Bakery, 12
    search.startSearch();
    const SharedRef<ServerMessage> request = search.request();
    check(!request.isEmpty());

    const std::vector<uint8_t> first = firstPage();
    ByteStream firstStream(first.data(), static_cast<int32_t>(first.size()));
    search.onAnswer(request, PoiSearchRequest::kAnswerType, firstStream,
                    static_cast<int32_t>(first.size()));
    check(search.totalCount() == 1 && !search.resultAt(0).isEmpty());
    std::vector<SharedRef<Location>> before;
    for (int32_t i = 0; i < PoiSearch::kPageSize; ++i) {
        before.push_back(search.resultAt(i));
    }
    const auto files = rig.files();

    ByteStream in(data, size);
    search.onAnswer(request, PoiSearchRequest::kAnswerType, in, size);
    check(rig.files() == files);
    int32_t count = 0;
    bool same = true;
    for (int32_t i = 0; i < PoiSearch::kPageSize; ++i) {
        const SharedRef<Location> place = search.resultAt(i);
        same = same && place == before[static_cast<size_t>(i)];
        if (place.isEmpty()) {
            continue;
        }
        check(i == count);
        ++count;
        const auto* stored = dynamic_cast<const StoredLocation*>(place.get());
        check(stored != nullptr);
        const PoiCategoryNode* node = tree.findCategory(stored->iconId);
        check(node != nullptr && node->id() >= 0);
    }
    // Three counts go before the places.
    check(same || count == 0 || static_cast<int64_t>(count) * 2 <= static_cast<int64_t>(size) - 12);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    const int32_t rest = static_cast<int32_t>(size - 1);
    if ((data[0] & 1) == 0) {
        answerAddressSearch(data + 1, rest);
    } else {
        answerPoiPage(data + 1, rest);
    }
    return 0;
}
