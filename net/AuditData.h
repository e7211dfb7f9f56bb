// Saves the audit record to the two audit files, from which the core later sends what was
// stored.
#pragma once

#include <cstdint>

namespace kelvor {

class AuditRecord;
class FileServices;

class AuditData {
public:
    // Flag bits of save.
    static constexpr int32_t kSaveSession = 1;
    static constexpr int32_t kSaveRoute = 2;
    static constexpr const char* kSessionFile = "data/session_audit_data";
    static constexpr const char* kRouteFile = "data/route_audit_data";

    // With kSaveSession the record is written as a session audit to its file, with kSaveRoute
    // as a route audit to the other (each file replaced whole only once its new content is
    // written); the record keeps the kind it was last written as. False without a record, or
    // when a part asked for could not be written whole (no file object included); a part that
    // fails leaves its file as it was and the other alone.
    [[nodiscard]] static bool save(FileServices& files, AuditRecord* record, int32_t flags);
};

}  // namespace kelvor
