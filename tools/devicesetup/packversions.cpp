// Writes the version files of a runtime tree's packs: packversions ROOT. Each basic pack that
// ROOT/res holds gets "res/<pack>.ver" with the version the stand-in server gives the same files,
// so that a phone laid from this tree starts with packs it knows to be current and asks only for
// what changed (a missing version file makes it ask for the pack again).
#include "core/ResourceCategory.h"
#include "core/ResourceSync.h"
#include "foundation/String.h"
#include "platform/posix/PosixSysServices.h"
#include "tools/navserver/PackStore.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: packversions ROOT\n");
        return 2;
    }
    const std::string root = argv[1];
    const kelvor::PackStore packs(root + "/res", "");
    kelvor::PosixSysServices files(root);
    kelvor::ResourceSync sync(files);
    for (const char* name : kelvor::ResourceCategory::kBasicPacks) {
        // The tree's own packs are English; other languages' sound packs lie beside them.
        const std::optional<kelvor::PackStore::Pack> pack = packs.find(name, "en");
        if (!pack) {
            continue;
        }
        const kelvor::String version(pack->version.c_str());
        sync.writeVersion(kelvor::String(name), version);
        if (!sync.readVersion(kelvor::String(name)).equals(version)) {
            std::fprintf(stderr, "packversions: cannot write %s/res/%s.ver\n", root.c_str(), name);
            return 1;
        }
    }
    return 0;
}
