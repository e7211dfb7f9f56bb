// Local time family of the stand-in Windows API: the clock and the zone of TZ.

#include <windows.h>

#include "foundation/Utf8.h"

#include <time.h>

#include <cstring>
#include <string>

namespace {

void fillName(WCHAR (&target)[32], const char* name) {
    std::memset(target, 0, sizeof target);
    const std::u16string wide = name == nullptr ? std::u16string() : kelvor::wideOf(name);
    wide.copy(target, wide.size() < 31 ? wide.size() : 31);
}

}  // namespace

void GetLocalTime(LPSYSTEMTIME lpSystemTime) {
    if (lpSystemTime == nullptr) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    lpSystemTime->wYear = static_cast<WORD>(local.tm_year + 1900);
    lpSystemTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
    lpSystemTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    lpSystemTime->wDay = static_cast<WORD>(local.tm_mday);
    lpSystemTime->wHour = static_cast<WORD>(local.tm_hour);
    lpSystemTime->wMinute = static_cast<WORD>(local.tm_min);
    // A leap second reads as the minute's last second.
    lpSystemTime->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
    lpSystemTime->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
    if (lpTimeZoneInformation == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    tzset();
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    TIME_ZONE_INFORMATION& zone = *lpTimeZoneInformation;
    std::memset(&zone, 0, sizeof zone);
    // timezone: seconds west of UTC in standard time.
    zone.Bias = static_cast<LONG>(timezone / 60);
    fillName(zone.StandardName, tzname[0]);
    fillName(zone.DaylightName, tzname[1]);
    if (daylight == 0) {
        return TIME_ZONE_ID_UNKNOWN;
    }
    // Summer time is an hour ahead unless the clock says otherwise right now.
    zone.DaylightBias =
        local.tm_isdst > 0 ? static_cast<LONG>(-local.tm_gmtoff / 60) - zone.Bias : -60;
    return local.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
