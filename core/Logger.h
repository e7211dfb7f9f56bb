#pragma once
// Collects the diagnostic records of the whole system and writes them from its own task to
// one sink: the console, an HTTP log server, or a pair of alternating log files. Callers only
// format and queue; file and network output happen in the task's steps.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "foundation/ByteStream.h"
#include "foundation/Log.h"
#include "foundation/String.h"
#include "foundation/Task.h"
#include "platform/HttpListener.h"

namespace kelvor {

class HttpRequest;
class SysServices;

class Logger : public Task, public Log, public HttpListener {
public:
    // Sink modes.
    static constexpr int32_t kModeOff = 0;
    static constexpr int32_t kModeConsole = 1;
    static constexpr int32_t kModeUpload = 2;
    static constexpr int32_t kModeFile = 3;

    // The priority at which the core registers the task.
    static constexpr int32_t kTaskPriority = 1;
    static constexpr int32_t kBufferSize = 4096;
    // Records of levels 1 to this one (FATAL, ERROR, WARN) ask for a flush.
    static constexpr int32_t kFlushLevel = Log::kWarn;
    // A log file that has grown past this many bytes is left for the other one.
    static constexpr int32_t kFileLimit = 1000000;
    // Step interval while work is left.
    static constexpr int32_t kStepMs = 50;
    // Bytes of records that may wait in the queue; past it the oldest are dropped, so that
    // heavy logging while the sink is slow cannot exhaust memory.
    static constexpr size_t kQueueLimitBytes = 64 * kBufferSize;
    // An upload that has not ended after this long without a sign of life is given up.
    static constexpr uint32_t kUploadTimeoutMs = 30000;

    // Reads the start time from the services' clock; mode off, threshold -1 (nothing logged).
    explicit Logger(SysServices& services);
    ~Logger() override;

    // Log: each entry hands (text, level) to logRecord; a String is converted to UTF-8 first.
    void exDebug(const char* text) override { logRecord(text, Log::kExDebug); }
    void exDebug(const String& text) override { logString(text, Log::kExDebug); }
    void debug(const char* text) override { logRecord(text, Log::kDebug); }
    void debug(const String& text) override { logString(text, Log::kDebug); }
    void info(const char* text) override { logRecord(text, Log::kInfo); }
    void info(const String& text) override { logString(text, Log::kInfo); }
    void warn(const char* text) override { logRecord(text, Log::kWarn); }
    void warn(const String& text) override { logString(text, Log::kWarn); }
    void error(const char* text) override { logRecord(text, Log::kError); }
    void error(const String& text) override { logString(text, Log::kError); }
    void fatal(const char* text) override { logRecord(text, Log::kFatal); }
    void fatal(const String& text) override { logString(text, Log::kFatal); }
    void gps(const char* text) override { logRecord(text, Log::kGps); }
    void gps(const String& text) override { logString(text, Log::kGps); }

    // Queues the record when level <= threshold (and wakes the task); levels 1..3 also ask
    // for a flush, whether or not the record itself was kept. Nothing in mode off or without
    // a text.
    void logRecord(const char* text, int32_t level);

    // Levels 0..6 are taken, any other value becomes -1 (nothing logged).
    void setLevelChecked(int32_t level);
    void setThreshold(int32_t level) { threshold_ = level; }
    void setModeOff() { mode_ = kModeOff; }
    void setModeConsole() { mode_ = kModeConsole; }
    // Uploads to url, each upload under the log name.
    void setModeUpload(const String& url, const String& name, bool flushEachRecord);
    // Writes to "A_" + path and "B_" + path; the log name becomes the path.
    void setModeFile(const String& path, bool flushEachRecord);
    // In upload and file modes: what is held is flushed under the old name, then the log
    // continues under the new one (the file names stay).
    void reopenAs(const String& name);
    void requestFlush();

    // One action per step: end a finished (or timed-out) upload, switch to a pending name,
    // flush, or output the oldest queued record. 50 ms while work is left; while only an
    // upload runs, the time until it would time out; -1 when nothing is left.
    int32_t step();
    int32_t run() override { return step(); }

    // HttpListener: the upload's reports. The answer's content is not examined: a status
    // other than 200, a connection error or the end of the answer ends the upload.
    void onHttpStatus(int32_t status) override;
    void onConnectionError(int32_t code) override;
    int32_t timeoutFor() override;

    int32_t threshold() const { return threshold_; }
    int32_t mode() const { return mode_; }
    const String& logName() const { return logName_; }
    const String& fileNameA() const { return fileA_; }
    const String& fileNameB() const { return fileB_; }
    bool flushPending() const { return flushPending_; }
    bool uploadBusy() const { return uploadBusy_; }
    size_t queuedRecords() const { return queue_.size(); }
    int32_t bufferedBytes() const { return used_; }
    // Records dropped because the queue was over its bound.
    uint32_t droppedRecords() const { return dropped_; }

private:
    // Receives the upload's answer: its bytes are dropped, and its end ends the upload.
    class ResponseStream : public ByteStream {
    public:
        explicit ResponseStream(Logger& owner) : ByteStream(2048), owner_(owner) {}
        int32_t close() override;
        [[nodiscard]] int32_t writeBytes(const void* bytes, int32_t n) override;

    private:
        Logger& owner_;
    };

    void logString(const String& text, int32_t level);
    std::string formatLogRecord(const char* text, int32_t level) const;
    void outputLog(const std::string& record);
    void flushQueued();
    void flushLog();
    // True when the upload started.
    bool uploadLog();
    void writeLogFile();
    void uploadEnded();
    bool uploadTimedOut() const;
    bool workLeft() const;

    SysServices& services_;
    int32_t threshold_ = -1;
    int32_t mode_ = kModeOff;
    uint32_t startTime_;
    bool flushPending_ = false;
    String uploadUrl_;
    bool flushEachRecord_ = false;
    String logName_;
    String pendingName_;
    bool renamePending_ = false;
    String fileA_;
    String fileB_;
    int32_t fileToggle_ = 1;
    String headerName_;
    std::unique_ptr<char[]> buffer_;
    int32_t used_ = 0;
    std::deque<std::string> queue_;
    size_t queuedBytes_ = 0;
    uint32_t dropped_ = 0;
    ResponseStream response_;
    ByteStream body_;
    std::unique_ptr<HttpRequest> request_;
    bool uploadBusy_ = false;
    bool uploadAgain_ = false;
    bool uploadFinished_ = false;
    uint32_t uploadLastSign_ = 0;
};

}  // namespace kelvor
