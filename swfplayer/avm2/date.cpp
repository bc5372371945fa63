// Date: the time value and its local-time fields after ECMA-262 15.9, with the local time
// zone and daylight saving of the operating system, and the reference's text forms.
#include "swfplayer/avm2/library.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

namespace swf::avm2 {

namespace {

constexpr double kMsPerDay = 86400000.0;

// Floors rather than truncates, so times before 1970 land on the day that holds them: t = -1 is in
// day -1, the last millisecond of 1969.
double day(double t) { return std::floor(t / kMsPerDay); }
double timeWithinDay(double t) {
    // std::fmod keeps the sign of t, so a negative remainder is moved up by one day to stay within
    // 0 to 86399999. For t = -1 this gives 86399999, which pairs with day -1 from day().
    double r = std::fmod(t, kMsPerDay);
    return r < 0 ? r + kMsPerDay : r;
}
double daysInYear(double y) {
    if (std::fmod(y, 4) != 0) return 365;
    if (std::fmod(y, 100) != 0) return 366;
    if (std::fmod(y, 400) != 0) return 365;
    return 366;
}
// Counts 365 days for each year since 1970, then corrects for leap days before year y: one per 4
// years, less one per 100, plus one per 400. For 1973 that is 1095 + 1 - 0 + 0 = 1096, since 1972
// was a leap year. The floors keep it right for years before 1970.
double dayFromYear(double y) {
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) + std::floor((y - 1601) / 400);
}
double timeFromYear(double y) { return kMsPerDay * dayFromYear(y); }
double yearFromTime(double t) {
    // The average year length gives only an estimate, which can miss by a year near a year's edge.
    // The two loops then move it until timeFromYear(y) <= t < timeFromYear(y + 1).
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (timeFromYear(y) > t) --y;
    while (timeFromYear(y + 1) <= t) ++y;
    return y;
}
bool leap(double t) { return daysInYear(yearFromTime(t)) == 366; }
double dayWithinYear(double t) { return day(t) - dayFromYear(yearFromTime(t)); }
// Day of the year on which each month starts, indexed by leap year and then month. The thirteenth
// entry is the length of the year, so monthFromTime can compare against m + 1 for December as
// well.
const int kMonthStart[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                                {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
double monthFromTime(double t) {
    double d = dayWithinYear(t);
    int l = leap(t);
    for (int m = 0; m < 12; ++m)
        if (d < kMonthStart[l][m + 1]) return m;
    return 11;
}
double dateFromTime(double t) {
    return dayWithinYear(t) - kMonthStart[leap(t)][static_cast<int>(monthFromTime(t))] + 1;
}
double weekDay(double t) {
    // 1 January 1970 was a Thursday, index 4 in kDays, hence the + 4. Day -5 gives fmod(-1, 7) =
    // -1, which the next line turns into 6, a Saturday.
    double r = std::fmod(day(t) + 4, 7);
    return r < 0 ? r + 7 : r;
}
double hourFromTime(double t) { return std::floor(timeWithinDay(t) / 3600000.0); }
double minFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 60000.0), 60); }
double secFromTime(double t) { return std::fmod(std::floor(timeWithinDay(t) / 1000.0), 60); }
double msFromTime(double t) { return std::fmod(timeWithinDay(t), 1000); }

// The parts are truncated but not limited to their usual ranges, so 90 minutes simply becomes an
// hour and a half, and a negative part counts backwards. Any part that is not finite makes the
// whole result NaN.
double makeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) return NAN;
    return std::trunc(h) * 3600000.0 + std::trunc(m) * 60000.0 + std::trunc(s) * 1000.0 + std::trunc(ms);
}
double makeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    year = std::trunc(year);
    month = std::trunc(month);
    date = std::trunc(date);
    // Months outside 0 to 11 carry into the year, and mn keeps the remainder. Month 14 is March of
    // the next year (1 and 2); month -1 is December of the year before, as floor(-1 / 12) is -1
    // and the remainder -1 becomes 11.
    double y = year + std::floor(month / 12);
    double mn = std::fmod(month, 12);
    if (mn < 0) mn += 12;
    // Bounds the year before the day arithmetic. The limit lies well beyond the 8.64e15 ms that
    // timeClip accepts, which is roughly 273,790 years on either side of 1970.
    if (std::fabs(y) > 400000) return NAN;
    double t = timeFromYear(y);
    // The date is added without a range check, so 32 January becomes 1 February and date 0 is the
    // last day of the month before.
    return day(t) + kMonthStart[daysInYear(y) == 366][static_cast<int>(mn)] + date - 1;
}
double makeDate(double d, double t) {
    if (!std::isfinite(d) || !std::isfinite(t)) return NAN;
    return d * kMsPerDay + t;
}
double timeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15) return NAN;
    // Adding 0.0 turns a negative zero into a positive one: trunc(-0.5) is -0, and -0 + 0.0 is +0.
    return std::trunc(t) + 0.0;
}

// The local offset in ms at UTC time t, from the operating system's zone rules (dates
// outside what it knows use the nearest year it knows with the same calendar).
double localOffset(double t) {
    if (!std::isfinite(t)) return 0;
    double probe = t;
    double yr = yearFromTime(t);
    // Years 1971 to 2037 go to the system as they are. They stay above zero and below the 2038
    // limit of a 32-bit time value, also after the zone offset is applied.
    if (yr < 1971 || yr > 2037) {
        // Map into a year with the same leap-ness and week day layout.
        double target = daysInYear(yr) == 366 ? 2000 : 2001;
        // Within 28 consecutive years of this span every pairing of year length and first week day
        // occurs, so the scan finds a match. 1970, a common year that began on a Thursday, maps to
        // 2009, and 2040, a leap year that began on a Sunday, maps to 2012.
        for (double y = target; y < target + 28; ++y)
            if (daysInYear(y) == daysInYear(yr) && weekDay(timeFromYear(y)) == weekDay(timeFromYear(yr))) {
                target = y;
                break;
            }
        // Keeps the distance from the start of the year, so month, date and week day stay the same
        // and daylight saving rules such as "last Sunday in March" fall on the same day.
        probe = timeFromYear(target) + (t - timeFromYear(yr));
    }
    std::time_t secs = static_cast<std::time_t>(std::floor(probe / 1000));
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    // Reads the local wall clock as if it were UTC, so that its difference from the real UTC time
    // is the offset. Two hours east of UTC, 12:00 UTC reads as 14:00 and gives 7200000. Both sides
    // are in whole seconds, so the milliseconds of t cannot leak into the offset.
    double asUtc = makeDate(makeDay(local.tm_year + 1900, local.tm_mon, local.tm_mday),
                            makeTime(local.tm_hour, local.tm_min, local.tm_sec, 0));
    return asUtc - static_cast<double>(secs) * 1000;
}
double localTime(double t) { return t + localOffset(t); }
double utcFromLocal(double t) {
    // localOffset expects a UTC time but t is local, so the first lookup can fall on the wrong
    // side of a clock change. Take a zone going from +1 to +2 at 01:00 UTC and local 01:30: the
    // first lookup says +2 and guesses 23:30, where the offset is +1, so the result is the correct
    // 00:30.
    double guess = t - localOffset(t);
    return t - localOffset(guess);
}

// Guards the natives that read or write a stored time: the cast is valid only for objects of kind
// Date, so other values throw TypeError 1034 first.
BoxObject* dateOf(Vm& vm, Value v) {
    if (!v.isObject() || v.o->kind != ObjKind::Date) vm.throwError("TypeError", 1034, {vm.describe(v), "Date"});
    return static_cast<BoxObject*>(v.o);
}

const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string two(double v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", static_cast<int>(v));
    return b;
}

std::string yearText(double y) { return formatNumber(y); }

std::string zoneText(double t) {
    // The offset is rounded to whole minutes, and its sign is printed apart from the digits. -210
    // minutes gives '-', 210 / 60 = 3 and 210 % 60 = 30, so "GMT-0330".
    int off = static_cast<int>(std::lround(localOffset(t) / 60000));
    char b[16];
    std::snprintf(b, sizeof b, "GMT%c%02d%02d", off < 0 ? '-' : '+', std::abs(off) / 60, std::abs(off) % 60);
    return b;
}

enum Form { kFull, kDate, kTime, kLocale, kLocaleDate, kLocaleTime, kUtc };

std::string dateText(double t, Form form) {
    // NaN is the invalid date. It must be caught before the fields are computed, since they are
    // cast to int and used as indices into kDays and kMonths.
    if (std::isnan(t)) return "Invalid Date";
    if (form == kUtc) {
        return std::string(kDays[static_cast<int>(weekDay(t))]) + " " + kMonths[static_cast<int>(monthFromTime(t))] +
               " " + formatNumber(dateFromTime(t)) + " " + two(hourFromTime(t)) + ":" + two(minFromTime(t)) + ":" +
               two(secFromTime(t)) + " " + yearText(yearFromTime(t)) + " UTC";
    }
    // From here on the fields come from the shifted time l, while zoneText gets the unshifted t
    // because it looks up the offset itself from a UTC time.
    double l = localTime(t);
    std::string dayPart = std::string(kDays[static_cast<int>(weekDay(l))]) + " " +
                          kMonths[static_cast<int>(monthFromTime(l))] + " " + formatNumber(dateFromTime(l));
    std::string timePart = two(hourFromTime(l)) + ":" + two(minFromTime(l)) + ":" + two(secFromTime(l));
    // The 12-hour clock shows hour 0 as 12 AM and hour 12 as 12 PM; 13 becomes 1 PM.
    int h12 = static_cast<int>(hourFromTime(l)) % 12;
    std::string localeTime = std::to_string(h12 == 0 ? 12 : h12) + ":" + two(minFromTime(l)) + ":" +
                             two(secFromTime(l)) + (hourFromTime(l) < 12 ? " AM" : " PM");
    switch (form) {
    case kFull:
        return dayPart + " " + timePart + " " + zoneText(t) + " " + yearText(yearFromTime(l));
    case kDate:
        return dayPart + " " + yearText(yearFromTime(l));
    case kTime:
        return timePart + " " + zoneText(t);
    case kLocale:
        return dayPart + " " + yearText(yearFromTime(l)) + " " + localeTime;
    case kLocaleDate:
        return dayPart + " " + yearText(yearFromTime(l));
    case kLocaleTime:
        return localeTime;
    default:
        return "";
    }
}

// Date.parse: the forms the reference accepts: words for days and months, numbers for
// dates, years and h:m:s, optional AM/PM, GMT/UTC with an offset; local time otherwise.
double parseDate(const std::string& text) {
    double year = NAN, month = NAN, date = NAN, h = 0, mi = 0, s = 0;
    bool hasZone = false, pm = false, am = false;
    double zone = 0;
    // Plain numbers are collected and given a meaning only after the loop, because the month that
    // decides whether a number is a date may come later, as in "5 Mar 2024".
    std::vector<double> numbers;
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (isspace(static_cast<unsigned char>(c)) || c == ',') {
            ++i;
        } else if (isalpha(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && isalpha(static_cast<unsigned char>(text[j]))) ++j;
            std::string w = text.substr(i, j - i);
            for (char& ch : w) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            i = j;
            if (w == "am") am = true;
            else if (w == "pm") pm = true;
            else if (w == "gmt" || w == "utc" || w == "z") {
                hasZone = true;
                if (i < n && (text[i] == '+' || text[i] == '-')) {
                    int sign = text[i] == '-' ? -1 : 1;
                    size_t k = ++i;
                    while (i < n && isdigit(static_cast<unsigned char>(text[i]))) ++i;
                    std::string digits = text.substr(k, i - k);
                    int v = digits.empty() ? 0 : std::atoi(digits.c_str());
                    // One or two digits are hours, more are hours and minutes. "GMT+2" gives zone
                    // 120; "GMT-0330" reads 330, splits into 3 and 30 and gives zone -210.
                    int hh = digits.size() <= 2 ? v : v / 100, mm = digits.size() <= 2 ? 0 : v % 100;
                    zone = sign * (hh * 60 + mm);
                }
            } else {
                bool known = false;
                for (int m = 0; m < 12; ++m) {
                    std::string lm = kMonths[m];
                    for (char& ch : lm) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    // Only the first three letters are compared, so "mar" and "March" both give
                    // month 2. A shorter word such as "ma" does not match.
                    if (w.compare(0, 3, lm) == 0) {
                        month = m;
                        known = true;
                    }
                }
                // Names of week days are accepted but not used or checked against the date. They
                // are looked up only so that a word that is neither a month nor a day makes the
                // text invalid.
                for (const char* d : kDays) {
                    std::string ld = d;
                    for (char& ch : ld) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                    if (w.compare(0, 3, ld) == 0) known = true;
                }
                if (!known) return NAN;
            }
        } else if (isdigit(static_cast<unsigned char>(c))) {
            size_t j = i;
            while (j < n && isdigit(static_cast<unsigned char>(text[j]))) ++j;
            double v = std::atof(text.substr(i, j - i).c_str());
            // A number followed by a colon is the hour of h:m or h:m:s. A part without digits
            // after its colon reads as 0.
            if (j < n && text[j] == ':') {
                h = v;
                i = j + 1;
                size_t k = i;
                while (i < n && isdigit(static_cast<unsigned char>(text[i]))) ++i;
                mi = std::atof(text.substr(k, i - k).c_str());
                if (i < n && text[i] == ':') {
                    k = ++i;
                    while (i < n && isdigit(static_cast<unsigned char>(text[i]))) ++i;
                    s = std::atof(text.substr(k, i - k).c_str());
                }
                continue;
            }
            if (j < n && text[j] == '/') {
                // m/d/y or y/m/d
                std::vector<double> parts{v};
                i = j;
                while (i < n && text[i] == '/') {
                    size_t k = ++i;
                    while (i < n && isdigit(static_cast<unsigned char>(text[i]))) ++i;
                    parts.push_back(std::atof(text.substr(k, i - k).c_str()));
                }
                if (parts.size() == 3) {
                    // A first part above 31 cannot be a day or month, so it is taken as the year:
                    // "2024/3/5" and "3/5/2024" both give month 2 (March), date 5 and year 2024.
                    if (parts[0] > 31) {
                        year = parts[0];
                        month = parts[1] - 1;
                        date = parts[2];
                    } else {
                        month = parts[0] - 1;
                        date = parts[1];
                        year = parts[2];
                    }
                } else if (parts.size() == 2 && !std::isnan(month)) {
                    // Two parts need a month name read earlier, as in "Mar 5/2024", which gives
                    // date 5 and year 2024.
                    date = parts[0];
                    year = parts[1];
                } else {
                    return NAN;
                }
                continue;
            }
            numbers.push_back(v);
            i = j;
        } else if (c == '+' || c == '-') {
            // A sign that is not attached to a zone word is refused until such a word has been
            // read, so "2024-01-05" gives NaN.
            if (!hasZone) return NAN;
            ++i;
        } else if (c == '(') {
            while (i < n && text[i] != ')') ++i;
            // Steps over the closing bracket. Without one, i ends past n, which simply ends the
            // loop.
            ++i;
        } else {
            return NAN;
        }
    }
    for (double v : numbers) {
        // With a month known, the first number up to 31 is the date and the next one the year.
        // "Mar 2024" has no such number, so 2024 is the year and the date falls back to 1 below. A
        // number that finds both places taken makes the text invalid.
        if (std::isnan(date) && v <= 31 && !std::isnan(month)) date = v;
        else if (std::isnan(year)) year = v;
        else return NAN;
    }
    if (std::isnan(year) || std::isnan(month)) return NAN;
    if (std::isnan(date)) date = 1;
    // Two-digit years belong to the 1900s: 99 is 1999 and 5 is 1905.
    if (year < 100) year += 1900;
    // 12 PM stays 12, other PM hours move up by 12, and 12 AM becomes hour 0.
    if (pm && h < 12) h += 12;
    if (am && h == 12) h = 0;
    double t = makeDate(makeDay(year, month, date), makeTime(h, mi, s, 0));
    // A zone east of UTC is ahead of it, so its offset is subtracted: 12:00 GMT+0200 is 10:00 UTC.
    // With a zone given, the system's local zone plays no part.
    if (hasZone) return timeClip(t - zone * 60000);
    return timeClip(utcFromLocal(t));
}

double now() {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

// Builds a time from year, month, date, h, m, s, ms. Omitted fields take the start of their range,
// but a missing year stays NaN and makes the result NaN. The result is not clipped, because the
// constructor must still convert it from local time before timeClip.
double fromFields(Vm& vm, Value* a, int argc) {
    double f[7] = {NAN, 0, 1, 0, 0, 0, 0};
    for (int i = 0; i < 7 && i < argc; ++i) f[i] = vm.toNumber(a[i]);
    double y = f[0];
    // Years 0 to 99 mean 1900 to 1999 here. setFields has no such step, so setFullYear(99) sets
    // the year 99.
    if (std::isfinite(y) && std::trunc(y) >= 0 && std::trunc(y) <= 99) y = 1900 + std::trunc(y);
    return makeDate(makeDay(y, f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
}

// Field indices for the generic getter and setter.
enum Field { kYear, kMonth, kDateField, kHours, kMinutes, kSeconds, kMs, kDay };

double getField(double t, Field f) {
    switch (f) {
    case kYear:
        return yearFromTime(t);
    case kMonth:
        return monthFromTime(t);
    case kDateField:
        return dateFromTime(t);
    case kHours:
        return hourFromTime(t);
    case kMinutes:
        return minFromTime(t);
    case kSeconds:
        return secFromTime(t);
    case kMs:
        return msFromTime(t);
    case kDay:
        return weekDay(t);
    }
    return NAN;
}

// Sets fields starting at `first` from the arguments (as setHours(h, m, s, ms) does).
double setFields(Vm& vm, double t, Field first, Value* a, int argc, bool utc) {
    // The fields are split in the same zone in which they are later put together; the last line
    // converts back to UTC when they were local.
    double lt = utc ? t : localTime(t);
    if (std::isnan(t)) {
        // An invalid date can be revived only by setting the year. The other fields then start
        // from 1 January 1970, 00:00, so setFullYear(2024) gives the start of 2024.
        if (first != kYear) return NAN;
        lt = 0;
    }
    double f[7] = {yearFromTime(lt), monthFromTime(lt), dateFromTime(lt), hourFromTime(lt),
                   minFromTime(lt),  secFromTime(lt),   msFromTime(lt)};
    // Arguments may run on into later fields, but date setters stop at the date and time setters
    // at the milliseconds: setMonth(1, 5, 9) ignores the 9 and does not touch the hours. The Field
    // order must therefore match the order of f.
    int limit = first <= kDateField ? kDateField : kMs;
    if (argc == 0) return NAN;
    for (int i = 0; i < argc && first + i <= limit; ++i) f[first + i] = vm.toNumber(a[i]);
    double r = makeDate(makeDay(f[0], f[1], f[2]), makeTime(f[3], f[4], f[5], f[6]));
    return timeClip(utc ? r : utcFromLocal(r));
}

// One native per field and zone, made at compile time, so that each can be stored as a plain
// function in the table of installDate. An invalid date returns NaN before any field is computed.
template <Field F, bool Utc>
Value getter(Vm& vm, Value self, Value*, int) {
    double t = dateOf(vm, self)->number;
    if (std::isnan(t)) return Value::number(NAN);
    return Value::number(getField(Utc ? t : localTime(t), F));
}

template <Field F, bool Utc>
Value setter(Vm& vm, Value self, Value* a, int argc) {
    BoxObject* d = dateOf(vm, self);
    // Stores the clipped result even when it is NaN, so a bad argument makes the date invalid
    // instead of leaving the old time.
    d->number = setFields(vm, d->number, F, a, argc, Utc);
    return Value::number(d->number);
}

template <Form F>
Value text(Vm& vm, Value self, Value*, int) {
    return str(vm, dateText(dateOf(vm, self)->number, F));
}

}  // namespace

void installDate(Vm& vm) {
    Lib lib{vm};
    ClassObject* date = lib.defClass("", "Date", vm.builtin("Object"), ObjKind::Date, false, nullptr);
    date->init = vm.newNativeMethod(
        "Date",
        [](Vm& vm, Value self, Value* a, int argc) {
            auto* d = static_cast<BoxObject*>(self.o);
            if (argc == 0) {
                d->number = std::floor(now());
            } else if (argc == 1) {
                Value v = vm.toPrimitive(a[0], 0);
                // A value that is still a Date has its number copied directly. Going through text
                // would lose the milliseconds, which dateText does not print.
                if (v.isObject() && v.o->kind == ObjKind::Date) d->number = static_cast<BoxObject*>(v.o)->number;
                else if (v.isString()) d->number = parseDate(vm.toUtf8(v));
                else d->number = timeClip(vm.toNumber(v));
            } else {
                // The fields are local time, so they are converted to UTC and clipped last.
                // Date.UTC below takes the same fields without the conversion.
                d->number = timeClip(utcFromLocal(fromFields(vm, a, argc)));
            }
            return Value();
        },
        -1);
    date->init->owner = date;
    // Calling Date as a function ignores its arguments and returns the current time as text
    // instead of a Date.
    date->callFn = [](Vm& vm, Value, Value*, int) { return str(vm, dateText(std::floor(now()), kFull)); };
    lib.staticMethod(date, "UTC", [](Vm& vm, Value, Value* a, int argc) {
        return Value::number(timeClip(fromFields(vm, a, argc)));
    });
    lib.staticMethod(date, "parse", [](Vm& vm, Value, Value* a, int argc) {
        return Value::number(parseDate(vm.toUtf8(arg(a, argc, 0))));
    });
    lib.method(date, "getTime",
               [](Vm& vm, Value self, Value*, int) { return Value::number(dateOf(vm, self)->number); });
    lib.method(date, "valueOf",
               [](Vm& vm, Value self, Value*, int) { return Value::number(dateOf(vm, self)->number); });
    lib.method(date, "setTime", [](Vm& vm, Value self, Value* a, int argc) {
        BoxObject* d = dateOf(vm, self);
        d->number = timeClip(vm.toNumber(arg(a, argc, 0)));
        return Value::number(d->number);
    });
    lib.method(date, "getTimezoneOffset", [](Vm& vm, Value self, Value*, int) {
        double t = dateOf(vm, self)->number;
        if (std::isnan(t)) return Value::number(NAN);
        // UTC minus local, so the sign is opposite to the one zoneText prints: two hours east of
        // UTC gives -120.
        return Value::number((t - localTime(t)) / 60000);
    });
    struct Named {
        const char* get;
        const char* set;
        const char* prop;
        NativeFn g;
        NativeFn s;
    };
    const Named fields[] = {
        {"getFullYear", "setFullYear", "fullYear", getter<kYear, false>, setter<kYear, false>},
        {"getUTCFullYear", "setUTCFullYear", "fullYearUTC", getter<kYear, true>, setter<kYear, true>},
        {"getMonth", "setMonth", "month", getter<kMonth, false>, setter<kMonth, false>},
        {"getUTCMonth", "setUTCMonth", "monthUTC", getter<kMonth, true>, setter<kMonth, true>},
        {"getDate", "setDate", "date", getter<kDateField, false>, setter<kDateField, false>},
        {"getUTCDate", "setUTCDate", "dateUTC", getter<kDateField, true>, setter<kDateField, true>},
        {"getHours", "setHours", "hours", getter<kHours, false>, setter<kHours, false>},
        {"getUTCHours", "setUTCHours", "hoursUTC", getter<kHours, true>, setter<kHours, true>},
        {"getMinutes", "setMinutes", "minutes", getter<kMinutes, false>, setter<kMinutes, false>},
        {"getUTCMinutes", "setUTCMinutes", "minutesUTC", getter<kMinutes, true>, setter<kMinutes, true>},
        {"getSeconds", "setSeconds", "seconds", getter<kSeconds, false>, setter<kSeconds, false>},
        {"getUTCSeconds", "setUTCSeconds", "secondsUTC", getter<kSeconds, true>, setter<kSeconds, true>},
        {"getMilliseconds", "setMilliseconds", "milliseconds", getter<kMs, false>, setter<kMs, false>},
        {"getUTCMilliseconds", "setUTCMilliseconds", "millisecondsUTC", getter<kMs, true>, setter<kMs, true>},
        {"getDay", nullptr, "day", getter<kDay, false>, nullptr},
        {"getUTCDay", nullptr, "dayUTC", getter<kDay, true>, nullptr},
    };
    // Each getter serves both as a method and as the read side of a property, and likewise each
    // setter. The week day has no setter because it follows from the date.
    for (const Named& f : fields) {
        lib.method(date, f.get, f.g);
        if (f.set) lib.method(date, f.set, f.s);
        lib.accessor(date, f.prop, f.g, f.s);
    }
    lib.accessor(
        date, "time", [](Vm& vm, Value self, Value*, int) { return Value::number(dateOf(vm, self)->number); },
        [](Vm& vm, Value self, Value* a, int) {
            dateOf(vm, self)->number = timeClip(vm.toNumber(a[0]));
            return Value();
        });
    lib.accessor(date, "timezoneOffset", [](Vm& vm, Value self, Value*, int) {
        double t = dateOf(vm, self)->number;
        return Value::number(std::isnan(t) ? NAN : (t - localTime(t)) / 60000);
    });
    lib.method(date, "toString", text<kFull>);
    lib.method(date, "toDateString", text<kDate>);
    lib.method(date, "toTimeString", text<kTime>);
    lib.method(date, "toLocaleString", text<kLocale>);
    lib.method(date, "toLocaleDateString", text<kLocaleDate>);
    lib.method(date, "toLocaleTimeString", text<kLocaleTime>);
    lib.method(date, "toUTCString", text<kUtc>);
    lib.method(date, "toJSON", text<kFull>);
}

}  // namespace swf::avm2
