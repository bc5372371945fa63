/*
 * Runs the program's body inside a try block and, when a std::exception gets out, builds the
 * report from its dynamic type, the program's path and its message.
 */
#include "winapp/errorreport.h"

#include "winapp/errors.h"
#include "winapp/systemtext.h"
#include "winapp/textconv.h"

#include <windows.h>

namespace winapp {

std::string UncaughtErrorText(const std::exception& error) {
    const auto* ours = dynamic_cast<const Error*>(&error);
    std::string module = WideToAnsi(ProgramPath());
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    module = module.substr(module.find_last_of("\\/:") + 1);
    return Format("Exception %s in module %s.\n\n%s", ours ? ours->Kind() : "Exception", module.c_str(), error.what());
}

int RunGuarded(const std::function<int()>& body) {
    try {
        return body();
    } catch (const std::exception& error) {
        MessageBoxA(nullptr, UncaughtErrorText(error).c_str(), "Application Error",
                    MB_OK | MB_ICONERROR | MB_TASKMODAL);
        return 1;
    }
}

}  // namespace winapp
