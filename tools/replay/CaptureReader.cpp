/*
 * Pulls fixes out of a capture held in a file or in the caller's memory. next feeds the parser
 * byte by byte and returns as soon as a fix completes; when the current piece is used up,
 * readPiece supplies another. The position in the piece and the line flags are members, so a
 * sentence or comment may span pieces and calls.
 */
#include "tools/replay/CaptureReader.h"

namespace kelvor {

CaptureReader::CaptureReader(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    restart();
}

CaptureReader::CaptureReader(std::span<const uint8_t> capture) : memory_(true), bytes_(capture) {
    restart();
}

// Resets the parsing state but not the file's position, which rewind moves before calling this.
void CaptureReader::restart() {
    parser_ = std::make_unique<NmeaParser>(clock_);
    bytesAt_ = 0;
    piece_ = {};
    pieceAt_ = 0;
    lineStart_ = true;
    comment_ = false;
    failed_ = false;
}

bool CaptureReader::rewind() {
    if (file_ != nullptr) {
        if (std::fseek(file_.get(), 0, SEEK_SET) != 0) {
            return false;
        }
        // A seek does not clear the stream's error mark. Left set, it would make the next normal
        // end look like a failed read.
        std::clearerr(file_.get());
    } else if (!memory_) {
        return false;
    }
    restart();
    return true;
}

bool CaptureReader::readPiece() {
    pieceAt_ = 0;
    piece_ = {};
    if (memory_) {
        // Memory is handed over whole as one piece; the following call finds nothing left and
        // reports the end.
        piece_ = bytes_.subspan(bytesAt_);
        bytesAt_ = bytes_.size();
        return !piece_.empty();
    }
    if (file_ == nullptr) {
        return false;
    }
    if (!buffer_) {
        buffer_ = std::make_unique<uint8_t[]>(kBufferBytes);
    }
    const size_t n = std::fread(buffer_.get(), 1, kBufferBytes, file_.get());
    // A short read still delivers its bytes. Only a read of 0 bytes has to tell an error from the
    // end.
    if (n == 0) {
        failed_ = std::ferror(file_.get()) != 0;
        return false;
    }
    piece_ = {buffer_.get(), n};
    return true;
}

bool CaptureReader::next(GpsFix& fix) {
    if (!isOpen() || failed_) {
        return false;
    }
    for (;;) {
        while (pieceAt_ < piece_.size()) {
            const uint8_t byte = piece_[pieceAt_++];
            if (lineStart_) {
                // Decided at a line's first byte and kept through its newline, so no part of a
                // comment line reaches the parser.
                comment_ = byte == '#';
            }
            lineStart_ = byte == '\n';
            if (comment_) {
                continue;
            }
            const uint32_t before = parser_->fixCount();
            parser_->feedByte(byte);
            // A changed count is the sign that this byte completed a fix. pieceAt_ is already past
            // it, so the next call goes on with the following byte.
            if (parser_->fixCount() != before) {
                (void)parser_->lastFix(fix);
                return true;
            }
        }
        if (!readPiece()) {
            return false;
        }
    }
}

}  // namespace kelvor
