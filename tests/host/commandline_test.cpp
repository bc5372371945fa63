// How a command line falls into arguments: blanks and control characters separate, double
// quotes group and vanish, nothing is an escape.
#include "commandline.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* commandLine;
    std::vector<std::string> arguments;
};

const SplitCase kSplitCases[] = {
    {"", {}},
    {"   ", {}},
    {"saver.scr", {"saver.scr"}},
    {"saver.scr /s", {"saver.scr", "/s"}},
    {"saver.scr   /p    1234  ", {"saver.scr", "/p", "1234"}},
    {"saver.scr\t/c\x01\x1f" "5", {"saver.scr", "/c", "5"}},
    {"\"C:\\My Savers\\a.scr\" /s", {"C:\\My Savers\\a.scr", "/s"}},
    {"saver.scr \"/c\"", {"saver.scr", "/c"}},
    {"saver.scr \"/p 12\"", {"saver.scr", "/p 12"}},
    {"saver.scr /p\"12\"34", {"saver.scr", "/p1234"}},
    {"saver.scr \"\" /s", {"saver.scr", "", "/s"}},
    {"saver.scr \"open end", {"saver.scr", "open end"}},
    {"saver.scr \\\"/c\\\"", {"saver.scr", "\\/c\\"}},
    {"saver.scr \\c", {"saver.scr", "\\c"}},
    {"saver.scr caf\xe9 \xff", {"saver.scr", "caf\xe9", "\xff"}},
};

TEST(SplitCommandLine, SplitsAsTheTableSays) {
    for (const auto& c : kSplitCases)
        EXPECT_EQ(winapp::SplitCommandLine(c.commandLine), c.arguments) << "command line: " << c.commandLine;
}

} // namespace
