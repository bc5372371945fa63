// Date: a time value in milliseconds since 1970 UTC, read and changed field by field in
// local time or in UTC by the calendar arithmetic of ECMA-262 (proleptic Gregorian, no leap
// seconds). The time now and the local zone come from the stage's wall clock.
#include "swfplayer/avm1/vm.h"

#include "swfplayer/stage/stage.h"

#include <cmath>
#include <cstdio>

namespace swf::avm1 {

namespace {

constexpr double kMsPerDay = 86400000;
// The range of time values: 100 000 000 days either side of 1970.
constexpr double kMaxTime = 8.64e15;

enum Field { kYear, kMonth, kDay, kHours, kMinutes, kSeconds, kMs, kFieldCount };

struct Fields {
    double f[kFieldCount];
};

double timeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return NAN;
    return std::trunc(t) + 0.0;  // + 0.0: no negative zero
}

// A time value from calendar fields that may lie outside their ranges (month 13 is January
// of the next year, day 0 the last of the month before); NaN when any is not finite.
double makeTime(const Fields& x) {
    for (double v : x.f)
        if (!std::isfinite(v)) return NAN;
    double year = std::trunc(x.f[kYear]), month = std::trunc(x.f[kMonth]);
    double y = year + std::floor(month / 12);
    double m = month - 12 * std::floor(month / 12);
    // Beyond this the result is outside the range anyway, and the day count would overflow.
    if (std::fabs(y) > 400000) return NAN;
    double day = static_cast<double>(daysFromCivil(static_cast<long long>(y), static_cast<unsigned>(m) + 1, 1)) +
                 std::trunc(x.f[kDay]) - 1;
    double time = std::trunc(x.f[kHours]) * 3600000 + std::trunc(x.f[kMinutes]) * 60000 +
                  std::trunc(x.f[kSeconds]) * 1000 + std::trunc(x.f[kMs]);
    return day * kMsPerDay + time;
}

Fields fieldsOf(double t) {
    Fields x;
    if (std::isnan(t)) {
        for (double& v : x.f) v = NAN;
        return x;
    }
    double days = std::floor(t / kMsPerDay);
    double inDay = t - days * kMsPerDay;
    // Civil date from a day count (the inverse of daysFromCivil).
    long long z = static_cast<long long>(days) + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long dayOfEra = z - era * 146097;
    long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    long long mp = (5 * dayOfYear + 2) / 153;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    x.f[kYear] = static_cast<double>(yearOfEra + era * 400 + (month <= 2));
    x.f[kMonth] = static_cast<double>(month - 1);
    x.f[kDay] = static_cast<double>(dayOfYear - (153 * mp + 2) / 5 + 1);
    x.f[kHours] = std::floor(inDay / 3600000);
    x.f[kMinutes] = std::fmod(std::floor(inDay / 60000), 60);
    x.f[kSeconds] = std::fmod(std::floor(inDay / 1000), 60);
    x.f[kMs] = std::fmod(inDay, 1000);
    return x;
}

double weekDay(double t) {
    if (std::isnan(t)) return NAN;
    double d = std::fmod(std::floor(t / kMsPerDay) + 4, 7);
    return d < 0 ? d + 7 : d;
}

const WallClock& clockOf(Vm& vm) { return vm.stage().clock(); }

double localTime(Vm& vm, double t) { return std::isnan(t) ? t : t + clockOf(vm).localOffsetMs(t); }

// UTC from a local time: the offset is the one in force at that local time, found from the
// offset at the instant the local time would be without it.
double utcOf(Vm& vm, double local) {
    if (!std::isfinite(local)) return NAN;
    const WallClock& c = clockOf(vm);
    return local - c.localOffsetMs(local - c.localOffsetMs(local));
}

double* timeOf(const Value& self) {
    return self.isObject() && self.asObject()->kind == Kind::kDate ? self.asObject()->primitive.numberSlot() : nullptr;
}

// Years 0 to 99 stand for 1900 to 1999, in the constructor, Date.UTC and setYear.
double fullYear(double y) {
    double i = std::trunc(y);
    return i >= 0 && i <= 99 ? 1900 + i : y;
}

// Fields from constructor-style arguments (year, month[, day[, h[, min[, s[, ms]]]]]).
Fields fieldsFromArgs(Vm& vm, Args& a) {
    Fields x = {{0, 0, 1, 0, 0, 0, 0}};
    for (size_t i = 0; i < a.size() && i < kFieldCount; ++i) x.f[i] = vm.toNumber(a[i]);
    x.f[kYear] = fullYear(x.f[kYear]);
    return x;
}

Value dateCtor(Vm& vm, const Value& self, Args& a) {
    double now = timeClip(clockOf(vm).nowMs());
    if (!vm.constructing()) {
        // Date() called as a function: the time now as a string.
        Object* tmp = vm.newObject(vm.dateProto);
        tmp->kind = Kind::kDate;
        tmp->primitive = Value::number(now);
        return Value::string(vm.toString(Value::object(tmp)));
    }
    double t;
    if (a.empty()) t = now;
    else if (a.size() == 1) t = timeClip(vm.toNumber(a[0]));
    else t = timeClip(utcOf(vm, makeTime(fieldsFromArgs(vm, a))));
    self.asObject()->kind = Kind::kDate;
    self.asObject()->primitive = Value::number(t);
    return self;
}

Value dateUtc(Vm& vm, const Value&, Args& a) {
    if (a.size() < 2) return Value::number(NAN);
    return Value::number(timeClip(makeTime(fieldsFromArgs(vm, a))));
}

// A getter of one field, in local time or in UTC.
template <Field F, bool Utc>
Value getField(Vm& vm, const Value& self, Args&) {
    double* t = timeOf(self);
    if (!t) return Value::number(NAN);
    return Value::number(fieldsOf(Utc ? *t : localTime(vm, *t)).f[F]);
}

template <bool Utc>
Value getDay(Vm& vm, const Value& self, Args&) {
    double* t = timeOf(self);
    if (!t) return Value::number(NAN);
    return Value::number(weekDay(Utc ? *t : localTime(vm, *t)));
}

// A setter of up to Count fields from F on: the arguments replace the fields in order, the
// fields without an argument keep their values; a first argument that is missing is NaN.
template <Field F, int Count, bool Utc>
Value setFields(Vm& vm, const Value& self, Args& a) {
    double* t = timeOf(self);
    if (!t) return Value::number(NAN);
    double base = Utc ? *t : localTime(vm, *t);
    // Only a year makes a date out of an invalid one; it starts from 1 January 1970.
    if (std::isnan(base) && F == kYear) base = 0;
    Fields x = fieldsOf(base);
    for (int i = 0; i < Count; ++i) {
        if (i > 0 && static_cast<size_t>(i) >= a.size()) break;
        x.f[F + i] = static_cast<size_t>(i) < a.size() ? vm.toNumber(a[static_cast<size_t>(i)]) : NAN;
    }
    double changed = makeTime(x);
    *t = timeClip(Utc ? changed : utcOf(vm, changed));
    return Value::number(*t);
}

// The year less 1900.
template <bool Utc>
Value getYear(Vm& vm, const Value& self, Args&) {
    double* t = timeOf(self);
    if (!t) return Value::number(NAN);
    return Value::number(fieldsOf(Utc ? *t : localTime(vm, *t)).f[kYear] - 1900);
}

Value setYear(Vm& vm, const Value& self, Args& a) {
    double* t = timeOf(self);
    if (!t) return Value::number(NAN);
    double base = localTime(vm, *t);
    Fields x = fieldsOf(std::isnan(base) ? 0 : base);
    x.f[kYear] = fullYear(a.empty() ? NAN : vm.toNumber(a[0]));
    *t = timeClip(utcOf(vm, makeTime(x)));
    return Value::number(*t);
}

Value getTime(Vm&, const Value& self, Args&) {
    double* t = timeOf(self);
    return Value::number(t ? *t : NAN);
}

Value setTime(Vm& vm, const Value& self, Args& a) {
    double* t = timeOf(self);
    if (!t) return Value::number(NAN);
    *t = timeClip(a.empty() ? NAN : vm.toNumber(a[0]));
    return Value::number(*t);
}

Value getTimezoneOffset(Vm& vm, const Value& self, Args&) {
    double* t = timeOf(self);
    if (!t || std::isnan(*t)) return Value::number(NAN);
    return Value::number(-clockOf(vm).localOffsetMs(*t) / 60000);
}

const char* const kWeekDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// "Wed Sep 15 12:11:33 GMT-0400 1999": local time, the zone as hours and minutes east of UTC.
Value dateToString(Vm& vm, const Value& self, Args&) {
    double* t = timeOf(self);
    if (!t) return Value::string("[object Object]");
    if (std::isnan(*t)) return Value::string("Invalid Date");
    double offset = clockOf(vm).localOffsetMs(*t);
    double local = *t + offset;
    Fields x = fieldsOf(local);
    long minutes = std::lround(std::fabs(offset) / 60000);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02ld%02ld %.0f",
                  kWeekDays[static_cast<int>(weekDay(local))], kMonths[static_cast<int>(x.f[kMonth])],
                  static_cast<int>(x.f[kDay]), static_cast<int>(x.f[kHours]), static_cast<int>(x.f[kMinutes]),
                  static_cast<int>(x.f[kSeconds]), offset < 0 ? '-' : '+', minutes / 60, minutes % 60, x.f[kYear]);
    return Value::string(buf);
}

}  // namespace

void installDateClass(Vm& vm) {
    vm.dateProto = vm.newObject();
    Object* dateClass = vm.newFunction(dateCtor, vm.dateProto);
    vm.define(vm.global, "Date", Value::object(dateClass));
    vm.defineFn(dateClass, "UTC", dateUtc);
    struct Method {
        const char* name;
        Native fn;
    };
    for (const Method& m : {Method{"getFullYear", getField<kYear, false>},
                            {"getYear", getYear<false>},
                            {"getMonth", getField<kMonth, false>},
                            {"getDate", getField<kDay, false>},
                            {"getDay", getDay<false>},
                            {"getHours", getField<kHours, false>},
                            {"getMinutes", getField<kMinutes, false>},
                            {"getSeconds", getField<kSeconds, false>},
                            {"getMilliseconds", getField<kMs, false>},
                            {"getUTCFullYear", getField<kYear, true>},
                            {"getUTCYear", getYear<true>},
                            {"getUTCMonth", getField<kMonth, true>},
                            {"getUTCDate", getField<kDay, true>},
                            {"getUTCDay", getDay<true>},
                            {"getUTCHours", getField<kHours, true>},
                            {"getUTCMinutes", getField<kMinutes, true>},
                            {"getUTCSeconds", getField<kSeconds, true>},
                            {"getUTCMilliseconds", getField<kMs, true>},
                            {"setFullYear", setFields<kYear, 3, false>},
                            {"setYear", setYear},
                            {"setMonth", setFields<kMonth, 2, false>},
                            {"setDate", setFields<kDay, 1, false>},
                            {"setHours", setFields<kHours, 4, false>},
                            {"setMinutes", setFields<kMinutes, 3, false>},
                            {"setSeconds", setFields<kSeconds, 2, false>},
                            {"setMilliseconds", setFields<kMs, 1, false>},
                            {"setUTCFullYear", setFields<kYear, 3, true>},
                            {"setUTCMonth", setFields<kMonth, 2, true>},
                            {"setUTCDate", setFields<kDay, 1, true>},
                            {"setUTCHours", setFields<kHours, 4, true>},
                            {"setUTCMinutes", setFields<kMinutes, 3, true>},
                            {"setUTCSeconds", setFields<kSeconds, 2, true>},
                            {"setUTCMilliseconds", setFields<kMs, 1, true>},
                            {"getTime", getTime},
                            {"setTime", setTime},
                            {"valueOf", getTime},
                            {"getTimezoneOffset", getTimezoneOffset},
                            {"toString", dateToString}})
        vm.defineFn(vm.dateProto, m.name, m.fn);
}

}  // namespace swf::avm1
