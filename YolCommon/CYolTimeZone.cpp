#include "CYolTimeZone.h"

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

std::mutex& ZoneLock()
{
    static std::mutex lock;
    return lock;
}

// Local days whose offset from UTC holds all day long, so that a time on
// one is its midnight plus the time of day: mktime reads the zone again on
// every call (tzset, a look at the zone file), and a server that hands over
// thousands of stamped messages would pay that for each. A day is trusted
// for a minute, so that a zone file replaced meanwhile is heard; Use
// forgets them all at once. Under ZoneLock.
struct WholeDay {
    int year, month, day;
    struct tm midnight;
    time_t instant;
    std::chrono::steady_clock::time_point checked;
};
constexpr auto kDayTrusted = std::chrono::seconds(60);
constexpr size_t kDaysKept = 64;

std::vector<WholeDay>& Days()
{
    static std::vector<WholeDay> days;
    return days;
}

// The fields of a time of day that needs no normalising, with the zone left
// to decide on summer time.
bool Plain(const struct tm& fields)
{
    return fields.tm_isdst < 0 && fields.tm_mon >= 0 && fields.tm_mon <= 11 && fields.tm_mday >= 1 &&
           fields.tm_mday <= 31 && fields.tm_hour >= 0 && fields.tm_hour <= 23 && fields.tm_min >= 0 &&
           fields.tm_min <= 59 && fields.tm_sec >= 0 && fields.tm_sec <= 59;
}

// The day of `fields`, when its offset holds all day; null otherwise.
const WholeDay* DayOf(const struct tm& fields)
{
    const auto now = std::chrono::steady_clock::now();
    std::vector<WholeDay>& days = Days();
    for (auto it = days.begin(); it != days.end(); ++it) {
        if (it->year != fields.tm_year || it->month != fields.tm_mon || it->day != fields.tm_mday)
            continue;
        if (now - it->checked < kDayTrusted)
            return &*it;
        days.erase(it);
        break;
    }
    struct tm first{};
    first.tm_year = fields.tm_year;
    first.tm_mon = fields.tm_mon;
    first.tm_mday = fields.tm_mday;
    first.tm_isdst = -1;
    struct tm last = first;
    last.tm_hour = 23;
    last.tm_min = 59;
    last.tm_sec = 59;
    const time_t start = mktime(&first);
    const time_t end = mktime(&last);
    if (start == -1 || end - start != 24 * 60 * 60 - 1 || first.tm_mday != fields.tm_mday || first.tm_hour != 0 || first.tm_gmtoff != last.tm_gmtoff ||
        first.tm_isdst != last.tm_isdst)
        return nullptr;
    if (days.size() >= kDaysKept)
        days.erase(days.begin());
    days.push_back({fields.tm_year, fields.tm_mon, fields.tm_mday, first, start, now});
    return &days.back();
}

} // namespace

bool CYolTimeZone::LocalFields(int64_t unixTime, struct tm& out)
{
    const time_t when = static_cast<time_t>(unixTime);
    std::lock_guard<std::mutex> guard(ZoneLock());
    return localtime_r(&when, &out) != nullptr;
}

bool CYolTimeZone::UtcFields(int64_t unixTime, struct tm& out)
{
    const time_t when = static_cast<time_t>(unixTime);
    std::lock_guard<std::mutex> guard(ZoneLock());
    return gmtime_r(&when, &out) != nullptr;
}

time_t CYolTimeZone::FromLocalFields(struct tm& fields)
{
    std::lock_guard<std::mutex> guard(ZoneLock());
    if (Plain(fields)) {
        if (const WholeDay* day = DayOf(fields)) {
            const int hour = fields.tm_hour, minute = fields.tm_min, second = fields.tm_sec;
            fields = day->midnight;
            fields.tm_hour = hour;
            fields.tm_min = minute;
            fields.tm_sec = second;
            return day->instant + time_t(hour) * 3600 + time_t(minute) * 60 + second;
        }
    }
    return mktime(&fields);
}

time_t CYolTimeZone::FromUtcFields(struct tm& fields)
{
    std::lock_guard<std::mutex> guard(ZoneLock());
    return timegm(&fields);
}

size_t CYolTimeZone::Format(char* out, size_t size, const char* format, const struct tm& fields)
{
    std::lock_guard<std::mutex> guard(ZoneLock());
    return strftime(out, size, format, &fields);
}

void CYolTimeZone::Use(const char* zone)
{
    std::lock_guard<std::mutex> guard(ZoneLock());
    if (zone != nullptr)
        setenv("TZ", zone, 1);
    else
        unsetenv("TZ");
    tzset();
    Days().clear();
}
