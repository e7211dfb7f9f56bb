#pragma once
// Reads the fixes of a GPS receiver's NMEA capture one at a time: the capture streams through
// the NMEA parser a small buffer at a time, so a capture of hours of driving never lies in
// memory whole. Lines that start with "#" are comments. Fixes carry no stamp; the replay
// stamps them.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "foundation/Clock.h"
#include "foundation/GpsFix.h"
#include "position/NmeaParser.h"

namespace kelvor {

class CaptureReader {
public:
    // The bytes read from the file at a time.
    static constexpr int32_t kBufferBytes = 4096;

    // Reads the capture file at path.
    explicit CaptureReader(const std::string& path);
    // Reads bytes that stay the caller's and must outlive the reader.
    explicit CaptureReader(std::span<const uint8_t> capture);
    CaptureReader(const CaptureReader&) = delete;
    CaptureReader& operator=(const CaptureReader&) = delete;

    // False when the capture could not be opened.
    bool isOpen() const { return file_ != nullptr || memory_; }
    // The next completed fix; false at the end of the capture or when reading it fails.
    [[nodiscard]] bool next(GpsFix& fix);
    // True once reading the file failed (as opposed to ending).
    bool failed() const { return failed_; }
    // Reads again from the first byte, with a fresh parser; false when that is not possible.
    [[nodiscard]] bool rewind();

private:
    // Stamps come from the replay's clock when a fix is taken.
    class ZeroClock : public Clock {
    public:
        uint32_t uptimeMs() const override { return 0; }
    };

    // The next bytes of the capture into piece_; false at the end or on a failure.
    bool readPiece();
    void restart();

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_{nullptr, &std::fclose};
    bool memory_ = false;
    std::span<const uint8_t> bytes_;
    size_t bytesAt_ = 0;
    ZeroClock clock_;
    std::unique_ptr<NmeaParser> parser_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::span<const uint8_t> piece_;
    size_t pieceAt_ = 0;
    bool lineStart_ = true;
    bool comment_ = false;
    bool failed_ = false;
};

}  // namespace kelvor
