// How a command line falls into arguments: blanks and control characters separate, double
// quotes group and vanish, nothing is an escape; a pair of quotes before an argument is
// skipped, and the arguments end at the first empty one. Both programs split alike.
#include "winapp/commandline.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* commandLine;
    std::vector<std::string> arguments;  // after the program's name
};

const SplitCase kSplitCases[] = {
    {"", {}},
    {"   ", {}},
    {"saver.scr", {}},
    {"saver.scr /s", {"/s"}},
    {"saver.scr   /p    1234  ", {"/p", "1234"}},
    {"saver.scr\t/c\x01\x1f"
     "5",
     {"/c", "5"}},
    {"\"C:\\My Savers\\a.scr\" /s", {"/s"}},
    {"saver.scr \"/c\"", {"/c"}},
    {"saver.scr \"/p 12\"", {"/p 12"}},
    {"saver.scr /p\"12\"34", {"/p1234"}},
    {"saver.scr \"\" /s", {"/s"}},  // "" is no argument: /s stays the first
    {"saver.scr /p \"\" 12", {"/p", "12"}},
    {"saver.scr \"open end", {"open end"}},
    {"saver.scr \\\"/c\\\"", {"\\/c\\"}},
    {"saver.scr \\c", {"\\c"}},
    {"saver.scr caf\xe9 \xff", {"caf\xe9", "\xff"}},
};

TEST(CommandLineArguments, SplitsAsTheTableSays) {
    for (const auto& c : kSplitCases)
        EXPECT_EQ(winapp::CommandLineArguments(c.commandLine), c.arguments) << "command line: " << c.commandLine;
}

}  // namespace
