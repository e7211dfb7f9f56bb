#pragma once
// The logging interface through which every part of the system writes diagnostic records:
// one entry per level, each taking a narrow C string (UTF-8) or a String.

#include "foundation/String.h"

namespace kelvor {

class Log {
public:
    // Levels, lowest number first; a record is kept when its level is at most the threshold.
    static constexpr int32_t kGps = 0;
    static constexpr int32_t kFatal = 1;
    static constexpr int32_t kError = 2;
    static constexpr int32_t kWarn = 3;
    static constexpr int32_t kInfo = 4;
    static constexpr int32_t kDebug = 5;
    static constexpr int32_t kExDebug = 6;

    virtual ~Log() = default;

    virtual void exDebug(const char* text) = 0;
    virtual void exDebug(const String& text) = 0;
    virtual void debug(const char* text) = 0;
    virtual void debug(const String& text) = 0;
    virtual void info(const char* text) = 0;
    virtual void info(const String& text) = 0;
    virtual void warn(const char* text) = 0;
    virtual void warn(const String& text) = 0;
    virtual void error(const char* text) = 0;
    virtual void error(const String& text) = 0;
    virtual void fatal(const char* text) = 0;
    virtual void fatal(const String& text) = 0;
    virtual void gps(const char* text) = 0;
    virtual void gps(const String& text) = 0;
};

}  // namespace kelvor
