// A Log for tests that keeps every record as one line, "<LEVEL> <text>", in order.
#pragma once

#include <string>
#include <vector>

#include "foundation/Log.h"

namespace kelvor {

// Every level method passes its text to add with a fixed level word, so no level is filtered out
// and all records share one list in call order: warn("low") appends "WARN low". A test can look at
// single entries or compare the whole log through text().
class RecordingLog final : public Log {
public:
    std::vector<std::string> lines;

    // The lines, each ended by a newline.
    std::string text() const;

    void exDebug(const char* text) override { add("EXDEBUG", text); }
    void exDebug(const String& text) override { add("EXDEBUG", text); }
    void debug(const char* text) override { add("DEBUG", text); }
    void debug(const String& text) override { add("DEBUG", text); }
    void info(const char* text) override { add("INFO", text); }
    void info(const String& text) override { add("INFO", text); }
    void warn(const char* text) override { add("WARN", text); }
    void warn(const String& text) override { add("WARN", text); }
    void error(const char* text) override { add("ERROR", text); }
    void error(const String& text) override { add("ERROR", text); }
    void fatal(const char* text) override { add("FATAL", text); }
    void fatal(const String& text) override { add("FATAL", text); }
    void gps(const char* text) override { add("GPS", text); }
    void gps(const String& text) override { add("GPS", text); }

private:
    void add(const char* level, const char* text);
    // Converts the text to bytes and forwards to the overload above, which copies them into the
    // line before they are freed.
    void add(const char* level, const String& text);
};

}  // namespace kelvor
