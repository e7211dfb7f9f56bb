// Reads "data/recent_locations" from arbitrary bytes as the address search loads it. A file
// that is refused leaves the list and the file as they were; one that reads holds at most
// fifteen places, and once saved it loads again to the same places and saves to the same bytes.
#include "foundation/RichLocationContext.h"
#include "foundation/StoredLocation.h"
#include "foundation/String.h"
#include "places/RecentLocations.h"
#include "platform/posix/PosixSysServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kelvor;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

class Context : public RichLocationContext {
public:
    int32_t contextValue() const override { return 0; }
    const TextSource* textSource() const override { return nullptr; }
    const CoordinateFormatter* coordinateFormatter() const override { return nullptr; }
    void getImage(SharedRef<Image>&, int32_t, int32_t) override {}
    void getCdeckImage(SharedRef<Image>&, const String&) override {}
};

// The fuzzer's own device folder, made once for the process and removed at its end.
class Folder {
public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "fuzz_recent_XXXXXX").string();
        check(mkdtemp(pattern.data()) != nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "data");
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::filesystem::path file() const { return root / RecentLocations::kPath; }

    std::filesystem::path root;
};

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    check(out.good());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) {
        return 0;
    }
    static Folder folder;
    writeBytes(folder.file(), data, size);
    PosixSysServices services(folder.root.string());
    Context places;
    RecentLocations list(services, places);
    auto before = std::make_unique<StoredLocation>(places);
    before->text3 = String("Mill Lane");
    const SharedRef<Location> place(std::move(before));
    (void)list.add(place);
    check(list.count() == 1);
    if (list.load() != RecentLocations::kOk) {
        check(list.count() == 1 && list.entryAt(0)->equals(*place) && list.isDirty());
        check(readBytes(folder.file()) == std::vector<uint8_t>(data, data + size));
        return 0;
    }
    check(list.count() >= 0 && list.count() <= RecentLocations::kCapacity);
    check(!list.isDirty());
    // A text of malformed bytes may not encode again; such a list is not written.
    if (list.save() != RecentLocations::kOk) {
        return 0;
    }
    const std::vector<uint8_t> saved = readBytes(folder.file());
    RecentLocations again(services, places);
    check(again.load() == RecentLocations::kOk);
    check(again.count() == list.count());
    check(again.regionCode().equals(list.regionCode()));
    for (int32_t i = 0; i < list.count(); ++i) {
        check(again.entryAt(i)->equals(*list.entryAt(i)));
    }
    check(again.save() == RecentLocations::kOk);
    check(readBytes(folder.file()) == saved);
    return 0;
}
