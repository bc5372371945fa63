/*
 * Reads the system clock and derives the local zone's offset from the C library. An instant is
 * broken into local calendar fields, which daysFromCivil helps count back into seconds as if they
 * were UTC; the difference from the instant is the offset. Callers of systemWallClock share one
 * stateless clock, built on the first call.
 */
#include "swfplayer/base/wallclock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace swf {

// Years are counted from March, which puts the leap day last: 1970-01-01 becomes day 306 of year
// 1969 and yields 0.
long long daysFromCivil(long long year, unsigned month, unsigned day) {
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

namespace {

class SystemWallClock : public WallClock {
public:
    double nowMs() const override {
        using namespace std::chrono;
        return static_cast<double>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    }

    double localOffsetMs(double utcMs) const override {
        // A NaN would pass through clamp, and converting it to time_t is undefined.
        if (!std::isfinite(utcMs)) return 0;
        // The C library knows the zone's rules only from 1970 to 3000 everywhere: instants
        // outside take the rules of the nearest year inside.
        constexpr double kLast = 32503680000.0 - 1;  // 2999-12-31 23:59:59
        std::time_t t = static_cast<std::time_t>(std::clamp(std::floor(utcMs / 1000), 0.0, kLast));
        std::tm local{};
#ifdef _WIN32
        if (localtime_s(&local, &t) != 0) return 0;
#else
        if (!localtime_r(&t, &local)) return 0;
#endif
        long long days = daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                       static_cast<unsigned>(local.tm_mday));
        // One hour ahead of UTC, t = 0 reads as 01:00 and gives 3600 s, returned as 3600000.
        long long localSeconds = days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
        return static_cast<double>(localSeconds - static_cast<long long>(t)) * 1000;
    }
};

}  // namespace

std::shared_ptr<const WallClock> systemWallClock() {
    static const auto clock = std::make_shared<const SystemWallClock>();
    return clock;
}

}  // namespace swf
