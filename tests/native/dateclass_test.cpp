// Date as scripts see it: construction in local time and UTC, the calendar fields, the
// setters' carries and return values, the string form, invalid dates and the time range,
// against a wall clock the test sets; and the C library's clock with a zone that has
// summer time. Expected values are those of the AS2 language reference (years 0-99 are
// 1900-1999, months count from 0) and of ECMA-262's date arithmetic it follows.
#include "fixtures.h"

#include "swfplayer/base/wallclock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// 2003-07-16 21:49:09.250 UTC.
constexpr double kNow = 1058392149250;

swf::StageHost zone(double offsetMinutes, double now = kNow) {
    swf::StageHost host;
    host.clock = std::make_shared<swf::FixedWallClock>(now, offsetMinutes);
    return host;
}

struct Case {
    double offsetMinutes;
    const char* script;
    const char* traced;
};

void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto lines = fixtures::traceScript(std::string("trace(") + c.script + ");", 8, zone(c.offsetMinutes));
        EXPECT_EQ(lines, std::vector<std::string>{c.traced});
    }
}

TEST(DateClass, ConstructorsTakeLocalFieldsOrUtcMilliseconds) {
    expectCases({
        {0, "new Date().getTime()", "1058392149250"},
        {60, "new Date(2000, 0, 1).getTime()", "946681200000"},  // 1999-12-31 23:00 UTC
        {-300, "new Date(2000, 0, 1, 12, 30, 15, 500).getUTCHours()", "17"},
        {0, "new Date(99, 11, 31).getFullYear()", "1999"},
        {0, "new Date(100, 0, 1).getFullYear()", "100"},
        {0, "new Date(0).getUTCFullYear()", "1970"},
        {-300, "new Date(0).getDay()", "3"},  // Wednesday 31 December 1969, local
        {-300, "new Date(0).getUTCDay()", "4"},
        {0, "new Date(2000, 12, 1).getFullYear() + '/' + new Date(2000, 12, 1).getMonth()", "2001/0"},
        {0, "new Date(2000, 2, 0).getDate()", "29"},  // day 0: the last day of February
        {0, "Date.UTC(2000, 1, 29)", "951782400000"},
        {0, "Date.UTC(70, 0, 1, 0, 0, 1)", "1000"},
        {0, "Date.UTC(2000)", "NaN"},
        {0, "typeof Date()", "string"},
        {0, "new Date(8.64e15).getTime()", "8.64e+15"},
        {0, "new Date(8.64e15 + 1).getTime()", "NaN"},
        {0, "new Date(-1).getUTCMilliseconds()", "999"},
        {0, "new Date(1.9).getTime()", "1"},
    });
}

TEST(DateClass, GettersReadLocalAndUtcFields) {
    // 2003-07-16 21:49:09.250 UTC is 17:49 in a zone four hours west.
    const char* const getters[][3] = {
        {"getFullYear", "2003", "2003"},
        {"getYear", "103", "103"},
        {"getMonth", "6", "6"},
        {"getDate", "16", "16"},
        {"getDay", "3", "3"},
        {"getHours", "17", "21"},
        {"getMinutes", "49", "49"},
        {"getSeconds", "9", "9"},
        {"getMilliseconds", "250", "250"},
        {"getTimezoneOffset", "240", "240"},
    };
    for (const auto& g : getters) {
        SCOPED_TRACE(g[0]);
        std::string name = g[0];
        std::string utc = name == "getTimezoneOffset" ? name : "getUTC" + name.substr(3);
        auto lines = fixtures::traceScript("var d = new Date(); trace(d." + name + "()); trace(d." + utc + "());", 8,
                                           zone(-240));
        EXPECT_EQ(lines, (std::vector<std::string>{g[1], g[2]}));
    }
}

TEST(DateClass, SettersCarryIntoLargerFieldsAndReturnTheNewTime) {
    expectCases({
        // 31 January 2000 plus a month is 2 March (February has 29 days).
        {0, "(function() { var d = new Date(2000, 0, 31); d.setMonth(1); return d.getMonth() + '-' + d.getDate(); })()",
         "2-2"},
        {0, "new Date(2000, 0, 1).setHours(25)", "946774800000"},  // 2 January 01:00
        {60, "new Date(2000, 0, 1).setUTCHours(0)", "946598400000"},
        {0, "new Date(2000, 0, 1).setMinutes(-1)", "946684740000"},
        {0, "new Date(2000, 0, 1).setSeconds(30, 5)", "946684830005"},
        {0, "new Date(2000, 0, 1).setMilliseconds(1500)", "946684801500"},
        {0, "new Date(2000, 0, 1).setDate(32)", "949363200000"},
        {0, "new Date(2000, 5, 15).setFullYear(2004, 1, 29)", "1078012800000"},
        {0, "new Date(2000, 0, 1).setYear(99)", "915148800000"},
        {0, "new Date(2000, 0, 1).setTime(5)", "5"},
        {0, "new Date(2000, 0, 1).setHours()", "NaN"},
        {0, "new Date(2000, 0, 1).setUTCMonth(11, 25)", "977702400000"},
    });
}

TEST(DateClass, InvalidDatesStayInvalidUntilAYearIsSet) {
    expectCases({
        {0, "new Date(NaN).getFullYear()", "NaN"},
        {0, "new Date(NaN).toString()", "Invalid Date"},
        {0, "new Date(NaN).setHours(1)", "NaN"},
        {0, "new Date(NaN).setFullYear(2000)", "946684800000"},
        {0, "new Date(NaN).getTimezoneOffset()", "NaN"},
        {0, "new Date(2000, 0, 1).setFullYear(300000)", "NaN"},
    });
}

TEST(DateClass, ToStringGivesTheWeekdayDateTimeZoneAndYear) {
    expectCases({
        // The example of the reference's documentation.
        {-240, "new Date(Date.UTC(1999, 8, 15, 16, 11, 33)).toString()", "Wed Sep 15 12:11:33 GMT-0400 1999"},
        {0, "new Date(Date.UTC(2000, 0, 1))", "Sat Jan 1 00:00:00 GMT+0000 2000"},
        {330, "new Date(Date.UTC(2000, 0, 1)).toString()", "Sat Jan 1 05:30:00 GMT+0530 2000"},
        {0, "new Date(0).valueOf()", "0"},
        {0, "new Date(5) - new Date(2)", "3"},
    });
}

// The C library's zone, with summer time: a POSIX rule string needs no zone database.
TEST(DateClass, TheSystemClockFollowsTheZonesSummerTime) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    auto clock = swf::systemWallClock();
    EXPECT_EQ(clock->localOffsetMs(946684800000), 3600000);  // 1 January 2000
    EXPECT_EQ(clock->localOffsetMs(962409600000), 7200000);  // 1 July 2000
    EXPECT_EQ(clock->localOffsetMs(-1e12), 3600000);         // 1938: the rules of 1970
    double now = clock->nowMs();
    EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)) * 1000, 2000);
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

}  // namespace
