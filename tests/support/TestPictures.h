// Where a picture test writes the PNG it draws: into KELVOR_TEST_PNG_DIR when set (to look at
// the pictures), else into a folder of this process's own under the temporary folder, made at
// the first call and removed with its pictures when the process ends. Tests run as parallel
// processes: two that wrote one name into a shared folder would read each other's picture.
#pragma once

#include <string>

namespace kelvor::test {

std::string pngPath(const std::string& name);

}  // namespace kelvor::test
