// The file behaviour the core relies on (tests/platform/FileContract.h), checked on the POSIX
// files and on the in-memory files that other suites use in their place.
#include "platform/posix/PosixSysServices.h"
#include "tests/platform/FileContract.h"
#include "tests/support/FakeSysServices.h"

#include <memory>
#include <string>

namespace kelvor {
namespace {

std::unique_ptr<SysServices> makePosix(const std::string& root, std::shared_ptr<void>&) {
    return std::make_unique<PosixSysServices>(root);
}

std::unique_ptr<SysServices> makeMemory(const std::string&, std::shared_ptr<void>&) {
    return std::make_unique<FakeSysServices>();
}

INSTANTIATE_TEST_SUITE_P(Backends, FileTest,
                         ::testing::Values(FileBackend{"Posix", true, &makePosix},
                                           FileBackend{"Memory", false, &makeMemory}),
                         fileBackendName);

}  // namespace
}  // namespace kelvor
