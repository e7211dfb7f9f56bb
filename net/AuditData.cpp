#include "net/AuditData.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "net/AuditRecord.h"
#include "platform/File.h"
#include "platform/FileServices.h"

namespace kelvor {

namespace {

constexpr int32_t kInitialStreamSize = 2048;

bool savePart(File& file, AuditRecord& record, int32_t kind, const char* path) {
    if (!file.open(String(path), File::kCreateOrEmpty)) {
        return false;
    }
    record.setKind(kind);
    ByteStream stream(kInitialStreamSize);
    // A record that does not serialise whole is not stored: the file is closed empty.
    const bool written = record.write(stream) == ByteStream::kOk &&
                         file.write(stream.readPointer(), stream.available());
    const bool closed = file.close();
    return written && closed;
}

}  // namespace

bool AuditData::save(FileServices& files, AuditRecord* record, int32_t flags) {
    if (record == nullptr) {
        return false;
    }
    std::unique_ptr<File> file = files.CreateFile();
    if (!file) {
        return false;
    }
    bool sessionSaved = true;
    if ((flags & kSaveSession) != 0) {
        sessionSaved = savePart(*file, *record, AuditRecord::kSessionKind, kSessionFile);
    }
    bool routeSaved = true;
    if ((flags & kSaveRoute) != 0) {
        routeSaved = savePart(*file, *record, AuditRecord::kRouteKind, kRouteFile);
    }
    return sessionSaved && routeSaved;
}

}  // namespace kelvor
