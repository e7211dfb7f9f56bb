/*
 * Drives the logger with a fake clock, file store and HTTP exchanges, so that its output can be
 * compared byte for byte. A logging call queues a record, the task's steps move it to a buffer,
 * and a flush carries the buffer to one of two files or into an upload; console mode prints the
 * records instead. A mode has to be set before logging, since a logger without one queues nothing.
 * Time moves only when a test advances it, so a record logged before that carries time 0. The
 * upload tests also play the server by reporting status, bytes, end or error.
 */
#include "core/Logger.h"

#include "foundation/Scheduler.h"
#include "platform/HttpListener.h"
#include "tests/support/FakeHttpExchange.h"
#include "tests/support/FakeSysServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvor {
namespace {

constexpr const char* kHeaderRule = "\n##########################\n";

// Runs the task's steps until it waits for a wake-up; answers the last step's result.
int32_t drain(Logger& logger) {
    int32_t result = 0;
    // The bound keeps a task that never asks to wait from hanging the test. With an upload running
    // the task answers a delay instead of kWaitForWake, so the loop uses up its rounds and the
    // last delay is the result.
    for (int32_t i = 0; i < 10000; ++i) {
        result = logger.run();
        if (result == Task::kWaitForWake) {
            break;
        }
    }
    return result;
}

// The expected header of a new log. It depends on the fixed date and time that the fixture puts
// into the fake services, so a test with its own services must set the same two texts before it
// compares with this.
std::string header(const std::string& name) {
    return std::string(kHeaderRule) + "#  NEW LOG:  " + name +
           "\n#   Date :2026-12-12 Time :08:00:00" + kHeaderRule;
}

class LoggerTest : public testing::Test {
protected:
    LoggerTest() : services(1000) {
        services.dateText = String("2026-12-12");
        services.timeText = String("08:00:00");
    }

    std::string fileText(const char* name) { return services.files().text(String(name)); }

    FakeSysServices services;
};

TEST_F(LoggerTest, RecordsCarryTheTimeSinceStartAndTheLevelName) {
    using Entry = std::function<void(Logger&)>;
    const struct {
        const char* name;
        Entry entry;
    } cases[] = {
        {"EX-DEBUG", [](Logger& l) { l.exDebug("text"); }},
        {"EX-DEBUG", [](Logger& l) { l.exDebug(String("text")); }},
        {"DEBUG", [](Logger& l) { l.debug("text"); }},
        {"DEBUG", [](Logger& l) { l.debug(String("text")); }},
        {"INFO", [](Logger& l) { l.info("text"); }},
        {"INFO", [](Logger& l) { l.info(String("text")); }},
        {"WARN", [](Logger& l) { l.warn("text"); }},
        {"WARN", [](Logger& l) { l.warn(String("text")); }},
        {"ERROR", [](Logger& l) { l.error("text"); }},
        {"ERROR", [](Logger& l) { l.error(String("text")); }},
        {"FATAL", [](Logger& l) { l.fatal("text"); }},
        {"FATAL", [](Logger& l) { l.fatal(String("text")); }},
        {"GPS", [](Logger& l) { l.gps("text"); }},
        {"GPS", [](Logger& l) { l.gps(String("text")); }},
    };
    // Each case gets its own services, so the file holds exactly one header and one record. The
    // advance of 1234 ms comes after the logger is built, which makes 1234 the printed time.
    for (const auto& c : cases) {
        FakeSysServices local(1000);
        local.dateText = String("2026-12-12");
        local.timeText = String("08:00:00");
        Logger logger(local);
        logger.setLevelChecked(6);
        logger.setModeFile(String("log.txt"), false);
        local.advance(1234);
        c.entry(logger);
        logger.requestFlush();
        drain(logger);
        const std::string content = local.files().text(String("A_log.txt"));
        // Level names are right-aligned in 8 columns: GPS gets 5 spaces and EX-DEBUG, with 8
        // letters, none. A longer name would make the unsigned subtraction wrap.
        const std::string name = std::string(8 - std::string(c.name).size(), ' ') + c.name;
        EXPECT_EQ(content, header("log.txt") + "    1234 [" + name + "] text\n") << c.name;
    }
}

TEST_F(LoggerTest, TimesPrintUnsignedPastTwoToThe31Milliseconds) {
    // The elapsed time is an unsigned 32-bit difference. In the last case 0xFFFFFF00 + 0x80000100
    // wraps to 0x80000000, and subtracting the start again gives 0x80000100, which is 2147483904.
    // Ten digits also overrun the 8 columns of the time field, which widens instead of cutting
    // them.
    const struct {
        uint32_t startMs;
        uint32_t elapsedMs;
        const char* printed;
    } cases[] = {
        {1000, 0x80000000u, "2147483648"},
        {1000, 0xFFFFFFFFu, "4294967295"},
        {0xFFFFFF00u, 0x80000100u, "2147483904"},  // across the wrap of the clock
    };
    for (const auto& c : cases) {
        FakeSysServices local(c.startMs);
        local.dateText = String("2026-12-12");
        local.timeText = String("08:00:00");
        Logger logger(local);
        logger.setLevelChecked(6);
        logger.setModeFile(String("log.txt"), false);
        local.advance(c.elapsedMs);
        logger.info("text");
        logger.requestFlush();
        drain(logger);
        EXPECT_EQ(local.files().text(String("A_log.txt")),
                  header("log.txt") + c.printed + " [    INFO] text\n")
            << c.printed;
    }
}

TEST_F(LoggerTest, StringEntriesWriteUtf8) {
    Logger logger(services);
    logger.setLevelChecked(6);
    logger.setModeFile(String("log.txt"), false);
    logger.warn(String(u"Straße → A1"));
    drain(logger);
    // The literal is split after \x9F because the following e is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(fileText("A_log.txt"), header("log.txt") +
                                         "       0 [    WARN] Stra\xC3\x9F"
                                         "e \xE2\x86\x92 A1\n");
}

TEST_F(LoggerTest, LevelsOutsideZeroToSixLogNothing) {
    const struct {
        int32_t level;
        int32_t threshold;
    } cases[] = {{-5, -1}, {-1, -1}, {0, 0}, {3, 3}, {6, 6}, {7, -1}, {INT32_MAX, -1}};
    // A level outside 0 to 6 is not clamped to the nearest end but becomes -1, so 7 logs nothing
    // rather than everything. Level 0 is not the same as off: it still lets GPS records through,
    // as the next test shows.
    for (const auto& c : cases) {
        Logger logger(services);
        logger.setLevelChecked(c.level);
        EXPECT_EQ(logger.threshold(), c.threshold) << c.level;
    }
}

// Records above the threshold are not queued; FATAL, ERROR and WARN ask for a flush anyway.
TEST_F(LoggerTest, ThresholdQueuesAndLevelsOneToThreeFlush) {
    using Entry = std::function<void(Logger&)>;
    const struct {
        const char* name;
        int32_t threshold;
        Entry entry;
        bool queued;
        bool flush;
    } cases[] = {
        {"warn at -1", -1, [](Logger& l) { l.warn("x"); }, false, true},
        {"error at -1", -1, [](Logger& l) { l.error("x"); }, false, true},
        {"fatal at -1", -1, [](Logger& l) { l.fatal("x"); }, false, true},
        {"info at -1", -1, [](Logger& l) { l.info("x"); }, false, false},
        {"gps at -1", -1, [](Logger& l) { l.gps("x"); }, false, false},
        {"gps at 0", 0, [](Logger& l) { l.gps("x"); }, true, false},
        {"info at 3", 3, [](Logger& l) { l.info("x"); }, false, false},
        {"info at 4", 4, [](Logger& l) { l.info("x"); }, true, false},
        {"warn at 4", 4, [](Logger& l) { l.warn("x"); }, true, true},
        {"missing text", 6, [](Logger& l) { l.warn(static_cast<const char*>(nullptr)); }, false,
         false},
    };
    // Queueing and flushing are decided separately: a warning at threshold -1 leaves no record but
    // still asks for a flush, while info at 4 is queued and asks for none. A null text does
    // neither, even for a warning.
    for (const auto& c : cases) {
        Logger logger(services);
        logger.setThreshold(c.threshold);
        logger.setModeFile(String("log.txt"), false);
        c.entry(logger);
        EXPECT_EQ(logger.queuedRecords(), c.queued ? 1u : 0u) << c.name;
        EXPECT_EQ(logger.flushPending(), c.flush) << c.name;
    }
    // Without a mode nothing happens, although the threshold would admit the error and its level
    // would ask for a flush.
    Logger off(services);
    off.setThreshold(6);
    off.error("x");
    EXPECT_EQ(off.queuedRecords(), 0u);
    EXPECT_FALSE(off.flushPending());
}

TEST_F(LoggerTest, RecordsWaitInTheBufferUntilAWarningOrAFullBuffer) {
    Logger logger(services);
    logger.setLevelChecked(6);
    logger.setModeFile(String("log.txt"), false);
    logger.info("one");
    logger.debug("two");
    // The steps have emptied the queue into the buffer, but neither record asked for a flush, so
    // no file exists yet. Each record takes 21 bytes of framing and 3 of text, hence 24.
    EXPECT_EQ(drain(logger), Task::kWaitForWake);
    EXPECT_FALSE(services.files().contains(String("A_log.txt")));
    EXPECT_EQ(logger.bufferedBytes(), 2 * 24);

    logger.warn("three");
    drain(logger);
    EXPECT_EQ(fileText("A_log.txt"), header("log.txt") +
                                         "       0 [    INFO] one\n"
                                         "       0 [   DEBUG] two\n"
                                         "       0 [    WARN] three\n");
    EXPECT_EQ(logger.bufferedBytes(), 0);

    // 40 records of 121 bytes: the 34th no longer fits, so the 33 before it are written.
    const std::string text(100, 'x');
    for (int32_t i = 0; i < 40; ++i) {
        logger.info(text.c_str());
    }
    drain(logger);
    // The buffer holds fewer than 4096 bytes: 33 records make 3993, and one more would make 4114.
    // The full buffer is written without a warning, and the 7 records that follow, 847 bytes, stay
    // behind. The header is counted once, since the log name has not changed.
    EXPECT_EQ(fileText("A_log.txt").size(), header("log.txt").size() + 24 + 24 + 26 + 33 * 121);
    EXPECT_EQ(logger.bufferedBytes(), 7 * 121);
}

TEST_F(LoggerTest, ARecordOfTheBufferSizeIsRefusedWithAnErrorRecord) {
    Logger logger(services);
    logger.setLevelChecked(6);
    logger.setModeFile(String("log.txt"), false);
    // A record is its text plus 21 bytes.
    logger.info(std::string(4096 - 21, 'a').c_str());
    drain(logger);
    EXPECT_EQ(fileText("A_log.txt"),
              header("log.txt") +
                  "       0 [   ERROR] Logger::outputLog() : message too big to fit in buffer "
                  "[4096 >= 4096]\n");

    Logger fits(services);
    fits.setLevelChecked(6);
    fits.setModeFile(String("fits.txt"), false);
    // One byte less is accepted: 4074 + 21 = 4095. An info record asks for no flush, so it can be
    // counted in the buffer.
    fits.info(std::string(4095 - 21, 'b').c_str());
    drain(fits);
    EXPECT_EQ(fits.bufferedBytes(), 4095);
}

TEST_F(LoggerTest, TheNewLogHeaderIsWrittenWhenTheNameChanges) {
    Logger logger(services);
    logger.setLevelChecked(6);
    logger.setModeFile(String("log.txt"), false);
    logger.warn("a");
    drain(logger);
    logger.warn("b");
    drain(logger);
    // Reopening changes the name in the header but not the file: the new header follows the old
    // records in A_log.txt. The second record above got no header because the name was still the
    // same.
    logger.reopenAs(String("route 7"));
    logger.warn("c");
    drain(logger);
    EXPECT_EQ(logger.logName(), String("route 7"));
    EXPECT_EQ(fileText("A_log.txt"), header("log.txt") + "       0 [    WARN] a\n" +
                                         "       0 [    WARN] b\n" + header("route 7") +
                                         "       0 [    WARN] c\n");
    EXPECT_FALSE(services.files().contains(String("A_route 7")));
}

TEST_F(LoggerTest, FilesAlternatePastTheSizeLimit) {
    // The limit is passed only by a file larger than it, so one byte more makes a file full. It is
    // tested before the write and is no hard cap: a file exactly at the limit still takes the next
    // record and ends up above it.
    const std::string full(Logger::kFileLimit + 1, '.');
    const std::string atLimit(Logger::kFileLimit, '.');
    const struct {
        const char* name;
        std::string a, b;              // before ("-" for no file)
        std::string expectA, expectB;  // after the second flush; "=" for unchanged
    } cases[] = {
        {"A at the limit stays current", atLimit, "-", "=+", "-"},
        {"A full: B is created", full, "-", "=", "+"},
        {"A full, B has room: B is appended", full, "old\n", "=", "old\n+"},
        {"both full: B starts afresh", full, full, "=", "+"},
    };
    for (const auto& c : cases) {
        FakeSysServices local(1000);
        Logger logger(local);
        logger.setLevelChecked(6);
        logger.setModeFile(String("log.txt"), false);
        // A first flush writes the header, so the second one writes the record alone.
        logger.warn("first");
        drain(logger);
        // Replaces what the first flush wrote, so the second flush meets a file of exactly the
        // size under test while the logger already counts its header as written.
        local.files().put(String("A_log.txt"), c.a);
        if (c.b != "-") {
            local.files().put(String("B_log.txt"), c.b);
        }
        logger.warn("second");
        drain(logger);
        const std::string record = "       0 [    WARN] second\n";
        // Builds the expected content from a layout: = stands for the old content, + for the new
        // record, and other characters for themselves. For example, old\n+ gives the old line
        // followed by the record, and + alone means that the old content is gone.
        auto expected = [&](const std::string& layout, const std::string& before) {
            std::string out;
            for (char ch : layout) {
                out += ch == '=' ? before : ch == '+' ? record : std::string(1, ch);
            }
            return out;
        };
        EXPECT_EQ(local.files().text(String("A_log.txt")), expected(c.expectA, c.a)) << c.name;
        if (c.expectB == "-") {
            EXPECT_FALSE(local.files().contains(String("B_log.txt"))) << c.name;
        } else {
            EXPECT_EQ(local.files().text(String("B_log.txt")), expected(c.expectB, c.b)) << c.name;
        }
    }
}

TEST_F(LoggerTest, ReopenAsActsOnlyInUploadAndFileModes) {
    Logger logger(services);
    logger.setModeConsole();
    // Console mode ignores the request, so the name is still null after the task has run.
    logger.reopenAs(String("other"));
    EXPECT_EQ(drain(logger), Task::kWaitForWake);
    EXPECT_TRUE(logger.logName().isNull());

    logger.setModeFile(String("log.txt"), false);
    EXPECT_EQ(logger.fileNameA(), String("A_log.txt"));
    EXPECT_EQ(logger.fileNameB(), String("B_log.txt"));
    // The file names come from setModeFile and stay as they are; only the log name follows the
    // request.
    logger.reopenAs(String("other"));
    drain(logger);
    EXPECT_EQ(logger.logName(), String("other"));
    EXPECT_EQ(logger.fileNameA(), String("A_log.txt"));
}

TEST_F(LoggerTest, ConsoleModeWritesEachRecord) {
    Logger logger(services);
    logger.setLevelChecked(4);
    logger.setModeConsole();
    services.advance(7);
    logger.info("to the console");
    // Capturing starts after the logging call and still gets the line, because the task prints it,
    // not the call. No flush is requested and no header is printed in this mode.
    testing::internal::CaptureStdout();
    drain(logger);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "       7 [    INFO] to the console\n");
}

class LoggerUploadTest : public LoggerTest {
protected:
    LoggerUploadTest() : logger(services) {
        logger.setLevelChecked(6);
        logger.setModeUpload(String("http://127.0.0.1:8080/logger/log/"),
                             String("dev_KelvorNav.log"), false);
    }

    // Logs one WARN record and lets the task upload it.
    void upload(const char* text) {
        // A warning asks for the flush that starts the upload. While another upload runs, the
        // record stays in the buffer and no request is made.
        logger.warn(text);
        drain(logger);
    }

    // Belongs to the derived class, so it is built after the services it is given and destroyed
    // before them.
    Logger logger;
};

TEST_F(LoggerUploadTest, SendsTheLogNameAndTheBufferWithItsHeaders) {
    logger.info("one");
    upload("two");
    ASSERT_EQ(services.httpRequests.size(), 1u);
    const FakeHttpExchange& request = *services.httpRequests[0];
    EXPECT_EQ(request.url(), String("http://127.0.0.1:8080/logger/log/"));
    const std::string records = "       0 [    INFO] one\n       0 [    WARN] two\n";
    // The body starts with the length of the log name as two bytes, high byte first: 0x0011 is 17.
    // The explicit length 2 keeps the zero byte, which would otherwise end the string. With the
    // name and two records of 24 bytes the body has 2 + 17 + 48 = 67 bytes, and Content-Length
    // must match.
    const std::string body = std::string("\x00\x11", 2) + "dev_KelvorNav.log" + records;
    EXPECT_EQ(std::string(request.body().begin(), request.body().end()), body);
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Length", std::to_string(body.size())},
        {"User-Agent", "Kelvor"},
        {"Accept", "application/octet-stream"},
        {"Pragma", "no-cache"},
        {"Cache-Control", "no-store"},
        {"Content-Type", "application/octet-stream"},
    };
    ASSERT_EQ(request.headers().size(), headers.size());
    for (size_t i = 0; i < headers.size(); ++i) {
        EXPECT_EQ(request.headers()[i].first, String(headers[i].first.c_str())) << i;
        EXPECT_EQ(request.headers()[i].second, String(headers[i].second.c_str())) << i;
    }
    EXPECT_EQ(request.sendCount(), 1);
    // The buffer is emptied as soon as the request is sent, not when the answer comes, so new
    // records can gather during the upload.
    EXPECT_EQ(logger.bufferedBytes(), 0);
    EXPECT_TRUE(logger.uploadBusy());
}

// Whatever way the request ends, the logger is free again and the request is deleted.
TEST_F(LoggerUploadTest, AnUploadEndsOnItsStatusAConnectionErrorOrTheEndOfTheAnswer) {
    using End = std::function<void(FakeHttpExchange&)>;
    const struct {
        const char* name;
        End end;
    } cases[] = {
        {"answer of 200", [](FakeHttpExchange& r) { r.respond("ok"); }},
        {"status 500", [](FakeHttpExchange& r) { r.reportStatus(500); }},
        {"unreadable status", [](FakeHttpExchange& r) { r.reportStatus(-1); }},
        {"connection failed",
         [](FakeHttpExchange& r) { r.reportConnectionError(HttpListener::kConnectionFailed); }},
        {"timed out",
         [](FakeHttpExchange& r) { r.reportConnectionError(HttpListener::kTimedOut); }},
    };
    for (const auto& c : cases) {
        FakeSysServices local(1000);
        Logger uploader(local);
        uploader.setLevelChecked(6);
        uploader.setModeUpload(String("http://h/logger/log/"), String("n"), false);
        uploader.warn("first");
        drain(uploader);
        ASSERT_EQ(local.httpRequests.size(), 1u) << c.name;
        c.end(*local.httpRequests[0]);
        // The report itself frees the logger, before the task runs again. The deletion of the
        // request is checked only after the task has run.
        EXPECT_FALSE(uploader.uploadBusy()) << c.name;
        EXPECT_EQ(drain(uploader), Task::kWaitForWake) << c.name;
        EXPECT_TRUE(local.httpRequests[0]->deleted()) << c.name;
        uploader.warn("second");
        drain(uploader);
        ASSERT_EQ(local.httpRequests.size(), 2u) << c.name;
        EXPECT_EQ(local.httpRequests[1]->sendCount(), 1) << c.name;
    }
}

TEST_F(LoggerUploadTest, AStatusOf200WaitsForTheEndOfTheAnswer) {
    upload("first");
    FakeHttpExchange& request = *services.httpRequests[0];
    // Unlike status 500, a 200 does not end the upload: the logger stays busy through the bytes of
    // the answer until its end is reported.
    ASSERT_TRUE(request.reportStatus(200));
    ASSERT_TRUE(request.reportBytes("partial"));
    EXPECT_TRUE(logger.uploadBusy());
    ASSERT_TRUE(request.reportEnd());
    EXPECT_FALSE(logger.uploadBusy());
}

// A flush asked while an upload runs is remembered and made when the upload ends.
TEST_F(LoggerUploadTest, AFlushDuringAnUploadFollowsIt) {
    upload("first");
    upload("second");
    ASSERT_EQ(services.httpRequests.size(), 1u);
    // The second record, 21 + 6 bytes, waits in the buffer, and its flush request outlives the
    // running upload: no further logging call is needed to send it.
    EXPECT_EQ(logger.bufferedBytes(), 27);
    services.httpRequests[0]->respond("");
    drain(logger);
    ASSERT_EQ(services.httpRequests.size(), 2u);
    const std::vector<uint8_t>& body = services.httpRequests[1]->body();
    // Skips the two length bytes and the 17 bytes of the log name, leaving only the records.
    EXPECT_EQ(std::string(body.begin() + 19, body.end()), "       0 [    WARN] second\n");
}

TEST_F(LoggerUploadTest, AnUploadThatNeverAnswersIsGivenUpAfterTheTimeOut) {
    upload("first");
    FakeHttpExchange& stuck = *services.httpRequests[0];
    upload("second");  // held in the buffer while the first upload runs
    // Only the upload is left: the task looks again when it would time out.
    EXPECT_EQ(drain(logger), static_cast<int32_t>(Logger::kUploadTimeoutMs));
    services.advance(Logger::kUploadTimeoutMs - 1);
    // The answer is the time left until the upload is given up: one millisecond before the limit
    // it is 1, and the upload still counts as busy.
    EXPECT_EQ(logger.run(), 1);
    EXPECT_TRUE(logger.uploadBusy());

    services.advance(1);
    // With the full time gone, the same run of steps deletes the stuck request and sends the
    // record that was held back.
    drain(logger);
    EXPECT_TRUE(stuck.deleted());
    ASSERT_EQ(services.httpRequests.size(), 2u);
    const std::vector<uint8_t>& body = services.httpRequests[1]->body();
    EXPECT_EQ(std::string(body.begin() + 19, body.end()), "       0 [    WARN] second\n");
    // The answer of the given-up request can no longer end the new upload.
    EXPECT_FALSE(stuck.reportConnectionError(HttpListener::kConnectionFailed));
    EXPECT_TRUE(logger.uploadBusy());
}

TEST_F(LoggerUploadTest, TheTimeOutCountsFromTheLastSignOfLife) {
    upload("first");
    FakeHttpExchange& request = *services.httpRequests[0];
    services.advance(Logger::kUploadTimeoutMs - 10);
    ASSERT_TRUE(request.askTimeout());
    // Now 10 ms past the limit counted from the start, but only 20 ms after the request was last
    // heard from. That report restarted the count, so the upload goes on.
    services.advance(20);
    drain(logger);
    EXPECT_TRUE(logger.uploadBusy());
    EXPECT_FALSE(request.deleted());
}

TEST_F(LoggerUploadTest, AnUploadThatCannotStartKeepsTheBuffer) {
    services.httpUnavailable = true;
    upload("kept");
    EXPECT_TRUE(services.httpRequests.empty());
    // A request that cannot be made must not cost the records: the 21 + 4 bytes remain and go out
    // ahead of the next record in a single upload.
    EXPECT_EQ(logger.bufferedBytes(), 25);
    EXPECT_FALSE(logger.uploadBusy());
    services.httpUnavailable = false;
    upload("next");
    ASSERT_EQ(services.httpRequests.size(), 1u);
    const std::vector<uint8_t>& body = services.httpRequests[0]->body();
    EXPECT_EQ(std::string(body.begin() + 19, body.end()),
              "       0 [    WARN] kept\n       0 [    WARN] next\n");
}

// Heavy logging while the task does not run keeps only the newest records.
TEST_F(LoggerTest, TheQueueDropsItsOldestRecordsPastItsBound) {
    Logger logger(services);
    logger.setLevelChecked(6);
    logger.setModeFile(String("log.txt"), false);
    // Six characters of this text give way to a running number below, so with the 21 bytes of
    // framing each record has exactly 1000 bytes and the bound can be counted in records. The 50
    // extra ones are those that must be dropped.
    const std::string text(1000 - 21, 'g');
    const int32_t count = static_cast<int32_t>(Logger::kQueueLimitBytes / 1000) + 50;
    for (int32_t i = 0; i < count; ++i) {
        logger.gps((std::to_string(100000 + i) + text.substr(6)).c_str());
    }
    EXPECT_EQ(logger.queuedRecords(), Logger::kQueueLimitBytes / 1000);
    EXPECT_EQ(logger.droppedRecords(), static_cast<uint32_t>(count) - logger.queuedRecords());
    logger.requestFlush();
    drain(logger);
    const std::string content = fileText("A_log.txt");
    // The number 100000 marks the oldest record and count - 1 more the newest, so the two searches
    // show at which end the queue drops.
    EXPECT_EQ(content.find("] 100000"), std::string::npos);
    EXPECT_NE(content.find("] " + std::to_string(100000 + count - 1)), std::string::npos);
}

TEST_F(LoggerTest, TheSchedulerRunsTheTaskWhenARecordWakesIt) {
    Scheduler scheduler(services);
    Logger logger(services);
    scheduler.addTask(logger, Logger::kTaskPriority);
    EXPECT_EQ(logger.priority(), 1);
    EXPECT_EQ(logger.kind(), Task::kUncountedKind);
    logger.setLevelChecked(6);
    logger.setModeFile(String("log.txt"), false);
    logger.warn("through the scheduler");
    // The fake clock does not move by itself, so it is advanced between passes to let a step that
    // asked for a delay come due.
    for (int32_t pass = 0; pass < 10; ++pass) {
        (void)scheduler.runPass();
        services.advance(Logger::kStepMs);
    }
    EXPECT_EQ(fileText("A_log.txt"),
              header("log.txt") + "       0 [    WARN] through the scheduler\n");
    EXPECT_EQ(logger.state(), Task::State::Idle);
}

}  // namespace
}  // namespace kelvor
