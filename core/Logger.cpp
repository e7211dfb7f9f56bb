#include "core/Logger.h"

#include "platform/File.h"
#include "platform/HttpRequest.h"
#include "platform/SysServices.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace kelvor {

namespace {

const char* const kLevelNames[] = {"GPS", "FATAL", "ERROR", "WARN", "INFO", "DEBUG", "EX-DEBUG"};

const char kHeaderRule[] = "\n##########################\n";

// The UTF-8 form of a text; empty for a null one.
std::string narrow(const String& text) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    return bytes ? std::string(bytes.get()) : std::string();
}

}  // namespace

Logger::Logger(SysServices& services)
    : Task("Logger", Task::kUncountedKind),
      services_(services),
      startTime_(services.GetUptimeMillis()),
      buffer_(std::make_unique<char[]>(kBufferSize)),
      response_(*this),
      body_(2048) {}

// A running request is deleted first: deleting it cancels it, so no report can reach the
// streams as they go.
Logger::~Logger() { request_.reset(); }

void Logger::logString(const String& text, int32_t level) {
    const std::unique_ptr<char[]> bytes = text.toMultiByte();
    logRecord(bytes.get(), level);
}

void Logger::logRecord(const char* text, int32_t level) {
    if (mode_ == kModeOff || text == nullptr) {
        return;
    }
    if (level <= threshold_) {
        std::string record = formatLogRecord(text, level);
        queuedBytes_ += record.size();
        queue_.push_back(std::move(record));
        while (queuedBytes_ > kQueueLimitBytes && !queue_.empty()) {
            queuedBytes_ -= queue_.front().size();
            queue_.pop_front();
            ++dropped_;
        }
        wake();
    }
    if (level >= 1 && level <= kFlushLevel) {
        requestFlush();
    }
}

std::string Logger::formatLogRecord(const char* text, int32_t level) const {
    // Unsigned: past 2^31 ms (24.8 days) a signed time would print negative.
    const uint32_t elapsed = services_.GetUptimeMillis() - startTime_;
    const char* name = (level >= 0 && level <= Log::kExDebug) ? kLevelNames[level] : "";
    const int length = std::snprintf(nullptr, 0, "%8" PRIu32 " [%8s] %s\n", elapsed, name, text);
    if (length < 0) {
        return std::string();
    }
    std::string record(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(record.data(), record.size(), "%8" PRIu32 " [%8s] %s\n", elapsed, name, text);
    record.pop_back();
    return record;
}

void Logger::setLevelChecked(int32_t level) {
    setThreshold(level >= Log::kGps && level <= Log::kExDebug ? level : -1);
}

void Logger::setModeUpload(const String& url, const String& name, bool flushEachRecord) {
    mode_ = kModeUpload;
    flushEachRecord_ = flushEachRecord;
    uploadUrl_ = url;
    logName_ = name;
    pendingName_ = String();
    renamePending_ = false;
}

void Logger::setModeFile(const String& path, bool flushEachRecord) {
    mode_ = kModeFile;
    flushEachRecord_ = flushEachRecord;
    logName_ = path;
    pendingName_ = String();
    renamePending_ = false;
    fileA_ = String(String("A_"), path);
    fileB_ = String(String("B_"), path);
}

void Logger::reopenAs(const String& name) {
    if (mode_ != kModeUpload && mode_ != kModeFile) {
        return;
    }
    pendingName_ = name;
    renamePending_ = true;
    wake();
}

void Logger::requestFlush() {
    flushPending_ = true;
    wake();
}

bool Logger::uploadTimedOut() const {
    return uploadBusy_ && services_.GetUptimeMillis() - uploadLastSign_ >= kUploadTimeoutMs;
}

bool Logger::workLeft() const {
    return uploadFinished_ || uploadTimedOut() || renamePending_ || flushPending_ ||
           !queue_.empty();
}

int32_t Logger::step() {
    if (uploadTimedOut()) {
        // The request never reported an end: it is stopped and handled as ended, so that
        // the logger does not stay busy (and drop every later record) for ever.
        if (request_) {
            request_->cancel();
        }
        uploadEnded();
    }
    if (uploadFinished_) {
        if (request_) {
            request_->cancel();
            request_.reset();
        }
        uploadFinished_ = false;
    } else if (renamePending_) {
        flushLog();
        logName_ = pendingName_;
        pendingName_ = String();
        renamePending_ = false;
    } else if (flushPending_) {
        flushPending_ = false;
        flushQueued();
    } else if (!queue_.empty()) {
        const std::string record = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= record.size();
        outputLog(record);
    }
    if (workLeft()) {
        return kStepMs;
    }
    if (uploadBusy_) {
        // Only the upload is left: look again when it would time out.
        const uint32_t waited = services_.GetUptimeMillis() - uploadLastSign_;
        return static_cast<int32_t>(kUploadTimeoutMs - waited);
    }
    return Task::kWaitForWake;
}

void Logger::outputLog(const std::string& record) {
    if (mode_ == kModeConsole) {
        std::fwrite(record.data(), 1, record.size(), stdout);
        std::fflush(stdout);
        return;
    }
    if (mode_ != kModeUpload && mode_ != kModeFile) {
        return;
    }
    const size_t n = record.size();
    if (n >= static_cast<size_t>(kBufferSize)) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "Logger::outputLog() : message too big to fit in buffer [%d >= %d]",
                      n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n), kBufferSize);
        error(message);
        return;
    }
    if (static_cast<size_t>(used_) + n < static_cast<size_t>(kBufferSize)) {
        std::memcpy(buffer_.get() + used_, record.data(), n);
        used_ += static_cast<int32_t>(n);
        return;
    }
    flushLog();
    if (used_ != 0) {
        return;  // an upload still holds the buffer: the record is dropped
    }
    std::memcpy(buffer_.get(), record.data(), n);
    used_ = static_cast<int32_t>(n);
    if (flushEachRecord_) {
        flushLog();
    }
}

// The records queued so far go into the buffer before it is flushed, so that the record
// that asked for the flush (a WARN or worse, often the last one before a failure) is in it.
// The queue is bounded, so this is bounded work.
void Logger::flushQueued() {
    while (!queue_.empty()) {
        const std::string record = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= record.size();
        outputLog(record);
    }
    flushLog();
}

void Logger::flushLog() {
    if (mode_ == kModeUpload) {
        if (used_ != 0 && uploadLog()) {
            used_ = 0;
        }
    } else if (mode_ == kModeFile) {
        writeLogFile();
        used_ = 0;
    }
}

bool Logger::uploadLog() {
    if (uploadBusy_) {
        uploadAgain_ = true;
        return false;
    }
    uploadBusy_ = true;
    request_.reset();
    (void)response_.rewind();  // a writable stream rewinds without failing
    request_ = services_.CreateHttpRequest(*this, uploadUrl_, response_);
    if (!request_) {
        uploadBusy_ = false;
        uploadAgain_ = true;
        return false;
    }
    (void)body_.rewind();
    // A log name too long for its 16-bit length goes as an empty name, not as no upload.
    if (body_.writeString(logName_) != ByteStream::kOk) {
        (void)body_.rewind();
        (void)body_.writeString(String());
    }
    if (body_.write(buffer_.get(), used_) != ByteStream::kOk) {
        request_.reset();
        uploadBusy_ = false;
        uploadAgain_ = true;
        return false;
    }
    const int32_t length = body_.available();
    request_->addHeader(String("Content-Length"), String::valueOf(length));
    request_->addHeader(String("User-Agent"), String("Kelvor"));
    request_->addHeader(String("Accept"), String("application/octet-stream"));
    request_->addHeader(String("Pragma"), String("no-cache"));
    request_->addHeader(String("Cache-Control"), String("no-store"));
    request_->addHeader(String("Content-Type"), String("application/octet-stream"));
    uploadLastSign_ = services_.GetUptimeMillis();
    if (!request_->send(body_.readPointer(), length)) {
        // Not sent: the buffer is kept for the next flush instead of being counted as sent.
        request_.reset();
        uploadBusy_ = false;
        uploadAgain_ = true;
        return false;
    }
    return true;
}

void Logger::uploadEnded() {
    if (!uploadBusy_) {
        return;  // a late report of an upload that has already ended
    }
    uploadBusy_ = false;
    if (uploadAgain_) {
        uploadAgain_ = false;
        requestFlush();
    }
    uploadFinished_ = true;
    wake();
}

void Logger::onHttpStatus(int32_t status) {
    if (!uploadBusy_) {
        return;
    }
    uploadLastSign_ = services_.GetUptimeMillis();
    if (status == 200) {
        // The answer's body follows; its end ends the upload.
        return;
    }
    uploadEnded();
}

void Logger::onConnectionError(int32_t code) {
    (void)code;
    uploadEnded();
}

int32_t Logger::timeoutFor() {
    // The request is about to wait for the server: the time-out counts from here.
    uploadLastSign_ = services_.GetUptimeMillis();
    return static_cast<int32_t>(kUploadTimeoutMs);
}

int32_t Logger::ResponseStream::writeBytes(const void* bytes, int32_t n) {
    (void)bytes;
    if (n < 0) {
        return ByteStream::kErrClosed;
    }
    // The server's answer is not examined, so it is not kept either.
    owner_.uploadLastSign_ = owner_.services_.GetUptimeMillis();
    return ByteStream::kOk;
}

int32_t Logger::ResponseStream::close() {
    const int32_t unread = ByteStream::close();
    owner_.uploadEnded();
    return unread;
}

void Logger::writeLogFile() {
    if (used_ == 0) {
        return;
    }
    std::unique_ptr<File> file = services_.CreateFile();
    if (!file) {
        return;
    }
    if (!file->open(fileToggle_ == 1 ? fileA_ : fileB_, File::kAppendOrCreate)) {
        return;
    }
    if (file->getSize() > kFileLimit) {
        file->close();
        fileToggle_ = fileToggle_ == 1 ? 2 : 1;
        const String& other = fileToggle_ == 1 ? fileA_ : fileB_;
        if (!file->open(other, File::kAppendOrCreate)) {
            return;
        }
        if (file->getSize() > kFileLimit) {
            // Both files are full: the older one starts afresh.
            file->close();
            if (!file->open(other, File::kRewrite)) {
                return;
            }
        }
    }
    bool written = true;
    if (!logName_.equals(headerName_)) {
        String date;
        String time;
        services_.GetDateTimeText(date, time);
        std::string header = kHeaderRule;
        header += "#  NEW LOG:  ";
        header += narrow(logName_);
        header += "\n#   Date :";
        header += narrow(date);
        header += " Time :";
        header += narrow(time);
        header += kHeaderRule;
        written = file->write(header.data(), static_cast<int32_t>(header.size()));
        if (written) {
            headerName_ = logName_;
        }
    }
    if (written) {
        (void)file->write(buffer_.get(),
                          used_);  // a failed write drops the buffer, as any file error
    }
    file->close();
}

}  // namespace kelvor
