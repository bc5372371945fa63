// Where scripts' dates come from: the time now and the local zone's offset from UTC. The
// host chooses it (the Windows programs the system's, tests a clock that stands still).
#pragma once

#include <memory>

namespace swf {

class WallClock {
public:
    virtual ~WallClock() = default;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual double nowMs() const = 0;
    // Local time minus UTC in milliseconds at the instant utcMs, summer time included.
    virtual double localOffsetMs(double utcMs) const = 0;
};

// The C library's clock and time zone.
std::shared_ptr<const WallClock> systemWallClock();

// A clock that stands at one instant in a zone of a fixed offset, moved only by set().
class FixedWallClock : public WallClock {
public:
    FixedWallClock(double nowMs, double offsetMinutes) : now_(nowMs), offset_(offsetMinutes * 60000) {}
    void set(double nowMs) { now_ = nowMs; }
    double nowMs() const override { return now_; }
    double localOffsetMs(double) const override { return offset_; }

private:
    double now_, offset_;
};

// Days from 1970-01-01 to the given day of the proleptic Gregorian calendar (month 1-12).
long long daysFromCivil(long long year, unsigned month, unsigned day);

}  // namespace swf
