#pragma once
// The program's time zone set for as long as the object lives, and the zone
// before it put back when it goes; through CYolTimeZone, like every change
// of the C library's zone.

#include "CYolTimeZone.h"

#include <cstdlib>
#include <optional>
#include <string>

class InZone {
public:
    explicit InZone(const char* zone) {
        if (const char* tz = std::getenv("TZ"))
            saved = tz;
        CYolTimeZone::Use(zone);
    }
    ~InZone() { CYolTimeZone::Use(saved ? saved->c_str() : nullptr); }
    InZone(const InZone&) = delete;
    InZone& operator=(const InZone&) = delete;

    // Another zone while this object lives.
    void Switch(const char* zone) { CYolTimeZone::Use(zone); }

private:
    std::optional<std::string> saved;
};
