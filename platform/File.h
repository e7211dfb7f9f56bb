// A file under the program's root folder, as the platform services hand it out
// (SysServices::CreateFile). The core reads and writes its data files, packs and logs through it.
#pragma once

#include <cstdint>

namespace kelvor {

class String;

// Where the Windows layer and the core name an operation differently, this interface takes:
//
// | Operation | The core                    | The phone layer          | Here |
// |-----------|-----------------------------|--------------------------|-----------------------------|
// | open      | (path, mode, flag); flag 1  | (path, mode)             | (path, mode): the flag
// says | |           |                             |                          | nothing, callers
// passed 1   | | read      | -1 on failure               | -1 also at end of file   | -1 at end of
// file too, so   | |           |                             |                          | a caller
// never loops on 0   | | write     | non-zero when all written   | cuts the file after the  | both:
// all bytes or false,   | |           |                             | bytes written            |
// then cut at the position    | | open dirs | missing ones are made       | made on every open |
// made only by an open that   | |           |                             | | may create the file |
class File {
public:
    // Mode bits of open. Without kWrite the file is read and must exist; kCreate and kAppend
    // only count with kWrite. Without kAppend a file opened for writing is emptied.
    static constexpr int32_t kRead = 0;
    static constexpr int32_t kWrite = 1;
    static constexpr int32_t kCreate = 2;
    static constexpr int32_t kAppend = 4;
    // The modes in use: write an existing file from empty; create or empty, then write;
    // append, creating the file when it is missing.
    static constexpr int32_t kRewrite = kWrite;
    static constexpr int32_t kCreateOrEmpty = kWrite | kCreate;
    static constexpr int32_t kAppendOrCreate = kWrite | kCreate | kAppend;

    virtual ~File() = default;

    // Opens path, relative to the program's root; "/" and "\" both separate folders. Missing
    // folders are made when the open may create the file. A path that leaves the root (an
    // absolute path, a ".." step) is refused. Reading starts at the beginning, appending at
    // the end. An object that is open already is closed first.
    [[nodiscard]] virtual bool open(const String& path, int32_t mode) = 0;
    // Closes the file; false when it was not open. The object can be opened again.
    virtual bool close() = 0;
    // Reads up to length bytes at the position: the count read, -1 when the file is not
    // open, length is negative, the read fails or nothing is left (end of file).
    [[nodiscard]] virtual int32_t read(void* target, int32_t length) = 0;
    // Writes all length bytes at the position, then cuts the file there; false when the file
    // is not open for writing, length is negative or a write fails.
    [[nodiscard]] virtual bool write(const void* bytes, int32_t length) = 0;
    // The open file's size in bytes; -1 when it is not open or larger than 2^31 - 1.
    [[nodiscard]] virtual int32_t getSize() = 0;
};

}  // namespace kelvor
