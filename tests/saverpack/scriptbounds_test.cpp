// saverpack trace on hostile scripts, as the 64-bit program runs them on its 2 MB main-thread
// stack: each one ends the movie's scripts with one line giving the reason, and the
// program exits normally instead of overflowing its stack.
#include "driver.h"
#include "hostilescripts.h"
#include "saverpackrun.h"

#include <gtest/gtest.h>

using driver::TempDir;
using saverpackrun::inQuotes;
using saverpackrun::saverpack;

namespace {

TEST(TraceScriptBounds, HostileScriptsEndWithTheReasonAndNoCrash) {
    TempDir dir;
    for (const hostile::Stopping& c : hostile::stoppingCases()) {
        SCOPED_TRACE(c.what);
        driver::writeFile(dir.file("hostile.swf"), hostile::movieFile(c.bad, c.maxRecursion, 1));
        const auto r = saverpack(L"trace " + inQuotes(driver::widen(dir.file("hostile.swf"))) + L" --frames 3");
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.rfind("before\n", 0), 0u) << r.output.substr(0, 200);
        EXPECT_NE(r.output.find("\nScripts switched off: "), std::string::npos) << r.output.substr(0, 200);
        EXPECT_EQ(r.output.find("after"), std::string::npos);
        EXPECT_EQ(r.output.find("frame 2"), std::string::npos);
    }
}

// f(n) { trace(n); f(n + 1); } at the deepest recursion ScriptLimits may ask for: every level
// runs, and the call past the last ends the scripts at the depth bound, not at the stack's.
TEST(TraceScriptBounds, TheDeepestRecursionAskedForRunsWithinTheStack) {
    using namespace hostile;
    Actions body;
    getVar(body, "n").record(kTrace);
    getVar(body, "n").push({1}).record(kAdd2).push({1}).push({"f"}).record(kCallFunction).record(kPop);
    Actions a;
    a.defineFunction("f", {"n"}, body).push({1}).push({1}).push({"f"}).record(kCallFunction).record(kPop);
    TempDir dir;
    driver::writeFile(dir.file("deep.swf"), movieFile(a, 1024, 5));
    const auto r = saverpack(L"trace " + inQuotes(driver::widen(dir.file("deep.swf"))) + L" --frames 2");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("\n1024\nScripts switched off: script recursion too deep\n"), std::string::npos)
        << r.output.substr(r.output.size() > 300 ? r.output.size() - 300 : 0);
}

}  // namespace
