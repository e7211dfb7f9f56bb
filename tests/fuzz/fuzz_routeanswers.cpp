// Reads the route answers of the server (a route or map view with its package, the package
// alone, the route's location list, one traffic alternative) from arbitrary bytes. The first
// byte picks the reader and the count width; what reads stays within what the bytes can hold,
// and what is refused leaves nothing half made.
#include "foundation/ByteStream.h"
#include "foundation/LocationContext.h"
#include "foundation/StoredLocation.h"
#include "navigation/messages/RouteAlternative.h"
#include "navigation/messages/RoutePackage.h"
#include "navigation/messages/RouteResult.h"
#include "navigation/messages/RouteStep.h"
#include "platform/posix/PosixSysServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kelvor;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Context : public LocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>& /*out*/, int32_t /*imageId*/, int32_t /*variant*/) override {}
};

// The bytes of a package's block and entries all lie in the answer.
void checkPackage(const RoutePackage& package, int32_t size) {
    if (!package.isLoaded()) {
        return;
    }
    const auto bytes = static_cast<int64_t>(package.bytes().size());
    const auto entries = static_cast<int64_t>(package.entries().size());
    check(bytes + entries * RoutePackage::kMinEntryBytes <= size);
}

void readPackage(ByteStream& in, int32_t size, bool summaryOnly, TimeServices& time) {
    RoutePackage package(time);
    const int32_t status = package.read(in, 0, summaryOnly);
    check((status == ByteStream::kOk) == package.isLoaded());
    checkPackage(package, size);
    if (summaryOnly) {
        check(package.entries().empty());
    }
}

void readResult(ByteStream& in, int32_t size, TimeServices& time, LocationContext& places) {
    RouteResult result(time, places);
    result.init(nullptr);
    const int32_t status = result.read(in);
    check(status == RouteResult::kStatusRead || status == RouteResult::kStatusNone);
    check(status == result.status());
    check((status == RouteResult::kStatusRead) == result.package()->isLoaded());
    checkPackage(*result.package(), size);
    check(result.locations().empty());
    // The location list that follows the view in the answer.
    const int32_t s = result.readLocations(in);
    if (s != ByteStream::kOk) {
        check(result.locations().empty());
        return;
    }
    check(static_cast<int64_t>(result.locations().size()) * RouteResult::kMinLocationBytes <=
          size);
    for (const auto& place : result.locations()) {
        check(place->kind == Location::kKindStored);
    }
}

void readAlternative(ByteStream& in, int32_t size) {
    RouteAlternative alternative(nullptr);
    const int32_t s = alternative.read(in);
    if (s != ByteStream::kOk) {
        return;
    }
    const int64_t minBytes = RouteStep::kFixedBytes + 2 * in.countWidth();
    check(alternative.stepCount() * minBytes <= size);
    alternative.indexSteps();
    check(static_cast<int32_t>(alternative.details.size()) == alternative.stepCount());
    check(static_cast<int32_t>(alternative.marks.size()) == alternative.stepCount());
    for (uint8_t mark : alternative.marks) {
        check(mark == RouteAlternative::kNotRequested);
    }
    alternative.clearDetails();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) {
        return 0;
    }
    const int32_t rest = static_cast<int32_t>(size - 1);
    ByteStream in(data + 1, rest);
    in.setCountWidth((data[0] & 4) != 0 ? 2 : 4);
    PosixSysServices services("/nonexistent-fuzz-root");
    Context places;
    switch (data[0] & 3) {
        case 0:
            readResult(in, rest, services, places);
            break;
        case 1:
            readPackage(in, rest, false, services);
            break;
        case 2:
            readPackage(in, rest, true, services);
            break;
        default:
            readAlternative(in, rest);
            break;
    }
    return 0;
}
