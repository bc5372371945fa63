// The one top-level handler of both programs: an error that nothing else caught ends the
// process with a task-modal "Application Error" box and exit code 1.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace winapp {

// The text of the report: the error's kind and the program's file name, then its message.
std::string UncaughtErrorText(const std::exception& error);

// Runs body; returns its exit code, or shows the report and returns 1 when an error escapes.
int RunGuarded(const std::function<int()>& body);

}  // namespace winapp
