/*
 * Stores one record as up to two files by switching its kind between two serialisations, each into
 * a fresh stream; the session part goes first, so saving both leaves the record a route audit.
 */
#include "net/AuditData.h"

#include "foundation/ByteStream.h"
#include "foundation/String.h"
#include "net/AuditRecord.h"
#include "platform/FileServices.h"

namespace kelvor {

namespace {

constexpr int32_t kInitialStreamSize = 2048;

// The kind is set before write because write picks its entries by it.
bool savePart(FileServices& files, AuditRecord& record, int32_t kind, const char* path) {
    record.setKind(kind);
    ByteStream stream(kInitialStreamSize);
    // A record that does not serialise whole is not stored; the file keeps what it held.
    return record.write(stream) == ByteStream::kOk &&
           files.replaceWholeFile(String(path), stream.readPointer(), stream.available());
}

}  // namespace

bool AuditData::save(FileServices& files, AuditRecord* record, int32_t flags) {
    if (record == nullptr) {
        return false;
    }
    // A part not asked for counts as saved: flags 0 writes nothing and returns true.
    bool sessionSaved = true;
    if ((flags & kSaveSession) != 0) {
        sessionSaved = savePart(files, *record, AuditRecord::kSessionKind, kSessionFile);
    }
    bool routeSaved = true;
    if ((flags & kSaveRoute) != 0) {
        routeSaved = savePart(files, *record, AuditRecord::kRouteKind, kRouteFile);
    }
    return sessionSaved && routeSaved;
}

}  // namespace kelvor
