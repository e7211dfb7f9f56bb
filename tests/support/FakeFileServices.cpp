/*
 * Hands out file objects: none when failure is scripted, otherwise the test's own or an in-memory
 * one.
 */
#include "tests/support/FakeFileServices.h"

#include "platform/File.h"

namespace kelvor {

std::unique_ptr<File> FakeFileServices::CreateFile() {
    if (createFileFails) {
        return nullptr;
    }
    return fileFactory ? fileFactory() : files_.createFile();
}

}  // namespace kelvor
